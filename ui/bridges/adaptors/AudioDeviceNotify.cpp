#include "ui/bridges/adaptors/AudioDeviceNotify.h"

#include <mutex>
#include <vector>

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "ui/foundation/support/KQNotificationNames.h"

namespace {

// The notifies of the current room; main thread, the lock only for the vector itself.
class NotifyKeeper {
 public:
  NotifyKeeper() {
    m_exitObserver = NSNotificationCenter::defaultCenter().addObserverForName(
        kNotificationExitRoom, nullptr, nullptr, [this](const NSNotification&) { freeAll(); });
  }
  AudioDeviceNotify* add(std::unique_ptr<AudioDeviceNotify> notify) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_notifies.push_back(std::move(notify));
    return m_notifies.back().get();
  }

 private:
  void freeAll() {
    std::vector<std::unique_ptr<AudioDeviceNotify>> gone;
    {
      std::lock_guard<std::mutex> hold(m_lock);
      gone.swap(m_notifies);
    }
  }
  std::mutex m_lock;
  std::vector<std::unique_ptr<AudioDeviceNotify>> m_notifies;  // guarded by m_lock
  Id m_exitObserver;
};

NotifyKeeper& Keeper() {
  // Lives for the process: the notification centre holds its block.
  static NotifyKeeper* keeper = new NotifyKeeper;
  return *keeper;
}

}  // namespace

AudioDeviceNotify::AudioDeviceNotify(std::weak_ptr<AudioDeviceDelegate> delegate) : m_delegate(std::move(delegate)) {
  ++s_live;
}

AudioDeviceNotify::~AudioDeviceNotify() { --s_live; }

namespace {

// The engine's thread held the delegate for a call; the window may have let it go
// meanwhile, and must then be destroyed on the main thread, not here.
void LetGoOnMainQueue(std::shared_ptr<AudioDeviceDelegate> held) {
  if (held) dispatchMainAsync([held = std::move(held)]() mutable { held.reset(); });
}

}  // namespace

void AudioDeviceNotify::OnHowlChanged(int32_t level) {
  auto delegate = m_delegate.lock();
  if (!delegate) return;
  delegate->handleHowlChanged(level);
  LetGoOnMainQueue(std::move(delegate));
}

int32_t AudioDeviceNotify::DelayDetect(uint32_t state, int32_t delay) {
  auto delegate = m_delegate.lock();
  if (!delegate) return 0;
  const int32_t answer = delegate->handleDelayDetectCallBack(uint64_t(state), delay);
  LetGoOnMainQueue(std::move(delegate));
  return answer;
}

AudioDeviceNotify* AudioDeviceNotify::keep(std::unique_ptr<AudioDeviceNotify> notify) {
  return Keeper().add(std::move(notify));
}
