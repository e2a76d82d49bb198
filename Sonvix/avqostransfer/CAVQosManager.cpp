/*
 * Keeps one process-wide state object with three lists of QoS objects and a timer whose tick calls
 * OnTimer on the listed entries. The create methods build an object and then list it, which makes
 * it reachable for the tick. The destroy methods go the other way: unlist, wait for the tick pass
 * that may have copied the pointer, delete. Init and Release count users under one lock, and the
 * last Release cuts off the tick before it deletes what is still listed.
 */
#include "Sonvix/avqostransfer/CAVQosManager.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <strings.h>
#include <thread>
#include <utility>
#include <vector>

#include "Sonvix/avqostransfer/AVQosBases.h"
#include "Sonvix/avqostransfer/CAVQosClientRWrapper.h"
#include "Sonvix/avqostransfer/CAVQosClientS.h"
#include "Sonvix/avqostransfer/CAVQosServerWrapper.h"
#include "Sonvix/avqostransfer/CParamConfig.h"
#include "Sonvix/avqostransfer/QosLog.h"
#include "Sonvix/avqostransfer/v1clients.h"
#include "base/WLock.h"
#include "base/WTimerManager.h"
#include "gantrel/framework/iconfigcenter.h"

namespace avqos_transfer {

namespace {

constexpr const char* kNackKey = "sonvix.trans.qos.nack";
constexpr int32_t kManagerVideoType = 2;

// One list of pointers under a lock of its own. The tick copies it and calls the
// entries outside the lock.
template <typename T>
class Registry {
 public:
  void Add(T* entry) {
    WBASELIB::WAutoLock guard(&m_lock);
    m_entries.push_back(entry);
  }
  // Drops the pointer without deleting the object. std::remove moves the survivors to the front,
  // so a pointer added twice goes in one call; the result says whether it was there at all.
  bool Remove(T* entry) {
    WBASELIB::WAutoLock guard(&m_lock);
    const auto end = std::remove(m_entries.begin(), m_entries.end(), entry);
    const bool found = end != m_entries.end();
    m_entries.erase(end, m_entries.end());
    return found;
  }
  std::vector<T*> Copy() {
    WBASELIB::WAutoLock guard(&m_lock);
    return m_entries;
  }
  // Swaps an empty vector in under the lock, so the caller can run the deletes without holding it.
  std::vector<T*> TakeAll() {
    WBASELIB::WAutoLock guard(&m_lock);
    return std::exchange(m_entries, {});
  }
  size_t Size() {
    WBASELIB::WAutoLock guard(&m_lock);
    return m_entries.size();
  }

