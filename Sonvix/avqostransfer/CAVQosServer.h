#pragma once
// The first-generation relay: takes one V0 stream from a source, repairs it once with
// the FEC stage and forwards it to any number of receivers, each with the repair
// count, NACK answers and congestion control its own path needs. Upstream it behaves
// like one receiver: NACKs for what it lacks, RTT probes, transport feedback,
// key-frame requests and one State a second that sums up every receiver.
// Threads: the owner (the server wrapper, or a test or tool in its place) serialises
// every call, OnTimer included. The server lock additionally guards the FEC stage and
// the local decoder; it is not held while data units for receivers are written.
#include <cstdint>
#include <memory>
#include <unordered_map>

#include "Sonvix/avqostransfer/AVQosBases.h"
#include "Sonvix/avqostransfer/CFramePacker.h"
#include "Sonvix/avqostransfer/CPacketLostState.h"
#include "Sonvix/avqostransfer/MediaSampleDecoder.h"
#include "Sonvix/avqostransfer/ReceiverItem.h"
#include "Sonvix/avqostransfer/RttStatistics.h"
#include "Sonvix/avqostransfer/WFECServer.h"
#include "base/WLock.h"

namespace avqos_transfer {

class CAVQosServer : public CAVQosServerBase, public IFrameUnPackCallback {
 public:
  static constexpr uint32_t kRelayUnitBytes = 1002;
  static constexpr uint32_t kMaxUnitFrames = 15;
  static constexpr int32_t kLocalReceiver = 2;
  // How long the source must be silent before another origin may take the stream over.
  static constexpr uint32_t kDefaultSourceSilenceMs = 3000;

  explicit CAVQosServer(int32_t mediaType);
  ~CAVQosServer() override;

  void OnTimer() override;
  HRESULT AddReceiver(uint32_t toChannelId, uint32_t toSessionId, int32_t protocol, int32_t receiverType) override;
  HRESULT RemoveReceiver(uint32_t toChannelId, uint32_t toSessionId) override;
  HRESULT PauseReceiver(uint32_t toChannelId, uint32_t toSessionId, bool pause) override;
  void SetNackParam(bool enable, uint32_t rttThresholdMs) override;
  HRESULT SubscribeSenderQosState() override;
  HRESULT SubscribeReceiverQosState(uint32_t toChannelId, uint32_t ignored) override;
  HRESULT UnSubscribeSenderQosState() override;
  HRESULT UnSubscribeReceiverQosState(uint32_t toChannelId, uint32_t ignored) override;
  HRESULT GetSenderQosState(QosState* state) override;
  HRESULT GetReceiverQosState(QosState* state, uint32_t toChannelId) override;
  HRESULT SetReceiverVideoWndSize(uint32_t toChannelId, uint32_t ignored, uint16_t width, uint16_t height) override;
  void OnUnpackedFrame(bool keyFrame, const uint8_t* data, uint32_t length) override;

  bool OnDataUnit(uint8_t k, uint8_t r, uint16_t sequence, const uint8_t* items, uint32_t itemCount,
                  uint32_t itemLength, uint32_t channelId, uint32_t sessionId) override;
  void OnState(const QosState& state, uint16_t reportSequence, uint32_t channelId, uint32_t sessionId,
               uint8_t flagNibble) override;
  void OnVideoWndWidth(uint16_t width, uint16_t height, uint32_t channelId, uint32_t sessionId) override;
  void OnNACK(const uint8_t* entries, uint32_t count, uint32_t channelId, uint32_t sessionId) override;
  void OnRttMsg(const uint8_t* record, uint32_t channelId, uint32_t sessionId) override;
  void OnCfgMsg(const uint8_t* cfg, uint32_t channelId, uint32_t sessionId) override;
  void OnTransportFeedback(const uint8_t* body, uint32_t length, uint32_t channelId, uint32_t sessionId) override;
  void OnKeyframeMsg(const uint8_t* record, uint32_t channelId, uint32_t sessionId) override;
  // The second generation's messages are nothing for this relay.
  void OnVideoEncInfoV1(const uint8_t*, uint32_t, uint32_t) override {}
  void OnVideoEncInfoV1Ack(uint32_t, uint32_t, uint32_t) override {}
  void OnWndInfoV1Ack(uint32_t, uint32_t, uint32_t) override {}
  void OnDataUnitV1MediaSeg(uint16_t, const uint8_t*, uint32_t, uint8_t, uint8_t, uint8_t, uint32_t,
                            uint32_t) override {}
  void OnDataUnitV1FecPacket(const uint8_t*, uint32_t, uint16_t, uint32_t, uint8_t, uint32_t, uint32_t) override {}
  void OnDataUnitV1NackPacket(uint16_t, const uint8_t*, uint32_t, uint8_t, uint8_t, uint8_t, uint32_t,
                              uint32_t) override {}
  void OnDataUnitV1ProbePacket(uint16_t, const uint8_t*, uint32_t, uint8_t, uint8_t, uint8_t, uint32_t,
                               uint32_t) override {}
  void OnVideoWndSizeV1(const uint8_t*, uint32_t, uint32_t) override {}
  void OnNackReqV1(const std::vector<uint16_t>&, uint32_t, uint32_t) override {}
  void OnV1RecvInfoFeedback(const uint8_t*, uint32_t, uint32_t) override {}

