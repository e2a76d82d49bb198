#pragma once
// The contract of a component module: the function table its fill entry fills, the rows
// of its class table, and the lookup behind every module's CreateInstance.
#include <cstddef>
#include <cstdint>

#include "gantrel/framework/frameunknown.h"

// Every module reports this version; the registry refuses any other.
constexpr uint32_t kFrameModuleVersion = 0x01000001;
// Table sizes a fill entry accepts: the first five fields, or all eight.
constexpr uint32_t kComponentModuleTableSize = 40;
constexpr uint32_t kFrameworkModuleTableSize = 64;

// Makes a new object with reference count 0 and returns its non-delegating unknown, or
// null; sets *hr (a null hr: returns null and creates nothing).
using FrameComponentCreator = FRAMEWORKSDK::INonDelegatingUnknown* (*)(IUnknown* outer,
                                                                       IComponentFactory* factory,
                                                                       HRESULT* hr);

struct ComponentClassEntry {
  const char* name;        // the text the component's log lines carry
  const GUID* clsid;
  const GUID* category;    // null: no category
  FrameComponentCreator creator;
};

struct ModuleFunctionTable {
  uint32_t size;  // set by the caller; the fill entry refuses any other value than its own
  HRESULT (*GetVersion)(uint32_t* version, uint32_t* second, uint32_t* third);
  HRESULT (*GetClassTable)(const ComponentClassEntry** table, uint32_t* count);
  HRESULT (*CanUnloadNow)();
  HRESULT (*CreateInstance)(REFCLSID clsid, REFIID iid, IUnknown* outer, IComponentFactory* factory, void** out);
  // Framework module only.
  HRESULT (*InitFrameWork)(bool runServer, const wchar_t* searchPath, const wchar_t* workFolder);
  HRESULT (*ReleaseFrameWork)();
  HRESULT (*QueryFrameWorkInterface)(REFIID iid, void** out);
};
static_assert(offsetof(ModuleFunctionTable, InitFrameWork) == kComponentModuleTableSize);
static_assert(sizeof(ModuleFunctionTable) == kFrameworkModuleTableSize);

// A module's fill entry (KQDll for the framework module).
using ModuleFillEntry = HRESULT (*)(ModuleFunctionTable* table);

// The GetVersion every module offers: kFrameModuleVersion, 1, 0; null pointers skipped.
HRESULT FrameGetModuleVersion(uint32_t* version, uint32_t* second, uint32_t* third);

// Creates an object of the first row listing clsid and queries iid on it. On success the
// caller holds the only reference; on failure no object is left and *out is untouched
// unless the query itself failed.
HRESULT FrameCreateInstanceFromTable(REFCLSID clsid, REFIID iid, IUnknown* outer, IComponentFactory* factory,
                                     void** out, const ComponentClassEntry* table, uint32_t count);
