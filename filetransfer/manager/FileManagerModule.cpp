/*
 * Lists the module's component classes in one constant table and hands the framework the functions
 * generated from it.
 */
#include "filetransfer/manager/FileManagerModule.h"

#include "filetransfer/manager/CFileManager.h"
#include "gantrel/framework/componentfactory.h"
#include "gantrel/framework/moduletable.h"

namespace filemanager {

namespace {

// Get and Create are both instantiated over this array, so they work from the same rows.
const ComponentClassEntry kFileManagerClasses[] = {
    {"FileManager2", &CLSID_FileManager2, nullptr, &CFileManager::CreateInstance},
};

using FileManagerClasses = FrameClassTable<kFileManagerClasses>;

}  // namespace

HRESULT FileManagerFillModuleTable(ModuleFunctionTable* table) {
  return FrameFillModuleTable(table, FileManagerClasses::Get, FileManagerClasses::Create);
}

}  // namespace filemanager
