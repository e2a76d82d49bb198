// The room file transfer's tools.
//   filetool transfer-server --port P (0: a free one) --app A --dir D [--sec S]
//     runs the transfer-server fixture alone on 127.0.0.1:P for application A (session
//     security S, 0 by default): every regular file under D (at start) is offered for
//     download ("x.gz" as x, compressed), uploads are stored under D. It prints
//     "listening <port>" and one line per message it handles, until SIGINT or SIGTERM.
//   filetool send --server ADDR --app A --guid G [--compress] [--main NAME] PATH
//   filetool recv --server ADDR --app A --guid G --to DIR [--append] [--save NAME]
//     uploads the file or folder PATH, or downloads into DIR, through the "FileMP2"
//     component against the transfer server at ADDR (an address link such as
//     "TCP:127.0.0.1:P;", or HOST:PORT). Prints every event the transfer reports
//     ("event 4099 param 3 ..."), then "done" (exit 0) or "failed error E" (exit 1).
//   filetool list --server ADDR --app A [--room NODE] [--user NAME] [--secrets-stdin]
//     logs in to the file-list server through "FileManager2" and prints the log-in
//     result and the room's list ("folder ...", "file ..."), then ends when it falls quiet.
//   filetool upload FILE --server ADDR --app A [--save] [--convert FORMAT] [--secrets-stdin]
//     runs the whole upload (the list server names the transfer server) and prints
//     every event ("event 4112 param 0 item 1"), then "done" or "failed error E".
//     --secrets-stdin reads user password, room password and token from standard input.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <vector>
#include <string>
#include <thread>

#include "base/charset.h"
#include "base/guid_text.h"
#include "filetransfer/FileMPModule.h"
#include "filetransfer/IFileMP2.h"
#include "gantrel/framework/framemodules.h"
#include "gantrel/sessionmanager/isessionmanager.h"
#include "gantrel/framework/frameworkapp.h"
#include "gantrel/sessionmanager/SessionSecurity.h"
#include "platform/paths.h"
#include "tests/support/FakeTransferServer.h"
#include "tools/filetool/FileListCommands.h"
#include "tools/common/FrameworkHost.h"

namespace {

volatile std::sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }

int Usage() {
  std::fprintf(stderr,
               "usage: filetool transfer-server --port P --app A --dir D [--sec S]\n"
               "       filetool send --server ADDR --app A --guid G [--compress] [--main NAME] PATH\n"
               "       filetool recv --server ADDR --app A --guid G --to DIR [--append] [--save NAME]\n"
               "       filetool list --server ADDR --app A [--room NODE] [--user NAME] [--secrets-stdin]\n"
               "       filetool upload FILE --server ADDR --app A [--save] [--convert FORMAT] [--secrets-stdin]\n");
  return 2;
}

constexpr ModuleFillEntry kToolModules[] = {&filetransfer::FileMPFillModuleTable};

// The events of one transfer, handed from its thread to the tool's main thread.
struct EventBox {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::pair<uint64_t, uint64_t>> events;
};

int PostEvent(uint32_t, uint64_t value1, uint64_t value2, uint32_t, uint64_t user, const WBASE_NOTIFY*) {
  auto* box = reinterpret_cast<EventBox*>(user);
  {
    std::lock_guard<std::mutex> hold(box->mutex);
    box->events.emplace_back(value1, value2);
  }
  box->changed.notify_all();
  return 1;
}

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
  tools::FrameworkHost framework(/*serverMode=*/true);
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

std::wstring Wide(const std::string& text) { return WBASELIB::Utf8ToWideString(text); }

