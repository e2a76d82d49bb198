#include "windows/client/base/FrameworkLoader.h"

#include <filesystem>
#include <system_error>

#include "base/WDynamicLibrary.h"
#include "base/charset.h"
#include "gantrel/framework/componentmodule.h"
#include "platform/winport/ProgramPath.h"
#include "platform/winport/TrustedLibrary.h"

namespace {

constexpr size_t kPathListChars = 2048;
constexpr size_t kFolderChars = 256;
constexpr size_t kWorkFolderChars = 260;

struct LoaderState {
  WBASELIB::WDynamicLibrary library;
  ModuleFunctionTable table{};
  bool started = false;
};

LoaderState& Loader() {
  static LoaderState state;
  return state;
}

std::string ToUtf8(const std::wstring& text) { return WBASELIB::WideToUtf8String(text.c_str()); }

std::wstring ToWide(const std::string& text) { return WBASELIB::Utf8ToWideString(text); }

bool FolderExists(const wchar_t* folder) {
  std::error_code error;
  return folder != nullptr && *folder != 0 && std::filesystem::is_directory(ToUtf8(folder), error);
}

}  // namespace

namespace WBASELIB {

std::wstring GetModuleFolder() {
  return ToWide(winport::ProgramFolder());
}

HRESULT TryLoadFrameWork(bool runServer, const wchar_t* pathList, const wchar_t* folder, const wchar_t* workFolder,
                         IComponentFactory** factory, int /*reserved*/) {
  if (pathList == nullptr || folder == nullptr) return E_INVALIDARG;
  std::wstring path(folder, std::char_traits<wchar_t>::length(folder));
  if (path.size() > kFolderChars) path.resize(kFolderChars);
  if (!path.empty() && path.back() != L'/') path += L'/';
  path += ToWide(kFrameworkLibraryName);
  // Only an absolute folder counts: a relative or empty one would reach the current
  // folder or the dynamic linker's own search.
  const std::string trusted = winport::TrustedLibraryPath(ToUtf8(path));
  if (trusted.empty()) return E_FAIL;
  LoaderState& loader = Loader();
  if (!loader.library.Load(trusted.c_str())) return E_FAIL;
  const auto fill = reinterpret_cast<ModuleFillEntry>(loader.library.GetSymbol("KQDll"));
  if (fill == nullptr) {
    loader.library.Unload();
    return E_NOINTERFACE;
  }
  loader.table = ModuleFunctionTable{};
  loader.table.size = kFrameworkModuleTableSize;
  HRESULT result = fill(&loader.table);
  // A library that answers success without a start entry gives no framework.
  if (SUCCEEDED(result) && loader.table.InitFrameWork == nullptr) result = E_FAIL;
  if (SUCCEEDED(result)) {
    std::wstring list(pathList, std::char_traits<wchar_t>::length(pathList));
    if (list.size() >= kPathListChars) list.resize(kPathListChars - 1);
    std::wstring work = workFolder != nullptr ? workFolder : L"";
    if (work.size() >= kWorkFolderChars) work.resize(kWorkFolderChars - 1);
    result = loader.table.InitFrameWork(runServer, list.c_str(), work.c_str());
  }
  if (SUCCEEDED(result)) {
    result = loader.table.QueryFrameWorkInterface != nullptr
                 ? loader.table.QueryFrameWorkInterface(IID_IComponentFactory, reinterpret_cast<void**>(factory))
                 : E_FAIL;
    if (FAILED(result) && loader.table.ReleaseFrameWork != nullptr) loader.table.ReleaseFrameWork();
  }
  if (FAILED(result)) {
    loader.library.Unload();
    return result;
  }
  loader.started = true;
  return result;
}

HRESULT InitFrameWorkFromPathList(bool runServer, const wchar_t* pathList, const wchar_t* workFolder,
                                  IComponentFactory** factory, int reserved) {
  if (pathList == nullptr) return E_INVALIDARG;
  if (Loader().library.GetHandle() != nullptr) return S_OK;
  std::wstring list(pathList, std::char_traits<wchar_t>::length(pathList));
  if (list.size() >= kPathListChars) list.resize(kPathListChars - 1);
  size_t begin = 0;
  for (size_t cut = list.find(L';'); cut != std::wstring::npos; cut = list.find(L';', begin)) {
    const std::wstring element = list.substr(begin, cut - begin);
    const HRESULT result = TryLoadFrameWork(runServer, list.c_str(), element.c_str(), workFolder, factory, reserved);
    if (SUCCEEDED(result)) return result;
    begin = cut + 1;
  }
  if (begin >= list.size()) return E_FAIL;
  return TryLoadFrameWork(runServer, list.c_str(), list.substr(begin).c_str(), workFolder, factory, reserved);
}

HRESULT InitFrameWorkFromFolder(bool runServer, const wchar_t* folder, const wchar_t* workFolder,
                                IComponentFactory** factory) {
  if (!FolderExists(workFolder)) workFolder = nullptr;
  std::wstring list = GetModuleFolder() + L";";
  if (folder != nullptr) list += folder;
  if (list.size() >= kPathListChars) list.resize(kPathListChars - 1);
  return InitFrameWorkFromPathList(runServer, list.c_str(), workFolder, factory, 0);
}

HRESULT UnloadFrameWork() {
  LoaderState& loader = Loader();
  if (loader.library.GetHandle() == nullptr) return S_OK;
  if (loader.table.ReleaseFrameWork != nullptr) loader.table.ReleaseFrameWork();
  loader.library.Unload();
  loader.started = false;
  return S_OK;
}

}  // namespace WBASELIB
