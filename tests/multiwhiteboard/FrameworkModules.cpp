// The component modules this test program starts the framework with (the whiteboard and
// the room file manager its transfers go through); named before any test runs.
#include "filetransfer/FileMPModule.h"
#include "filetransfer/manager/FileManagerModule.h"
#include "gantrel/framework/framemodules.h"
#include "multiwhiteboard/WBModule.h"

namespace {

constexpr ModuleFillEntry kWhiteboardTestModules[] = {
    &filetransfer::FileMPFillModuleTable,
    &filemanager::FileManagerFillModuleTable,
    &multiwhiteboard::MultiWhiteBoardFillModuleTable,
};

[[maybe_unused]] const bool g_whiteboardModulesNamed = (FrameSetStartupModules(kWhiteboardTestModules), true);

}  // namespace
