#pragma once
// The one framework loader of the client programs: finds "libGantrel32.so" in a
// ";"-separated folder list (the program's own folder first), binds its C-linkage
// entry KQDll, starts the framework and hands out its IComponentFactory; at exit stops
// the framework and unloads the library. The library is a thin shared object whose
// KQDll fills the table of the framework linked into the program, so the process keeps
// one base library, one platform layer and one framework.
//
// The module table is the framework's 64-bit one (size 64). Paths are native.
// One thread, once at start-up and once at shut-down; no locking.
#include <string>

#include "gantrel/framework/componentfactory.h"

namespace WBASELIB {

inline constexpr char kFrameworkLibraryName[] = "libGantrel32.so";

// A folder is used only when absolute and when neither it, any folder above it, nor the
// library in it can be written by another account (see platform/winport/TrustedLibrary.h);
// anything else counts as a library that cannot be loaded (E_FAIL).
//
// Tries the program folder, then folder. A work folder that names nothing existing
// reaches the framework as empty. A second start while loaded answers 0 and leaves
// *factory untouched.
HRESULT InitFrameWorkFromFolder(bool runServer, const wchar_t* folder, const wchar_t* workFolder,
                                IComponentFactory** factory);
// Tries each element of the list in order; the first non-negative result wins, else
// the last attempt's code (E_FAIL when the list ends with ";").
HRESULT InitFrameWorkFromPathList(bool runServer, const wchar_t* pathList, const wchar_t* workFolder,
                                  IComponentFactory** factory, int reserved);
// One attempt in one folder of the list.
HRESULT TryLoadFrameWork(bool runServer, const wchar_t* pathList, const wchar_t* folder, const wchar_t* workFolder,
                         IComponentFactory** factory, int reserved);
// Stops the framework and unloads the library when loaded; always 0.
HRESULT UnloadFrameWork();
// The program's own folder with its trailing separator.
std::wstring GetModuleFolder();

}  // namespace WBASELIB
