// The room file transfer's tools.
//   filetool transfer-server --port P (0: a free one) --app A --dir D [--sec S]
//     runs the transfer-server fixture alone on 127.0.0.1:P for application A (session
//     security S, 0 by default): every regular file under D (at start) is offered for
//     download ("x.gz" as x, compressed), uploads are stored under D. It prints
//     "listening <port>" and one line per message it handles, until SIGINT or SIGTERM.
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
#include "tests/support/FakeTransferServer.h"

namespace {

volatile std::sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }

int Usage() {
  std::fprintf(stderr, "usage: filetool transfer-server --port P --app A --dir D [--sec S]\n");
  return 2;
}

// The framework in server mode, with its logs under the data folder.
class Framework {
 public:
  Framework() {
    const std::string work = platform::DataDir() + "work";
    if (!platform::EnsureDir(work)) return;
    std::wstring wide(work.size() + 1, L'\0');
    if (WBASELIB::Utf8ToWide(work.c_str(), wide.data(), uint32_t(wide.size())) == 0) return;
    if (FAILED(InitFrameWorkForApp(true, L"Corvalink", wide.c_str(), &m_factory))) m_factory = nullptr;
  }
  ~Framework() {
    if (!m_factory) return;
    m_factory->Release();
    UnloadFrameWork();
  }
  Framework(const Framework&) = delete;
  Framework& operator=(const Framework&) = delete;
  IComponentFactory* get() const { return m_factory; }

 private:
  IComponentFactory* m_factory = nullptr;
};

int RunTransferServer(const std::map<std::string, std::string>& options) {
  auto get = [&options](const char* name, const char* fallback) {
    auto it = options.find(name);
    return it == options.end() ? std::string(fallback) : it->second;
  };
  const std::string portText = get("port", "");
  const int port = std::atoi(portText.c_str());
  const int app = std::atoi(get("app", "0").c_str());
  const int security = std::atoi(get("sec", "0").c_str());
  const std::string dir = get("dir", "");
  if (portText.empty() || port < 0 || port > 65535 || app <= 0 || app > 65535 || dir.empty() ||
      !IsValidSecurityType(uint32_t(security)))
    return Usage();
  Framework framework;
  if (!framework.get()) {
    std::printf("FAIL framework start-up\n");
    return 1;
  }
  testsupport::FakeTransferServer server(framework.get(), uint16_t(app), uint8_t(security));
  server.SetUploadFolder(dir);
  server.ServeFolder(dir);
  server.SetPrinter([](const std::string& line) { std::printf("%s\n", line.c_str()); });
  const uint16_t listening = server.Listen(uint16_t(port));
  if (listening == 0) {
    std::printf("FAIL listen on %d\n", port);
    return 1;
  }
  std::printf("listening %d\n", int(listening));
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  while (!g_stop) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || (argc % 2) != 0) return Usage();
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  std::map<std::string, std::string> options;
  for (int i = 2; i + 1 < argc; i += 2) {
    if (std::strncmp(argv[i], "--", 2) != 0) return Usage();
    options[argv[i] + 2] = argv[i + 1];
  }
  if (std::strcmp(argv[1], "transfer-server") == 0) return RunTransferServer(options);
  return Usage();
}
