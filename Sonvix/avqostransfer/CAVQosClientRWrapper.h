#pragma once
// The receive client the QoS manager hands out for one incoming stream. It owns the
// stream's packet parser and one inner client of either generation, chosen at creation
// and switched whenever a packet of the other generation arrives; a new inner client
// is given every setting the callers gave before.
// Threads: packets come from the session thread, OnTimer from the manager's tick, the
// settings from the media receiver. One recursive lock serialises all of them, so the
// inner client (and the parser) never sees two threads at once; GetMediaInfo reads
// fields fixed at creation and takes no lock.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "Sonvix/avqostransfer/AVQosBases.h"
#include "Sonvix/avqostransfer/CAVQosMsgParser.h"
#include "base/WLock.h"

namespace avqos_transfer {

class CAVQosClientRWrapper : public IAVQosClientR, public IAVQosMsgProcessor {
 public:
  enum Generation : int32_t { kNone = 0, kV0 = 1, kV1 = 2 };

  CAVQosClientRWrapper(int32_t mediaType, uint32_t channelId, uint32_t sessionId, IAVQosMsgCallback* msgCallback,
                       int32_t protocol);
  virtual ~CAVQosClientRWrapper();
  CAVQosClientRWrapper(const CAVQosClientRWrapper&) = delete;
  CAVQosClientRWrapper& operator=(const CAVQosClientRWrapper&) = delete;

  // IAVQosClientR
  HRESULT SetCallback(IAVQosMsgCallback* msgCallback, IAVQosSampleCallback* sampleCallback) override;
  HRESULT WriteDataUnit(const uint8_t* data, uint32_t length) override;
  HRESULT WriteQosData(const uint8_t* data, uint32_t length) override;
  HRESULT GetQosState(QosState* state) override;
  HRESULT GetMediaInfo(int* mediaType, int* channelId, void* ignored, int* sessionId) override;
  HRESULT SetVideoWndSize(uint16_t width, uint16_t height) override;
  uint32_t GetStmId() override;
  void SetStmId(uint32_t stmid) override;
  void SetNackParam(bool enable) override;
  void ProcessReverseTimestamp(uint16_t timestamp, uint16_t bufferDelay, const char* text, uint8_t value) override;
  void OnReverseForceEncodeVideoKeyframe() override;
  void SetMediaId(const std::string& mediaId) override;
  void GetRecvStatistic(int* lossRate, int* rtt, int* rttJitter, int* frameRate, int* kbps) override;
  void SetMaxRecvFrameRate(uint32_t framesPerSecond) override;
  void SetRecvPaused(bool paused) override;

  // Called by the manager's tick.
  void OnTimer();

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

  // What tests look at.
  int32_t CurrentGeneration();
  // The inner client, for inspection under the caller's own care.
  CAVQosClientRBase* Inner() { return m_inner.get(); }
  // Runs `look` on the inner client (null when none) under the lock.
  void Inspect(const std::function<void(CAVQosClientRBase*)>& look);

 private:
  void CheckV0Receiver(uint32_t channelId, uint32_t sessionId);
  void CheckV1Receiver(uint32_t channelId, uint32_t sessionId);
  void Switch(int32_t generation);
  // Logs `error` when there is no inner client; else true.
  bool HasInner(const char* error);

  WBASELIB::WLock m_lock;
  int32_t m_generation = kNone;
  const int32_t m_mediaType;
  const uint32_t m_channelId;
  const uint32_t m_sessionId;
  uint32_t m_stmid = 0;
  uint32_t m_maxRecvFrameRate = 60;
  uint16_t m_wndWidth = 0;
  uint16_t m_wndHeight = 0;
  bool m_nackEnabled = true;
  std::string m_mediaId;
  CAVQosMsgParser m_parser;
  IAVQosMsgCallback* const m_msgCallback;
  IAVQosSampleCallback* m_sampleCallback = nullptr;
  std::unique_ptr<CAVQosClientRBase> m_inner;
};

}  // namespace avqos_transfer
