/*
 * Offers the transfer component to the framework through a one-row class table that ties its class
 * id to CFileMP::CreateInstance, and passes on that table's lookup and creation functions.
 */
#include "filetransfer/FileMPModule.h"

#include "filetransfer/CFileMP.h"
#include "gantrel/framework/componentfactory.h"
#include "gantrel/framework/moduletable.h"

namespace filetransfer {

namespace {

const ComponentClassEntry kFileMPClasses[] = {
    {"FileMP2", &CLSID_FileMP2, nullptr, &CFileMP::CreateInstance},
};

using FileMPClasses = FrameClassTable<kFileMPClasses>;

}  // namespace

HRESULT FileMPFillModuleTable(ModuleFunctionTable* table) {
  return FrameFillModuleTable(table, FileMPClasses::Get, FileMPClasses::Create);
}

}  // namespace filetransfer
