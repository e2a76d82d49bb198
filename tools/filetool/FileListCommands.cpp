// Logs in to a file-list server as the meeting does and prints what comes back, pumping
// the process's main loop, where the manager reports everything. Passwords and the
// token never go on the command line: --secrets-stdin reads them from standard input
// (user password, room password, token; one a line).
#include "tools/filetool/FileListCommands.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "base/charset.h"
#include "base/guid_text.h"
#include "filetransfer/FileMPModule.h"
#include "filetransfer/IFileManager.h"
#include "filetransfer/manager/FileManagerModule.h"
#include "gantrel/framework/framemodules.h"
#include "gantrel/framework/frameworkapp.h"
#include "gantrel/sessionmanager/isessionmanager.h"
#include "platform/main_loop.h"
#include "platform/paths.h"

namespace filetool {

namespace {

constexpr ModuleFillEntry kListModules[] = {&filetransfer::FileMPFillModuleTable,
                                            &filemanager::FileManagerFillModuleTable};
constexpr uint32_t kLoginWaitMs = 15000;
constexpr uint32_t kQuietMs = 1000;

std::string Narrow(const wchar_t* text) { return WBASELIB::WideToUtf8String(text); }

std::wstring WideOf(const std::string& text) { return WBASELIB::Utf8ToWideString(text); }

std::string GuidText(const GUID& guid) {
  char text[40] = {};
  WBASELIB::GuidToString(&guid, text, sizeof text);
  return text;
}

// Prints every list notify; counts what arrived so the caller can wait for quiet.
class PrintingNotify final : public IFileListNotify {
 public:
  int printed = 0;
  bool loggedIn = false;
  uint32_t loginError = 0xFFFFFFFF;

  void OnAddFile(const WFILELISTITEM* f) override {
    Line("file " + GuidText(f->guidFile) + " parent " + GuidText(f->guidParent) + " size " +
         std::to_string(f->dwFileSize) + " name " + Narrow(f->szFileDisplayName));
  }
  void OnDelFile(const GUID& guid) override { Line("delete file " + GuidText(guid)); }
  void OnAddDir(const WFILELISTITEM* d) override {
    Line("folder " + GuidText(d->guidFile) + " parent " + GuidText(d->guidParent) + " name " +
         Narrow(d->szFileDisplayName));
  }
  void OnDelDir(const GUID& guid) override { Line("delete folder " + GuidText(guid)); }
  void OnRenameRep(const GUID& guid, const wchar_t* name, int32_t result) override {
    Line("rename " + GuidText(guid) + " " + Narrow(name) + " result " + std::to_string(result));
  }
  void OnMoveFileRep(const GUID& guid, const GUID& parent, int32_t result) override {
    Line("move " + GuidText(guid) + " to " + GuidText(parent) + " result " + std::to_string(result));
  }
  void OnLoginResult(uint32_t userId, uint8_t right, uint8_t save, uint32_t error) override {
    Line("login user " + std::to_string(userId) + " right " + std::to_string(right) + " save " +
         std::to_string(save) + " error " + std::to_string(error));
    loggedIn = error == 0;
    loginError = error;
  }

 private:
  void Line(const std::string& text) {
    std::printf("%s\n", text.c_str());
    ++printed;
  }
};

struct Secrets {
  std::string userPassword;
  std::string roomPassword;
  std::string token;
};

// One logged-in manager for a command; everything is let go in reverse order.
class Session {
 public:
  Session() {
    FrameSetStartupModules(kListModules);
    const std::string work = platform::DataDir() + "work";
    if (!platform::EnsureDir(work)) return;
    const std::wstring wide = WideOf(work);
    if (FAILED(InitFrameWorkForApp(false, L"Corvalink", wide.c_str(), &m_factory))) m_factory = nullptr;
  }
  ~Session() {
    if (m_files) m_files->Release();
    platform::ProcessMainLoop().RunUntilIdle();
    if (m_sessions) m_sessions->Release();
    if (m_factory) {
      m_factory->Release();
      UnloadFrameWork();
    }
  }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Prints why it failed and answers false.
  bool LogIn(const std::map<std::string, std::string>& options, PrintingNotify* notify) {
    auto get = [&options](const char* name, const char* fallback) {
      auto it = options.find(name);
      return it == options.end() ? std::string(fallback) : it->second;
    };
    std::string link = get("server", "");
    const int app = std::atoi(get("app", "0").c_str());
    if (link.empty() || app <= 0 || app > 65535) {
      std::fprintf(stderr, "filetool: --server and --app are needed\n");
      return false;
    }
    if (link.rfind("TCP:", 0) != 0 && link.rfind("UDP:", 0) != 0) link = "TCP:" + link + ";";
    Secrets secrets;
    if (options.count("secrets-stdin")) {
      std::getline(std::cin, secrets.userPassword);
      std::getline(std::cin, secrets.roomPassword);
      std::getline(std::cin, secrets.token);
    }
    if (!m_factory || FAILED(m_factory->QueryInterface(IID_ISessionManager2, reinterpret_cast<void**>(&m_sessions))) ||
        FAILED(m_factory->CreateComponent(CLSID_FileManager2, IID_IFileManager, nullptr,
                                          reinterpret_cast<void**>(&m_files)))) {
      std::printf("FAIL component start-up\n");
      return false;
    }
    const std::wstring temp = WideOf(platform::DataDir() + "~kqf.tmp/");
    if (FAILED(m_files->Initialize(m_sessions, temp.c_str(), temp.c_str()))) {
      std::printf("FAIL initialize\n");
      return false;
    }
    const std::wstring user = WideOf(get("user", "filetool"));
    if (FAILED(m_files->Login(uint16_t(app), link.c_str(), get("room", "room").c_str(), 0, 0, 0, "filetool",
                              user.c_str(), secrets.userPassword.c_str(), secrets.roomPassword.c_str(),
                              secrets.token.c_str(), notify))) {
      std::printf("FAIL session to %s\n", link.c_str());
      return false;
    }
    platform::ProcessMainLoop().PumpUntil([&] { return notify->loginError != 0xFFFFFFFF; }, kLoginWaitMs);
    if (!notify->loggedIn) std::printf("FAIL login\n");
    return notify->loggedIn;
  }
  IFileManager* Files() { return m_files; }

