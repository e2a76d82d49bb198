#pragma once
// The second-generation send client of one layered (SVC) video stream. Each frame is
// cut into media segments by the packer of its spatial layer; every segment is kept for
// retransmission and probing, protected by V1 FEC and fed to the bandwidth estimator.
// The receiver's reports steer the estimator; its verdicts lower or restore the number
// of temporal layers sent and ask the sending pipeline to give up a spatial layer or
// tell it that more bitrate is available. Audio and first-generation video are refused.
// Threads: the encoder thread writes frames, the session thread hands in packets and
// reports, the sender's pacing reports sent packets. The client lock (recursive)
// guards the encoder info, layer state, NACK buffer, FEC adjuster and encoder, the
// packers' frame length and every call into the estimator; the client callback runs
// under it. Loss and RTT jitter are atomic for GetNetState.
#include <atomic>
#include <cstdint>
#include <memory>

#include "Sonvix/avqostransfer/AVQosBases.h"
#include "Sonvix/avqostransfer/CAVQosMsgParser.h"
#include "Sonvix/avqostransfer/RttStatistics.h"
#include "Sonvix/avqostransfer/V1FecAdjust.h"
#include "Sonvix/avqostransfer/V1FecEncoder.h"
#include "Sonvix/avqostransfer/V1LayerInfo.h"
#include "Sonvix/avqostransfer/V1NackBuffer.h"
#include "Sonvix/avqostransfer/v1bwe2.h"
#include "Sonvix/avqostransfer/v1famepacker.h"
#include "Sonvix/congestionController/JWBitrateEstimator.h"
#include "base/WLock.h"

