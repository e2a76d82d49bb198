// uifront: the front services' local data from the command line.
//   uifront cache --data DIR --user ID (import FILE.json | search KEY | dept FILE.json | status UID S)
//                      the signed-in user's contacts table in DIR/webcache.db
//                      (CacheCommand.h)
//   uifront front --cfg FILE [--login USER PASS] OPERATION [ARG...]
//                      one web operation through the front manager (FrontCommand.h)
//   uifront reach [--watch [--seconds N]]
//                      network reachability and its changes (ReachCommand.h)
//   uifront presence --fake SCRIPT.json
//                      the presence service over the fake access connection (PresenceCommand.h)
//   uifront login [--fleet FILE] (--account U P | --phone N CODE | --room R --nick N [--room-pass P])
//                      a login road of the front service and its completions (LoginCommand.h)
//   uifront data OPERATION [ARG] [--fleet FILE]
//                      one operation of the web data layer against the fleet (DataCommand.h)
//   uifront analytics --collector URL [--policy 0|1] (event NAME | client | crash NAME REASON STACK |
//                      link URL | post-crash | store)
//                      one record of the analytics agent and its store (AnalyticsCommand.h)
//   uifront lookup URL [--type T] | update URL --partner N --lang L [--pure] |
//           features --net URL --local URL | device [--root DIR]
//                      the configuration service's requests and the machine's description
//                      (ServicesCommand.h)
//   uifront report [--data DIR] [--manual] | ftp (mkdir URL FOLDER | put URL FILE) --user U
//           --password-file FILE [--ca FILE] [--tls]
//                      the report document and one FTP transfer (ReportCommand.h)
//   uifront upload-logs (--public | --addresses FILE [--cfg CFG --login USER PASS]) [--data DIR]
//           [--ca FILE] [--tls]
//                      one log upload through the program's log uploader (UploadLogsCommand.h)
#include <cstdio>
#include <cstring>

#include "tools/uifront/AnalyticsCommand.h"
#include "tools/uifront/CacheCommand.h"
#include "tools/uifront/DataCommand.h"
#include "tools/uifront/FrontCommand.h"
#include "tools/uifront/LoginCommand.h"
#include "tools/uifront/PresenceCommand.h"
#include "tools/uifront/ReachCommand.h"
#include "tools/uifront/ReportCommand.h"
#include "tools/uifront/ServicesCommand.h"
#include "tools/uifront/UploadLogsCommand.h"

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "cache") == 0) return CacheCommand(argc, argv);
  if (argc >= 2 && std::strcmp(argv[1], "front") == 0) return FrontCommand(argc, argv);
  if (argc >= 2 && std::strcmp(argv[1], "reach") == 0) return ReachCommand(argc, argv);
  if (argc >= 2 && std::strcmp(argv[1], "presence") == 0) return PresenceCommand(argc, argv);
  if (argc >= 2 && std::strcmp(argv[1], "login") == 0) return LoginCommand(argc, argv);
  if (argc >= 2 && std::strcmp(argv[1], "data") == 0) return DataCommand(argc, argv);
  if (argc >= 2 && std::strcmp(argv[1], "analytics") == 0) return AnalyticsCommand(argc, argv);
  if (argc >= 2 && std::strcmp(argv[1], "lookup") == 0) return LookupCommand(argc, argv);
  if (argc >= 2 && std::strcmp(argv[1], "update") == 0) return UpdateCommand(argc, argv);
  if (argc >= 2 && std::strcmp(argv[1], "features") == 0) return FeaturesCommand(argc, argv);
  if (argc >= 2 && std::strcmp(argv[1], "device") == 0) return DeviceCommand(argc, argv);
  if (argc >= 2 && std::strcmp(argv[1], "report") == 0) return ReportCommand(argc, argv);
  if (argc >= 2 && std::strcmp(argv[1], "ftp") == 0) return FtpCommand(argc, argv);
  if (argc >= 2 && std::strcmp(argv[1], "upload-logs") == 0) return UploadLogsCommand(argc, argv);
  std::fprintf(stderr, "usage: uifront cache --data DIR --user ID (import FILE.json | search KEY | dept FILE.json | status UID S)\n"
                       "       uifront front --cfg FILE [--login USER PASS] OPERATION [ARG...]\n"
                       "       uifront reach [--watch [--seconds N]]\n"
                       "       uifront presence --fake SCRIPT.json\n"
                       "       uifront login [--fleet FILE] (--account U P | --phone N CODE | --room R --nick N [--room-pass P])\n"
                       "       uifront data OPERATION [ARG] [--fleet FILE]\n"
                       "       uifront analytics --collector URL [--policy 0|1] (event NAME | client | crash NAME REASON STACK | link URL | post-crash | store)\n"
                       "       uifront lookup URL [--type T] | update URL --partner N --lang L [--pure] |\n"
                       "               features --net URL --local URL | device [--root DIR]\n"
                       "       uifront report [--data DIR] [--manual]\n"
                       "       uifront ftp (mkdir URL FOLDER | put URL FILE) --user U --password-file FILE [--ca FILE] [--tls]\n"
                       "       uifront upload-logs (--public | --addresses FILE [--cfg CFG --login USER PASS]) [--data DIR] [--ca FILE] [--tls]\n");
  return 2;
}
