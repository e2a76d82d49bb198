#pragma once
// The real room file manager ("FileManager2") in the whiteboard's tests: logged in to
// the file-list fixture, reporting on the process's main loop, which the test's thread
// pumps while it waits.
#include <chrono>
#include <cwchar>
#include <functional>
#include <string>
#include <vector>

#include "base/charset.h"
#include "filetransfer/IFileManager.h"
#include "filetransfer/manager/FileManagerModule.h"
#include "gantrel/framework/componentfactory.h"
#include "platform/main_loop.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestFramework.h"

namespace wbtest {

// Pumps the main loop until done() holds, looking again at least every 20 ms: the
// whiteboard's notifies come on its own threads and do not wake the loop.
inline bool PumpUntil(const std::function<bool()>& done, uint32_t timeoutMs = 20000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    platform::ProcessMainLoop().PumpUntil(done, 20);
  }
  return true;
}

inline std::wstring WideOf(const std::string& text) { return WBASELIB::Utf8ToWideString(text); }

// The list's answers, on the main loop.
class ListLog final : public IFileListNotify {
 public:
  uint32_t loginError = 0xFFFFFFFF;
  std::vector<WFILELISTITEM> files;
  void OnAddFile(const WFILELISTITEM* f) override { files.push_back(*f); }
  void OnDelFile(const GUID&) override {}
  void OnAddDir(const WFILELISTITEM*) override {}
  void OnDelDir(const GUID&) override {}
  void OnRenameRep(const GUID&, const wchar_t*, int32_t) override {}
  void OnMoveFileRep(const GUID&, const GUID&, int32_t) override {}
  void OnLoginResult(uint32_t, uint8_t, uint8_t, uint32_t error) override { loginError = error; }
};

// A room file manager with its temporary files under root, logged in as user; null when
// any step failed. The caller releases it.
inline IFileManager* LogInRoomFiles(const std::string& root, uint32_t user, uint16_t listApp,
                                    const std::string& listLink, ListLog* list) {
  IFileManager* files = nullptr;
  if (testsupport::Shell("mkdir -p '" + root + "/tmp'") != 0 ||
      testsupport::Framework()->CreateComponent(CLSID_FileManager2, IID_IFileManager, nullptr,
                                                reinterpret_cast<void**>(&files)) != S_OK)
    return nullptr;
  const std::wstring temp = WideOf(root + "/tmp/");
  const std::wstring name = L"user " + std::to_wstring(user);
  if (files->Initialize(testsupport::ClientManager(), temp.c_str(), temp.c_str()) != S_OK ||
      files->Login(listApp, listLink.c_str(), "room", 0, 0, 0, "node", name.c_str(), "", "", "", list) != S_OK ||
      !PumpUntil([&] { return list->loginError != 0xFFFFFFFF; }) || list->loginError != 0) {
    files->Release();
    return nullptr;
  }
  return files;
}

}  // namespace wbtest
