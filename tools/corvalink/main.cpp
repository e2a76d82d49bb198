// Starts the framework with its built-in services and every component module of the
// meeting client, as the client does, shows which service interfaces answer, and
// releases it again. Logs go under the program's data folder ("<data>/work/log/").
#include <cstdio>
#include <string>

#include "Sonvix/WAVDevice/IAudioEngine.h"
#include "Sonvix/WAVDevice/NormalSpeexEngine.h"
#include "Sonvix/WAVDevice/WAVDeviceModule.h"
#include "Sonvix/WRecordFile/RecordModule.h"
#include "Sonvix/WVncMP/component/VncMPModule.h"
#include "Sonvix/wmultiavmp/avmp_module.h"
#include "base/charset.h"
#include "clientcommon/WebRequest/WebRequestModule.h"
#include "clientcommon/onlinemanager/OnlineManagerModule.h"
#include "filetransfer/FileMPModule.h"
#include "filetransfer/manager/FileManagerModule.h"
#include "gantrel/framework/framemodules.h"
#include "gantrel/framework/frameunknown.h"
#include "gantrel/framework/frameworkapp.h"
#include "gantrel/framework/frameworkobject.h"
#include "platform/paths.h"

namespace {

// The client's component modules, in start-up order.
constexpr ModuleFillEntry kModules[] = {
    &webrequest::WebRequestFillModuleTable,    &onlinemanager::OnlineManagerFillModuleTable,
    &av_device::AVDeviceFillModuleTable,       &wrecordfile::RecordFillModuleTable,
    &wmultiavmp::MultiAVFillModuleTable,       &vnchost::VncMPFillModuleTable,
    &filetransfer::FileMPFillModuleTable,      &filemanager::FileManagerFillModuleTable,
};

}  // namespace

int main() {
  const std::string work = platform::DataDir() + "work";
  if (!platform::EnsureDir(work)) {
    std::fprintf(stderr, "cannot create the work folder %s\n", work.c_str());
    return 1;
  }
  std::wstring wideWork(work.size() + 1, L'\0');
  if (WBASELIB::Utf8ToWide(work.c_str(), wideWork.data(), static_cast<uint32_t>(wideWork.size())) == 0) {
    std::fprintf(stderr, "cannot convert the work folder %s\n", work.c_str());
    return 1;
  }

  // The client's audio engine: the real one over the audio SDK.
  av_device::SetAudioEngineCreator(&av_device::CNormalSpeexEngine::Create);
  FrameSetStartupModules(kModules);
  IComponentFactory* factory = nullptr;
  const HRESULT hr = InitFrameWorkForApp(false, L"Corvalink", wideWork.c_str(), &factory);
  if (FAILED(hr) || !factory) {
    std::fprintf(stderr, "framework start-up failed: 0x%08X\n", static_cast<unsigned>(hr));
    return 1;
  }
  std::printf("framework started (work folder %s)\n", work.c_str());

  int missing = 0;
  for (const FrameServiceInterface& service : FrameServiceInterfaces()) {
    IUnknown* answer = nullptr;
    const HRESULT query = factory->QueryInterface(service.iid, reinterpret_cast<void**>(&answer));
    std::printf("  %-22s %s\n", service.name, SUCCEEDED(query) ? "answered" : "NOT ANSWERED");
    if (SUCCEEDED(query)) {
      answer->Release();
    } else {
      ++missing;
    }
  }

  factory->Release();
  UnloadFrameWork();
  std::printf("framework released, %d live objects left\n", FRAMEWORKSDK::CFrameBaseObject::GetLiveObjectCount());
  return missing == 0 && FRAMEWORKSDK::CFrameBaseObject::GetLiveObjectCount() == 0 ? 0 : 1;
}
