#pragma once
// The settings and the state of one web data operation, reused by every call of it: the
// loading overlay, error alerts, refusal of a repeated call, closing the owning screen,
// and the time-out of the running call. A call is one ticket (BLNetCall) from the gate;
// it completes once, through the reply handler or the time-out, whichever comes first.
//
// Threads: main thread only (the time-out timer runs on the main run loop).
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSString.h"

class BLViewController;

class BLNetAttribute final : public NSObject {
 public:
  using TimeOutBlock = std::function<void(BLNetAttribute& attribute)>;
  // One call of the operation; finished once it has reported.
  struct Call {
    uint64_t number = 0;
    bool finished = false;
  };

  // init: a new attribute, reset by setUp.
  static std::shared_ptr<BLNetAttribute> make();
  ~BLNetAttribute() override;
  // Resets the per-call settings and restarts the time-out at 30 s.
  void setUp();

  bool isShowErrTips = false;
  bool isCache = false;
  bool isCancelAgainReq = false;
  bool isCloseWindow = false;
  bool cancleLoading = true;
  bool isNet = true;
  bool isContinue = true;
  int32_t delayShowLoadingSec = 0;
  // Present (also when empty): an overlay is shown while the call runs.
  std::shared_ptr<NSString> showLoadingString;
  std::weak_ptr<BLViewController> viewController;
  TimeOutBlock netTimeOutBlock;

  int32_t reqTimeOutSeconds() const { return m_reqTimeOutSeconds; }
  // Cancels the running timer and starts one of that many seconds.
  void setReqTimeOutSeconds(int32_t seconds);
  // 0 idle, 1 running, 2 done; 2 cancels the timer.
  int32_t netReqState() const { return m_netReqState; }
  void setNetReqState(int32_t state);
  bool hasTimeOutTimer() const { return m_timeOutTimer && m_timeOutTimer->isValid(); }
  void cancelTimeOut();

  // The gate's ticket for a call it lets through; the latest one is the running call.
  std::shared_ptr<Call> beginCall();
  const std::shared_ptr<Call>& currentCall() const { return m_currentCall; }
  // True when the owning screen is being torn down.
  bool isOwnerDisposed() const;

 private:
  int32_t m_reqTimeOutSeconds = 0;
  int32_t m_netReqState = 0;
  uint64_t m_calls = 0;
  std::shared_ptr<Call> m_currentCall;
  std::shared_ptr<NSTimer> m_timeOutTimer;
};
