/*
 * Runs countdowns on a repeating one-second timer and keeps them in a dictionary by key. Each tick
 * goes through updateTime(), which calls stop() when the time is up; stop() runs the finish block,
 * through which the manager removes the entry.
 */
#include "ui/foundation/support/KQCountdownManager.h"

std::shared_ptr<KQCountdown> KQCountdown::initWithSeconds(int64_t seconds, TimeCountCallBack timeCount,
                                                          FinishCallBack finish) {
  auto countdown = std::make_shared<KQCountdown>();
  countdown->m_remainingSeconds = seconds;
  countdown->m_timeCountCallBack = std::move(timeCount);
  countdown->m_finishCallBack = std::move(finish);
  // The tick timer holds the countdown while it runs.
  countdown->m_countdownTimer =
      NSTimer::scheduledTimer(1000, true, [countdown](NSTimer& timer) { countdown->updateTime(timer); });
  return countdown;
}

// Counts down before the check: a start of 3 reports 2, then 1, and ends on the third tick. A
// start of 1 or less ends on the first.
void KQCountdown::updateTime(NSTimer&) {
  // stop() drops the tick timer and the finish block may drop the last other holder:
  // stay alive until this tick has returned.
  auto self = std::static_pointer_cast<KQCountdown>(shared_from_this());
  --m_remainingSeconds;
  if (m_remainingSeconds < 1) stop();
  if (m_timeCountCallBack) m_timeCountCallBack(m_remainingSeconds);
}

void KQCountdown::stop() {
  // The timer's closure holds the countdown and the countdown holds the timer, so clearing the
  // member breaks that cycle. It comes before the blocks, so they find the timer already gone.
  if (m_countdownTimer) {
    m_countdownTimer->invalidate();
    m_countdownTimer = nullptr;
  }
  if (m_timeCountCallBack) m_timeCountCallBack(0);
  if (m_finishCallBack) m_finishCallBack(*this);
}

std::shared_ptr<KQCountdownManager> KQCountdownManager::sharedSingleton() {
  static const auto shared = std::make_shared<KQCountdownManager>();
  return shared;
}

const std::shared_ptr<NSMutableDictionary>& KQCountdownManager::timerDict() {
  if (!m_timerDict) m_timerDict = NSMutableDictionary::make();
  return m_timerDict;
}

void KQCountdownManager::startCountdownWithSeconds(int64_t seconds, const std::string& key,
                                                   KQCountdown::TimeCountCallBack callBack) {
  if (timerDict()->objectForKey(key)) stopCountdownWithKey(key);
  // shared_from_this() needs a manager owned by a shared_ptr, as sharedSingleton() makes it.
  std::weak_ptr<KQCountdownManager> weakSelf = std::static_pointer_cast<KQCountdownManager>(shared_from_this());
  auto countdown = KQCountdown::initWithSeconds(seconds, std::move(callBack), [weakSelf, key](KQCountdown& ended) {
    auto self = weakSelf.lock();
    if (!self) return;
    // Only the countdown that ended leaves: a newer one of the key stays.
    if (self->timerDict()->objectForKey(key).get() == &ended) self->timerDict()->removeObjectForKey(*NSString::from(key));
  });
  timerDict()->setObject(countdown, NSString::from(key));
}

// Swaps only the per-second block: the remaining time runs on, and the new block is first called
// at the next tick. False means the key has no countdown and the caller has to start one.
bool KQCountdownManager::continueCountdownWithKey(const std::string& key, KQCountdown::TimeCountCallBack callBack) {
  auto countdown = ns_cast<KQCountdown>(timerDict()->objectForKey(key));
  if (!countdown) return false;
  countdown->setTimeCountCallBack(std::move(callBack));
  return true;
}

void KQCountdownManager::stopCountdownWithKey(const std::string& key) {
  // This local reference keeps the countdown alive while its finish block drops the dictionary's.
  auto countdown = ns_cast<KQCountdown>(timerDict()->objectForKey(key));
  if (!countdown) return;
  countdown->stop();
  timerDict()->removeObjectForKey(*NSString::from(key));
}
