#pragma once
// The sending end of one stream of the local user (audio, camera video, shared screen or
// transparent data): it registers as the sink of its engine source, adds the media
// header to every encoded frame, writes it into its QoS send client, paces the packets
// the client makes onto its media session, and turns the far end's feedback into
// encoder commands.
//
// Threads: session events, received data, pacing and the rate poll run on the sender's
// own session thread; frames arrive on the encoder and audio threads; the QoS callbacks
// come from whatever thread drives the send client. m_clientLock guards the send
// client's life against the engine threads (the client's own callbacks never take it);
// m_tspLock guards the transparent buffers, m_statLock the smoothed delta, the pacer
// its own state, the drop counters are lock-free. Flags and engine pointers that several
// threads read are atomics.
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "Sonvix/avqostransfer/IAVQos.h"
#include "Sonvix/congestionController/JWSendSideCongestionController.h"
#include "Sonvix/wmultiavmp/DropCounter.h"
#include "Sonvix/wmultiavmp/ITspDataSender.h"
#include "Sonvix/wmultiavmp/MediaEngineInterfaces.h"
#include "Sonvix/wmultiavmp/jwp_port/IJwpConnection.h"
#include "Sonvix/wmultiavmp/mediasession.h"
#include "Sonvix/wmultiavmp/senderpacer.h"
#include "base/WFlexBuffer.h"
#include "base/WLock.h"

