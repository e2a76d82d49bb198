#include "Sonvix/WAVDevice/WAVDeviceModule.h"

#include <atomic>
#include <iterator>
#include <mutex>

#include "Sonvix/WAVDevice/AVDeviceLog.h"
#include "Sonvix/WAVDevice/AVEnv.h"
#include "Sonvix/WAVDevice/AudioGroupWrap.h"
#include "Sonvix/WAVDevice/AudioProcessWrap.h"
#include "Sonvix/WAVDevice/VideoRenderManager.h"
#include "Sonvix/waudiofilter/WAudioFilter.h"
#include "gantrel/framework/componentfactory.h"

namespace av_device {

namespace {

// Rows of the components built so far; "AudioDevice" and "SystemSoundSource" join as
// they are built.
const ComponentClassEntry kAVDeviceClasses[] = {
    {"AudioGroup", &CLSID_AudioGroup, nullptr, &CAudioGroupWrap::CreateInstance},
    {"AudioProcessor", &CLSID_AudioProcessor, nullptr, &CAudioProcessWrap::CreateInstance},
    {"AVEnv", &CLSID_AVEnv, nullptr, &CAVEnv::CreateInstance},
    {"VideoRenderManager", &CLSID_VideoRenderManager, nullptr, &CVideoRenderManager::CreateInstance},
};

std::once_flag g_moduleSetUp;
std::atomic<bool> g_moduleInitialized{false};

HRESULT GetClassTable(const ComponentClassEntry** table, uint32_t* count) {
  if (table) *table = kAVDeviceClasses;
  if (count) *count = static_cast<uint32_t>(std::size(kAVDeviceClasses));
  return S_OK;
}

}  // namespace

HRESULT AVDeviceFillModuleTable(ModuleFunctionTable* table) {
  if (!table) return E_POINTER;
  if (table->size != kComponentModuleTableSize) return E_FAIL;
  table->GetVersion = FrameGetModuleVersion;
  table->GetClassTable = GetClassTable;
  table->CanUnloadNow = FrameCanUnloadNow;
  table->CreateInstance = WDllCreateComponent;
  return S_OK;
}

bool AVDeviceModuleInitialized() { return g_moduleInitialized.load(); }

}  // namespace av_device

HRESULT WDllCreateComponent(REFCLSID clsid, REFIID iid, IUnknown* outer, IComponentFactory* factory, void** out) {
  std::call_once(av_device::g_moduleSetUp, [factory] {
    WAudioFilter_SetLogCallback(&av_device::AVDeviceFilterLog);
    av_device::g_moduleInitialized = true;
  });
  // Again after a framework restart, which closed the log.
  if (factory) av_device::AVDeviceLogOpen(factory);
  return FrameCreateInstanceFromTable(clsid, iid, outer, factory, out, av_device::kAVDeviceClasses,
                                      static_cast<uint32_t>(std::size(av_device::kAVDeviceClasses)));
}
