#pragma once
// The relay server the QoS manager hands out for one relayed stream. It owns the
// stream's packet parser and one inner relay of either generation, made when the
// source's first packet shows which one it sends and remade when the source switches;
// a new inner relay gets every receiver and setting stored so far.
// Only the stream's source may send media, repairs, probes, FEC, encoder information, its
// Cfg, RTT replies and window acknowledgements; only the stored receivers may send
// reports, requests and encoder acknowledgements.
// Anything else is dropped and counted (logged at most once a second), so a receiver or
// a stranger can neither feed the other receivers nor flip the relay's generation.
// The source is the one the owner names (SetSource) or else the first sender that is
// not a receiver; another sender takes over only after the source fell silent.
// Threads: packets come from session threads, OnTimer from the manager's tick, the
// receiver calls from the owner. One recursive lock serialises all of them; the inner
// relay and its callbacks run inside it.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>

#include "Sonvix/avqostransfer/AVQosBases.h"
#include "Sonvix/avqostransfer/CAVQosMsgParser.h"
#include "base/WLock.h"

namespace avqos_transfer {

class CAVQosServerWrapper : public IAVQosServer, public IAVQosMsgProcessor {
 public:
  enum Generation : int32_t { kNone = 0, kV0 = 1, kV1 = 2 };
  // A new wrapper's NACK setting: the V1 relay's own defaults.
  static constexpr uint8_t kDefaultNackEnable = 1;
  static constexpr int32_t kDefaultNackRttThresholdMs = 200;

  explicit CAVQosServerWrapper(int32_t mediaType);
  virtual ~CAVQosServerWrapper();
  CAVQosServerWrapper(const CAVQosServerWrapper&) = delete;
  CAVQosServerWrapper& operator=(const CAVQosServerWrapper&) = delete;

  // IAVQosServer
  HRESULT SetCallback(IAVQosMsgCallback* msgCallback, IAVQosServerObserver* observer) override;
  // A failure when the packet is not taken: the reader refused it or the source guard
  // dropped it.
  HRESULT WriteDataUnit(const uint8_t* data, uint32_t length, uint32_t channelId, uint32_t sessionId) override;
  HRESULT WriteQosData(const uint8_t* data, uint32_t length, uint32_t channelId, uint32_t sessionId) override;
  HRESULT AddReceiver(uint32_t toChannelId, uint32_t toSessionId, int32_t protocol, int32_t receiverType) override;
  HRESULT RemoveReceiver(uint32_t toChannelId, uint32_t toSessionId) override;
  HRESULT PauseReceiver(uint32_t toChannelId, uint32_t toSessionId, bool pause) override;
  HRESULT GetReceiverQosState(QosState* state, uint32_t toChannelId) override;
  HRESULT GetSenderQosState(QosState* state) override;
  void SetNackParam(bool enable, uint32_t rttThresholdMs) override;
  HRESULT SubscribeSenderQosState() override;
  HRESULT SubscribeReceiverQosState(uint32_t toChannelId, uint32_t ignored) override;
  HRESULT UnSubscribeSenderQosState() override;
  HRESULT UnSubscribeReceiverQosState(uint32_t toChannelId, uint32_t ignored) override;
  HRESULT SetReceiverVideoWndSize(uint32_t toChannelId, uint32_t ignored, uint16_t width, uint16_t height) override;

