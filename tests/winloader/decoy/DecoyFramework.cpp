// A library named like the framework library, built in one of five forms: without
// KQDll, with a start that fails, without a start entry, with a framework that hands
// out no factory, or a spy that records what it was started with.
#include <cwchar>

#include "gantrel/framework/componentmodule.h"

#define DECOY_EXPORT extern "C" __attribute__((visibility("default")))

#ifndef DECOY_NOKQDLL
namespace {

HRESULT DecoyInit(bool, const wchar_t*, const wchar_t* workFolder);
HRESULT DecoyRelease();
HRESULT DecoyQuery(REFIID, void** out);

}  // namespace

DECOY_EXPORT wchar_t g_decoyWorkFolder[300] = L"unset";
DECOY_EXPORT wchar_t g_decoyPathList[2048] = L"";
DECOY_EXPORT int g_decoyReleases = 0;

DECOY_EXPORT HRESULT KQDll(ModuleFunctionTable* table) {
  if (table == nullptr) return E_POINTER;
#ifndef DECOY_NOINIT
  table->InitFrameWork = DecoyInit;
#endif
  table->ReleaseFrameWork = DecoyRelease;
  table->QueryFrameWorkInterface = DecoyQuery;
  return S_OK;
}

namespace {

HRESULT DecoyInit(bool, const wchar_t* pathList, const wchar_t* workFolder) {
  std::wcsncpy(g_decoyWorkFolder, workFolder != nullptr ? workFolder : L"(null)", 299);
  std::wcsncpy(g_decoyPathList, pathList != nullptr ? pathList : L"(null)", 2047);
#ifdef DECOY_INITFAIL
  return E_OUTOFMEMORY;
#else
  return S_OK;
#endif
}

HRESULT DecoyRelease() {
  ++g_decoyReleases;
  return S_OK;
}

HRESULT DecoyQuery(REFIID, void** out) {
#ifdef DECOY_QUERYFAIL
  (void)out;
  return E_UNEXPECTED;
#else
  static int marker;
  *out = &marker;
  return S_OK;
#endif
}

}  // namespace
#else
DECOY_EXPORT int DecoyWithoutEntry() { return 0; }
#endif
