#include "filetransfer/FileMPModule.h"

#include <iterator>

#include "filetransfer/CFileMP.h"
#include "gantrel/framework/componentfactory.h"

namespace filetransfer {

namespace {

const ComponentClassEntry kFileMPClasses[] = {
    {"FileMP2", &CLSID_FileMP2, nullptr, &CFileMP::CreateInstance},
};

HRESULT GetClassTable(const ComponentClassEntry** table, uint32_t* count) {
  if (table) *table = kFileMPClasses;
  if (count) *count = static_cast<uint32_t>(std::size(kFileMPClasses));
  return S_OK;
}

HRESULT CreateInstance(REFCLSID clsid, REFIID iid, IUnknown* outer, IComponentFactory* factory, void** out) {
  return FrameCreateInstanceFromTable(clsid, iid, outer, factory, out, kFileMPClasses,
                                      static_cast<uint32_t>(std::size(kFileMPClasses)));
}

}  // namespace

HRESULT FileMPFillModuleTable(ModuleFunctionTable* table) {
  if (!table) return E_POINTER;
  if (table->size != kComponentModuleTableSize) return E_FAIL;
  // kFrameModuleVersion is the module's version 0x1000001.
  table->GetVersion = FrameGetModuleVersion;
  table->GetClassTable = GetClassTable;
  table->CanUnloadNow = FrameCanUnloadNow;
  table->CreateInstance = CreateInstance;
  return S_OK;
}

}  // namespace filetransfer
