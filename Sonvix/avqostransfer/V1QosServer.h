#pragma once
// The second-generation relay of one layered video stream. Upstream it acts like a
// receive client of the source: FEC repair, NACK requests, RTT probes, a State a
// second that sums up its receivers and receive-info feedback every 100 ms. Downstream
// each receiver has an item that picks the layers its window and bandwidth allow;
// receivers wanting the same spatial layers share one sub-sender. Window sizes of all
// receivers are folded into one report for the source, and the source's encoder
// information is passed on.
// No lock of its own: the server wrapper serialises every call, OnTimer included; the
// items and sub-senders run inside these calls.
#include <cstdint>
#include <list>
#include <memory>
#include <unordered_map>
#include <vector>

#include "Sonvix/avqostransfer/AVQosBases.h"
#include "Sonvix/avqostransfer/CPacketLostState.h"
#include "Sonvix/avqostransfer/RttStatistics.h"
#include "Sonvix/avqostransfer/V1FecDecoder.h"
#include "Sonvix/avqostransfer/V1LayerInfo.h"
#include "Sonvix/avqostransfer/V1NackReq.h"
#include "Sonvix/avqostransfer/V1QosServerSubSender.h"
#include "Sonvix/avqostransfer/V1ReceiverItem.h"
#include "Sonvix/congestionController/JWBitrateEstimator.h"

namespace avqos_transfer {

class V1QosServer : public CAVQosServerBase, public IV1FecDecoderListener, public IV1ReceiverItemListener {
 public:
  static constexpr uint32_t kReportIntervalMs = 1000;
  static constexpr uint32_t kRttRequestIntervalMs = 100;
  static constexpr uint32_t kFeedbackIntervalMs = 100;
  static constexpr uint32_t kWndResendMs = 40;
  static constexpr int kStatisticsSteps = 6;
  // How long the source must be silent before another origin may take the stream over.
  static constexpr uint32_t kDefaultSourceSilenceMs = 3000;

  explicit V1QosServer(int32_t mediaType);
  ~V1QosServer() override;
  V1QosServer(const V1QosServer&) = delete;
  V1QosServer& operator=(const V1QosServer&) = delete;

  // IAVQosMsgProcessor
  bool OnDataUnit(uint8_t k, uint8_t r, uint16_t sequence, const uint8_t* items, uint32_t itemCount,
                  uint32_t itemLength, uint32_t channelId, uint32_t sessionId) override;
  void OnState(const QosState& state, uint16_t reportSequence, uint32_t channelId, uint32_t sessionId,
               uint8_t flags) override;
  void OnVideoWndWidth(uint16_t width, uint16_t height, uint32_t channelId, uint32_t sessionId) override;
  void OnNACK(const uint8_t* entries, uint32_t count, uint32_t channelId, uint32_t sessionId) override;
  void OnRttMsg(const uint8_t* record, uint32_t channelId, uint32_t sessionId) override;
  void OnCfgMsg(const uint8_t*, uint32_t, uint32_t) override {}
  void OnTransportFeedback(const uint8_t*, uint32_t, uint32_t, uint32_t) override {}
  void OnVideoEncInfoV1(const uint8_t* body, uint32_t channelId, uint32_t sessionId) override;
  void OnVideoEncInfoV1Ack(uint32_t version, uint32_t channelId, uint32_t sessionId) override;
  void OnWndInfoV1Ack(uint32_t version, uint32_t channelId, uint32_t sessionId) override;
  void OnKeyframeMsg(const uint8_t*, uint32_t, uint32_t) override {}
  void OnDataUnitV1MediaSeg(uint16_t sequence, const uint8_t* payload, uint32_t length, uint8_t keyFlag,
                            uint8_t spatialId, uint8_t temporalId, uint32_t channelId, uint32_t sessionId) override;
  void OnDataUnitV1FecPacket(const uint8_t* payload, uint32_t length, uint16_t firstSequence, uint32_t memberMask,
                             uint8_t repairIndex, uint32_t channelId, uint32_t sessionId) override;
  void OnDataUnitV1NackPacket(uint16_t sequence, const uint8_t* payload, uint32_t length, uint8_t keyFlag,
                              uint8_t spatialId, uint8_t temporalId, uint32_t channelId, uint32_t sessionId) override;
  void OnDataUnitV1ProbePacket(uint16_t sequence, const uint8_t* payload, uint32_t length, uint8_t keyFlag,
                               uint8_t spatialId, uint8_t temporalId, uint32_t channelId, uint32_t sessionId) override;
  void OnVideoWndSizeV1(const uint8_t* body, uint32_t channelId, uint32_t sessionId) override;
  void OnNackReqV1(const std::vector<uint16_t>& sequences, uint32_t channelId, uint32_t sessionId) override;
  void OnV1RecvInfoFeedback(const uint8_t* body, uint32_t channelId, uint32_t sessionId) override;

