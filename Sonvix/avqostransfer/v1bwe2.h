#pragma once
// The sender's bandwidth estimator of one layered-video stream. It reads the receiver's
// receive-info feedback (about every 100 ms), compares what arrived with what was sent
// and runs four over-use checks: feedback delay, received-to-sent byte ratio, RTT and
// loss. Any of them firing declares over-use: the estimator forgets its window, tells its
// owner, and ignores reports about packets sent before that moment. While the path stays
// healthy it probes for spare bandwidth: for 2.5 s it asks the owner to send extra copies
// of recent segments at a paced rate, and a probe that passes clean reports a usable
// bitrate to the owner.
// No lock: the owner serialises every call; the listener runs inside the calls.
#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>

#include "Sonvix/congestionController/IntervalBudget.h"
#include "Sonvix/congestionController/JWBitrateEstimator.h"

namespace avqos_transfer {

class IV1BweListener {
 public:
  virtual void OnV1BweOverUseed() = 0;
  // Sends up to `bytes` of probe data; what it sent (below 1: nothing more now).
  virtual int32_t OnV1BweSendProbe(uint32_t bytes) = 0;
  // A clean probe: the bitrate found and how many probes in a row ended clean.
  virtual bool OnV1BweProbeBrChange(uint32_t kbps, uint32_t probeSuccTimes) = 0;
  // The smoothed percentage of feedback reports lost on the way back.
  virtual void OnV1BweFbLoss(uint32_t percent) = 0;

 protected:
  ~IV1BweListener() = default;
};

// What one feedback report left in the estimator's history (1 = normal in the statuses).
struct V1BweHistory {
  uint32_t logTs = 0;
  uint32_t status1 = 1;  // byte ratio
  uint32_t status2 = 1;  // RTT
  uint32_t status3 = 1;  // loss
  uint32_t status4 = 1;  // feedback delay
  double perRaw = 0;
  double perSmoo = 0;
  double dbSumDiff = 0;
  unsigned long diffSize = 0;
  uint32_t rpktlen = 0;
  uint32_t spktlen = 0;
  uint32_t overuseCnt = 0;
  uint32_t lessThanPrevRatioCnt = 0;
  uint32_t ratioWorseButNormalCnt = 0;
  double multiplyWorsenFactor = 1.0;
  uint32_t plr = 0;
  uint32_t qosplr = 0;
  uint32_t avg3qosplr = 0;
  uint32_t avg6qosplr = 0;
  uint32_t avgqosplr = 0;
  uint32_t rtt = 0;
  uint32_t avgrtt = 0;
  double rttthreshold = 0;
  uint32_t rttOverusecnt = 0;
  uint32_t fbSeqNumDiff = 0;
  uint32_t fbOveruseCnt = 0;
};

// One receive-info report as the estimator reads it.
struct V1RecvInfo {
  uint16_t lowSeq = 0;
  uint16_t highSeq = 0;
  uint16_t count = 0;
  uint32_t bytes = 0;
  uint16_t fbSeq = 0;
  uint32_t recvRate = 0;       // bytes per second
  uint32_t probeRecvRate = 0;  // bytes per second
  uint32_t rtt = 0;
  uint32_t loss = 0;
  uint32_t qosLoss = 0;  // left after FEC and retransmission
  uint32_t lostCount = 0;
};

class V1Bwe2 {
 public:
  static constexpr size_t kHistorySize = 10;
  static constexpr size_t kMaxWindow = 10;
  static constexpr uint32_t kProbeMs = 2500;

  V1Bwe2(uint32_t channelId, uint32_t sessionId);

  void SetListener(IV1BweListener* listener) { m_listener = listener; }
  // Only the maximum matters: it caps probing.
  void SetBitrateRange(uint32_t minKbps, uint32_t maxKbps);
  void OnPacketSent(uint32_t time, uint32_t bytes, uint16_t seq);
  void OnRecvInfoFeedback(uint16_t lowSeq, uint16_t highSeq, uint16_t count, uint32_t bytes, uint16_t fbSeq,
                          uint32_t recvRate, uint32_t probeRecvRate, uint32_t rtt, uint32_t loss, uint32_t qosLoss,
                          uint32_t lostCount);
  void OnRecvInfoFeedback(const V1RecvInfo& info);
  // The periodic step: manages, starts and feeds probes.
  void Process(uint32_t now);
  void SetIsProbe(bool enable);
  void ResetThresholds();
  void OnUpSLayer();
  void OnDownSLayer();
  // The state takes only 0 (over-used) and 1 (normal) here.
  bool StateIsTwo() const { return m_state == 2; }
  bool IsProbe() const { return m_probeEnabled != 0; }

  // kbit/s a clean probe reports for a send rate (bit/s) at a loss (percent).
  static uint32_t ProbeBitrateKbps(uint32_t sendBps, uint32_t lossPercent);