// Runs one upload (send) or download through the component and prints its events.
int RunTransfer(bool send, const std::map<std::string, std::string>& options, const std::string& path) {
  auto get = [&options](const char* name) {
    auto it = options.find(name);
    return it == options.end() ? std::string() : it->second;
  };
  std::string link = get("server");
  const int app = std::atoi(get("app").c_str());
  std::string guidText = get("guid");
  const std::string to = get("to");
  if (link.empty() || app <= 0 || app > 65535 || guidText.empty() || (send ? path.empty() : to.empty())) return Usage();
  if (link.find(':') != std::string::npos && link.rfind("TCP:", 0) != 0 && link.rfind("UDP:", 0) != 0)
    link = "TCP:" + link + ";";
  GUID guid{};
  std::wstring wideGuid = Wide(guidText);
  if (WBASELIB::WideStringToGuid(wideGuid.data(), &guid) != S_OK) {
    std::printf("FAIL guid %s\n", guidText.c_str());
    return 2;
  }
  FrameSetStartupModules(kToolModules);
  tools::FrameworkHost framework(/*serverMode=*/false);
  if (!framework.get()) {
    std::printf("FAIL framework start-up\n");
    return 1;
  }
  IUnknown* sessions = nullptr;
  IFileMP2* component = nullptr;
  if (FAILED(framework.get()->QueryInterface(IID_ISessionManager2, reinterpret_cast<void**>(&sessions))) ||
      FAILED(framework.get()->CreateComponent(CLSID_FileMP2, IID_IFileMP2, nullptr,
                                              reinterpret_cast<void**>(&component))) ||
      FAILED(component->Initialize(sessions))) {
    std::printf("FAIL component start-up\n");
    if (component) component->Release();
    if (sessions) sessions->Release();
    return 1;
  }
  EventBox box;
  WBASE_NOTIFY notify;
  notify.nNotifyMode = WBASE_NOTIFYMODE_CALLBACK;
  notify.pCallback = &PostEvent;
  notify.nMessage = 201;
  notify.nUserData = reinterpret_cast<uint64_t>(&box);
  const std::string tempRoot = platform::DataDir() + "~kqf.tmp";
  uint32_t fileId = 0;
  if (send) {
    const std::wstring widePath = Wide(path);
    const std::wstring mainName = Wide(get("main"));
    fileId = component->StartSendFile(&guid, 1, 0, uint16_t(app), link.c_str(), options.count("compress") ? 1 : 0,
                                      widePath.c_str(), mainName.empty() ? nullptr : mainName.c_str(),
                                      tempRoot.c_str(), &notify);
  } else {
    const std::wstring wideFolder = Wide(to);
    const std::wstring saveName = Wide(get("save"));
    fileId = component->StartRecvFile(&guid, 1, 0, uint16_t(app), link.c_str(), wideFolder.c_str(),
                                      saveName.empty() ? nullptr : saveName.c_str(), options.count("append") ? 1 : 0,
                                      tempRoot.c_str(), &notify);
  }
  int rc = 1;
  if (fileId == 0 || fileId == uint32_t(E_POINTER)) {
    std::printf("failed start\n");
  } else {
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    size_t seen = 0;
    bool ended = false;
    while (!ended && !g_stop) {
      std::vector<std::pair<uint64_t, uint64_t>> events;
      {
        std::unique_lock<std::mutex> hold(box.mutex);
        box.changed.wait_for(hold, std::chrono::milliseconds(100), [&] { return box.events.size() > seen; });
        events.assign(box.events.begin() + long(seen), box.events.end());
        seen = box.events.size();
      }
      for (const auto& [event, value] : events) {
        uint32_t total = 0, carried = 0;
        component->GetProgress(fileId, &total, &carried);
        std::printf("event %u param %u file %u progress %u/%u\n", unsigned(event), unsigned(value >> 16),
                    unsigned(value & 0xFFFF), unsigned(carried), unsigned(total));
        if (event == FILEMP_EVENT_FINISHED) {
          std::printf("done\n");
          rc = 0;
          ended = true;
        } else if (event == FILEMP_EVENT_FAILED) {
          std::printf("failed error %u\n", unsigned(component->GetErrorCode(fileId)));
          ended = true;
        }
      }
    }
    component->StopFile(fileId);
  }
  component->Release();
  sessions->Release();
  return rc;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  std::map<std::string, std::string> options;
  std::string path;
  for (int i = 2; i < argc; ++i) {
    if (std::strncmp(argv[i], "--", 2) != 0) {
      if (!path.empty()) return Usage();
      path = argv[i];
      continue;
    }
    const std::string name = argv[i] + 2;
    if (name == "compress" || name == "append" || name == "secrets-stdin" ||
        (name == "save" && std::strcmp(argv[1], "upload") == 0)) {
      options[name] = "1";
      continue;
    }
    if (i + 1 >= argc) return Usage();
    options[name] = argv[++i];
  }
  if (std::strcmp(argv[1], "transfer-server") == 0) return path.empty() ? RunTransferServer(options) : Usage();
  if (std::strcmp(argv[1], "send") == 0) return RunTransfer(true, options, path);
  if (std::strcmp(argv[1], "recv") == 0) return path.empty() ? RunTransfer(false, options, path) : Usage();
  if (std::strcmp(argv[1], "list") == 0) return path.empty() ? filetool::RunFileList(options) : Usage();
  if (std::strcmp(argv[1], "upload") == 0) return filetool::RunUpload(options, path);
  return Usage();
}
