// The component modules this test program starts the framework with, in start-up
// order; named before any test runs.
#include "Sonvix/WAVDevice/WAVDeviceModule.h"
#include "Sonvix/WRecordFile/RecordModule.h"
#include "Sonvix/WVncMP/component/VncMPModule.h"
#include "Sonvix/wmultiavmp/avmp_module.h"
#include "clientcommon/WebRequest/WebRequestModule.h"
#include "clientcommon/onlinemanager/OnlineManagerModule.h"
#include "filetransfer/FileMPModule.h"
#include "filetransfer/manager/FileManagerModule.h"
#include "gantrel/framework/framemodules.h"
#include "multiwhiteboard/WBModule.h"

namespace {

constexpr ModuleFillEntry kFrameworkModules[] = {
    &webrequest::WebRequestFillModuleTable,
    &onlinemanager::OnlineManagerFillModuleTable,
    &av_device::AVDeviceFillModuleTable,
    &wrecordfile::RecordFillModuleTable,
    &wmultiavmp::MultiAVFillModuleTable,
    &vnchost::VncMPFillModuleTable,
    // Behind the kit's stand-ins: used only when a test asks for the real ones.
    &filetransfer::FileMPFillModuleTable,
    &filemanager::FileManagerFillModuleTable,
    &multiwhiteboard::MultiWhiteBoardFillModuleTable,
};

[[maybe_unused]] const bool g_named = (FrameSetStartupModules(kFrameworkModules), true);

}  // namespace