  // What tests and the simulation look at.
  uint32_t State() const { return m_state; }
  bool Started() const { return m_started != 0; }
  size_t WindowSize() const { return m_window.size(); }
  uint32_t NormalTime() const { return m_normalTime; }
  uint32_t FbLoss() const { return m_fbLoss; }
  uint32_t FbSeqNumDiff() const { return m_nFbSeqNumDiff; }
  uint32_t SmoothedRtt() const { return m_smoothedRtt; }
  uint32_t SendBps() { return m_sendEstimator.BitrateEstimate(); }
  uint32_t SendKbps() { return SendBps() / 1000; }
  uint32_t ProbeStep() const { return m_probeStep; }
  uint32_t NextProbeTime() const { return m_nextProbeTime; }
  bool ProbeActive() const { return m_probeActive; }
  uint32_t ProbeTargetKbps() const { return m_probeActive ? m_probeTargetKbps : 0; }
  uint32_t ProbeSuccTimes() const { return m_nProbeSuccTimes; }
  // The record the newest report wrote.
  const V1BweHistory& LastHistory() const { return m_history[(m_historyIndex + kHistorySize - 1) % kHistorySize]; }

 private:
  struct Record {
    uint16_t lowSeq;
    uint16_t highSeq;
    uint16_t count;
    uint32_t recvBytes;
    uint32_t sentPackets;
    uint32_t sentBytes;
    uint16_t fbSeq;
    uint32_t recvRate;
    uint32_t probeRecvRate;
    uint32_t rtt;
    uint32_t loss;
    uint32_t qosLoss;
    uint32_t lostCount;
    uint32_t arrival;
    uint16_t latestSentSeq;
  };
  struct RatioDrop {
    double drop;
    uint32_t time;
  };

  void Reset();
  void EstimateFbLoss();
  uint32_t CheckFbDelay();
  uint32_t CheckStatusByBytesRatio(uint32_t now);
  void ResetBytesRatio();
  bool RatioPair(double* received, double* sent);
  uint32_t CheckRtt(uint32_t elapsed);
  uint32_t CheckLoss();
  void EnterOveruse();
  void ClearAfterProbe(uint32_t duration);
  void LogHistory();
  void StartProbe(uint32_t now);
  void ManageProbe(uint32_t now);
  void EndProbe();
  void UpdateProbeThresholds(uint32_t now, bool overused, bool forced);
  uint32_t ProbeBitrate();
  V1BweHistory& Current() { return m_history[m_historyIndex]; }

  uint32_t m_channelId;
  uint32_t m_sessionId;
  uint32_t m_minKbps = 120;
  uint32_t m_maxKbps = 10000;
  IV1BweListener* m_listener = nullptr;

  bitrate_controller::JWBitrateEstimator m_sendEstimator;
  uint32_t m_sentBytes = 0;
  uint32_t m_sentPackets = 0;
  uint16_t m_latestSentSeq = 0;

  std::deque<Record> m_window;

  uint32_t m_state = 1;
  uint32_t m_normalTime = 0;
  uint8_t m_started = 0;
  uint16_t m_resetSeq = 0;
  uint32_t m_lastFbTime = 0;
  uint32_t m_secondTimer = 0;
  uint32_t m_fbLoss = 0;

  uint32_t m_nFbSeqNumDiff = 0;
  uint32_t m_fbOveruseCnt = 0;

  double m_smoothedRatio = 1.0;
  uint32_t m_dwOveruseCnt = 0;
  uint32_t m_dwLessThanPrevRatioCnt = 0;
  uint32_t m_dwRatioWorseButNormalCnt = 0;
  double m_dbMultiplyWorsenFactor = 1.0;
  double m_ratioThreshold = 0.9f;
  std::deque<RatioDrop> m_ratioDrops;
  uint32_t m_windowCount = 0;

  uint32_t m_smoothedRtt = 0;
  double m_rttThreshold = 180.0;
  uint32_t m_rttOverCnt = 0;

  uint32_t m_newestLoss = 0;
  uint32_t m_newestQosLoss = 0;
  uint32_t m_newestLostCount = 0;
  uint32_t m_uAvgPlr = 0;
  uint32_t m_uAvgQosPlr = 0;

  std::array<V1BweHistory, kHistorySize> m_history{};
  size_t m_historyIndex = 0;

  uint8_t m_probeEnabled = 0;
  uint32_t m_probeStep = 200;
  bitrate_controller::IntervalBudget m_probeBudget{0};
  bool m_probeActive = false;
  uint32_t m_probeTargetKbps = 0;
  uint32_t m_probeStart = 0;
  uint32_t m_lastProbeSendTime = 0;
  uint32_t m_nextProbeTime = 0;
  uint32_t m_dwRecvInfoCntWhenProbe = 0;
  double m_dwRecvInfoRatioSmallCntWhenProbe = 0;
  uint32_t m_nProbeSuccTimes = 0;
};

}  // namespace avqos_transfer
