#pragma once
// The sender's bitrate controller: the loss-based estimate behind one lock. The
// receiver's state reports reach it as an IAVQosStateObserver (on the thread that
// parses State packets); the congestion controller sets its range, hands it the
// delay-based results and reads the bitrate back (on the owner's threads).
#include <cstdint>

#include "Sonvix/congestionController/JWDelayBasedBwe.h"
#include "Sonvix/congestionController/JWSendSideBandwidthEstimation.h"
#include "Sonvix/congestionController/JWTimeClock.h"
#include "Sonvix/congestionController/QosStateObserver.h"
#include "base/WLock.h"

namespace bitrate_controller {

// Slot order continues that of IAVQosStateObserver.
class JWBitrateController : public IAVQosStateObserver {
 public:
  ~JWBitrateController() override = default;
  virtual void SetBitrates(uint32_t start, uint32_t minimum, uint32_t maximum) = 0;
  // Back to the initial state, then SetBitrates.
  virtual void ResetBitrates(uint32_t start, uint32_t minimum, uint32_t maximum) = 0;
  // An updated result caps the bitrate; a probe result also restarts it from its target.
  virtual void OnDelayBasedBweResult(const JWDelayBasedBwe::Result& result) = 0;
  // False while there is no bitrate yet; else at least the configured minimum.
  virtual bool AvailableBandwidth(uint32_t* bandwidth) = 0;
  // The bitrate (at least the configured minimum), loss in percent and RTT in ms; true
  // when they differ from those of the previous call.
  virtual bool GetNetworkParameters(uint32_t* bitrate, uint8_t* loss, int64_t* rtt) = 0;
};

class JWBitrateControllerImpl : public JWBitrateController {
 public:
  explicit JWBitrateControllerImpl(const JWTimeClock* clock);

  // remb (kbit/s, 0xFF00 when absent) caps the bitrate; bfplr and rtt are the loss report.
  int32_t OnQosState(const QosState* state) override;
  ~JWBitrateControllerImpl() override = default;
  void SetBitrates(uint32_t start, uint32_t minimum, uint32_t maximum) override;
  void ResetBitrates(uint32_t start, uint32_t minimum, uint32_t maximum) override;
  void OnDelayBasedBweResult(const JWDelayBasedBwe::Result& result) override;
  bool AvailableBandwidth(uint32_t* bandwidth) override;
  bool GetNetworkParameters(uint32_t* bitrate, uint8_t* loss, int64_t* rtt) override;

 private:
  const JWTimeClock* m_clock;
  WBASELIB::WLock m_lock;
  // Guarded by m_lock.
  JWSendSideBandwidthEstimation m_estimation;
  uint32_t m_lastBitrate = 0;
  uint8_t m_lastLoss = 0;
  int64_t m_lastRtt = 0;
};

}  // namespace bitrate_controller
