/*
 * Builds the process-wide parts in a fixed order, memory allocator, event allocator, then timer
 * manager, and takes them down again in Release, which also cleans up after a start that failed
 * half way. All of it hangs off one state object reached through State(). Allocations first pass a
 * counter of failures requested by tests, then go to the pool, and give null when the pool is not
 * there. The free WNET_ functions at the end are thin forwards to the class.
 */
#include "gantrel/wnetwork/globalconfig.h"

#include <atomic>
#include <csignal>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>

namespace WNET_NETWORK {

namespace {

// The mutex guards config alone. The started flag and the three pointers are read without a lock,
// so they may change only while no other thread uses the layer.
struct GlobalState {
  bool started = false;
  bool ignoredSigpipe = false;
  std::unique_ptr<WMemoryAllocator> allocator;
  std::unique_ptr<WBASELIB::WElementAllocator<WNET_EVENT>> events;
  std::unique_ptr<WBASELIB::WTimerManager> timer;
  std::mutex configLock;
  WNET_CONFIG config;
};

// The object is built on the first call, which C++ makes thread-safe, so callers do not depend on
// the initialisation order of other globals.
GlobalState& State() {
  static GlobalState state;
  return state;
}

// Failures still to be forced, per kind of allocation; 0 lets allocations reach the pool.
std::atomic<uint32_t> g_failEvents{0};
std::atomic<uint32_t> g_failBuffers{0};

// True when a failure was asked for (and takes it).
bool TakeFailure(std::atomic<uint32_t>& count) {
  // A failed exchange reloads left, so zero is tested again before each try and the count cannot
  // wrap below it. With 1 left and two threads calling, one gets true and the other sees 0 and
  // gets false.
  uint32_t left = count.load(std::memory_order_relaxed);
  while (left != 0) {
    if (count.compare_exchange_weak(left, left - 1)) return true;
  }
  return false;
}

// Takes configLock itself; a caller already holding it would deadlock, as std::mutex is not
// recursive.
void ResetConfig(GlobalState& s) {
  std::lock_guard<std::mutex> guard(s.configLock);
  s.config = WNET_CONFIG{};
}

}  // namespace

uint32_t CGlobalConfig::Initialized() {
  GlobalState& s = State();
  // A repeated start succeeds and keeps the running pools, timer and configuration.
  if (s.started) return WNET_OK;

  // Writes use MSG_NOSIGNAL; the signal stays ignored for the rest of the process so a
  // write from code outside the layer cannot kill it either.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  if (sigaction(SIGPIPE, &ignore, nullptr) == 0) s.ignoredSigpipe = true;

  uint32_t result = WNET_OK;
  s.allocator.reset(new (std::nothrow) WMemoryAllocator);
  if (!s.allocator) {
    result = WNET_NO_MEMORY;
  } else if (!s.allocator->Init(kBufferAlign, kBufferMaxSize, kBufferIncCount)) {
    result = WNET_FAILED;
  }
  // Each later stage runs only while result is still WNET_OK, so the first failure skips the rest
  // and reaches the common clean-up below with its code kept.
  if (result == WNET_OK) {
    WNET_LOG(kNetLogInfo, "CGlobalConfig::Initialized memory allocator.\n");
    s.events.reset(new (std::nothrow) WBASELIB::WElementAllocator<WNET_EVENT>(kEventPoolGrowth));
    if (!s.events) result = WNET_NO_MEMORY;
  }
  if (result == WNET_OK) {
    WNET_LOG(kNetLogInfo, "CGlobalConfig::Initialized net event allocator.\n");
    s.timer.reset(new (std::nothrow) WBASELIB::WTimerManager(10000, 10000, 0));
    if (!s.timer) {
      result = WNET_NO_MEMORY;
    } else if (!s.timer->Start(0)) {
      result = WNET_FAILED;
    }
  }
  if (result != WNET_OK) {
    s.started = true;  // lets Release undo the parts made so far
    Release();
    return result;
  }
  WNET_LOG(kNetLogInfo, "CGlobalConfig::Started timer manager.\n");
  ResetConfig(s);
  s.started = true;
  return WNET_OK;
}

uint32_t CGlobalConfig::Release() {
  GlobalState& s = State();
  if (!s.started) return WNET_OK;
  // Every part is tested by itself because Initialized also comes here with some of them not made.
  if (s.allocator) {
    s.allocator->Clear();
    s.allocator.reset();
    WNET_LOG(kNetLogInfo, "CGlobalConfig::Cleared memory allocator.\n");
  }
  if (s.timer) {
    s.timer->Stop();
    s.timer.reset();
    WNET_LOG(kNetLogInfo, "CGlobalConfig::Stoped timer manager.\n");
  }
  if (s.events) {
    s.events->FreeAll();
    s.events.reset();
    WNET_LOG(kNetLogInfo, "CGlobalConfig::Cleared net event allocator.\n");
  }
  // Drops the configuration too, so a later start does not inherit the previous run's proxy
  // settings.
  ResetConfig(s);
  s.started = false;
  return WNET_OK;
}

bool CGlobalConfig::IsStarted() { return State().started; }
WMemoryAllocator* CGlobalConfig::GetMemoryAllocator() { return State().allocator.get(); }
WBASELIB::WTimerManager* CGlobalConfig::GetTimerManager() { return State().timer.get(); }

// The numbers replace what was left from an earlier call, they do not add up; (0, 0) turns forced
// failures off.
void CGlobalConfig::FailAllocationsForTest(uint32_t events, uint32_t buffers) {
  g_failEvents = events;
  g_failBuffers = buffers;
}

WBuffer* CGlobalConfig::AllocBuffer(uint32_t size) {
  // The forced failure is taken before the pool is looked at, so it is used up even while the
  // layer is stopped.
  if (TakeFailure(g_failBuffers)) return nullptr;
  WMemoryAllocator* pool = State().allocator.get();
  return pool ? pool->Alloc(size) : nullptr;
}

WNET_EVENT* CGlobalConfig::AllocEvent() {
  if (TakeFailure(g_failEvents)) return nullptr;
  auto* pool = State().events.get();
  WNET_EVENT* event = pool ? pool->Alloc() : nullptr;
  // Pool elements are reused, so old field values have to go. A stale pBuffer would make FreeEvent
  // release a buffer this event does not own.
  if (event) std::memset(event, 0, sizeof *event);
  return event;
}

void CGlobalConfig::FreeEvent(WNET_EVENT* event) {
  if (!event) return;
  // The buffer goes first, while the event still belongs to the caller; once back in the pool the
  // event may be handed to another thread.
  if (event->pBuffer) {
    event->pBuffer->Release();
    event->pBuffer = nullptr;
  }
  if (auto* pool = State().events.get()) pool->Free(event);
}

WBASELIB::WPoolCounts CGlobalConfig::GetBufferPoolCounts() {
  auto* pool = State().allocator.get();
  return pool ? pool->GetCounts() : WBASELIB::WPoolCounts{};
}

WBASELIB::WPoolCounts CGlobalConfig::GetEventPoolCounts() {
  auto* pool = State().events.get();
  return pool ? pool->GetCounts() : WBASELIB::WPoolCounts{};
}

void CGlobalConfig::SetConfig(const WNET_CONFIG& config) {
  GlobalState& s = State();
  std::lock_guard<std::mutex> guard(s.configLock);
  s.config = config;
}

WNET_CONFIG CGlobalConfig::GetConfig() {
  GlobalState& s = State();
  // The whole record is copied under the lock, so a reader gets either the old or the new settings
  // and not a mix.
  std::lock_guard<std::mutex> guard(s.configLock);
  return s.config;
}

uint32_t CGlobalConfig::GetProxyType() {
  GlobalState& s = State();
  std::lock_guard<std::mutex> guard(s.configLock);
  return s.config.nProxyType;
}

}  // namespace WNET_NETWORK

