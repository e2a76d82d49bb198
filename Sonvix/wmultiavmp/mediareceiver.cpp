#include "Sonvix/wmultiavmp/mediareceiver.h"

#include <cstring>

#include "Sonvix/avqostransfer/CAVQosClientRWrapper.h"
#include "Sonvix/avqostransfer/CAVQosManager.h"
#include "Sonvix/wmultiavmp/AVQosEntry.h"
#include "Sonvix/wmultiavmp/AvmpLog.h"
#include "Sonvix/wmultiavmp/GlobalInterface.h"
#include "Sonvix/WAVDevice/IJwpMds.h"
#include "Sonvix/wmultiavmp/mediasender.h"
#include "base/WClock.h"

namespace wmultiavmp {

namespace {

constexpr uint32_t kBufferOption = 0x200000;

uint32_t ReadU32(const uint8_t* data) {
  return uint32_t(data[0]) | (uint32_t(data[1]) << 8) | (uint32_t(data[2]) << 16) | (uint32_t(data[3]) << 24);
}

}  // namespace

namespace media_header {

void CompactToFullAudioHeader(uint8_t* header) {
  static constexpr uint8_t kCodecOfMode[16] = {15, 1, 15, 15, 2, 2, 2, 2, 3, 3, 3, 3, 15, 15, 15, 15};
  const uint8_t mode = header[0];
  const uint8_t durationMs = header[1];
  const uint32_t timestamp = ReadU32(header + 2);
  uint64_t code = 2;
  if (durationMs == 10) code = 0;
  if (durationMs == 20) code = 1;
  if (durationMs == 60) code = 3;
  const uint64_t word = uint64_t(kCodecOfMode[mode & 0x0F]) | (uint64_t(1) << 6) |
                        (uint64_t(timestamp & 0x7FFFFFF) << 16) | (code << 43);
  for (int i = 0; i < 6; ++i) header[i] = uint8_t(word >> (8 * i));
}

void V0ToV1VideoHeader(const uint8_t* v0, uint8_t* out) {
  const uint64_t word = uint64_t(v0[0] & 0x0F) | uint64_t(v0[0] & 0x10) | (uint64_t(v0[1]) << 8) |
                        (uint64_t(v0[2]) << 20) | (uint64_t(ReadU32(v0 + 3) & 0x7FFFFFF) << 32);
  for (int i = 0; i < 8; ++i) out[i] = uint8_t(word >> (8 * i));
}

}  // namespace media_header

CMediaReceiver::CMediaReceiver(int32_t sessionType) : CMediaSession(2, sessionType > 2 ? 1 : sessionType) {
  m_reconnect.Init(false);
}

CMediaReceiver::~CMediaReceiver() { StopAndUnregister(); }

IAVQosClientR* CMediaReceiver::ReceiveClient() const { return m_pClient.load(); }

bool CMediaReceiver::SetRecvChannel(uint32_t channelId, uint32_t checkCode) {
  CGlobalInterface* global = GetGlobalInterface();
  if (global == nullptr) {
    AVMP_LOG(2, "FATAL Error: m_pGlobalInterface is NULL");
    return false;
  }
  IPlaySyncTime* clock = global->GetPlaySyncTime(GetUserId());
  const uint32_t renderId = m_nRenderId.load();
  if (GetMediaType() == kMediaAudio) {
    if (IAudioDevice* device = global->GetAudioDevice()) {
      device->SetSyncTime(renderId, clock);
      device->SetReversedDataCallback(renderId, this);
    }
  }
  if (GetMediaType() == kMediaVideo) {
    if (IVideoRenderManager* render = global->GetVideoRenderManager()) {
      render->SetSyncTime(renderId, clock);
      render->SetReversedDataCallback(renderId, this);
      ISessionManager2* manager = global->GetSessionManager();
      const uint16_t id = GetSessionId();
      if (manager != nullptr && id != 0) {
        for (uint32_t option : {4101u, 4102u}) {
          uint32_t size = kBufferOption;
          manager->SetSessionOption(id, option, &size, sizeof(size));
          uint32_t readBack = 0;
          int32_t bytes = sizeof(readBack);
          manager->GetSessionOption(id, option, &readBack, &bytes);
        }
      }
    }
  }
  if (!IsAccessPoint()) SetChannel(channelId, checkCode);
  return true;
}

void CMediaReceiver::SetRecvPause(bool pause) {
  const bool changed = pause != m_bPaused.load();
  WBASELIB::WAutoLock guard(&m_clientLock);
  IAVQosClientR* client = m_pClient.load();
  if (changed && client != nullptr) client->SetRecvPaused(pause);
  if (changed && IsAccessPoint()) {
    Writer().SendPauseJwp(GetSessionId(), pause);
    if (pause && GetMediaType() == kMediaVideo) {
      WBASELIB::WAutoLock sizeGuard(&m_sizeLock);
      CGlobalInterface* global = GetGlobalInterface();
      if (IJwpAv* av = global ? global->GetJwpAv() : nullptr)
        av->ReportStream(GetStreamId().c_str(), m_nReportedWidth, m_nReportedHeight, 1, 2);
      m_bSizeReported = false;
    }
  }
  m_bPaused.store(pause);
  if (GetMediaType() == kMediaVideo && client != nullptr) client->OnReverseForceEncodeVideoKeyframe();
}

void CMediaReceiver::StartConnectCheck() {
  {
    WBASELIB::WAutoLock guard(&m_reconnectLock);
    m_reconnect.MarkConnecting();
  }
  m_nRequestTime.store(WBASELIB::WGetTickCount());
  m_bConnectCheck.store(true);
}

void CMediaReceiver::OnRecvRequestFailed() {
  WBASELIB::WAutoLock guard(&m_reconnectLock);
  m_reconnect.MarkLost();
}

void CMediaReceiver::ResetConnectCheck() {
  m_bConnectCheck.store(false);
  WBASELIB::WAutoLock guard(&m_reconnectLock);
  m_reconnect.Reset();
}

void CMediaReceiver::OnOneSecondRecvConnectCheck() {
  if (!m_bConnectCheck.load() || GetSessionId() != 0) return;
  WBASELIB::WAutoLock guard(&m_reconnectLock);
  if (m_reconnect.IsConnected()) return;
  const uint32_t elapsed = WBASELIB::WGetTickCount() - m_nRequestTime.load();
  if (elapsed <= kConnectTimeoutMs) return;
  AVMP_LOG(2, "OnOneSecondRecvConnectCheck timeout %d", int(elapsed));
  m_reconnect.MarkLost();
}

bool CMediaReceiver::NeedReconnect() {
  WBASELIB::WAutoLock guard(&m_reconnectLock);
  return m_reconnect.NeedReconnect();
}

bool CMediaReceiver::IsIdle() {
  WBASELIB::WAutoLock guard(&m_reconnectLock);
  return m_reconnect.IsIdle();
}

bool CMediaReceiver::GetQosState(QosState* state) {
  if (state == nullptr) return false;
  std::memset(static_cast<void*>(state), 0, sizeof(*state));
  WBASELIB::WAutoLock guard(&m_clientLock);
  IAVQosClientR* client = m_pClient.load();
  if (client == nullptr) return false;
  client->GetQosState(state);
  return true;
}

void CMediaReceiver::GetRecvStatistic(int* lossRate, int* rtt, int* rttJitter, int* frameRate, int* kbps) {
  WBASELIB::WAutoLock guard(&m_clientLock);
  if (IAVQosClientR* client = m_pClient.load()) client->GetRecvStatistic(lossRate, rtt, rttJitter, frameRate, kbps);
}

void CMediaReceiver::FlushFirstViewStats(IJwpMds* reporter) {
  if (reporter == nullptr) return;
  WBASELIB::WAutoLock guard(&m_viewLock);
  while (!m_firstViews.empty()) {
    const FirstViewTimes& t = m_firstViews.front();
    reporter->OnFirstViewStats(GetStreamId().c_str(), GetMediaType(), t.request, t.sessionCreated, t.firstData,
                               t.firstFrame, t.firstRendered);
    m_firstViews.pop_front();
  }
}

void CMediaReceiver::AppendFirstView() {
  WBASELIB::WAutoLock guard(&m_viewLock);
  m_firstViews.push_back(m_times);
}

// --- Session ---

bool CMediaReceiver::Connect(uint16_t appId, const char* addrLink, uint32_t udpPort) {
  if (m_bFirstViewArmed.load()) {
    WBASELIB::WAutoLock guard(&m_viewLock);
    m_times = FirstViewTimes{};
    m_times.request = WBASELIB::WGetTickCount();
    m_bFirstDataSeen = false;
  }
  return CMediaSession::Connect(appId, addrLink, udpPort);
}

void CMediaReceiver::Stop() {
  CMediaSession::Stop();
  CGlobalInterface* global = GetGlobalInterface();
  const uint32_t renderId = m_nRenderId.load();
  const uint8_t type = GetMediaType();
  if (global == nullptr) {
    AVMP_LOG(2, "FATAL Error: m_pGlobalInterface is NULL");
  } else {
    WBASELIB::WAutoLock guard(&m_sizeLock);
    if (m_bSizeReported && IsAccessPoint() && type == kMediaVideo) {
      if (IJwpAv* av = global->GetJwpAv())
        av->ReportStream(GetStreamId().c_str(), m_nReportedWidth, m_nReportedHeight, 1, 2);
      m_bSizeReported = false;
    }
  }
  if (global != nullptr && type == kMediaAudio) {
    if (IAudioDevice* device = global->GetAudioDevice()) {
      device->SetSyncTime(renderId, nullptr);
      device->SetReversedDataCallback(renderId, nullptr);
    }
  }
  if (global != nullptr && type == kMediaVideo) {
    if (IVideoRenderManager* render = global->GetVideoRenderManager()) {
      render->SetSyncTime(renderId, nullptr);
      render->SetReversedDataCallback(renderId, nullptr);
    }
  }
  // Without a global interface only the engine steps are skipped.
  DestroyClient();
  if (global != nullptr && type == kMediaVnc) {
    if (IVncRenderManager* vnc = global->GetVncRenderManager()) vnc->RemoveCommonDataSink(renderId);
  }
  if (global != nullptr && type == kMediaVideo) {
    if (IVideoRenderManager* render = global->GetVideoRenderManager()) render->RemoveCommonDataSink(renderId);
  }
  m_nRequestTime.store(0);
  m_bConnectCheck.store(false);
  m_bFirstAudioLogged.store(false);
  m_bFirstVideoLogged.store(false);
}

void CMediaReceiver::DestroyClient() {
  WBASELIB::WAutoLock guard(&m_clientLock);
  if (auto* client = m_pClient.exchange(nullptr)) DestroyQosClient(client);
}

IAVQosClientR* CMediaReceiver::CreateQosClient() {
  return AVQos_CreateClientR(GetMediaType(), GetChannelId(), GetSessionId(), this, GetConfigCenter(),
                             GetMediaVersion());
}

void CMediaReceiver::DestroyQosClient(IAVQosClientR* client) {
  AVQos_DestroyClientR(static_cast<avqos_transfer::CAVQosClientRWrapper*>(client));
}

void CMediaReceiver::OnSessionClosed(uint16_t sessionId) {
  {
    WBASELIB::WAutoLock guard(&m_reconnectLock);
    m_reconnect.MarkLost();
  }
  CMediaSession::OnSessionClosed(sessionId);
  if (GetMediaType() != kMediaVnc) return;
  CGlobalInterface* global = GetGlobalInterface();
  if (IInnerVncViewRM* inner = global ? global->GetVncInnerRenderManager() : nullptr)
    inner->NotifySessionEvent(m_nRenderId.load(), 0x1003);
}

void CMediaReceiver::OnSessionReconnected(uint16_t sessionId) {
  CMediaSession::OnSessionReconnected(sessionId);
  if (GetMediaType() != kMediaVnc) return;
  CGlobalInterface* global = GetGlobalInterface();
  if (IInnerVncViewRM* inner = global ? global->GetVncInnerRenderManager() : nullptr)
    inner->NotifySessionEvent(m_nRenderId.load(), 0x1006);
}

void CMediaReceiver::OnSessionReconnecting(uint16_t sessionId) { CMediaSession::OnSessionReconnecting(sessionId); }

void CMediaReceiver::OnSessionCreatFailed(uint16_t sessionId) {
  {
    WBASELIB::WAutoLock guard(&m_reconnectLock);
    m_reconnect.MarkLost();
  }
  CMediaSession::OnSessionCreatFailed(sessionId);
}

void CMediaReceiver::OnSessionCreated(uint16_t sessionId) {
  if (m_bFirstViewArmed.load()) {
    WBASELIB::WAutoLock guard(&m_viewLock);
    m_times.sessionCreated = WBASELIB::WGetTickCount();
  }
  CMediaSession::OnSessionCreated(sessionId);
}

bool CMediaReceiver::OnSessionData(const uint8_t* data, uint32_t length, uint16_t sessionId) {
  if (m_bFirstViewArmed.load()) {
    WBASELIB::WAutoLock guard(&m_viewLock);
    if (!m_bFirstDataSeen) {
      m_times.firstData = WBASELIB::WGetTickCount();
      m_bFirstDataSeen = true;
    }
  }
  return CMediaSession::OnSessionData(data, length, sessionId);
}

void CMediaReceiver::OnQosDataReceived(const uint8_t* data, uint32_t length) {
  if (IAVQosClientR* client = m_pClient.load()) client->WriteQosData(data, length);
}

void CMediaReceiver::OnMediaDataReceived(const uint8_t* data, uint32_t length) {
  const uint8_t type = GetMediaType();
  if (type == kMediaAudio && m_bFirstViewArmed.exchange(false)) {
    {
      WBASELIB::WAutoLock guard(&m_viewLock);
      m_times.firstFrame = WBASELIB::WGetTickCount();
    }
    AppendFirstView();
  }
  if (type == kMediaVnc) {
    CGlobalInterface* global = GetGlobalInterface();
    if (IVncRenderManager* vnc = global ? global->GetVncRenderManager() : nullptr)
      vnc->WriteData(m_nRenderId.load(), data, length, nullptr);
    return;
  }
  if (IAVQosClientR* client = m_pClient.load()) client->WriteDataUnit(data, length);
}

void CMediaReceiver::SendLoginReq() {
  AVMP_LOG(2, "SendLoginReq jwp:%d, streamid:%s, MediaVer:%d, sessionid:%d", int(IsAccessPoint()),
           GetStreamId().c_str(), int(GetMediaVersion()), int(GetSessionId()));
  if (IsAccessPoint()) {
    if (!GetStreamId().empty())
      Writer().RecvLoginJwp(GetStreamId(), GetToken(), GetIdentity(), GetMediaVersion(), GetSessionId());
    return;
  }
  if (GetCheckCode() == 0) return;
  SetMediaVersion(0);
  Writer().RecvLoginV0(GetChannelId(), GetCheckCode(), GetSessionId());
}

void CMediaReceiver::OnLoginResult(bool loggedIn) {
  if (!loggedIn) {
    ReleaseSession();
    CMediaSession::OnLoginResult(loggedIn);
    return;
  }
  if (m_pClient.load() == nullptr && GetMediaType() != kMediaVnc && GetMediaType() != kMediaTransparent) {
    IAVQosClientR* client = CreateQosClient();
    if (client != nullptr) {
      client->SetStmId(GetStmid());
      client->SetCallback(this, this);
      client->SetMediaId(GetMediaId());
      if (GetSessionType() != 1) client->SetNackParam(false);
      WBASELIB::WAutoLock guard(&m_clientLock);
      m_pClient.store(client);
    } else {
      AVMP_LOG(4, "OnLoginResult stmid[%d] create receive client fail", int(GetStmid()));
    }
  }
  {
    WBASELIB::WAutoLock guard(&m_reconnectLock);
    m_reconnect.MarkConnected();
  }
  CGlobalInterface* global = GetGlobalInterface();
  if (global != nullptr && GetMediaType() == kMediaVnc) {
    if (IVncRenderManager* vnc = global->GetVncRenderManager()) vnc->SetCommonDataSink(m_nRenderId.load(), this);
  }
  if (global != nullptr && GetMediaType() == kMediaVideo) {
    if (IVideoRenderManager* render = global->GetVideoRenderManager())
      render->SetCommonDataSink(m_nRenderId.load(), this);
  }
  CheckWndSize(WBASELIB::WGetTickCount());
  CMediaSession::OnLoginResult(loggedIn);
}

// --- Packets of the receive client ---

HRESULT CMediaReceiver::OnQosData(const uint8_t* packet, uint32_t length, uint32_t, uint32_t) {
  const uint16_t id = GetSessionId();
  if (packet == nullptr || GetMediaType() == 0 || id == 0 || !IsLoggedIn()) return S_OK;
  if (!IsAccessPoint()) {
    Writer().WriteQosData(packet, length, id);
  } else if (GetMediaVersion() == 1) {
    const uint32_t header = GetV1HeaderLength();
    if (length > kV1QosStagingBytes - header) {
      AVMP_LOG(2, "OnQosData stmid[%d] packet of %u bytes over the staging buffer, refused", int(GetStmid()), length);
      return S_OK;
    }
    uint8_t staging[kV1QosStagingBytes];
    WriteV1QosHeader(staging);
    std::memcpy(staging + header, packet, length);
    Writer().Write(id, staging, header + length);
  } else {
    Writer().WriteQosDataJwp(packet, length, id);
  }
  return S_OK;
}

void CMediaReceiver::OnMediaProtocolVersionChange(int32_t version) {
  AVMP_LOG(2, "OnMediaProtocolVersionChange oldVer:%d, newver:%d", int(GetMediaVersion()), int(version));
  SetMediaVersion(uint16_t(version));
}

void CMediaReceiver::OnTemporalSvcChanged(int32_t flag) {
  if (GetMediaType() != kMediaVideo) return;
  CGlobalInterface* global = GetGlobalInterface();
  if (IVideoRenderManager* render = global ? global->GetVideoRenderManager() : nullptr)
    render->SetTemporalSvc(m_nRenderId.load(), flag);
}

// --- Samples ---

void CMediaReceiver::OnAudioSample(const uint8_t* data, uint32_t length, uint32_t, uint32_t) {
  // The client hands its own buffer: the header is rewritten there and put back.
  HandleAudioSample(const_cast<uint8_t*>(data), length);
}

int32_t CMediaReceiver::HandleAudioSample(uint8_t* data, uint32_t length) {
  if (data == nullptr || length < 7) return 1;
  if (!m_bFirstAudioLogged.exchange(true)) {
    AVMP_LOG(2, "OnAudioSample first frame stmid[%d] sessionid[%d] channelid[%d] mediaid[%s]", int(GetStmid()),
             int(GetSessionId()), int(GetChannelId()), GetMediaId().c_str());
  }
  const bool compact = data[0] <= 15;
  uint8_t saved[6];
  std::memcpy(saved, data, sizeof(saved));
  if (compact) media_header::CompactToFullAudioHeader(data);
  CGlobalInterface* global = GetGlobalInterface();
  if (IAudioDevice* device = global ? global->GetAudioDevice() : nullptr)
    device->WriteSourceData(m_nRenderId.load(), data, length);
  DeliverToSink(data, length);
  if (compact) std::memcpy(data, saved, sizeof(saved));
  return 0;
}

void CMediaReceiver::OnVideoSample(const uint8_t* data, uint32_t length, uint32_t, uint32_t) {
  HandleVideoSample(data, length);
}

HRESULT CMediaReceiver::HandleVideoSample(const uint8_t* data, uint32_t length) {
  if (data == nullptr || length < 8) return E_FAIL;
  if (!m_bFirstVideoLogged.exchange(true)) {
    AVMP_LOG(2, "OnVideoSample first frame stmid[%d] sessionid[%d] channelid[%d] mediaid[%s]", int(GetStmid()),
             int(GetSessionId()), int(GetChannelId()), GetMediaId().c_str());
  }
  const uint8_t* sample = data;
  uint32_t sampleLength = length;
  if (data[0] < 0x20) {
    uint8_t* converted = m_videoBuffer.GetBuffer(length + 1);
    if (converted == nullptr) return E_FAIL;
    media_header::V0ToV1VideoHeader(data, converted);
    std::memcpy(converted + 8, data + 7, length - 7);
    sample = converted;
    sampleLength = length + 1;
  }
  if (m_bFirstViewArmed.load() && (sample[0] & 0x10) != 0) {
    WBASELIB::WAutoLock guard(&m_viewLock);
    m_times.firstFrame = WBASELIB::WGetTickCount();
  }
  CGlobalInterface* global = GetGlobalInterface();
  if (IVideoRenderManager* render = global ? global->GetVideoRenderManager() : nullptr) {
    render->WriteData(m_nRenderId.load(), sample, sampleLength, nullptr);
    CheckWndSize(WBASELIB::WGetTickCount());
  }
  DeliverToSink(sample, sampleLength);
  if (IsAccessPoint()) {
    const uint32_t word = ReadU32(sample);
    ReportSize(uint16_t(((word >> 8) & 0xFFF) * 8), uint16_t(((word >> 20) & 0xFFF) * 8));
  }
  return S_OK;
}

void CMediaReceiver::ReportSize(uint16_t width, uint16_t height) {
  WBASELIB::WAutoLock guard(&m_sizeLock);
  if (m_bSizeReported && width == m_nReportedWidth && height == m_nReportedHeight) return;
  CGlobalInterface* global = GetGlobalInterface();
  if (IJwpAv* av = global ? global->GetJwpAv() : nullptr)
    av->ReportStream(GetStreamId().c_str(), width, height, 1, m_bSizeReported ? 1 : 0);
  m_bSizeReported = true;
  m_nReportedWidth = width;
  m_nReportedHeight = height;
}

void CMediaReceiver::CheckWndSize(uint32_t now) {
  CGlobalInterface* global = GetGlobalInterface();
  IVideoRenderManager* render = global ? global->GetVideoRenderManager() : nullptr;
  if (render == nullptr) return;
  if (m_nLastWndCheck != 0 && now - m_nLastWndCheck < kWndCheckMs) return;
  VideoRenderRect rect{};
  render->GetRenderWinPos(m_nRenderId.load(), &rect);
  uint32_t width = (uint32_t(rect.right) - uint32_t(rect.left)) % 65536;
  uint32_t height = (uint32_t(rect.bottom) - uint32_t(rect.top)) % 65536;
  if (width == 4096) width = 4095;
  if (height == 2160) height = 2159;
  m_nLastWndCheck = now;
  if (width < 60 || width > 7680 || height < 60 || height > 7680) return;
  IAVQosClientR* client = m_pClient.load();
  if (!m_bWndSent || width != m_nLastWndWidth || height != m_nLastWndHeight) {
    if (client != nullptr) client->SetVideoWndSize(uint16_t(width), uint16_t(height));
    m_nLastWndWidth = uint16_t(width);
    m_nLastWndHeight = uint16_t(height);
    m_bWndSent = true;
    m_nLastWndSend = now;
    AVMP_LOG(2, "CheckWndSize stmid[%d] windows size changd:%d, %d", int(GetStmid()), int(width), int(height));
  } else if (now - m_nLastWndSend >= kWndResendMs) {
    if (client != nullptr) client->SetVideoWndSize(uint16_t(width), uint16_t(height));
    m_nLastWndSend = now;
  }
}

// --- Engine callbacks ---

int32_t CMediaReceiver::OnCommonData(uint32_t, const uint8_t* data, uint32_t length) {
  if (GetMediaType() != kMediaVnc) return 0;
  return int32_t(Writer().WriteTspData(data, length, GetSessionId()));
}

int32_t CMediaReceiver::OnRenderEvent(uint32_t event, int32_t flag) {
  if (event == 2) {
    ReleaseSession();
    WBASELIB::WAutoLock guard(&m_reconnectLock);
    m_reconnect.MarkLost();
    return 0;
  }
  if (flag == 0 || !m_bFirstViewArmed.load()) return 0;
  if (event == 1) {
    {
      WBASELIB::WAutoLock guard(&m_viewLock);
      m_times.firstRendered = WBASELIB::WGetTickCount();
    }
    AppendFirstView();
    m_bFirstViewArmed.store(false);
  } else if (event == 0) {
    WBASELIB::WAutoLock guard(&m_viewLock);
    m_times.firstFrame = WBASELIB::WGetTickCount();
  }
  return 0;
}

int32_t CMediaReceiver::OnReverseTimestamp(uint32_t timestamp, uint32_t bufferDelay, uint32_t value, uint32_t,
                                           uint32_t) {
  WBASELIB::WAutoLock guard(&m_clientLock);
  if (IAVQosClientR* client = m_pClient.load())
    client->ProcessReverseTimestamp(uint16_t(timestamp), uint16_t(bufferDelay), "", uint8_t(value));
  return 0;
}

int32_t CMediaReceiver::OnReverseKeyframeRequest() {
  WBASELIB::WAutoLock guard(&m_clientLock);
  if (IAVQosClientR* client = m_pClient.load()) client->OnReverseForceEncodeVideoKeyframe();
  return 0;
}

HRESULT CMediaReceiver::SendTspData(const uint8_t* data, uint32_t length, bool) {
  if (GetMediaType() != kMediaTransparent) return E_FAIL;
  if (data == nullptr && length > 0) return E_FAIL;
  WBASELIB::WAutoLock guard(&m_tspLock);
  uint8_t* message = m_tspBuffer.GetBuffer(2 + length);
  if (message == nullptr) return E_FAIL;
  message[0] = 0x01;
  message[1] = 0x00;
  if (length > 0) std::memcpy(message + 2, data, length);
  return Writer().WriteTransparentData(message, 2 + length, GetSessionId());
}

}  // namespace wmultiavmp
