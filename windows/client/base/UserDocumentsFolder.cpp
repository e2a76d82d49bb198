#include "windows/client/base/UserDocumentsFolder.h"

#include <atomic>
#include <string>

#include "platform/winport/KnownFolder.h"
#include "platform/winport/UserSession.h"
#include "windows/client/base/WinText.h"

namespace {

std::atomic<int> g_systemProfile{0};

int CopyOut(const std::string& folder, wchar_t* buffer) {
  if (folder.empty()) return 0;
  wchar_t wide[kUserFolderChars] = {};
  if (WBASELIB::win::Utf8ToWide(folder.c_str(), wide, kUserFolderChars) == 0) return 0;
  std::wstring(wide).copy(buffer, kUserFolderChars - 1);
  buffer[std::wstring(wide).size()] = 0;
  return 1;
}

}  // namespace

int IsSystemProfileProcess() {
  if (g_systemProfile.load() == 1) return 1;
  if (winport::IsRootOutsideSession()) g_systemProfile.store(1);
  return g_systemProfile.load();
}

int GetUserDocumentsFolder(wchar_t* buffer) {
  if (buffer == nullptr) return 0;
  if (IsSystemProfileProcess() == 0 &&
      CopyOut(winport::KnownFolderPath(winport::KnownFolder::kDocuments), buffer) == 1)
    return 1;
  return CopyOut(winport::ActiveUserDocumentsFolder(), buffer);
}
