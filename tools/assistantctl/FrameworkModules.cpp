// The component modules assistantctl starts the framework with: the real "ScreenRecorder"
// that the media stream manager's local recordings (record --manager --mode 3|4) use.
#include "Sonvix/WRecordFile/RecordModule.h"
#include "gantrel/framework/framemodules.h"

namespace {

constexpr ModuleFillEntry kFrameworkModules[] = {
    &wrecordfile::RecordFillModuleTable,
};

[[maybe_unused]] const bool g_named = (FrameSetStartupModules(kFrameworkModules), true);

}  // namespace
