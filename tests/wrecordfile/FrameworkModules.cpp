// The component modules this test program starts the framework with, in start-up
// order; named before any test runs.
#include "Sonvix/WRecordFile/RecordModule.h"
#include "gantrel/framework/framemodules.h"

namespace {

constexpr ModuleFillEntry kFrameworkModules[] = {
    &wrecordfile::RecordFillModuleTable,
};

[[maybe_unused]] const bool g_named = (FrameSetStartupModules(kFrameworkModules), true);

}  // namespace