namespace wmultiavmp {

// Media types of the streams.
constexpr uint8_t kMediaVnc = 0;
constexpr uint8_t kMediaAudio = 1;
constexpr uint8_t kMediaVideo = 2;
constexpr uint8_t kMediaTransparent = 4;

// The staging room of a V1 QoS packet: the header byte and the packet.
constexpr uint32_t kV1QosStagingBytes = 1504;

// The video sample header and the audio headers the sender writes.
namespace media_header {
// 7 bytes (V0) or 8 (V1) at out; returns the length.
uint32_t WriteVideoHeader(uint8_t* out, bool v1, uint8_t codecByte, uint8_t frameType, uint16_t width,
                          uint16_t height, uint32_t timestamp);
// Codec mode of the compact audio header for a payload of the given size and duration.
uint8_t AudioCodecMode(uint8_t codec, uint32_t payloadBytes, uint32_t durationMs);
// Duration of a full audio header's duration code (bits 43-44).
uint32_t AudioDurationMs(const uint8_t* fullHeader);
}  // namespace media_header

class CMediaSender : public IVideoEncDataSink,
                     public IAudioDataSink,
                     public sonvix::ITspDataSender,
                     public CMediaSession,
                     public IAVQosMsgCallback,
                     public IAVQosClientSCallback,
                     public bitrate_controller::JWNetworkChangedObserver,
                     public IAVQosSendStatistic,
                     public IAvmpVncSender,
                     private IPacedPacketSink {
 public:
  // sessionType 0 TCP, 1 UDP, 2 KCP (larger values: UDP).
  explicit CMediaSender(int32_t sessionType);
  ~CMediaSender() override;

  bool InitVideo(IVideoEncSource* source);
  bool InitAudio(IAudioEncSource* source);
  bool InitVnc(IAvmpVncSource* source);
  void SetMds(IJwpMds* mds) { m_pMds = mds; }
  void SetSourceComponent(IUnknown* component) { m_pSourceComponent = component; }
  IUnknown* GetSourceComponent() const { return m_pSourceComponent; }
  // Lets go of the source component's reference (the component holds one per sender).
  void ReleaseSource() {
    if (m_pSourceComponent != nullptr) m_pSourceComponent->Release();
    m_pSourceComponent = nullptr;
  }
  void EnableSend(bool enable);
  void EnableWinSizeAdaptive(bool enable) { m_bWndAdaptive.store(enable); }
  bool GetQosState(QosState* state);
  void GetNetState(int* lossRate, int* rtt, int* rttJitter);

  // IVideoEncDataSink
  void OnVideoEncFrame(const VideoEncodedFrame* frame) override;
  void OnEncBitrateRange(uint32_t minimum, uint32_t maximum, uint32_t current) override;
  void OnEncParamChanged(const VideoEncLayerParam* param, int32_t restricted) override;
  // IAudioDataSink
  void OnAudioData(const uint8_t* data, uint32_t length, uint64_t context) override;
  // sonvix::ITspDataSender
  HRESULT SendTspData(const uint8_t* data, uint32_t length, bool withTail) override;
  // IAvmpVncSender
  HRESULT WriteVncData(const uint8_t* data, uint32_t length) override;

  // CMediaSession
  bool Connect(uint16_t appId, const char* addrLink, uint32_t udpPort) override;
  void Stop() override;
  void ProcessSessionEvent(SESSION_EVENT2* event) override;
  void OnSessionClosed(uint16_t sessionId) override;
  void OnSessionReconnected(uint16_t sessionId) override;
  void OnSessionCreated(uint16_t sessionId) override;
  void OnSessionSendReady() override;
  void OnSessionTimer() override;
  void OnDataSinkChanged() override;
  void OnQosDataReceived(const uint8_t* data, uint32_t length) override;
  void OnMediaDataReceived(const uint8_t* data, uint32_t length) override;
  void OnTransparentDataReceived(const uint8_t* data, uint32_t length) override;
  void OnLoginResult(bool loggedIn) override;
  void SendLoginReq() override;

  // IAVQosMsgCallback
  // E_FAIL when the packet is dropped for want of a buffer or refused as too long.
  HRESULT OnQosData(const uint8_t* packet, uint32_t length, uint32_t channelId, uint32_t sessionId) override;
  HRESULT OnDataUnit(int32_t mediaType, const uint8_t* packet, uint32_t length, uint32_t channelId,
                     uint32_t sessionId) override;
  HRESULT OnP2pRttMsg(const char* streamId, uint32_t delayMs, uint16_t bufferDelay, uint8_t hopCount,
                      const uint16_t* hopValues, uint32_t hopCountValues, const char* text, uint8_t value) override;
  HRESULT OnRelaySample(int32_t, const uint8_t*, uint32_t, bool, uint32_t, uint32_t) override { return E_NOTIMPL; }
  uint32_t GetPacketHeadroom() override;
  bool UsePacedSend() override { return true; }
  MediaSenderPacketBuffer* GetDataUnitBuffer() override;
  void SendDataUnitBuffer(MediaSenderPacketBuffer* buffer) override;
  void OnMediaProtocolVersionChange(int32_t) override {}
  void OnTemporalSvcChanged(int32_t) override {}

  // IAVQosClientSCallback
  HRESULT OnQosState(const QosState* state, uint32_t channelId, uint32_t sessionId) override;
  HRESULT OnVideoWndSize(uint16_t width, uint16_t height) override;
  HRESULT OnTransportFeedback(const uint8_t* feedback, uint32_t length) override;
  void OnKeyframeRequest(const uint8_t* record, uint32_t length, uint32_t channelId, uint32_t sessionId) override;
  void OnVideoWndSizeV1(const void* windows, uint32_t count) override;
  bool OnV1NetBitrate(int32_t kbps, int32_t probeSuccessCount) override;
  void OnV1BWOveruse() override;

  // bitrate_controller::JWNetworkChangedObserver
  void OnNetworkChanged(uint32_t targetBitrateBps, uint32_t pacingBitrateBps, uint8_t fractionLoss,
                        int32_t rttMs) override;

  // IAVQosSendStatistic
  bool GetSendStatistic(uint16_t firstSequence, uint16_t lastSequence, int* delta, int* value1,
                        int* value2) override;
  uint32_t GetSendBitrateKbps() override { return 300; }
  uint32_t GetSendByteRate() override;

  // Media packets that OnDataUnit could not send (no free buffer, or longer than a copy
  // holds), and QoS packets dropped for want of a buffer.
  uint64_t DroppedDataUnits() const { return m_dataUnitDrops.Total() + m_oversizeDrops.Total(); }
  uint64_t DroppedQosPackets() const { return m_qosDrops.Total(); }

  // What tests look at.
  CSenderPacer& Pacer() { return m_pacer; }
  IAVQosClientS* SendClient() const { return m_pSendClient.load(); }
  bool Registered() const { return m_bRegistered.load(); }
  bool BandwidthEstimation() const { return m_bBwEst.load(); }
  double SmoothedDelta();
  std::vector<uint8_t> StoredTail();
  int32_t SpatialLayers() const { return m_nSpatialLayers.load(); }

 protected:
  // The QoS manager's send client; tests put a recording one in its place.
  virtual IAVQosClientS* CreateQosClient();
  virtual void DestroyQosClient(IAVQosClientS* client);

 private:
  // IPacedPacketSink
  void SendPacedPacket(uint8_t* data, uint32_t length) override;
  void SendPacedQos(const uint8_t* data, uint32_t length) override;
  void OnPacedPacketSent(uint32_t kind, uint32_t timeMs, uint32_t payloadLength, uint16_t sequence) override;
  void OnPacingWaitChanged(uint32_t waitMs) override { SetEventWait(waitMs); }
  bool PollSendRate(uint32_t* kbps) override;

  void ReadQosConfig();
  bool SendGateOpen();
  void UpdateSourceRegistration();
  void ReportSize(uint16_t width, uint16_t height);
  void AdjustQos();
  // False when the packet is refused (longer than the staging buffer).
  bool SendQosV1(const uint8_t* data, uint32_t length);
  void CreateSendClient();
  void DestroySendClient();

  std::atomic<IAvmpVncSource*> m_pVncSource{nullptr};
  std::atomic<IVideoEncSource*> m_pVideoSource{nullptr};
  std::atomic<IAudioEncSource*> m_pAudioSource{nullptr};
  std::atomic<bitrate_controller::JWBitrateController*> m_pBitrateController{nullptr};
  std::atomic<bitrate_controller::JWTransportFeedbackObserver*> m_pFeedbackObserver{nullptr};
  std::unique_ptr<bitrate_controller::JWSendSideCongestionController> m_pCongestionController;
  std::atomic<bitrate_controller::JWSendSideCongestionController*> m_pController{nullptr};
  WBASELIB::WFlexBuffer m_tspBuffer;  // guarded by m_tspLock
  WBASELIB::WFlexBuffer m_tailBuffer;  // guarded by m_tspLock
  uint32_t m_nTailLength = 0;          // guarded by m_tspLock
  WBASELIB::WLock m_tspLock;
  std::atomic<bool> m_bRegistered{false};
  std::atomic<bool> m_bWndAdaptive{false};
  std::atomic<bool> m_bBwAdapt{false};
  std::atomic<bool> m_bBwEst{false};
  std::atomic<bool> m_bSendEnabled{true};
  std::atomic<bool> m_bFirstVideoLogged{false};
  std::atomic<bool> m_bFirstAudioLogged{false};
  std::atomic<IAVQosClientS*> m_pSendClient{nullptr};
  WBASELIB::WLock m_clientLock;  // held by engine threads while they use the client
  IUnknown* m_pSourceComponent = nullptr;
  std::atomic<int32_t> m_nSpatialLayers{0};
  WBASELIB::WFlexBuffer m_headerBuffer;  // encoder thread only
  std::atomic<IJwpMds*> m_pMds{nullptr};
  WBASELIB::WLock m_statLock;
  double m_dSmoothedDelta = 0;  // guarded by m_statLock
  WBASELIB::WLock m_registrationLock;  // serialises registration changes
  WBASELIB::WLock m_sizeLock;          // guards the size report
  bool m_bSizeReported = false;
  uint16_t m_nReportedWidth = 0;
  uint16_t m_nReportedHeight = 0;
  CSenderPacer m_pacer;
  CDropCounter m_dataUnitDrops;
  CDropCounter m_oversizeDrops;
  CDropCounter m_qosDrops;
  CDropCounter m_bufferMisses;
};

}  // namespace wmultiavmp