 private:
  WBASELIB::WLock m_lock;
  std::vector<T*> m_entries;
};

struct ManagerState {
  // Serialises Init and Release: two rooms may start or end at once.
  std::mutex lifeLock;
  int32_t refCount = 0;
  bool initialized = false;
  std::atomic<bool> nackDefault{true};
  std::unique_ptr<WBASELIB::WTimerManager> timers;
  // 0 means no timer. OnTick compares its id with this one, so storing 0 turns late callbacks
  // away.
  std::atomic<uint32_t> timerId{0};
  // Held for one whole tick pass, so a Destroy can wait for the pass that may be using
  // its client.
  std::mutex tickPass;
  // Set for the length of a pass. Otherwise it holds the default id, which equals no running
  // thread.
  std::atomic<std::thread::id> tickThread{};
  Registry<CAVQosServerWrapper> servers;
  Registry<CAVQosClientRWrapper> receivers;
  Registry<IAVQosClientS> senders;
};

// The local static is built at the first call, and the language makes that initialisation
// thread-safe.
ManagerState& State() {
  static ManagerState state;
  return state;
}

// Waits for a tick pass in progress, unless this is the tick itself.
void WaitForTickPass() {
  ManagerState& state = State();
  // The tick thread already holds tickPass, and locking a std::mutex twice on one thread would
  // hang or worse.
  if (state.tickThread.load() == std::this_thread::get_id()) return;
  // Taking the lock and dropping it at once is enough: the caller has unlisted its object, so a
  // later pass does not copy it.
  std::lock_guard<std::mutex> pass(state.tickPass);
}

int TickCallback(uint32_t id, void*) {
  CAVQosManager::OnTick(id);
  return 0;
}

// The switch from the configuration centre; false when absent or unreadable.
bool ReadNackSwitch(IConfigCenter* config, bool* value) {
  char text[64] = {};
  // One byte less than the array, which keeps room for the terminator.
  uint32_t length = sizeof(text) - 1;
  if (config == nullptr || !config->Get(kNackKey, text, &length)) return false;
  // Clamped before use as an index: a reported length of 200 puts the terminator at 63. The
  // comparison ignores case, so "true" switches on while "1" reads as off.
  text[std::min<uint32_t>(length, sizeof(text) - 1)] = '\0';
  *value = strcasecmp(text, "TRUE") == 0;
  return true;
}

}  // namespace

int CAVQosManager::Init(IUnknown* framework, void*, int nackDefault) {
  ManagerState& state = State();
  std::lock_guard<std::mutex> life(state.lifeLock);
  ++state.refCount;
  state.nackDefault = nackDefault != 0;
  if (state.initialized) return 1;

  state.timers = std::make_unique<WBASELIB::WTimerManager>(kTickMs, kTimerSpanMs, 0);
  state.timers->Start(0);
  // A callback that fires before this id is stored does not match in OnTick and is dropped.
  state.timerId = state.timers->AddCallbackTimer(&TickCallback, nullptr, kTickMs);

  if (framework != nullptr) QosLogOpen(framework);

  CParamConfig::LoadParam();
  CAVAutoAdjustParam::InitParam();
  CAVAutoAdjustParam::LoadParam();

  // The configuration centre is asked just when the caller's default is off. An absent switch
  // leaves that default in place.
  if (nackDefault == 0) {
    IConfigCenter* config = nullptr;
    if (framework == nullptr ||
        FAILED(framework->QueryInterface(IID_IConfigCenter, reinterpret_cast<void**>(&config))) || config == nullptr) {
      AVQOS_LOG(2, "ERR:CAVQosManager QueryInterface ConfigCenter Component failed");
    } else {
      bool value = false;
      if (ReadNackSwitch(config, &value)) state.nackDefault = value;
      // QueryInterface handed out a reference of its own, which is given back here.
      config->Release();
    }
  }
  state.initialized = true;
  return 1;
}

void CAVQosManager::Release() {
  ManagerState& state = State();
  std::lock_guard<std::mutex> life(state.lifeLock);
  if (state.refCount <= 0) return;
  // Compares the count before the decrement: with two users 2 > 1 returns and leaves 1, with one
  // user the teardown below runs at count 0.
  if (state.refCount-- > 1) return;

  // The id is zeroed first, so a pass that has not begun turns back in OnTick. The wait then
  // covers a pass that has begun, and the deletes follow.
  if (const uint32_t id = state.timerId.exchange(0); id != 0 && state.timers) state.timers->RemoveTimer(id);
  WaitForTickPass();
  for (CAVQosServerWrapper* server : state.servers.TakeAll()) delete server;
  for (CAVQosClientRWrapper* client : state.receivers.TakeAll()) delete client;
  for (IAVQosClientS* client : state.senders.TakeAll()) delete client;
  if (state.timers) {
    state.timers->Stop();
    state.timers.reset();
  }
  CParamConfig::SaveParam();
  QosLogClose();
  state.initialized = false;
}

void CAVQosManager::OnTick(uint32_t timerId) {
  ManagerState& state = State();
  if (timerId == 0 || timerId != state.timerId.load()) return;
  std::lock_guard<std::mutex> pass(state.tickPass);
  // Checked again under the lock: a Release may have zeroed the id and deleted the clients while
  // this thread waited for tickPass.
  if (timerId != state.timerId.load()) return;
  state.tickThread = std::this_thread::get_id();
  // Copies of the lists: a client destroyed meanwhile waits for this pass to end.
  for (CAVQosServerWrapper* server : state.servers.Copy()) server->OnTimer();
  for (CAVQosClientRWrapper* client : state.receivers.Copy()) client->OnTimer();
  for (IAVQosClientS* client : state.senders.Copy()) client->OnTimer();
  state.tickThread = std::thread::id();
}

// A readable switch in the caller's configuration wins over the process-wide default.
bool CAVQosManager::IsNackEnabled(IConfigCenter* config) {
  bool value = false;
  if (ReadNackSwitch(config, &value)) return value;
  return State().nackDefault.load();
}

IAVQosClientS* CAVQosManager::CreateClientS(int32_t mediaType, uint32_t channelId, uint32_t sessionId,
                                            IConfigCenter* config, int v1, IAVQosSendStatistic* statistic) {
  IAVQosClientS* client = nullptr;
  // Takes both media type 2 and v1 equal to 1. Other combinations get the plain sender, which is
  // not given the statistic sink.
  if (mediaType == kManagerVideoType && v1 == 1) {
    client = new CAVQosClientSV1(kManagerVideoType, channelId, sessionId, statistic);
  } else {
    client = new CAVQosClientS(mediaType, channelId, sessionId);
  }
  // Set before the client is listed, since the tick may call it right after Add.
  client->SetNackParam(IsNackEnabled(config));
  State().senders.Add(client);
  return client;
}

void CAVQosManager::DestroyClientS(IAVQosClientS* client) {
  if (client == nullptr) return;
  // Unlisting comes before the wait. In the other order a new pass could copy the pointer between
  // the wait and the delete.
  State().senders.Remove(client);
  WaitForTickPass();
  delete client;
}

CAVQosClientRWrapper* CAVQosManager::CreateClientR(int32_t mediaType, uint32_t channelId, uint32_t sessionId,
                                                   IAVQosMsgCallback* msgCallback, IConfigCenter* config,
                                                   int32_t protocol) {
  auto* client = new CAVQosClientRWrapper(mediaType, channelId, sessionId, msgCallback, protocol);
  client->SetNackParam(IsNackEnabled(config));
  State().receivers.Add(client);
  return client;
}

void CAVQosManager::DestroyClientR(CAVQosClientRWrapper* client) {
  if (client == nullptr) return;
  State().receivers.Remove(client);
  WaitForTickPass();
  delete client;
}

CAVQosServerWrapper* CAVQosManager::CreateServer(int32_t mediaType) {
  auto* server = new CAVQosServerWrapper(mediaType);
  State().servers.Add(server);
  return server;
}

void CAVQosManager::DestroyServer(CAVQosServerWrapper* server) {
  if (server == nullptr) return;
  State().servers.Remove(server);
  WaitForTickPass();
  delete server;
}

int32_t CAVQosManager::RefCount() {
  // Shares the lock of Init and Release, so it blocks until a set-up or teardown in progress is
  // done.
  std::lock_guard<std::mutex> life(State().lifeLock);
  return State().refCount;
}

bool CAVQosManager::IsInitialized() {
  std::lock_guard<std::mutex> life(State().lifeLock);
  return State().initialized;
}

uint32_t CAVQosManager::TimerId() { return State().timerId.load(); }
size_t CAVQosManager::ClientCountS() { return State().senders.Size(); }
size_t CAVQosManager::ClientCountR() { return State().receivers.Size(); }
size_t CAVQosManager::ServerCount() { return State().servers.Size(); }

}  // namespace avqos_transfer