  // A setting: the silence after which another origin may replace the source.
  void SetSourceSilenceMs(uint32_t ms) { m_sourceSilenceMs = ms; }

  // What tests and the relay tool look at (under the owner's serialisation).
  const ReceiverItem* Receiver(uint32_t channelId) const;
  uint32_t SourceChannelId() const { return m_sourceChannelId; }
  uint32_t SourceSessionId() const { return m_sourceSessionId; }
  size_t ReceiverCount() const { return m_receivers.size(); }
  uint32_t NackPacketsSent() const { return m_nackPackets; }
  const uint8_t* Config() const { return m_config; }

 private:
  struct RelayStatistics {
    uint32_t recvBitrate = 0, lossRate = 0, lossBurst = 0, fecLossRate = 0, bc = 0, bovr = 0, bplr = 0, bpld = 0,
             bfplr = 0, framesLost = 0;
    uint16_t steps = 0;
  };

  bool AcceptOrigin(uint32_t channelId, uint32_t sessionId, uint32_t now);
  void Forward(ReceiverItem& receiver, uint8_t* const* frames, const uint8_t* positions, int count,
               uint32_t frameLength, int k, uint32_t now);
  void WriteUnit(ReceiverItem& receiver, const uint8_t* frames, uint32_t count, uint32_t frameLength, int k,
                 uint32_t now);
  void SendNackList();
  void StateStep(uint32_t now, uint32_t delta);
  void SwitchFeedback(ReceiverItem& receiver);
  void LogReceiverRecord(const ReceiverItem& receiver, uint32_t span, uint16_t sequence);
  void LogRelayRecord(uint32_t delta, uint16_t sequence, uint32_t remb);
  void WriteVideoWndWidth();
  void NoteWindow(ReceiverItem& receiver, uint16_t width, uint16_t height, uint32_t now);
  bool HasLocalReceiver() const;

  uint32_t m_stepTime;
  uint16_t m_stateSequence = 0;
  CPacketLostState m_lostState;
  WFECServer m_fecServer;
  WBASELIB::WLock m_lock;
  int32_t m_lastR = 0;
  uint8_t m_relayBuffer[kRelayUnitBytes] = {};
  std::unordered_map<uint32_t, std::unique_ptr<ReceiverItem>> m_receivers;
  uint16_t m_largestWidth = 0;
  uint16_t m_largestHeight = 0;
  bool m_windowChanged = false;
  QosState m_senderState;
  uint8_t m_flags = 2;  // bit 1: this relay's States carry mediaRemb and remb
  uint32_t m_lastProbe;
  uint32_t m_lastNackStep;
  RelayStatistics m_stats;
  uint8_t m_config[8] = {0x00, 0x0A, 0x00, 0x0F, 0x02, 0x05, 0x19, 0x01};
  bool m_nackEnabled = true;
  bool m_senderStateSubscribed = false;
  MediaSampleDecoder m_localDecoder;
  bitrate_controller::TransportFeedbackProxy m_feedbackProxy;
  uint32_t m_lastFeedbackTime;
  uint32_t m_lastKeyframeRequestTime;
  bool m_keyframeRequestPending = false;
  uint32_t m_nackPackets = 0;
  RttStatistics m_rtt;
  // The source is fixed by its first data unit; these follow it.
  bool m_sourceKnown = false;
  uint32_t m_lastSourceData = 0;
  uint32_t m_sourceSilenceMs = kDefaultSourceSilenceMs;
};

}  // namespace avqos_transfer
