#pragma once
// The module of "FileMP2": its fill entry for the framework's start-up list.
#include "gantrel/framework/componentmodule.h"

namespace filetransfer {

HRESULT FileMPFillModuleTable(ModuleFunctionTable* table);

}  // namespace filetransfer
