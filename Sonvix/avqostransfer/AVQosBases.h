#pragma once
// The common bases of the three QoS roles; the V0 and V1 classes derive from them.
// They hold what every client or server of a role keeps and give the defaults the
// generations share. Callbacks and the parser are plain pointers owned elsewhere.
// Threads: each object's calls are serialised by the wrapper that owns it.
#include <atomic>
#include <cstdint>
#include <string>

#include "Sonvix/avqostransfer/CAVQosMsgParser.h"
#include "Sonvix/avqostransfer/IAVQos.h"
#include "Sonvix/avqostransfer/IAVQosMsgProcessor.h"
#include "Sonvix/congestionController/TransportFeedbackProxy.h"

namespace avqos_transfer {

class CAVQosClientSBase : public IAVQosClientS {
 public:
  void SetMediaId(const std::string& mediaId) override { m_mediaId = mediaId; }
  void SetStreamId(const std::string& streamId) override { m_streamId = streamId; }
  HRESULT SetBitrateRange(uint32_t, uint32_t) override { return E_NOTIMPL; }
  void ProcessBwe() override {}
  uint32_t GetSendRateKbps() override { return 0; }
  bool OnPacketSent(uint32_t, uint32_t, uint32_t, uint16_t) override { return false; }
  void OnTimer() override {}

 protected:
  std::string m_mediaId;
  std::string m_streamId;
};

// Second-generation messages are nothing to do here; the second-generation receive
// client overrides them.
class CAVQosClientRBase : public IAVQosClientR, public AVQosV1Ignored {
 public:
  CAVQosClientRBase(int32_t mediaType, uint32_t channelId, uint32_t sessionId, IAVQosMsgCallback* msgCallback);
  virtual ~CAVQosClientRBase() = default;
  virtual void OnTimer() = 0;

  // The wrapper parses incoming packets itself; these are not the road in.
  HRESULT WriteDataUnit(const uint8_t* data, uint32_t length) override;
  HRESULT WriteQosData(const uint8_t* data, uint32_t length) override;
  void SetMediaId(const std::string& mediaId) override { m_mediaId = mediaId; }
  void SetMaxRecvFrameRate(uint32_t framesPerSecond) override { m_maxRecvFrameRate = framesPerSecond; }

  void OnState(const QosState&, uint16_t, uint32_t, uint32_t, uint8_t) override {}
  void OnVideoWndWidth(uint16_t, uint16_t, uint32_t, uint32_t) override {}
  void OnNACK(const uint8_t*, uint32_t, uint32_t, uint32_t) override {}
  void OnCfgMsg(const uint8_t*, uint32_t, uint32_t) override {}
  void OnDelayMsg(const QosDelayMsg&, uint32_t, uint32_t) override {}
  void OnTransportFeedback(const uint8_t*, uint32_t, uint32_t, uint32_t) override {}
  void OnKeyframeMsg(const uint8_t*, uint32_t, uint32_t) override {}

  // What tests look at.
  const std::string& MediaId() const { return m_mediaId; }
  IAVQosSampleCallback* SampleCallback() const { return m_pSampleCallback; }
  uint32_t MaxRecvFrameRate() const { return m_maxRecvFrameRate; }

  // Set by the owning wrapper after construction.
  CAVQosMsgParser* m_pParser = nullptr;

 protected:
  uint32_t m_channelId;
  uint32_t m_sessionId;
  std::string m_mediaId;
  IAVQosSampleCallback* m_pSampleCallback = nullptr;
  IAVQosMsgCallback* m_pMsgCallback;
  QosState m_lastState;
  bitrate_controller::TransportFeedbackProxy m_feedbackProxy;
  uint32_t m_stmid = 0;
  int32_t m_mediaType;
  uint32_t m_maxRecvFrameRate = 60;
  uint64_t m_packetCount = 0;
  uint64_t m_byteCount = 0;
  uint32_t m_lastFeedbackTime = 0;
  uint32_t m_lastKeyframeRequestTime = 0;
  // Read by GetRecvStatistic from other threads.
  std::atomic<uint32_t> m_lossRate{0};
  std::atomic<uint32_t> m_frameRate{0};
  std::atomic<uint32_t> m_bitrate{0};
};

class CAVQosServerBase : public IAVQosMsgProcessor, public IAVQosServer {
 public:
  explicit CAVQosServerBase(int32_t mediaType);
  virtual ~CAVQosServerBase() = default;
  HRESULT SetCallback(IAVQosMsgCallback* msgCallback, IAVQosServerObserver* observer) override;
  HRESULT WriteDataUnit(const uint8_t* data, uint32_t length, uint32_t channelId, uint32_t sessionId) override;
  HRESULT WriteQosData(const uint8_t* data, uint32_t length, uint32_t channelId, uint32_t sessionId) override;
  virtual void OnTimer() = 0;

  // Relays a delay message towards the source: one more hop, this relay's last RTT
  // sample appended.
  void OnDelayMsg(const QosDelayMsg& delay, uint32_t channelId, uint32_t sessionId) override;

  // Set by the owning wrapper after construction.
  CAVQosMsgParser* m_pParser = nullptr;

 protected:
  int32_t m_mediaType;
  uint32_t m_sourceChannelId = 0;
  uint32_t m_sourceSessionId = 0;
  IAVQosMsgCallback* m_pMsgCallback = nullptr;
  IAVQosServerObserver* m_pObserver = nullptr;
  // The last RTT sample to the source, ms (kept by the generation's RTT statistics).
  uint32_t m_lastRttSample = 0;
};

}  // namespace avqos_transfer
