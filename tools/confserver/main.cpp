// The fake conference server in a process of its own, for trying the core by hand and
// for tests that need the server in another process.
//   confserver --port P --app A --sec S --script FILE   (port 0: a free one, printed)
//     accepts sessions for application A (security type S) on 127.0.0.1:P over TCP and
//     UDP/KCP, answers each command from the script (see FakeConfServer::LoadScript)
//     and prints one line per command it receives:
//     "command session <id> id <command id> flag <0|1> <text>".
//   --app may name several applications, comma-separated (a front and a room server in
//   one process); "{self}" in a reply stands for the server's own "127.0.0.1:P".
//   --room (anywhere) turns on the room mode (FakeConfServer::SetRoomMode): notices
//     broadcast to the room, membership notices on login and logout, the sender's id
//     stamped on what it relays, and the administrator's commands (lock, kick,
//     permissions, group rooms) refused to the others.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "gantrel/framework/frameworkapp.h"
#include "gantrel/sessionmanager/SessionSecurity.h"
#include "platform/paths.h"
#include "tests/support/FakeConfServer.h"

namespace {

volatile std::sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }

int Usage() {
  std::fprintf(stderr, "usage: confserver --port P --app A[,A2...] --sec S --script FILE [--room]\n");
  return 2;
}

// The applications after the first one.
bool AddApplications(testsupport::FakeConfServer& server, const std::vector<int>& apps, uint8_t security) {
  for (size_t i = 1; i < apps.size(); ++i)
    if (apps[i] <= 0 || apps[i] > 65535 || !server.Server().AddApplication(uint16_t(apps[i]), security)) return false;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::map<std::string, std::string> options;
  std::vector<char*> args(argv + 1, argv + argc);
  bool room = false;
  for (auto it = args.begin(); it != args.end();) {
    if (std::strcmp(*it, "--room") == 0) {
      room = true;
      it = args.erase(it);
    } else {
      ++it;
    }
  }
  if (args.size() % 2 != 0) return Usage();
  for (size_t i = 0; i + 1 < args.size(); i += 2) {
    if (std::strncmp(args[i], "--", 2) != 0) return Usage();
    options[args[i] + 2] = args[i + 1];
  }
  const int port = std::atoi(options["port"].c_str());
  std::vector<int> apps;
  for (size_t start = 0; start <= options["app"].size();) {
    const size_t comma = std::min(options["app"].find(',', start), options["app"].size());
    apps.push_back(std::atoi(options["app"].substr(start, comma - start).c_str()));
    start = comma + 1;
  }
  const int app = apps.empty() ? 0 : apps[0];
  const int security = std::atoi(options["sec"].c_str());
  if (options["port"].empty() || port < 0 || port > 65535 || app <= 0 || app > 65535 || options["sec"].empty() ||
      !IsValidSecurityType(uint32_t(security)) || options["script"].empty())
    return Usage();

  const std::string work = platform::DataDir() + "confserver";
  platform::EnsureDir(work);
  const std::wstring wideWork(work.begin(), work.end());
  IComponentFactory* factory = nullptr;
  if (FAILED(InitFrameWorkForApp(true, L"Corvalink", wideWork.c_str(), &factory))) {
    std::printf("FAIL framework start-up\n");
    return 1;
  }
  int result = 0;
  {
    testsupport::FakeConfServer server(factory);
    std::string error;
    if (!server.LoadScript(options["script"], &error)) {
      std::printf("FAIL script %s\n", error.c_str());
      result = 1;
    } else if (!server.Start(uint16_t(app), uint8_t(security), uint16_t(port))) {
      std::printf("FAIL listen on %d\n", port);
      result = 1;
    } else if (!AddApplications(server, apps, uint8_t(security))) {
      std::printf("FAIL applications %s\n", options["app"].c_str());
      result = 1;
    } else {
      server.SetReplyPlaceholder("{self}", "127.0.0.1:" + std::to_string(server.Port()));
      server.SetCommandObserver([](const testsupport::FakeConfCommand& command) {
        std::printf("command session %u id %d flag %u %s\n", unsigned(command.sessionId), command.commandId,
                    unsigned(command.flag), command.text.c_str());
        std::fflush(stdout);
      });
      server.SetRoomMode(room);
      std::printf("listening %d\n", int(server.Port()));
      std::fflush(stdout);
      std::signal(SIGINT, OnSignal);
      std::signal(SIGTERM, OnSignal);
      while (!g_stop) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  factory->Release();
  UnloadFrameWork();
  return result;
}
