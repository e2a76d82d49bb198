#pragma once
// The record module "KQRecord": its fill entry, its one-row class table and the
// hardware-encoder slot controller its MP4 writers ask.
#include "gantrel/framework/componentmodule.h"

class CHWAccController;

namespace wrecordfile {

HRESULT RecordFillModuleTable(ModuleFunctionTable* table);

// The module's controller; built at load, given the configuration centre by every
// screen recorder created.
CHWAccController& RecordHWAccController();

}  // namespace wrecordfile
