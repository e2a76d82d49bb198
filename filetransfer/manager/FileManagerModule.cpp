#include "filetransfer/manager/FileManagerModule.h"

#include <iterator>

#include "filetransfer/manager/CFileManager.h"
#include "gantrel/framework/componentfactory.h"

namespace filemanager {

namespace {

const ComponentClassEntry kFileManagerClasses[] = {
    {"FileManager2", &CLSID_FileManager2, nullptr, &CFileManager::CreateInstance},
};

HRESULT GetClassTable(const ComponentClassEntry** table, uint32_t* count) {
  if (table) *table = kFileManagerClasses;
  if (count) *count = static_cast<uint32_t>(std::size(kFileManagerClasses));
  return S_OK;
}

HRESULT CreateInstance(REFCLSID clsid, REFIID iid, IUnknown* outer, IComponentFactory* factory, void** out) {
  return FrameCreateInstanceFromTable(clsid, iid, outer, factory, out, kFileManagerClasses,
                                      static_cast<uint32_t>(std::size(kFileManagerClasses)));
}

}  // namespace

HRESULT FileManagerFillModuleTable(ModuleFunctionTable* table) {
  if (!table) return E_POINTER;
  if (table->size != kComponentModuleTableSize) return E_FAIL;
  // kFrameModuleVersion is the module's version 0x1000001.
  table->GetVersion = FrameGetModuleVersion;
  table->GetClassTable = GetClassTable;
  table->CanUnloadNow = FrameCanUnloadNow;
  table->CreateInstance = CreateInstance;
  return S_OK;
}

}  // namespace filemanager