using WNET_NETWORK::CGlobalConfig;

WNET_EVENT* WNET_AllocTcpMsg() { return CGlobalConfig::AllocEvent(); }
WNET_EVENT* WNET_AllocUdpMsg() { return CGlobalConfig::AllocEvent(); }

// The socket id is not looked at, and a null event also gives WNET_OK.
uint32_t WNET_FreeTcpMsg(uint32_t, WNET_EVENT* event) {
  CGlobalConfig::FreeEvent(event);
  return WNET_NETWORK::WNET_OK;
}

uint32_t WNET_FreeUdpMsg(uint32_t, WNET_EVENT* event) {
  CGlobalConfig::FreeEvent(event);
  return WNET_NETWORK::WNET_OK;
}

uint32_t WNET_SetConfig(const WNET_CONFIG* config) {
  if (config) {
    CGlobalConfig::SetConfig(*config);
  } else {
    // Null means no proxy: only the type is changed, and the other fields stay as they were set.
    WNET_CONFIG kept = CGlobalConfig::GetConfig();
    kept.nProxyType = WNET_PROXY_NONE;
    CGlobalConfig::SetConfig(kept);
  }
  return WNET_NETWORK::WNET_OK;
}

uint32_t WNET_GetConfig(WNET_CONFIG* config) {
  if (!config) return WNET_NETWORK::WNET_INVALID_ARG;
  *config = CGlobalConfig::GetConfig();
  return WNET_NETWORK::WNET_OK;
}
