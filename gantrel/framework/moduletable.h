#pragma once
// Filling a component module's function table: the one check of the caller's table, and
// the class-table entries of a module whose components are the rows of one array.
#include <cstdint>
#include <iterator>

#include "gantrel/framework/componentmodule.h"

// Sets the caller's table to FrameGetModuleVersion and the given entries: E_POINTER for no
// table, E_FAIL for a size other than kComponentModuleTableSize (the table is then left).
inline HRESULT FrameFillModuleTable(ModuleFunctionTable* table,
                                    decltype(ModuleFunctionTable::GetClassTable) getClassTable,
                                    decltype(ModuleFunctionTable::CreateInstance) createInstance,
                                    decltype(ModuleFunctionTable::CanUnloadNow) canUnloadNow = FrameCanUnloadNow) {
  if (!table) return E_POINTER;
  if (table->size != kComponentModuleTableSize) return E_FAIL;
  table->GetVersion = FrameGetModuleVersion;
  table->GetClassTable = getClassTable;
  table->CanUnloadNow = canUnloadNow;
  table->CreateInstance = createInstance;
  return S_OK;
}

// GetClassTable and CreateInstance over the rows of kClasses, a ComponentClassEntry array
// of static storage.
template <const auto& kClasses>
struct FrameClassTable {
  static constexpr uint32_t kCount = static_cast<uint32_t>(std::size(kClasses));

  static HRESULT Get(const ComponentClassEntry** table, uint32_t* count) {
    if (table) *table = kClasses;
    if (count) *count = kCount;
    return S_OK;
  }
  static HRESULT Create(REFCLSID clsid, REFIID iid, IUnknown* outer, IComponentFactory* factory, void** out) {
    return FrameCreateInstanceFromTable(clsid, iid, outer, factory, out, kClasses, kCount);
  }
};
