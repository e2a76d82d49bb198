// The component modules this test program starts the framework with; named before any
// test runs.
#include "filetransfer/FileMPModule.h"
#include "gantrel/framework/framemodules.h"

namespace {

constexpr ModuleFillEntry kFileTransferModules[] = {
    &filetransfer::FileMPFillModuleTable,
};

[[maybe_unused]] const bool g_fileTransferModulesNamed = (FrameSetStartupModules(kFileTransferModules), true);

}  // namespace
