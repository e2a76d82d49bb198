#pragma once
// The bitrate one first-generation video stream may use: a delay-based estimate from
// the receiver's transport-wide feedback, capped by a loss-based estimate from its
// state reports. Every change goes to one observer.
//
// AddPacket runs on the sending thread; OnTransportFeedback, SetBweBitrates and
// OnRttUpdate on the owner's threads; state reports reach GetBitrateController() on
// the thread that parses them. m_estimatorLock guards the configured bitrates and the
// delay-based estimator (and the acknowledged-bitrate tracker, used beside it),
// m_reportLock the last reported triple, m_controllerLock the observer; the adapter and
// the bitrate controller lock themselves. No lock is held while another is taken, except
// the bitrate controller's inside its own calls; the observer is called under
// m_controllerLock.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "Sonvix/congestionController/AckedBitrateTracker.h"
#include "Sonvix/congestionController/JWBitrateControllerImpl.h"
#include "Sonvix/congestionController/JWDelayBasedBwe.h"
#include "Sonvix/congestionController/JWTimeClock.h"
#include "Sonvix/congestionController/JWTransportFeedbackAdapter.h"
#include "Sonvix/congestionController/TransportFeedback.h"
#include "base/WLock.h"

namespace bitrate_controller {

class JWNetworkChangedObserver {
 public:
  virtual void OnNetworkChanged(uint32_t targetBitrateBps, uint32_t secondBitrateBps, uint8_t fractionLoss,
                                int32_t rttMs) = 0;
  virtual ~JWNetworkChangedObserver() = default;
};

class JWTransportFeedbackObserver {
 public:
  virtual ~JWTransportFeedbackObserver() = default;
  // A packet sent now, with the probe cluster it belongs to.
  virtual void AddPacket(uint32_t ssrc, uint16_t sequence, size_t size, const PacedPacketInfo& probe) = 0;
  virtual void OnTransportFeedback(const TransportFeedback& feedback) = 0;
};

class JwSendSideCongestionControllerInterface : public JWTransportFeedbackObserver {
 public:
  virtual void ClearSendHistory() = 0;
  // bit/s; a maximum or start of 0 leaves it open.
  virtual void SetBweBitrates(int32_t minimum, int32_t start, int32_t maximum) = 0;
  virtual bool AvailableBandwidth(uint32_t* bandwidth) = 0;
  virtual JWTransportFeedbackObserver* GetTransportFeedbackObserver() = 0;
  // The owner passes the receiver's state reports to it.
  virtual JWBitrateController* GetBitrateController() = 0;
  virtual void OnRttUpdate(int64_t avgRttMs) = 0;
  // Bytes sent and not yet acknowledged.
  virtual uint64_t GetOutstandingBytes() = 0;
  // Pins the delay-based target of the normal state at 10 Mbit/s.
  virtual void SetFixedDelayBasedTarget(bool fixed) = 0;
};

class JWSendSideCongestionController : public JwSendSideCongestionControllerInterface {
 public:
  // The observer is not owned and must outlive the controller; the second pointer is unused.
  JWSendSideCongestionController(JWNetworkChangedObserver* observer, void* unused);
  ~JWSendSideCongestionController() override = default;

  void AddPacket(uint32_t ssrc, uint16_t sequence, size_t size, const PacedPacketInfo& probe) override;
  void OnTransportFeedback(const TransportFeedback& feedback) override;
  void ClearSendHistory() override;
  void SetBweBitrates(int32_t minimum, int32_t start, int32_t maximum) override;
  bool AvailableBandwidth(uint32_t* bandwidth) override;
  JWTransportFeedbackObserver* GetTransportFeedbackObserver() override { return this; }
  JWBitrateController* GetBitrateController() override { return m_bitrateController.get(); }
  void OnRttUpdate(int64_t avgRttMs) override;
  uint64_t GetOutstandingBytes() override;
  void SetFixedDelayBasedTarget(bool fixed) override;

  // For traces: the delay detector's state (0 normal, 1 underusing, 2 overusing).
  int DetectorState();

 private:
  static constexpr int32_t kDefaultMinBitrate = 40000;
  static constexpr int32_t kDefaultStartBitrate = 3000000;
  static constexpr int32_t kDefaultMaxBitrate = 10000000;

  void MaybeTriggerOnNetworkChanged();

  JWTimeClock m_clock;
  WBASELIB::WLock m_controllerLock;
  JWNetworkChangedObserver* m_observer;
  std::unique_ptr<JWBitrateControllerImpl> m_bitrateController;
  std::unique_ptr<AckedBitrateTracker> m_ackedBitrate;
  JWTransportFeedbackAdapter m_adapter;
  WBASELIB::WLock m_reportLock;
  uint32_t m_lastReportedBitrate = 0;
  uint8_t m_lastReportedLoss = 0;
  int64_t m_lastReportedRtt = 0;
  WBASELIB::WLock m_estimatorLock;
  int32_t m_minBitrate = kDefaultMinBitrate;
  int32_t m_startBitrate = kDefaultStartBitrate;
  int32_t m_maxBitrate = kDefaultMaxBitrate;
  std::unique_ptr<JWDelayBasedBwe> m_delayBasedBwe;
};

}  // namespace bitrate_controller
