// The component modules this test program starts the framework with, in start-up
// order; named before any test runs.
#include "clientcommon/WebRequest/WebRequestModule.h"
#include "gantrel/framework/framemodules.h"

namespace {

constexpr ModuleFillEntry kFrameworkModules[] = {
    &webrequest::WebRequestFillModuleTable,
};

[[maybe_unused]] const bool g_named = (FrameSetStartupModules(kFrameworkModules), true);

}  // namespace
