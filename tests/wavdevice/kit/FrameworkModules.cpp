// The component modules this test program starts the framework with; named before any
// test runs.
#include "Sonvix/WAVDevice/WAVDeviceModule.h"
#include "gantrel/framework/framemodules.h"

namespace {

constexpr ModuleFillEntry kFrameworkModules[] = {
    &av_device::AVDeviceFillModuleTable,
};

[[maybe_unused]] const bool g_named = (FrameSetStartupModules(kFrameworkModules), true);

}  // namespace
