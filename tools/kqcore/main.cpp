// kqcore: the Windows client's base services from the command line.
//   kqcore config decrypt FILE.data          prints the deciphered configuration
//   kqcore adapters [NAME...]                 lists the adapters, then each NAME's address
//   kqcore start --config FILE.data --doc DIR
//                                            starts the meeting core and prints the product,
//                                            the folders and the SS2 switch
//   kqcore decode FILE.xml [--server entrance|front|meeting]
//                                            prints the message an event processor makes
//                                            from the command
//   kqcore entrance LINK                      asks the entrance server for the configuration
//                                            centre and prints the reply
//   kqcore front-login --front LINK --user NAME --password-file FILE
//                                            logs the user in at the front server and
//                                            prints the result and the room list
//   kqcore join --config FILE.data --doc DIR --front LINK
//               (--user NAME --password-file FILE | --room ID) [--auto] [--cancel-after MS] [--cpu]
//                                            runs one meeting's start-up road and prints
//                                            every listener call, then what the room
//                                            receives until --cancel-after or a signal;
//                                            --cpu adds "join cpu N us", the process's CPU
//                                            time from ConnectServer to OnStartupComplete
//   kqcore room (the options of join)       joins as join does, then prints each call of
//                                            the room on its observers and runs room
//                                            operations from standard input (RoomCommand.h);
//                                            --media logs the media processor in over the
//                                            meeting tunnel to the room's AV server;
//                                            --kelpdesk names the assistant, --live-* and
//                                            --record-* the push and record settings,
//                                            --feature KEY=VALUE a configuration value
//   kqcore assistant 4103 --canvas WxH --inputs T:M:USER,... [--layout N]
//                                            prints the live-output request for the inputs
//                                            (media type, media id, user) on the canvas
//   kqcore share host|view|files --config FILE.data --doc DIR --server LINK --app ID
//               [--user ID] [--seconds N] [--ss2] [--fake-components]
//                                            drives one meeting's share holders against
//                                            the server (ShareCommand.h)
//   kqcore selftest [FRAMEWORK_FOLDER [WORK_FOLDER]]
//                                            loads the framework, logs, converts, writes a WAV
//   kqcore devices [--fake SCRIPT.json]      lists the microphones, speakers and cameras
//                                            with their indexes, then the current ones
//   kqcore audiotest record --seconds S out.wav | kqcore audiotest delay sound.wav
//                                            runs the device settings' audio tests
//   kqcore hotspot open NAME PASSFILE|try|status [--backend nm|none|virtual]
//                                            opens the hosted access point, makes sure it
//                                            runs, or prints its state (HotspotCommand.h)
//   kqcore sysinfo                            prints the device description
//   kqcore report --ftp URL --user U --password-file F FOLDER
//                                            packs FOLDER and uploads it as a problem
//                                            report, printing the progress
//   kqcore config encrypt [--key PEM] PLAIN.xml OUT.data
//                                            writes an enciphered one (test build only),
//                                            signed with the build's key or with PEM
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/crash/MiniDumpReader.h"
#include "base/charset.h"
#include "tools/kqcore/AssistantCommand.h"
#include "tools/kqcore/DecodeCommand.h"
#include "tools/kqcore/DevicesCommand.h"
#include "tools/kqcore/HotspotCommand.h"
#include "tools/kqcore/LoginCommands.h"
#include "tools/kqcore/SelfTest.h"
#include "tools/kqcore/ReportTool.h"
#include "tools/kqcore/ShareCommand.h"
#include "tools/kqcore/JoinCommand.h"
#include "tools/kqcore/StartCommand.h"
#include "windows/client/base/WinAdapters.h"
#include "windows/client/base/CFileEncrypt.h"
#ifdef KQCORE_WRITER
#include "tools/kqcore/writer/ConfigWriter.h"
#endif

