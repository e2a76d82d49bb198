// Drives the media sessions by hand, and runs their peer for tests in another process.
//   avmptool streamserver --port P [--transport tcp|udp|kcp] [--app A] [--sec S]
//                         [--result R] [--version V]
//     accepts media sessions for application A (default 3, security type S, default 0)
//     on 127.0.0.1:P, answers every login with result R (default 0) and media version V
//     (default 0), forwards media between the publisher and the subscribers of a stream,
//     and prints one line per login ("login send|recv direct|tlv session N key K").
//     Tokens are never printed.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <chrono>
#include <map>
#include <string>
#include <thread>

#include "base/charset.h"
#include "gantrel/framework/frameworkapp.h"
#include "gantrel/sessionmanager/SessionSecurity.h"
#include "platform/paths.h"
#include "tests/support/FakeStreamServer.h"

namespace {

volatile std::sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }

int Usage() {
  std::fprintf(stderr,
               "usage: avmptool streamserver --port P [--transport tcp|udp|kcp] [--app A] [--sec S] "
               "[--result R] [--version V]\n");
  return 2;
}

bool ParseOptions(int argc, char** argv, std::map<std::string, std::string>* out) {
  for (int i = 2; i + 1 < argc; i += 2) {
    if (std::strncmp(argv[i], "--", 2) != 0) return false;
    (*out)[argv[i] + 2] = argv[i + 1];
  }
  return (argc % 2) == 0;
}

std::string Get(const std::map<std::string, std::string>& options, const std::string& name,
                const std::string& fallback) {
  auto it = options.find(name);
  return it == options.end() ? fallback : it->second;
}

int RunStreamServer(const std::map<std::string, std::string>& options) {
  const int port = std::atoi(Get(options, "port", "").c_str());
  const int app = std::atoi(Get(options, "app", "3").c_str());
  const int security = std::atoi(Get(options, "sec", "0").c_str());
  const std::string transport = Get(options, "transport", "tcp");
  if (port <= 0 || port > 65535 || app <= 0 || app > 65535 || !IsValidSecurityType(uint32_t(security)) ||
      (transport != "tcp" && transport != "udp" && transport != "kcp"))
    return Usage();

  const std::string work = platform::DataDir() + "work";
  std::wstring wide(work.size() + 1, L'\0');
  IComponentFactory* factory = nullptr;
  if (!platform::EnsureDir(work) || WBASELIB::Utf8ToWide(work.c_str(), wide.data(), uint32_t(wide.size())) == 0 ||
      FAILED(InitFrameWorkForApp(true, L"Corvalink", wide.c_str(), &factory))) {
    std::printf("FAIL framework start-up\n");
    return 1;
  }
  int result = 0;
  {
    testsupport::FakeStreamServer server(factory, uint16_t(app), uint8_t(security));
    server.KeepRecords(false);
    testsupport::StreamLoginScript script;
    script.result = uint8_t(std::atoi(Get(options, "result", "0").c_str()));
    script.mediaVersion = uint16_t(std::atoi(Get(options, "version", "0").c_str()));
    server.SetLoginScript(script);
    server.SetLoginObserver([](const testsupport::StreamServerLogin& login) {
      const std::string key = login.tlv ? login.streamId : std::to_string(login.channelId);
      std::printf("login %s %s session %u key %s\n", login.publisher ? "send" : "recv", login.tlv ? "tlv" : "direct",
                  unsigned(login.sessionId), key.c_str());
    });
    if (server.Listen(transport, uint16_t(port)) == 0) {
      std::printf("FAIL listen on %d\n", port);
      result = 1;
    } else {
      std::printf("listening %d\n", port);
      std::signal(SIGINT, OnSignal);
      std::signal(SIGTERM, OnSignal);
      while (!g_stop) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  factory->Release();
  UnloadFrameWork();
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  std::map<std::string, std::string> options;
  if (!ParseOptions(argc, argv, &options)) return Usage();
  if (std::strcmp(argv[1], "streamserver") == 0) return RunStreamServer(options);
  return Usage();
}