 private:
  IComponentFactory* m_factory = nullptr;
  ISessionManager2* m_sessions = nullptr;
  IFileManager* m_files = nullptr;
};

struct UploadEvents {
  std::vector<std::pair<uint32_t, uint32_t>> events;  // event, lParam
};

int OnUploadEvent(uint32_t, uint64_t event, uint64_t lParam, uint32_t, uint64_t user, const WBASE_NOTIFY*) {
  reinterpret_cast<UploadEvents*>(user)->events.emplace_back(uint32_t(event), uint32_t(lParam));
  return 1;
}

}  // namespace

int RunFileList(const std::map<std::string, std::string>& options) {
  PrintingNotify notify;
  Session session;
  if (!session.LogIn(options, &notify)) return 1;
  session.Files()->Refresh();
  // The list has no end marker: it is complete once the server falls quiet.
  int seen = -1;
  while (seen != notify.printed) {
    seen = notify.printed;
    platform::ProcessMainLoop().PumpFor(kQuietMs);
  }
  session.Files()->Logout();
  return 0;
}

int RunUpload(const std::map<std::string, std::string>& options, const std::string& path) {
  if (path.empty()) {
    std::fprintf(stderr, "filetool: upload needs a file\n");
    return 2;
  }
  PrintingNotify notify;
  Session session;
  if (!session.LogIn(options, &notify)) return 1;
  GUID guid{};
  WBASELIB::CreateGuid(&guid);
  UploadEvents box;
  WBASE_NOTIFY events;
  events.nNotifyMode = WBASE_NOTIFYMODE_CALLBACK;
  events.pCallback = &OnUploadEvent;
  events.nMessage = 1;
  events.nUserData = reinterpret_cast<uint64_t>(&box);
  const std::wstring widePath = WideOf(path);
  const bool save = options.count("save") != 0;
  const auto convert = options.find("convert");
  uint32_t id = 0;
  if (convert != options.end()) {
    const size_t slash = path.rfind('/');
    const std::wstring name = WideOf(slash == std::string::npos ? path : path.substr(slash + 1));
    id = session.Files()->StartSendFile3(&guid, nullptr, widePath.c_str(), name.c_str(), save ? 1 : 0,
                                         convert->second.c_str(), 320, &events);
  } else if (save) {
    WFILELISTITEM item;
    item.guidFile = guid;
    id = session.Files()->StartSendFile2(&item, widePath.c_str(), nullptr, &events);
  } else {
    id = session.Files()->StartSendFile(&guid, widePath.c_str(), nullptr, &events);
  }
  if (id == 0) {
    std::printf("failed start\n");
    return 1;
  }
  std::printf("upload %s item %u\n", GuidText(guid).c_str(), unsigned(id));
  // A conversion kept in the room ends when the converted file is entered (4113 with 2
  // or 5); every other upload with 4098 or 4097.
  const bool waitForEntry = convert != options.end() && save;
  size_t seen = 0;
  int rc = -1;
  while (rc < 0) {
    if (!platform::ProcessMainLoop().PumpUntil([&] { return box.events.size() > seen; }, 120000)) {
      std::printf("failed time-out\n");
      return 1;
    }
    for (; seen < box.events.size(); ++seen) {
      const auto [event, lParam] = box.events[seen];
      const uint32_t param = lParam >> 16;
      std::printf("event %u param %u item %u\n", unsigned(event), unsigned(param), unsigned(lParam & 0xFFFF));
      if (event == 4097 || (waitForEntry && event == 4113 && param == 5)) {
        std::printf("failed error %u\n", unsigned(session.Files()->GetErrorCode(id)));
        rc = 1;
      } else if ((!waitForEntry && event == 4098) || (waitForEntry && event == 4113 && param == 2)) {
        std::printf("done\n");
        rc = 0;
      }
    }
  }
  session.Files()->Logout();
  return rc;
}

}  // namespace filetool
