#include "gantrel/framework/frameworkapp.h"

#include <cstring>
#include <cwchar>
#include <filesystem>
#include <string>
#include <system_error>

#include "base/WLock.h"
#include "base/charset.h"
#include "base/folders.h"
#include "gantrel/framework/framework.h"

namespace {

WBASELIB::WLock& AppLock() {
  static WBASELIB::WLock lock;
  return lock;
}
// Guarded by AppLock().
ModuleFunctionTable g_frameworkTable{};
bool g_loaded = false;

std::wstring WideText(const char* text) {
  if (!text || !*text) return {};
  std::wstring wide(std::strlen(text) + 1, L'\0');
  if (WBASELIB::Utf8ToWide(text, wide.data(), static_cast<uint32_t>(wide.size())) == 0) return {};
  wide.resize(std::char_traits<wchar_t>::length(wide.c_str()));
  return wide;
}

std::string Utf8Text(const wchar_t* text) {
  if (!text || !*text) return {};
  std::string bytes(std::wcslen(text) * 4 + 1, '\0');
  if (WBASELIB::WideToUtf8(text, bytes.data(), static_cast<uint32_t>(bytes.size())) == 0) return {};
  bytes.resize(std::char_traits<char>::length(bytes.c_str()));
  return bytes;
}

}  // namespace

HRESULT LoadFrameWork(bool runServer, const char* searchPath, const char* workFolder, IComponentFactory** out) {
  WBASELIB::WAutoLock guard(&AppLock());
  if (g_loaded) return S_OK;
  g_frameworkTable = ModuleFunctionTable{};
  g_frameworkTable.size = kFrameworkModuleTableSize;
  HRESULT hr = KQDll(&g_frameworkTable);
  if (FAILED(hr) || !g_frameworkTable.InitFrameWork) return FAILED(hr) ? hr : E_FAIL;

  const std::wstring wideSearch = WideText(searchPath);
  const std::wstring wideWork = WideText(workFolder);
  hr = g_frameworkTable.InitFrameWork(runServer, searchPath ? wideSearch.c_str() : nullptr,
                                      workFolder ? wideWork.c_str() : nullptr);
  if (FAILED(hr)) return hr;
  hr = g_frameworkTable.QueryFrameWorkInterface(IID_IComponentFactory, reinterpret_cast<void**>(out));
  if (FAILED(hr)) {
    g_frameworkTable.ReleaseFrameWork();
    return hr;
  }
  g_loaded = true;
  return hr;
}

HRESULT InitFrameWorkForApp(bool runServer, const wchar_t* folderName, const wchar_t* workFolder,
                            IComponentFactory** out) {
  std::string work = Utf8Text(workFolder);
  std::error_code error;
  if (!work.empty() && !std::filesystem::exists(work, error)) work.clear();

  std::string searchPath = WBASELIB::GetDocumentsPath();
  searchPath += ";";
  searchPath += Utf8Text(folderName);
  return LoadFrameWork(runServer, searchPath.c_str(), work.c_str(), out);
}

HRESULT UnloadFrameWork() {
  WBASELIB::WAutoLock guard(&AppLock());
  if (!g_loaded) return 0;
  g_frameworkTable.ReleaseFrameWork();
  g_loaded = false;
  return 0;
}

bool IsFrameWorkLoaded() {
  WBASELIB::WAutoLock guard(&AppLock());
  return g_loaded;
}
