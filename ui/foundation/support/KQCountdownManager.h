#pragma once
// Named second-by-second countdowns that outlive the view that started them (the phone
// login's verification-code countdown). A countdown ticks on the main run loop once a
// second; on its last tick (or stop) its per-second block gets 0, its finish block runs,
// and the manager forgets its key. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSValue.h"

class KQCountdown final : public NSObject {
 public:
  using TimeCountCallBack = std::function<void(int64_t remainingSeconds)>;
  using FinishCallBack = std::function<void(KQCountdown& countdown)>;

  // Starts at once; the first tick comes one second later.
  static std::shared_ptr<KQCountdown> initWithSeconds(int64_t seconds, TimeCountCallBack timeCount,
                                                      FinishCallBack finish);
  void updateTime(NSTimer& timer);
  void stop();

  int64_t remainingSeconds() const { return m_remainingSeconds; }
  void setRemainingSeconds(int64_t seconds) { m_remainingSeconds = seconds; }
  const TimeCountCallBack& timeCountCallBack() const { return m_timeCountCallBack; }
  void setTimeCountCallBack(TimeCountCallBack block) { m_timeCountCallBack = std::move(block); }
  const FinishCallBack& finishCallBack() const { return m_finishCallBack; }
  void setFinishCallBack(FinishCallBack block) { m_finishCallBack = std::move(block); }
  const std::shared_ptr<NSTimer>& countdownTimer() const { return m_countdownTimer; }

 private:
  int64_t m_remainingSeconds = 0;
  TimeCountCallBack m_timeCountCallBack;
  FinishCallBack m_finishCallBack;
  std::shared_ptr<NSTimer> m_countdownTimer;
};

class KQCountdownManager final : public NSObject {
 public:
  static std::shared_ptr<KQCountdownManager> sharedSingleton();
  // Key -> running countdown; made empty on first read.
  const std::shared_ptr<NSMutableDictionary>& timerDict();

  void startCountdownWithSeconds(int64_t seconds, const std::string& key, KQCountdown::TimeCountCallBack callBack);
  bool continueCountdownWithKey(const std::string& key, KQCountdown::TimeCountCallBack callBack);
  void stopCountdownWithKey(const std::string& key);

 private:
  std::shared_ptr<NSMutableDictionary> m_timerDict;
};