  void OnTimer() override;

  // IAVQosServer
  HRESULT AddReceiver(uint32_t toChannelId, uint32_t toSessionId, int32_t protocol, int32_t receiverType) override;
  HRESULT RemoveReceiver(uint32_t toChannelId, uint32_t toSessionId) override;
  HRESULT PauseReceiver(uint32_t toChannelId, uint32_t toSessionId, bool pause) override;
  // The receiver's last State report; fails for a null state or an unknown receiver.
  HRESULT GetReceiverQosState(QosState* state, uint32_t toChannelId) override;
  // The State last reported to the source.
  HRESULT GetSenderQosState(QosState* state) override;
  void SetNackParam(bool enable, uint32_t rttThresholdMs) override;
  HRESULT SetReceiverVideoWndSize(uint32_t, uint32_t, uint16_t, uint16_t) override { return S_OK; }
  HRESULT SubscribeSenderQosState() override { return S_OK; }
  HRESULT SubscribeReceiverQosState(uint32_t, uint32_t) override { return S_OK; }
  HRESULT UnSubscribeSenderQosState() override { return S_OK; }
  HRESULT UnSubscribeReceiverQosState(uint32_t, uint32_t) override { return S_OK; }

  // IV1FecDecoderListener
  void OnFecSegment(uint16_t seq, const uint8_t* data, uint32_t length, uint8_t keyFlag, uint8_t sid,
                    uint8_t tid) override;
  void OnFecGroupLoss(const std::vector<uint16_t>& seqs, int missing) override;

  // IV1ReceiverItemListener
  bool SendNackRes(V1ReceiverItem* item, const std::shared_ptr<V1MediaSegment>& segment, uint16_t seq) override;
  bool SendProbeMedia(V1ReceiverItem* item, const std::shared_ptr<V1MediaSegment>& segment, uint16_t seq) override;
  void OnReceiverMaxBitrate(V1ReceiverItem* item, uint32_t kbps) override;
  bool OnReceiverProbe(V1ReceiverItem* item, int32_t kbps, int32_t times) override;
  const V1EncInfo* GetEncInfo() override { return &m_encInfo; }
  bool OnReceiverOveruse(V1ReceiverItem* item) override;

  bool ReDistributeReceiver(V1ReceiverItem* item, int32_t reason, int32_t a, int32_t b);
  // Builds the 30-byte receive-info body (zeroed by the caller); false for a null body.
  bool BuildRecvInfoFeedback(uint32_t now, uint8_t* body);
  // A setting: the silence after which another origin may replace the source.
  void SetSourceSilenceMs(uint32_t ms) { m_sourceSilenceMs = ms; }

  // What tests, tools and the wrapper look at.
  V1ReceiverItem* Receiver(uint32_t channelId);
  size_t ReceiverCount() const { return m_receivers.size(); }
  const std::list<std::unique_ptr<V1QosServerSubSender>>& SubSenders() const { return m_subSenders; }
  uint32_t SourceChannelId() const { return m_sourceChannelId; }
  uint32_t SourceSessionId() const { return m_sourceSessionId; }
  uint16_t HighestSequence() const { return m_highestSeq; }
  const uint8_t* WndSummary() const { return m_wndSummary; }
  const QosState& ReportRecord() const { return m_report; }
  const V1EncInfo& EncInfo() const { return m_encInfo; }
  bool NackEnabled() const { return m_nackEnabled != 0; }
  int32_t NackRttThreshold() const { return m_nackRttThreshold; }
  void SendRecvState(uint32_t now);
  void CalcWndSizeInfo();

