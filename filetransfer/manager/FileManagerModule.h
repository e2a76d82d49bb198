#pragma once
// The module of "FileManager2": its fill entry for the framework's start-up list.
#include "gantrel/framework/componentmodule.h"

namespace filemanager {

HRESULT FileManagerFillModuleTable(ModuleFunctionTable* table);

}  // namespace filemanager
