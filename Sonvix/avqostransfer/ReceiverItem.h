#pragma once
// One receiver of a relayed first-generation stream: its own repair strength (r and
// the redundancy scale that sets it), its congestion controller and the REMB that
// follows from it, its last State report with the relay's verdict, the statistics of
// its "qosinfo" record and the NACK answers it was given.
// Owned by CAVQosServer and called under its caller's lock; the REMB is atomic because
// the congestion controller reports it from inside its own calls.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>

#include "Sonvix/avqostransfer/QosState.h"
#include "Sonvix/avqostransfer/ResendBudget.h"
#include "Sonvix/avqostransfer/RttStatistics.h"
#include "Sonvix/congestionController/JWSendSideCongestionController.h"

namespace avqos_transfer {

struct ReceiverStatistics {
  uint32_t recvBitrate = 0;
  uint32_t lossRate = 0;
  uint32_t lossBurst = 0;  // max
  uint32_t fecLossRate = 0;
  uint8_t flags = 0;  // OR of the verdicts
  uint32_t bc = 0;
  uint32_t bovr = 0;
  uint32_t bplr = 0;
  uint32_t bpld = 0;
  uint32_t bfplr = 0;
};

class ReceiverItem : public bitrate_controller::JWNetworkChangedObserver {
 public:
  static constexpr uint32_t kNoRemb = 0xFF00;

  ReceiverItem(int32_t channelId, int32_t sessionId, int32_t mediaType);
  ~ReceiverItem() override;
  void OnNetworkChanged(uint32_t targetBitrateBps, uint32_t secondBitrateBps, uint8_t fractionLoss,
                        int32_t rttMs) override;

  // r from the stream's k and this receiver's scale.
  void ComputeR(int k);
  bitrate_controller::JWTransportFeedbackObserver* FeedbackObserver() {
    return m_controller->GetTransportFeedbackObserver();
  }
  // Switching off forgets the REMB and the controller's send history.
  void SetFeedbackInUse(bool inUse);

  struct NackAnswer {
    uint32_t count;
    uint32_t time;
  };

  int32_t m_channelId;
  int32_t m_sessionId;
  bool m_paused = false;
  int32_t m_r = 1;
  double m_rscale;
  int32_t m_ratioCount = 0;
  uint16_t m_dataSequence = 0;
  uint16_t m_sequenceAtRChange = 0;
  uint16_t m_aggregatedSequence = 0;
  uint16_t m_lastStateSequence = 0;
  QosState m_state;
  ReceiverStatistics m_stats;
  uint32_t m_lastStateTime = 0;
  // Time of the last State (creation at first): a receiver quiet for 5 s gets no media.
  uint32_t m_lastReportTime = 0;
  uint32_t m_stateCount = 0;
  uint32_t m_resumeTime = 0;
  uint32_t m_windowTime = 0;
  uint16_t m_windowWidth = 0;
  uint16_t m_windowHeight = 0;
  bool m_rttTrendBad = false;
  uint32_t m_nackBytes = 0;
  uint32_t m_nackRequests = 0;
  uint32_t m_resentFrames = 0;  // since creation, for inspection
  std::atomic<uint32_t> m_remb{kNoRemb};
  RttStatistics m_rtt;
  std::unique_ptr<bitrate_controller::JWSendSideCongestionController> m_controller;
  bool m_feedbackWanted = false;
  bool m_feedbackInUse = true;
  bool m_stateSubscribed = false;
  bool m_local = false;
  bool m_feedbackSeen = false;
  std::map<uint16_t, NackAnswer> m_nackAnswers;
  ResendBudget m_resends;
  uint32_t m_resendsRefused = 0;  // answers left out over the budget
};

}  // namespace avqos_transfer