 private:
  struct ReportSums {
    uint32_t recvBitrate = 0, lossRate = 0, fecLossRate = 0, bc = 0, bovr = 0, bplr = 0, bpld = 0, bfplr = 0;
    uint32_t counters[4] = {};
    uint32_t lossBurst = 0;
    uint16_t count = 0;
  };
  // What the receive feedback tells of the packets since the last one, kept as they come
  // (a list of them would grow with the rate, or without end while the timer stalls).
  struct ReceivedSince {
    uint32_t count = 0;
    uint32_t bytes = 0;
    // Range of the highest sequence at each arrival, as read and with sequences below
    // 0x7FFF lifted by 0x10000 (for a range across the wrap).
    uint32_t low = UINT32_MAX, high = 0;
    uint32_t liftedLow = UINT32_MAX, liftedHigh = 0;
    void Add(uint16_t seq, uint32_t length);
  };

  std::shared_ptr<V1MediaSegment> Wrap(uint16_t seq, const uint8_t* payload, uint32_t length, uint8_t keyFlag,
                                       uint8_t sid, uint8_t tid);
  void NoteHighest(uint16_t seq);
  void CountReceived(uint32_t now, uint32_t length);
  void PushToSubSenders(uint32_t now, const std::shared_ptr<V1MediaSegment>& segment, bool recovery);
  void WriteNackRows(uint32_t now);
  V1QosServerSubSender* EnsureSubSender(const V1LayerSet& layers);
  void ClearUnUsedSubSenders();
  void LogReceiverRecord(V1ReceiverItem& item, uint32_t span);
  void LogReportRecord(uint32_t now);
  bool AcceptSource(uint32_t channelId, uint32_t sessionId, uint32_t now);
  // Marks a call into items that may write to the sink; see m_retired.
  class ItemCall;
  // Calls f on every item, over a copy of the set, passing over those removed meanwhile.
  template <typename F>
  void ForEachItem(F&& f);

  uint8_t m_wndSummary[kVideoWndSizeV1BodyBytes] = {};
  std::unordered_map<uint32_t, std::unique_ptr<V1ReceiverItem>> m_receivers;
  V1EncInfo m_encInfo;
  QosState m_report;
  std::list<std::unique_ptr<V1QosServerSubSender>> m_subSenders;  // newest first
  V1WndInfo m_wndInfo;
  uint32_t m_lastWndSend = 0;
  V1PacketLostState m_lostState;
  V1FecDecoder m_fecDecoder;
  V1NackReq m_nackReq;
  std::vector<QosNackReqV1Entry> m_nackRows;
  ReportSums m_sums;
  uint16_t m_reportSeq = 0;
  uint32_t m_lastRttRequest;
  uint32_t m_lastReport;
  uint32_t m_lastFeedback = 0;
  uint8_t m_reportFlags = 2;
  uint8_t m_firstTick = 1;
  uint8_t m_nackEnabled = 1;
  int32_t m_nackRttThreshold = 200;
  ReceivedSince m_received;
  bitrate_controller::JWBitrateEstimator m_recvEstimator;
  bitrate_controller::JWBitrateEstimator m_probeEstimator;
  SlotBitrateStatistics m_rateStatistic{150};
  uint16_t m_feedbackSeq = 0;
  uint16_t m_highestSeq = 0;
  RttStatistics m_rtt;
  uint32_t m_smoothedRtt = 0;
  // The source is fixed by its first segment; another origin needs it silent first.
  bool m_sourceKnown = false;
  uint32_t m_lastSourceSegment = 0;
  uint32_t m_sourceSilenceMs = kDefaultSourceSilenceMs;
  // While segments are handed to the sub-senders, unused ones are destroyed afterwards:
  // a receiver's over-use inside a push may leave the pushing sub-sender unused.
  int m_pushDepth = 0;
  bool m_eraseDeferred = false;
  // While items send (a sink may call back into the wrapper and remove the receiver it
  // is being sent for), removed items are only unbound and kept here, then freed when
  // the outermost such call returns.
  int m_itemCalls = 0;
  std::vector<std::unique_ptr<V1ReceiverItem>> m_retired;
};

}  // namespace avqos_transfer
