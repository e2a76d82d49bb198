#pragma once
// The second-generation receive client of one layered video stream. Media,
// retransmitted, probe and FEC packets become segments; the sample buffer and the FEC
// decoder rebuild frames, and a frame goes to the sample callback only once the frame
// it refers to was delivered. Towards the sender it writes NACK requests, RTT requests
// and answers, a State report every second, receive-info feedback every 100 ms,
// window-size reports, encoder-info acknowledgements and key-frame requests.
// Threads: every handler and OnTimer run under the owning wrapper's lock, so the client
// takes none of its own; the figures GetRecvStatistic reads are atomic.
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "Sonvix/avqostransfer/AVQosBases.h"
#include "Sonvix/avqostransfer/CPacketLostState.h"
#include "Sonvix/avqostransfer/RttStatistics.h"
#include "Sonvix/avqostransfer/V1FecDecoder.h"
#include "Sonvix/avqostransfer/V1LayerInfo.h"
#include "Sonvix/avqostransfer/V1NackReq.h"
#include "Sonvix/avqostransfer/v1samplebuffer.h"
#include "Sonvix/congestionController/JWBitrateEstimator.h"

namespace avqos_transfer {

class CAVQosClientRV1 : public CAVQosClientRBase, public IV1SampleBufferListener, public IV1FecDecoderListener {
 public:
  static constexpr int kStatisticsSteps = 6;
  static constexpr uint32_t kStateIntervalMs = 1000;
  static constexpr uint32_t kRttRequestIntervalMs = 100;
  static constexpr uint32_t kFeedbackIntervalMs = 100;
  static constexpr uint32_t kNackRttThresholdMs = 200;

  CAVQosClientRV1(int32_t mediaType, uint32_t channelId, uint32_t sessionId, IAVQosMsgCallback* msgCallback);
  ~CAVQosClientRV1() override;

  // IAVQosClientR
  HRESULT SetCallback(IAVQosMsgCallback* msgCallback, IAVQosSampleCallback* sampleCallback) override;
  HRESULT GetQosState(QosState* state) override;
  HRESULT GetMediaInfo(int* mediaType, int* channelId, void* ignored, int* sessionId) override;
  HRESULT SetVideoWndSize(uint16_t width, uint16_t height) override;
  uint32_t GetStmId() override { return m_stmid; }
  void SetStmId(uint32_t stmid) override { m_stmid = stmid; }
  void SetNackParam(bool enable) override;
  void ProcessReverseTimestamp(uint16_t timestamp, uint16_t bufferDelay, const char* text, uint8_t value) override;
  void OnReverseForceEncodeVideoKeyframe() override;
  void GetRecvStatistic(int* lossRate, int* rtt, int* rttJitter, int* frameRate, int* kbps) override;
  void SetRecvPaused(bool paused) override;
  void OnTimer() override;

  // IAVQosMsgProcessor
  bool OnDataUnit(uint8_t k, uint8_t r, uint16_t sequence, const uint8_t* items, uint32_t itemCount,
                  uint32_t itemLength, uint32_t channelId, uint32_t sessionId) override;
  void OnRttMsg(const uint8_t* record, uint32_t channelId, uint32_t sessionId) override;
  void OnVideoEncInfoV1(const uint8_t* body, uint32_t channelId, uint32_t sessionId) override;
  void OnWndInfoV1Ack(uint32_t version, uint32_t channelId, uint32_t sessionId) override;
  void OnDataUnitV1MediaSeg(uint16_t sequence, const uint8_t* payload, uint32_t length, uint8_t keyFlag,
                            uint8_t spatialId, uint8_t temporalId, uint32_t channelId, uint32_t sessionId) override;
  void OnDataUnitV1FecPacket(const uint8_t* payload, uint32_t length, uint16_t firstSequence, uint32_t memberMask,
                             uint8_t repairIndex, uint32_t channelId, uint32_t sessionId) override;
  void OnDataUnitV1NackPacket(uint16_t sequence, const uint8_t* payload, uint32_t length, uint8_t keyFlag,
                              uint8_t spatialId, uint8_t temporalId, uint32_t channelId, uint32_t sessionId) override;
  void OnDataUnitV1ProbePacket(uint16_t sequence, const uint8_t* payload, uint32_t length, uint8_t keyFlag,
                               uint8_t spatialId, uint8_t temporalId, uint32_t channelId, uint32_t sessionId) override;