  // IAVQosMsgProcessor: the parser calls these inside WriteDataUnit/WriteQosData.
  bool OnDataUnit(uint8_t k, uint8_t r, uint16_t sequence, const uint8_t* items, uint32_t itemCount,
                  uint32_t itemLength, uint32_t channelId, uint32_t sessionId) override;
  void OnDataUnitV1MediaSeg(uint16_t sequence, const uint8_t* payload, uint32_t length, uint8_t keyFlag,
                            uint8_t spatialId, uint8_t temporalId, uint32_t channelId, uint32_t sessionId) override;
  void OnDataUnitV1NackPacket(uint16_t sequence, const uint8_t* payload, uint32_t length, uint8_t keyFlag,
                              uint8_t spatialId, uint8_t temporalId, uint32_t channelId, uint32_t sessionId) override;
  void OnDataUnitV1ProbePacket(uint16_t sequence, const uint8_t* payload, uint32_t length, uint8_t keyFlag,
                               uint8_t spatialId, uint8_t temporalId, uint32_t channelId, uint32_t sessionId) override;
  void OnDataUnitV1FecPacket(const uint8_t* payload, uint32_t length, uint16_t firstSequence, uint32_t memberMask,
                             uint8_t repairIndex, uint32_t channelId, uint32_t sessionId) override;
  void OnState(const QosState& state, uint16_t reportSequence, uint32_t channelId, uint32_t sessionId,
               uint8_t flags) override;
  void OnVideoWndWidth(uint16_t width, uint16_t height, uint32_t channelId, uint32_t sessionId) override;
  void OnNACK(const uint8_t* entries, uint32_t count, uint32_t channelId, uint32_t sessionId) override;
  void OnRttMsg(const uint8_t* record, uint32_t channelId, uint32_t sessionId) override;
  void OnCfgMsg(const uint8_t* cfg, uint32_t channelId, uint32_t sessionId) override;
  void OnDelayMsg(const QosDelayMsg& delay, uint32_t channelId, uint32_t sessionId) override;
  void OnTransportFeedback(const uint8_t* body, uint32_t length, uint32_t channelId, uint32_t sessionId) override;
  void OnVideoEncInfoV1(const uint8_t* body, uint32_t channelId, uint32_t sessionId) override;
  void OnVideoEncInfoV1Ack(uint32_t version, uint32_t channelId, uint32_t sessionId) override;
  void OnWndInfoV1Ack(uint32_t version, uint32_t channelId, uint32_t sessionId) override;
  void OnKeyframeMsg(const uint8_t* record, uint32_t channelId, uint32_t sessionId) override;
  void OnVideoWndSizeV1(const uint8_t* body, uint32_t channelId, uint32_t sessionId) override;
  void OnNackReqV1(const std::vector<uint16_t>& sequences, uint32_t channelId, uint32_t sessionId) override;
  void OnV1RecvInfoFeedback(const uint8_t* body, uint32_t channelId, uint32_t sessionId) override;

  // Called by the manager's tick.
  void OnTimer();

  // Names the stream's source session; (0, 0) goes back to learning it from traffic.
  void SetSource(uint32_t channelId, uint32_t sessionId);
  // How long a learnt source must be silent before another sender may take over.
  void SetSourceSilenceMs(uint32_t ms);
  static constexpr uint32_t kDefaultSourceSilenceMs = 3000;

  // What tests and tools look at.
  int32_t CurrentGeneration();
  // Packets dropped because their sender may not send them.
  uint64_t DroppedPackets();
  // Runs `look` on the inner relay (null when none) under the lock.
  void Inspect(const std::function<void(CAVQosServerBase*)>& look);

 private:
  struct StoredReceiver {
    uint32_t channelId;
    uint32_t sessionId;
    uint16_t protocol;
    int32_t receiverType;
  };

  void CheckV0Server(uint32_t channelId, uint32_t sessionId, const char* func);
  void CheckV1Server(uint32_t channelId, uint32_t sessionId, const char* func);
  void Install(std::shared_ptr<CAVQosServerBase> server, int32_t generation);
  bool HasInner(const char* error);
  // A message came before any relay: it is not taken; true when its kind may log now.
  bool NoInnerLogDue(const char* kind);
  // mayLearn: the packet may make its sender the source (media, encoder information, Cfg).
  bool FromSource(uint32_t channelId, uint32_t sessionId, const char* func, bool mayLearn = true);
  bool FromReceiver(uint32_t channelId, uint32_t sessionId, const char* func);
  bool IsReceiver(uint32_t channelId, uint32_t sessionId) const;
  void Drop(uint32_t channelId, uint32_t sessionId, const char* func);

  WBASELIB::WLock m_lock;
  int32_t m_generation = kNone;
  const int32_t m_mediaType;
  uint8_t m_nackEnable = kDefaultNackEnable;
  int32_t m_nackRttThreshold = kDefaultNackRttThresholdMs;
  CAVQosMsgParser m_parser;
  IAVQosServerObserver* m_observer = nullptr;
  std::unordered_map<uint32_t, StoredReceiver> m_receivers;
  std::unordered_map<uint32_t, uint32_t> m_liveSessions;  // receiver channel id -> its current session id
  std::shared_ptr<CAVQosServerBase> m_inner;
  // The source: named by the owner (pinned) or learnt.
  bool m_sourceKnown = false;
  bool m_sourcePinned = false;
  uint32_t m_sourceChannelId = 0;
  uint32_t m_sourceSessionId = 0;
  uint32_t m_lastSourcePacket = 0;
  uint32_t m_sourceSilenceMs = kDefaultSourceSilenceMs;
  uint64_t m_dropped = 0;
  uint64_t m_droppedLogged = 0;
  uint32_t m_lastDropLog = 0;
  bool m_dropLogged = false;
  // The packet being written was not taken (see WriteDataUnit).
  bool m_notTaken = false;
  // When each kind of message without a relay to take it last logged.
  struct NoInnerLog {
    const char* kind = nullptr;
    uint32_t time = 0;
  };
  std::array<NoInnerLog, 16> m_noInnerLogs{};
};

}  // namespace avqos_transfer
