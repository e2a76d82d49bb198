#include "ui/app/data/BLNetAttribute.h"

#include "ui/foundation/support/KQObjectAdditions.h"
#include "ui/foundation/windows/BLViewController.h"

namespace {
constexpr int32_t kDefaultTimeOutSeconds = 30;
}  // namespace

std::shared_ptr<BLNetAttribute> BLNetAttribute::make() {
  auto attribute = std::make_shared<BLNetAttribute>();
  attribute->setUp();
  return attribute;
}

BLNetAttribute::~BLNetAttribute() { cancelTimeOut(); }

void BLNetAttribute::setUp() {
  isShowErrTips = false;
  isCancelAgainReq = false;
  cancleLoading = true;
  isNet = true;
  isContinue = true;
  showLoadingString.reset();
  setReqTimeOutSeconds(kDefaultTimeOutSeconds);
}

void BLNetAttribute::cancelTimeOut() {
  if (m_timeOutTimer) m_timeOutTimer->invalidate();
  m_timeOutTimer.reset();
}

void BLNetAttribute::setReqTimeOutSeconds(int32_t seconds) {
  m_reqTimeOutSeconds = seconds;
  cancelTimeOut();
  std::weak_ptr<NSObject> weakSelf = weak_from_this();
  const uint32_t ms = seconds > 0 ? static_cast<uint32_t>(seconds) * 1000u : 0u;
  m_timeOutTimer = NSTimer::scheduledTimer(ms, false, [weakSelf](NSTimer& timer) {
    auto self = std::static_pointer_cast<BLNetAttribute>(weakSelf.lock());
    if (!self || self->m_timeOutTimer.get() != &timer) return;
    self->m_timeOutTimer.reset();
    if (self->netTimeOutBlock) {
      // The block may replace itself while it runs.
      TimeOutBlock block = self->netTimeOutBlock;
      block(*self);
    }
  });
}

void BLNetAttribute::setNetReqState(int32_t state) {
  m_netReqState = state;
  if (state == 2) cancelTimeOut();
}

std::shared_ptr<BLNetAttribute::Call> BLNetAttribute::beginCall() {
  m_currentCall = std::make_shared<Call>();
  m_currentCall->number = ++m_calls;
  return m_currentCall;
}

bool BLNetAttribute::isOwnerDisposed() const {
  auto owner = viewController.lock();
  return owner && isDisposable(*owner);
}
