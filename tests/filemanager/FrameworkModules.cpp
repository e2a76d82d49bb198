// The component modules this test program starts the framework with; named before any
// test runs.
#include "filetransfer/FileMPModule.h"
#include "filetransfer/manager/FileManagerModule.h"
#include "gantrel/framework/framemodules.h"

namespace {

constexpr ModuleFillEntry kFileManagerTestModules[] = {
    &filetransfer::FileMPFillModuleTable,
    &filemanager::FileManagerFillModuleTable,
};

[[maybe_unused]] const bool g_fileManagerModulesNamed = (FrameSetStartupModules(kFileManagerTestModules), true);

}  // namespace