  // IV1SampleBufferListener
  bool OnSampleSegment(const std::shared_ptr<V1MediaSample>& sample, const V1MediaSegment& segment) override;
  bool OnSampleReady(const std::shared_ptr<V1MediaSample>& sample) override;
  // IV1FecDecoderListener
  void OnFecSegment(uint16_t seq, const uint8_t* data, uint32_t length, uint8_t keyFlag, uint8_t sid,
                    uint8_t tid) override;
  void OnFecGroupLoss(const std::vector<uint16_t>& seqs, int missing) override;

  // What tests look at.
  uint32_t FramesDelivered() const { return m_framesDelivered; }
  uint16_t FeedbackSequence() const { return m_feedbackSeq; }
  bool WndInfoAcknowledged() const { return m_wndInfo.version != 0 && !m_wndInfo.IsUnacked(); }
  // The spatial layer of the last frame delivered (255 before the first).
  uint8_t CurrentSpatialLayer() const { return m_curSid; }
  // Builds the 30-byte receive-info record; false (nothing built) while waiting for a key frame.
  bool BuildFeedback(uint32_t now, uint8_t* record);

 private:
  std::shared_ptr<V1MediaSegment> Segment(uint16_t seq, const uint8_t* payload, uint32_t length, uint8_t keyFlag,
                                          uint8_t sid, uint8_t tid);
  void CountReceived(uint32_t now, uint16_t seq, uint32_t length);
  void NoteNewest(uint16_t seq, uint8_t keyFlag, uint8_t sid);
  void SendNackRequests(uint32_t now);
  bool DoTryPushSample(const std::shared_ptr<V1MediaSample>& sample);
  void StateStep(uint32_t now, uint32_t delta);
  void LogStatistics(uint32_t delta);
  uint32_t SmoothedRtt() const { return m_smoothedRtt; }

  V1SampleBuffer m_sampleBuffer;
  V1FecDecoder m_fecDecoder;
  V1NackReq m_nackReq;
  std::vector<QosNackReqV1Entry> m_requestRows;
  V1PacketLostState m_lostState;
  bitrate_controller::JWBitrateEstimator m_probeEstimator;
  bitrate_controller::JWBitrateEstimator m_recvEstimator;
  SlotBitrateStatistics m_recvRate;
  V1WndInfo m_wndInfo;
  std::vector<uint8_t> m_assembly;
  struct FeedbackEntry {
    uint16_t seq;
    uint32_t bytes;
    uint32_t time;
  };
  std::vector<FeedbackEntry> m_feedback;
  uint8_t m_curSid = 255;
  uint8_t m_keySid = 255;
  uint16_t m_highestSeq = 0;
  uint32_t m_lastWndSendTime = 0;
  uint32_t m_lastFeedbackTime = 0;
  uint16_t m_feedbackSeq = 0;
  uint8_t m_waitForKey = 0;

  RttStatistics m_rtt;
  uint32_t m_smoothedRtt = 0;
  uint32_t m_lastRawRtt = 0;
  bool m_hasRtt = false;
  uint32_t m_lastStatTime = 0;
  uint32_t m_lastRttRequest = 0;
  uint16_t m_stateSeq = 0;
  uint16_t m_steps = 0;
  uint32_t m_framesDelivered = 0, m_framesAtStep = 0;
  uint32_t m_bytesDelivered = 0, m_bytesAtStep = 0;
  uint32_t m_sumFrameRate = 0, m_sumRecvBitrate = 0, m_sumDelivered = 0, m_sumLoss = 0, m_sumFecLoss = 0;
  uint32_t m_sumLost = 0, m_sumFecRepaired = 0, m_sumNackRepaired = 0, m_sumDuplicates = 0, m_maxLossBurst = 0;
  std::atomic<uint32_t> m_rttJitter{0};
  std::atomic<uint32_t> m_deliveredKbps{0};
  std::atomic<uint32_t> m_fecLossRate{0};
};

}  // namespace avqos_transfer
