#pragma once
// The receiving end of one stream another user publishes: every packet of its media
// session goes into a QoS receive client, and the repaired samples go to the engines
// (audio to the audio device, video and shared screens to their render managers). It
// reports the shown size back to the sender, keeps the first-view times for the quality
// reports, and watches its own connection so the component can request the stream again.
//
// Threads: session events, received packets and the samples the receive client returns
// run on the executor thread that carries the session; the render and audio threads call
// ICommonDataSink and IReversedDataCb; the component calls the rest on its own thread.
// m_clientLock guards the receive client's life against the threads outside the
// executor (the client's own callbacks never take it); m_viewLock guards the first-view
// records; the rest that several threads touch is atomic.
#include <atomic>
#include <cstdint>
#include <list>
#include <string>

#include "Sonvix/avqostransfer/IAVQos.h"
#include "Sonvix/wmultiavmp/ITspDataSender.h"
#include "Sonvix/wmultiavmp/MediaEngineInterfaces.h"
#include "Sonvix/wmultiavmp/basesession.h"
#include "Sonvix/wmultiavmp/mediasession.h"
#include "base/WFlexBuffer.h"
#include "base/WLock.h"

class IJwpMds;

namespace avqos_transfer {
class CAVQosClientRWrapper;
}

namespace wmultiavmp {

// The five first-view times of one receive request.
struct FirstViewTimes {
  uint32_t request = 0;
  uint32_t sessionCreated = 0;
  uint32_t firstData = 0;
  uint32_t firstFrame = 0;
  uint32_t firstRendered = 0;
};

namespace media_header {
// Rewrites a compact audio header (byte 0 at most 15) into the full form in place.
void CompactToFullAudioHeader(uint8_t* header);
// The 8-byte video header of a 7-byte V0 header.
void V0ToV1VideoHeader(const uint8_t* v0, uint8_t* out);
}  // namespace media_header

class CMediaReceiver : public CMediaSession,
                       public IAVQosMsgCallback,
                       public IAVQosSampleCallback,
                       public ICommonDataSink,
                       public IReversedDataCb,
                       public sonvix::ITspDataSender {
 public:
  static constexpr uint32_t kConnectTimeoutMs = 30000;
  static constexpr uint32_t kWndCheckMs = 500;
  static constexpr uint32_t kWndResendMs = 5000;

  explicit CMediaReceiver(int32_t sessionType);
  ~CMediaReceiver() override;

  void SetRenderId(uint32_t renderId) { m_nRenderId.store(renderId); }
  uint32_t GetRenderId() const { return m_nRenderId.load(); }
  // The media owner of the receive requests; set before the receiver is shared.
  void SetMediaOwner(const std::string& owner) { m_strMediaOwner = owner; }
  const std::string& GetMediaOwner() const { return m_strMediaOwner; }
  bool IsPaused() const { return m_bPaused.load(); }
  bool SetRecvChannel(uint32_t channelId, uint32_t checkCode);
  void SetRecvPause(bool pause);
  void StartConnectCheck();
  void OnRecvRequestFailed();
  void ResetConnectCheck();
  void OnOneSecondRecvConnectCheck();
  bool NeedReconnect();
  bool IsIdle();
  bool GetQosState(QosState* state);
  void GetRecvStatistic(int* lossRate, int* rtt, int* rttJitter, int* frameRate, int* kbps);
  // Hands the pending first-view records to the reporter, oldest first.
  void FlushFirstViewStats(IJwpMds* reporter);
  void ArmFirstView(bool armed) { m_bFirstViewArmed.store(armed); }

  // CMediaSession
  bool Connect(uint16_t appId, const char* addrLink, uint32_t udpPort) override;
  void Stop() override;
  void OnSessionClosed(uint16_t sessionId) override;
  void OnSessionReconnected(uint16_t sessionId) override;
  void OnSessionReconnecting(uint16_t sessionId) override;
  void OnSessionCreatFailed(uint16_t sessionId) override;
  void OnSessionCreated(uint16_t sessionId) override;
  bool OnSessionData(const uint8_t* data, uint32_t length, uint16_t sessionId) override;
  void OnQosDataReceived(const uint8_t* data, uint32_t length) override;
  void OnMediaDataReceived(const uint8_t* data, uint32_t length) override;
  void OnTransparentDataReceived(const uint8_t*, uint32_t) override {}
  void OnLoginResult(bool loggedIn) override;
  void SendLoginReq() override;

  // IAVQosMsgCallback
  HRESULT OnQosData(const uint8_t* packet, uint32_t length, uint32_t channelId, uint32_t sessionId) override;
  HRESULT OnDataUnit(int32_t, const uint8_t*, uint32_t, uint32_t, uint32_t) override { return E_NOTIMPL; }
  HRESULT OnP2pRttMsg(const char*, uint32_t, uint16_t, uint8_t, const uint16_t*, uint32_t, const char*,
                      uint8_t) override {
    return E_FAIL;
  }
  HRESULT OnRelaySample(int32_t, const uint8_t*, uint32_t, bool, uint32_t, uint32_t) override { return E_NOTIMPL; }
  uint32_t GetPacketHeadroom() override { return 0; }
  bool UsePacedSend() override { return false; }
  MediaSenderPacketBuffer* GetDataUnitBuffer() override { return nullptr; }
  void SendDataUnitBuffer(MediaSenderPacketBuffer*) override {}
  void OnMediaProtocolVersionChange(int32_t version) override;
  void OnTemporalSvcChanged(int32_t flag) override;

  // IAVQosSampleCallback
  void OnAudioSample(const uint8_t* data, uint32_t length, uint32_t channelId, uint32_t sessionId) override;
  void OnVideoSample(const uint8_t* data, uint32_t length, uint32_t channelId, uint32_t sessionId) override;
  // The same with their results, for tests.
  int32_t HandleAudioSample(uint8_t* data, uint32_t length);
  HRESULT HandleVideoSample(const uint8_t* data, uint32_t length);

  // ICommonDataSink
  int32_t OnCommonData(uint32_t unused, const uint8_t* data, uint32_t length) override;
  int32_t OnRenderEvent(uint32_t event, int32_t flag) override;
  // IReversedDataCb
  int32_t OnReverseTimestamp(uint32_t timestamp, uint32_t bufferDelay, uint32_t value, uint32_t unused1,
                             uint32_t unused2) override;
  int32_t OnReverseKeyframeRequest() override;

  // sonvix::ITspDataSender
  HRESULT SendTspData(const uint8_t* data, uint32_t length, bool withTail) override;

  // Checks the render window's size (at most once per 500 ms) and tells the sender.
  void CheckWndSize(uint32_t now);
  IAVQosClientR* ReceiveClient() const;
  bool ConnectCheckActive() const { return m_bConnectCheck.load(); }
  // For tests: the time the current receive request began.
  void SetRequestTime(uint32_t tick) { m_nRequestTime.store(tick); }

 protected:
  // The QoS manager's receive client; tests put a recording one in its place.
  virtual IAVQosClientR* CreateQosClient();
  virtual void DestroyQosClient(IAVQosClientR* client);

 private:
  void ReportSize(uint16_t width, uint16_t height);
  void AppendFirstView();
  void DestroyClient();

  std::string m_strMediaOwner;
  std::atomic<uint32_t> m_nRenderId{0};
  std::atomic<bool> m_bPaused{false};
  std::atomic<bool> m_bConnectCheck{false};
  std::atomic<bool> m_bFirstAudioLogged{false};
  std::atomic<bool> m_bFirstVideoLogged{false};
  uint32_t m_nLastWndCheck = 0;  // executor thread
  uint32_t m_nLastWndSend = 0;   // executor thread
  uint16_t m_nLastWndWidth = 0;  // executor thread
  uint16_t m_nLastWndHeight = 0;
  bool m_bWndSent = false;
  std::atomic<IAVQosClientR*> m_pClient{nullptr};
  WBASELIB::WLock m_clientLock;
  WBASELIB::WFlexBuffer m_tspBuffer;    // guarded by m_tspLock
  WBASELIB::WLock m_tspLock;
  WBASELIB::WFlexBuffer m_videoBuffer;  // executor thread: converted video samples
  std::atomic<uint32_t> m_nRequestTime{0};
  WBASELIB::WLock m_reconnectLock;  // guards the reconnect record
  SessionReconnectRecord m_reconnect;
  WBASELIB::WLock m_viewLock;  // guards the times and the records
  FirstViewTimes m_times;
  bool m_bFirstDataSeen = false;
  std::list<FirstViewTimes> m_firstViews;
  std::atomic<bool> m_bFirstViewArmed{false};
  WBASELIB::WLock m_sizeLock;
  bool m_bSizeReported = false;
  uint16_t m_nReportedWidth = 0;
  uint16_t m_nReportedHeight = 0;
};

}  // namespace wmultiavmp
