#include "Sonvix/WVideo/WVideo.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <mutex>

#include "base/LineLog.h"
#include "gantrel/framework/iconfigcenter.h"
#include "gantrel/framework/itimermanager.h"

namespace {

constexpr const char* kSource = "Sonvix/WVideo/WVideo";

// Guards everything below but the log callback, which every log line reads.
std::mutex g_lock;
std::atomic<WVideoLogCallback> g_log{nullptr};
bool g_initialized = false;
void* g_module = nullptr;
IUnknown* g_framework = nullptr;  // not referenced here
IJwTimerManager* g_timerManager = nullptr;
IConfigCenter* g_configCenter = nullptr;
WVideoCodecLoaderHook g_loaderHook{};
std::atomic<int64_t> g_defaultRenderType{0};

// Drops the services held; the caller holds g_lock.
void ReleaseServicesLocked() {
  if (g_configCenter) g_configCenter->Release();
  g_configCenter = nullptr;
  if (g_timerManager) g_timerManager->Release();
  g_timerManager = nullptr;
}

}  // namespace

void WVideo_Log(const char* source, int line, const char* format, ...) {
  va_list args;
  va_start(args, format);
  ForwardLogLine(g_log.load(), source, line, format, args);
  va_end(args);
}

int WVideo_Initialize(void* module, WVideoLogCallback log, IUnknown* framework) {
  if (log) g_log.store(log);
  // The log callback runs after the lock is let go: a logger may ask this module back.
  bool timersFailed = false;
  bool configFailed = false;
  {
    std::lock_guard<std::mutex> guard(g_lock);
    if (g_initialized) return 0;
    // A set-up run again before it was marked done must not leak what the first one took.
    ReleaseServicesLocked();
    g_module = module;
    g_framework = framework;
    if (framework) {
      void* timers = nullptr;
      if (framework->QueryInterface(IID_IJwTimerManager, &timers) < 0 || !timers) {
        timersFailed = true;
      } else {
        g_timerManager = static_cast<IJwTimerManager*>(timers);
      }
      void* config = nullptr;
      if (framework->QueryInterface(IID_IConfigCenter, &config) < 0 || !config) {
        configFailed = true;
      } else {
        g_configCenter = static_cast<IConfigCenter*>(config);
        if (g_loaderHook.SetConfigCenter) g_loaderHook.SetConfigCenter(g_configCenter);
      }
    }
  }
  if (timersFailed) WVideo_Log(kSource, __LINE__, "QueryInterface IJwTimerManager Component failed.\n");
  if (configFailed) WVideo_Log(kSource, __LINE__, "WVideo_Initialize QueryInterface ConfigCenter Component failed.\n");
  WVideo_Log(kSource, __LINE__, "Initialized video,Module = %u.\n", unsigned(uintptr_t(module)));
  return 1;
}

int WVideo_SetInitialized() {
  std::lock_guard<std::mutex> guard(g_lock);
  g_initialized = true;
  return 1;
}

void WVideo_Release() {
  {
    std::lock_guard<std::mutex> guard(g_lock);
    if (g_loaderHook.SetConfigCenter) g_loaderHook.SetConfigCenter(nullptr);
    if (g_loaderHook.Unload) g_loaderHook.Unload();
    ReleaseServicesLocked();
    // The framework may be gone after this: it must not be handed out again.
    g_framework = nullptr;
    g_module = nullptr;
    g_initialized = false;
  }
  WVideo_Log(kSource, __LINE__, "Release video.\n");
}

void WVideo_SetCodecLoaderHook(const WVideoCodecLoaderHook* hook) {
  std::lock_guard<std::mutex> guard(g_lock);
  g_loaderHook = hook ? *hook : WVideoCodecLoaderHook{};
}

IConfigCenter* WVideo_GetConfigCenter() {
  std::lock_guard<std::mutex> guard(g_lock);
  return g_configCenter;
}

void WVideo_SetDefaultRenderType(int64_t type) { g_defaultRenderType.store(type); }

int64_t WVideo_DefaultRenderType() { return g_defaultRenderType.load(); }

IJwTimerManager* WVideo_GetTimerManager() {
  std::lock_guard<std::mutex> guard(g_lock);
  return g_timerManager;
}

void* WVideo_GetModuleHandle() {
  std::lock_guard<std::mutex> guard(g_lock);
  return g_module;
}

IUnknown* WVideo_GetFramework() {
  std::lock_guard<std::mutex> guard(g_lock);
  return g_framework;
}
