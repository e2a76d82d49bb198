#include "Sonvix/waudio/WAudioModule.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <thread>

#include "base/LineLog.h"
#include "gantrel/framework/iconfigcenter.h"

namespace {

// Guards everything below but the log callback, which every log line reads.
std::mutex g_waudioLock;
std::atomic<WAudioLogCallback> g_waudioLog{nullptr};
bool g_waudioInitialized = false;
void* g_waudioModule = nullptr;
IUnknown* g_waudioFramework = nullptr;  // not referenced here
IConfigCenter* g_waudioConfig = nullptr;

// The current real manager and the SDK callbacks inside the module. A callback counts
// itself in before it reads the pointer, and a withdrawal clears the pointer before it
// reads the count (both sequentially consistent): either the callback sees null or the
// withdrawal sees it counted and waits for it.
std::atomic<waudio::RealAudioManager*> g_currentManager{nullptr};
std::atomic<int> g_callbacksInside{0};

}  // namespace

void WAudio_Log(const char* source, int line, const char* format, ...) {
  va_list args;
  va_start(args, format);
  ForwardLogLine(g_waudioLog.load(), source, line, format, args);
  va_end(args);
}

int WAudio_Initialize(void* module, WAudioLogCallback log, IUnknown* framework) {
  if (log) g_waudioLog.store(log);
  bool configFailed = false;
  {
    std::lock_guard<std::mutex> guard(g_waudioLock);
    if (g_waudioInitialized) return 0;
    // A set-up run again before it was marked done must not leak the first centre.
    if (g_waudioConfig) g_waudioConfig->Release();
    g_waudioConfig = nullptr;
    g_waudioModule = module;
    g_waudioFramework = framework;
    void* config = nullptr;
    if (framework && (framework->QueryInterface(IID_IConfigCenter, &config) < 0 || !config)) {
      configFailed = true;
    } else if (config) {
      g_waudioConfig = static_cast<IConfigCenter*>(config);
    }
  }
  if (configFailed) WAUDIO_LOG("WAudio_Initialize QueryInterface ConfigCenter Component failed.\n");
  return 1;
}

int WAudio_SetInitialized() {
  std::lock_guard<std::mutex> guard(g_waudioLock);
  g_waudioInitialized = true;
  return 1;
}

void WAudio_Release() {
  std::lock_guard<std::mutex> guard(g_waudioLock);
  if (g_waudioConfig) g_waudioConfig->Release();
  g_waudioConfig = nullptr;
  g_waudioLog.store(nullptr);
  g_waudioInitialized = false;
  g_waudioFramework = nullptr;
  g_waudioModule = nullptr;
}

IConfigCenter* WAudio_GetConfigCenter() {
  std::lock_guard<std::mutex> guard(g_waudioLock);
  return g_waudioConfig;
}

void WAudio_PublishRealManager(waudio::RealAudioManager* manager) { g_currentManager.store(manager); }

void WAudio_WithdrawRealManager(waudio::RealAudioManager* manager) {
  waudio::RealAudioManager* expected = manager;
  g_currentManager.compare_exchange_strong(expected, nullptr);
  // A callback that read the manager before the exchange may still be inside it; the
  // audio threads never wait, so this control thread does, briefly.
  while (g_callbacksInside.load() != 0) std::this_thread::yield();
}

WAudioCurrentManager::WAudioCurrentManager() {
  g_callbacksInside.fetch_add(1);
  m_manager = g_currentManager.load();
}

WAudioCurrentManager::~WAudioCurrentManager() { g_callbacksInside.fetch_sub(1); }