namespace avqos_transfer {

class CAVQosClientSV1 : public CAVQosClientSBase,
                        public IAVQosMsgProcessor,
                        public IFramePacketCallbackV1,
                        public IV1NackBufferListener,
                        public IV1BweListener,
                        public IV1FecAdjustListener {
 public:
  static constexpr int kStatisticsReports = 6;
  static constexpr int kPackers = 4;
  static constexpr int kFecResults = 64;

  CAVQosClientSV1(int32_t mediaType, uint32_t channelId, uint32_t sessionId, IAVQosSendStatistic* statistic);
  ~CAVQosClientSV1() override;
  CAVQosClientSV1(const CAVQosClientSV1&) = delete;
  CAVQosClientSV1& operator=(const CAVQosClientSV1&) = delete;

  // IAVQosClientS
  HRESULT SetCallback(IAVQosMsgCallback* msgCallback, IAVQosClientSCallback* clientCallback) override;
  HRESULT WriteAudioSample(const uint8_t* data, uint32_t length, uint32_t frameDurationMs) override;
  HRESULT WriteVideoSample(const uint8_t* data, uint32_t length, bool keyFrame) override;
  HRESULT WriteQosData(const uint8_t* data, uint32_t length, uint32_t channelId, uint32_t sessionId) override;
  HRESULT GetQosState(QosState* state) override;
  HRESULT SetFEC(bool autoFec, int32_t k, int32_t r) override;
  uint32_t GetStmId() override { return m_stmid.load(); }
  void SetStmId(uint32_t stmid) override;
  void SetNackParam(bool enable) override;
  int32_t GetMediaType() override { return static_cast<int32_t>(m_mediaType & 0xFF); }
  uint32_t GetSendBitrate() override;
  void SendCfgMsg(const uint8_t* cfg) override;
  void ChangeVideoEncParam(const VideoEncLayerParam* param, bool restricted) override;
  void GetFecParam(int* k, int* r) override;
  void GetNetState(int* lossRate, int* rtt, int* rttJitter) override;
  HRESULT WriteVideoSampleV1(const uint8_t* header, uint32_t headerLength, const uint8_t* data, uint32_t length,
                             bool keyFrame, uint8_t spatialId, uint8_t temporalId) override;
  HRESULT SetBitrateRange(uint32_t minKbps, uint32_t maxKbps) override;
  void ProcessBwe() override;
  uint32_t GetSendRateKbps() override;
  bool OnPacketSent(uint32_t kind, uint32_t timeMs, uint32_t bytes, uint16_t sequence) override;

  // IAVQosMsgProcessor
  bool OnDataUnit(uint8_t, uint8_t, uint16_t, const uint8_t*, uint32_t, uint32_t, uint32_t, uint32_t) override {
    return false;
  }
  void OnState(const QosState& state, uint16_t reportSequence, uint32_t channelId, uint32_t sessionId,
               uint8_t flags) override;
  void OnVideoWndWidth(uint16_t width, uint16_t height, uint32_t channelId, uint32_t sessionId) override;
  void OnNACK(const uint8_t* entries, uint32_t count, uint32_t channelId, uint32_t sessionId) override;
  void OnRttMsg(const uint8_t* record, uint32_t channelId, uint32_t sessionId) override;
  void OnCfgMsg(const uint8_t*, uint32_t, uint32_t) override {}
  void OnDelayMsg(const QosDelayMsg& delay, uint32_t channelId, uint32_t sessionId) override;
  void OnTransportFeedback(const uint8_t* body, uint32_t length, uint32_t channelId, uint32_t sessionId) override;
  void OnVideoEncInfoV1(const uint8_t* body, uint32_t channelId, uint32_t sessionId) override;
  void OnVideoEncInfoV1Ack(uint32_t version, uint32_t channelId, uint32_t sessionId) override;
  void OnWndInfoV1Ack(uint32_t, uint32_t, uint32_t) override {}
  void OnKeyframeMsg(const uint8_t* record, uint32_t channelId, uint32_t sessionId) override;
  void OnDataUnitV1MediaSeg(uint16_t, const uint8_t*, uint32_t, uint8_t, uint8_t, uint8_t, uint32_t,
                            uint32_t) override {}
  void OnDataUnitV1FecPacket(const uint8_t*, uint32_t, uint16_t, uint32_t, uint8_t, uint32_t, uint32_t) override {}
  void OnDataUnitV1NackPacket(uint16_t, const uint8_t*, uint32_t, uint8_t, uint8_t, uint8_t, uint32_t,
                              uint32_t) override {}
  void OnDataUnitV1ProbePacket(uint16_t, const uint8_t*, uint32_t, uint8_t, uint8_t, uint8_t, uint32_t,
                               uint32_t) override {}
  void OnVideoWndSizeV1(const uint8_t* body, uint32_t channelId, uint32_t sessionId) override;
  void OnNackReqV1(const std::vector<uint16_t>& sequences, uint32_t channelId, uint32_t sessionId) override;
  void OnV1RecvInfoFeedback(const uint8_t* body, uint32_t channelId, uint32_t sessionId) override;

  // IFramePacketCallbackV1
  void OnFramePacket(const uint8_t* segment, uint32_t length, uint8_t keyFlag, int8_t sid, int8_t tid) override;
  // IV1NackBufferListener
  void OnResendSegment(const std::shared_ptr<V1MediaSegment>& segment, uint16_t seq) override;
  void OnProbeSegment(const std::shared_ptr<V1MediaSegment>& segment, uint16_t seq) override;
  // IV1BweListener
  void OnV1BweOverUseed() override;
  int32_t OnV1BweSendProbe(uint32_t bytes) override;
  bool OnV1BweProbeBrChange(uint32_t kbps, uint32_t probeSuccTimes) override;
  void OnV1BweFbLoss(uint32_t percent) override;
  // IV1FecAdjustListener
  void OnFECParamChanged(int k, int r, int maxTemporalLayer, int frameLength) override;

  // What tests look at.
  uint32_t MaxTemporalLayer();
  size_t NackStoreSize();
  int PackerFrameLen(int sid) const { return m_packers[sid].GetFrameLen(); }
  uint32_t FramesWritten();
  bool EncInfoAcknowledged();
  V1Bwe2& Estimator() { return m_bwe; }
  V1FecAdjust& FecAdjust() { return m_fecAdjust; }

 private:
  void WriteEncInfo();
  void LogStatistics(uint32_t interval, uint32_t channelId, uint32_t sessionId, const QosState& latest, bool hasRtt);

  WBASELIB::WLock m_lock;
  uint32_t m_channelId;
  uint32_t m_sessionId;
  uint32_t m_mediaType;
  std::atomic<uint32_t> m_stmid{0};
  IAVQosMsgCallback* m_pMsgCallback = nullptr;
  IAVQosClientSCallback* m_pClientCallback = nullptr;
  CAVQosMsgParser m_parser;
  QosState m_lastState;
  V1FecAdjust m_fecAdjust;
  bitrate_controller::JWBitrateEstimator m_redundancy;
  V1Bwe2 m_bwe;
  RttStatistics m_rtt;

  uint32_t m_frames = 0;
  uint32_t m_framesAtReport = 0;
  uint32_t m_lastReportTime = 0;
  uint16_t m_reports = 0;
  uint32_t m_sumFrameRate = 0, m_sumRedundancy = 0, m_sumSend = 0, m_sumRecv = 0, m_sumLoss = 0, m_sumFecLoss = 0;
  uint32_t m_maxLossBurst = 0;
  uint32_t m_sumBc = 0, m_sumBovr = 0, m_sumBplr = 0, m_sumBfplr = 0, m_sumBpld = 0;
  uint8_t m_firstFrame = 1;
  uint32_t m_startTime = 0;

  V1EncInfo m_encInfo;
  V1WndInfo m_wndInfo;
  CFramePackerV1 m_packers[kPackers];
  V1FecPacketSet m_fecResults[kFecResults];
  V1FecEncoder m_fecEncoder;
  V1NackBuffer m_nackBuffer;
  std::atomic<uint32_t> m_loss{0};
  std::atomic<uint32_t> m_rttJitter{0};
  uint32_t m_avgFrameRate = 0;
  uint32_t m_lastKeyTime[kPackers] = {};
  uint32_t m_maxKeyInterval[kPackers] = {};
  uint16_t m_frameNumber[kPackers] = {};
  uint16_t m_netSeq = 0;
  uint32_t m_maxTemporalLayer = 2;
  uint8_t m_overuseLatch = 0;
  uint32_t m_lastLayerChange = 0;
};

}  // namespace avqos_transfer
