// Client CPU time of joining a room on loopback: the Windows meeting core's start-up road
// (kqcore join --auto, ConnectServer to OnStartupComplete) beside the macOS core's join
// through its state controller (corecli join, start to the room login's acceptance and
// to the join's result), both against the same fake front and room server (confserver,
// applications 20 and 11 in one process, the join script of the tests). Each join is a
// program of its own, so each starts cold alike; what is counted is the client process's
// CPU time (every thread) over the interval, which the programs print with --cpu. The
// server runs in its own process and is not counted.
//   JoinBench [--joins N]     (default 15 of each, taken in turns)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Percentile.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"

namespace {

// The tests' join script, and the room list the macOS core's join asks for.
const char* const kRoomList =
    "30002 stored <cmd id=\"30003\"><Result val=\"0\"/><RoomNodeID val=\"tree\"/><IsTopNode val=\"1\"/>"
    "<RoomInfo><Name val=\"Blue\"/><RoomID val=\"801\"/></RoomInfo></cmd>\n";

// The microseconds of the first "<prefix>N us" line of the output; -1 when there is none.
double Microseconds(const std::string& output, const std::string& prefix) {
  for (size_t at = output.find(prefix); at != std::string::npos; at = output.find(prefix, at + 1)) {
    const char* number = output.c_str() + at + prefix.size();
    if (*number >= '0' && *number <= '9') return std::strtod(number, nullptr);
  }
  return -1;
}

// Runs the program to its end; what it printed, or nothing when it did not exit with 0
// (a join that failed prints its time too, and must not count).
std::string Run(const std::vector<std::string>& argv, const std::string& outputPath) {
  std::remove(outputPath.c_str());
  testsupport::ChildProcess child(argv, outputPath);
  const int status = child.Wait(60000);
  if (status < 0) std::fprintf(stderr, "%s did not end in time\n", argv[0].c_str());
  return status == 0 ? testsupport::ReadFile(outputPath) : std::string();
}

struct Series {
  const char* name;
  std::vector<double> ms;
  void Add(double us) {
    if (us >= 0) ms.push_back(us / 1000.0);
  }
  double Median() {
    std::vector<double> copy = ms;
    return bench::Percentile(&copy, 500);
  }
  void Print() {
    std::vector<double> copy = ms;
    const double p90 = bench::Percentile(&copy, 900);
    std::printf("%-46s %2zu joins  median %6.2f ms  p90 %6.2f ms\n", name, ms.size(), Median(), p90);
  }
};

}  // namespace

int main(int argc, char** argv) {
  int joins = 15;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--joins") == 0 && i + 1 < argc) {
      joins = std::atoi(argv[++i]);
    } else {
      std::fprintf(stderr, "usage: JoinBench [--joins N]\n");
      return 2;
    }
  }
  if (joins <= 0) return 2;

  testsupport::TempDir dir;
  testsupport::WriteFile(dir / "join.script", testsupport::ReadFile(JOIN_SCRIPT) + kRoomList);
  testsupport::WriteFile(dir / "product.xml",
                         "<?xml version=\"1.0\"?><root><ProductID>KQT200</ProductID><Version>5.1.0.7</Version>"
                         "<FrontSrvAppID>20</FrontSrvAppID><RoomAppID>11</RoomAppID></root>");
  Run({KQCORE_PATH, "config", "encrypt", dir / "product.xml", dir / "config.data"}, dir / "encrypt.out");

  testsupport::ChildProcess server({"/usr/bin/env", "CORVALINK_HOME=" + (dir / "server"), CONFSERVER_PATH, "--port",
                                    "0", "--app", "20,11", "--sec", "0", "--script", dir / "join.script"},
                                   dir / "server.out");
  const uint16_t port = testsupport::WaitForListeningPort(dir / "server.out", 10000);
  if (port == 0) {
    std::fprintf(stderr, "the fake server did not start: %s\n", testsupport::ReadFile(dir / "server.out").c_str());
    return 1;
  }
  const std::string link = "TCP:127.0.0.1:" + std::to_string(port) + ";";

  Series windows{"Windows core, ConnectServer to OnStartupComplete", {}};
  Series macLogin{"macOS core, start to the room login accepted", {}};
  Series macJoin{"macOS core, start to the join's result", {}};
  for (int i = 0; i < joins; ++i) {
    const std::string win = Run({KQCORE_PATH, "join", "--config", dir / "config.data", "--doc", dir / "win", "--front",
                                 link, "--room", "801", "--auto", "--cpu"},
                                dir / "win.out");
    windows.Add(Microseconds(win, "join cpu "));
    const std::string mac = Run({"/usr/bin/env", "CORVALINK_HOME=" + (dir / "mac"), CORECLI_PATH, "join", "--link",
                                 link, "--room", "801", "--user", "bench", "--cpu"},
                                dir / "mac.out");
    macLogin.Add(Microseconds(mac, "join cpu room-login "));
    macJoin.Add(Microseconds(mac, "join cpu "));
  }
  if (windows.ms.size() != size_t(joins) || macJoin.ms.size() != size_t(joins) ||
      macLogin.ms.size() != size_t(joins)) {
    std::fprintf(stderr, "some joins failed:\n--- windows\n%s\n--- macOS\n%s\n",
                 testsupport::ReadFile(dir / "win.out").c_str(), testsupport::ReadFile(dir / "mac.out").c_str());
    return 1;
  }
  windows.Print();
  macLogin.Print();
  macJoin.Print();
  std::printf("ratio: Windows core over the macOS core's room login %.2f\n", windows.Median() / macLogin.Median());
  std::printf("ratio: Windows core over the macOS core's whole join %.2f\n", windows.Median() / macJoin.Median());
  return 0;
}
