#include "Sonvix/WAVDevice/WAVDeviceModule.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

#include "Sonvix/WAVDevice/AVDeviceLog.h"
#include "Sonvix/WAVDevice/AVEnv.h"
#include "Sonvix/WAVDevice/AudioDevice.h"
#include "Sonvix/WAVDevice/AudioGroupWrap.h"
#include "Sonvix/WAVDevice/AudioProcessWrap.h"
#include "Sonvix/WAVDevice/IAudioDevice.h"
#include "Sonvix/WAVDevice/ISystemSoundSource.h"
#include "Sonvix/WAVDevice/IVideoRenderManager.h"
#include "Sonvix/WAVDevice/VideoDevice.h"
#include "Sonvix/WAVDevice/VNCHostSoundSource.h"
#include "Sonvix/WAVDevice/VideoRenderManager.h"
#include "Sonvix/WVideo/WVideo.h"
#include "Sonvix/waudio/WAudioModule.h"
#include "Sonvix/waudiofilter/WAudioFilter.h"
#include "Sonvix/wmultiavmp/ClientVersion.h"
#include "gantrel/framework/componentfactory.h"
#include "gantrel/framework/moduletable.h"

namespace av_device {

namespace {

constexpr int kBridgeLevel = 2;
constexpr size_t kBridgeLineBytes = 1024;

// Rows without a creator are components not built yet: the lookup skips them.
const ComponentClassEntry kAVDeviceClasses[] = {
    {"VideoRenderManager", &CLSID_VideoRenderManager, nullptr, &CVideoRenderManager::CreateInstance},
    {"VideoDevice", &CLSID_VideoDevice, nullptr, &CVideoDevice::CreateInstance},
    {"AudioDevice", &CLSID_AudioDevice, nullptr, &CAudioDevice::CreateInstance},
    {"AudioProcessor", &CLSID_AudioProcessor, nullptr, &CAudioProcessWrap::CreateInstance},
    {"AudioGroup", &CLSID_AudioGroup, nullptr, &CAudioGroupWrap::CreateInstance},
    {"AVEnv", &CLSID_AVEnv, nullptr, &CAVEnv::CreateInstance},
    {"SystemSoundSource", &CLSID_SystemSoundSource, nullptr, &VNCHostSoundSource::CreateInstance},
};

using AVDeviceClasses = FrameClassTable<kAVDeviceClasses>;

// The module state; g_stateLock makes the set-up and the tear-down whole. The framework
// calls in holding its registry lock, so nothing under this lock calls the framework's
// CreateComponent: a caller reaching the entry directly would take the two the other way.
std::mutex g_stateLock;
bool g_initialized = false;  // guarded by g_stateLock
IAVEnv* g_avEnv = nullptr;   // guarded by g_stateLock; one reference

// The log bridge handed to the video, audio and audio-filter modules.
void BridgeLog(const char* file, int line, const char* format, ...) {
  char text[kBridgeLineBytes];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  AVDeviceLog(kBridgeLevel, file, line, "%s", text);
}

void SetUpLocked(IComponentFactory* factory) {
  g_initialized = true;
  if (factory) AVDeviceLogOpen(factory);
  WVideo_Initialize(nullptr, &BridgeLog, factory);
  WAudio_Initialize(nullptr, &BridgeLog, factory);
  WAudioFilter_SetLogCallback(&AVDeviceFilterLog);
  // The module's own reference keeps the one environment, and so the one device manager,
  // alive between components: a device that lets go of it after taking the manager would
  // otherwise leave the next device a new, empty camera table. CanUnloadNow drops it.
  // Made from the module's own row with the factory, as the framework would make it.
  // A failure is not reported here; the components log their own.
  if (factory && !g_avEnv) {
    void* env = nullptr;
    if (AVDeviceClasses::Create(CLSID_AVEnv, IID_IAVEnv, nullptr, factory, &env) == S_OK && env)
      g_avEnv = static_cast<IAVEnv*>(env);
  }
  WVideo_SetInitialized();
  WAudio_SetInitialized();
  AVDeviceLog(kBridgeLevel, __FILE__, __LINE__, "WDllCreateComponent,Module Version = %s.\n",
              AVDeviceModuleVersionText());
}

HRESULT CanUnloadNow() {
  IAVEnv* env = nullptr;
  {
    std::lock_guard<std::mutex> hold(g_stateLock);
    WVideo_Release();
    WAudio_Release();
    env = g_avEnv;
    g_avEnv = nullptr;
    // The state is gone even when objects keep the module loaded: the next create sets
    // it up again rather than running on released video and audio modules.
    g_initialized = false;
  }
  // Released outside the lock: the environment's last release may log and create nothing.
  if (env) env->Release();
  const HRESULT busy = FrameCanUnloadNow();
  if (busy != S_OK) return busy;
  AVDeviceLogClose();
  return S_OK;
}

}  // namespace

HRESULT AVDeviceFillModuleTable(ModuleFunctionTable* table) {
  return FrameFillModuleTable(table, AVDeviceClasses::Get, WDllCreateComponent, CanUnloadNow);
}

bool AVDeviceModuleInitialized() {
  std::lock_guard<std::mutex> hold(g_stateLock);
  return g_initialized;
}

const char* AVDeviceModuleVersionText() { return wmultiavmp::kClientVersionText; }

}  // namespace av_device

HRESULT WDllCreateComponent(REFCLSID clsid, REFIID iid, IUnknown* outer, IComponentFactory* factory, void** out) {
  {
    std::lock_guard<std::mutex> hold(av_device::g_stateLock);
    if (!av_device::g_initialized) av_device::SetUpLocked(factory);
  }
  // Again after a framework restart, which closed the log.
  if (factory) av_device::AVDeviceLogOpen(factory);
  return av_device::AVDeviceClasses::Create(clsid, iid, outer, factory, out);
}