namespace {

// A crash dump of the client's, its threads' frames named.
int RunDump(const char* path) {
  platform::MiniDumpView view;
  std::string why;
  if (!platform::ReadMiniDump(path, &view, &why)) {
    std::fprintf(stderr, "kqcore dump: %s: %s\n", path, why.c_str());
    return 1;
  }
  std::fputs(platform::FormatMiniDump(view).c_str(), stdout);
  return 0;
}

int Usage() {
  std::fprintf(stderr,
               "usage: kqcore config decrypt FILE.data\n"
               "       kqcore adapters [NAME...]\n"
               "       kqcore assistant 4103 --canvas WxH --inputs T:M:USER,... [--layout N]\n"
               "       kqcore selftest [FRAMEWORK_FOLDER [WORK_FOLDER]]\n"
               "       kqcore sysinfo\n"
               "       kqcore report --ftp URL --user U --password-file F [--plain | --cafile CA.pem] FOLDER\n"
               "       kqcore dump FILE.dmp\n"
               "       kqcore start --config FILE.data --doc DIR\n"
               "       kqcore decode FILE.xml [--server entrance|front|meeting]\n"
               "       kqcore entrance LINK\n"
               "       kqcore devices [--fake SCRIPT.json]\n"
               "       kqcore hotspot open NAME PASSFILE|try|status [--backend nm|none|virtual]\n"
               "       kqcore audiotest record --seconds S out.wav | kqcore audiotest delay sound.wav\n"
               "       kqcore front-login --front LINK --user NAME --password-file FILE\n"
               "       kqcore join --config FILE.data --doc DIR --front LINK\n"
               "                   (--user NAME --password-file FILE | --room ID) [--auto] [--cancel-after MS] [--cpu]\n"
               "       kqcore room (as join) [--media [--speaker OUT.wav] [--mic IN.wav] [--camera PATTERN@WxH]] [--window]\n"
               "                         [--feature KEY=VALUE]...\n"
               "                   [--kelpdesk PATH] [--live-url URL --canvas WxH --live-share 1|2|4]\n"
               "                   [--record-mode 2|3|4 --record-folder DIR];\n"
               "         operations on standard input: lock V,\n"
               "                   layout MODE, data USER STATE, lang CODE, sharer ENABLE FORCE, rights OP TYPE USER INDEX,\n"
               "                   close REASON TEXT, record start|pause|stop|state, live start|stop|layout,\n"
               "                   appshare host [sound]|view USER|stop, control USER STATE, whiteboard FRAMES.yuv:WxH,\n"
               "                   file login DIR|send GUID NAME SIZE [USER...]|state SRC DST GUID STATE|rename GUID NAME|\n"
               "                   delete GUID|rmdir GUID|mkdir GUID PARENT NAME, hear USER MEDIA 2|0,\n"
               "                   view USER MEDIA OWNER X,Y,W,H, unview USER MEDIA, background OWNER 0|1,\n"
               "                   vpause USER MEDIA 0|1, push url URL WxH, push start|stop|layout, logout, exit\n"
               "       kqcore share host|view|files --config FILE.data --doc DIR --server LINK --app ID\n"
               "                    [--user ID] [--seconds N] [--ss2] [--fake-components]\n"
#ifdef KQCORE_WRITER
               "       kqcore config encrypt [--key PEM] PLAIN.xml OUT.data\n"
#endif
  );
  return 2;
}

int Decrypt(const char* path) {
  std::vector<wchar_t> wide(std::strlen(path) + 1);
  if (WBASELIB::Utf8ToWide(path, wide.data(), uint32_t(wide.size())) == 0) {
    std::fprintf(stderr, "kqcore: %s: not a UTF-8 path\n", path);
    return 1;
  }
  char* body = nullptr;
  WBASELIB::CFileEncrypt reader;
  const uint32_t length = reader.DecryptFile(wide.data(), &body, nullptr, 0);
  if (length == 0) {
    std::fprintf(stderr, "kqcore: %s: not a readable product configuration\n", path);
    return 1;
  }
  const bool written = std::fwrite(body, 1, length, stdout) == length && std::fflush(stdout) == 0;
  std::free(body);
  return written ? 0 : 1;
}

#ifdef KQCORE_WRITER
int Encrypt(const char* keyPath, const char* plainPath, const char* outPath) {
  kqcore::ConfigKey key;
  std::string error;
  if (!kqcore::LoadConfigKey(keyPath, key, error)) {
    std::fprintf(stderr, "kqcore: %s: %s\n", keyPath, error.c_str());
    return 1;
  }
  std::ifstream in(plainPath, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "kqcore: %s: cannot read\n", plainPath);
    return 1;
  }
  const std::string plain((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!kqcore::WriteConfigFile(key, outPath, plain)) {
    std::fprintf(stderr, "kqcore: %s: cannot write (an empty text is not a configuration)\n", outPath);
    return 1;
  }
  return 0;
}
#endif

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "adapters") == 0) {
    std::vector<std::string> names;
    ListAdapterDescriptions(&names);
    for (const std::string& name : names) std::printf("adapter %s\n", name.c_str());
    for (int i = 2; i < argc; ++i) std::printf("address %s=%s\n", argv[i], GetAdapterIpByGuid(argv[i]).c_str());
    return 0;
  }
  if (argc >= 2 && std::strcmp(argv[1], "assistant") == 0) return RunAssistant(argc, argv);
  if (argc >= 2 && argc <= 4 && std::strcmp(argv[1], "selftest") == 0)
    return RunSelfTest(argc >= 3 ? argv[2] : nullptr, argc >= 4 ? argv[3] : nullptr);
  if (argc == 6 && std::strcmp(argv[1], "start") == 0 && std::strcmp(argv[2], "--config") == 0 &&
      std::strcmp(argv[4], "--doc") == 0)
    return RunStart(argv[3], argv[5]);
  if ((argc == 3 || (argc == 5 && std::strcmp(argv[3], "--server") == 0)) && std::strcmp(argv[1], "decode") == 0)
    return RunDecode(argv[2], argc == 5 ? argv[4] : nullptr);
  if (argc == 3 && std::strcmp(argv[1], "entrance") == 0) return RunEntrance(argv[2]);
  if (argc >= 2 && std::strcmp(argv[1], "devices") == 0) return RunDevices(argc, argv);
  if (argc >= 2 && std::strcmp(argv[1], "hotspot") == 0) return RunHotspot(argc, argv);
  if (argc == 2 && std::strcmp(argv[1], "sysinfo") == 0) return RunSysInfo();
  if (argc >= 2 && std::strcmp(argv[1], "report") == 0) return RunReport(argc, argv);
  if (argc == 3 && std::strcmp(argv[1], "dump") == 0) return RunDump(argv[2]);
  if (argc >= 3 && std::strcmp(argv[1], "audiotest") == 0) return RunAudioTest(argc, argv);
  if (argc >= 2 && std::strcmp(argv[1], "share") == 0) {
    ShareOptions options;
    if (!ParseShareOptions(argc, argv, &options)) return Usage();
    return RunShare(options);
  }
  if (argc >= 2 && (std::strcmp(argv[1], "join") == 0 || std::strcmp(argv[1], "room") == 0)) {
    JoinOptions options;
    options.roomOps = std::strcmp(argv[1], "room") == 0;
    if (ParseJoinOptions(argc, argv, &options)) return RunJoin(options);
  }
  if (argc == 8 && std::strcmp(argv[1], "front-login") == 0 && std::strcmp(argv[2], "--front") == 0 &&
      std::strcmp(argv[4], "--user") == 0 && std::strcmp(argv[6], "--password-file") == 0)
    return RunFrontLogin(argv[3], argv[5], argv[7]);
  if (argc >= 3 && std::strcmp(argv[1], "config") == 0) {
    if (argc == 4 && std::strcmp(argv[2], "decrypt") == 0) return Decrypt(argv[3]);
#ifdef KQCORE_WRITER
    if (argc == 5 && std::strcmp(argv[2], "encrypt") == 0) {
      return Encrypt(kqcore::BuildConfigKeyPath(), argv[3], argv[4]);
    }
    if (argc == 7 && std::strcmp(argv[2], "encrypt") == 0 && std::strcmp(argv[3], "--key") == 0) {
      return Encrypt(argv[4], argv[5], argv[6]);
    }
#endif
  }
  return Usage();
}
