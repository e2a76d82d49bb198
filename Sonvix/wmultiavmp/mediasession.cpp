#include "Sonvix/wmultiavmp/mediasession.h"

#include <cstdlib>
#include <cstring>

#include "Sonvix/wmultiavmp/AvmpLog.h"
#include "Sonvix/wmultiavmp/ClientVersion.h"
#include "Sonvix/wmultiavmp/GlobalInterface.h"
#include "base/WClock.h"

namespace wmultiavmp {

namespace {

constexpr uint32_t kLoginRetryMs = 2000;
constexpr uint8_t kV1MediaHeader = 0x80;
constexpr uint8_t kV1QosHeader = 0x81;

void PutBigEndian32(uint8_t* p, uint32_t value) {
  p[0] = uint8_t(value >> 24);
  p[1] = uint8_t(value >> 16);
  p[2] = uint8_t(value >> 8);
  p[3] = uint8_t(value);
}

void Prepare(avqos_transfer::CTlvPacket* message, uint8_t type, uint8_t payloadTag) {
  message->AddUInt8(kTlvMsgType, type);
  message->AddBytes(payloadTag, nullptr, 0, true);
}

}  // namespace

// --------------------------------------------------------- CMediaProtocolWriter

CMediaProtocolWriter::CMediaProtocolWriter() {
  Prepare(&m_avData, MSG_TYPE_AVDATA, kTlvAVData);
  Prepare(&m_qosData, MSG_TYPE_AVQOSDATA, kTlvQosData);
  Prepare(&m_tspData, MSG_TYPE_TSPDATA, kTlvTspData);
  Prepare(&m_transparentData, MSG_TYPE_TRANSPARENTDATA, kTlvTransparentData);
}

HRESULT CMediaProtocolWriter::SendRaw(uint16_t sessionId, const uint8_t* data, uint32_t length) {
  ISessionManager2* manager = m_pSessionManager.load();
  if (manager == nullptr) return E_POINTER;
  return manager->SendData(sessionId, data, length);
}

bool CMediaProtocolWriter::Write(uint16_t sessionId, const uint8_t* data, uint32_t length) {
  if (m_pSessionManager.load() == nullptr) {
    AVMP_LOG(2, "ERR: no session manager");
    return false;
  }
  return SendRaw(sessionId, data, length) == S_OK;
}

bool CMediaProtocolWriter::WriteDirect(uint8_t kind, const uint8_t* data, uint32_t length, uint16_t sessionId,
                                       HRESULT* result) {
  WBASELIB::WAutoLock guard(&m_lock);
  m_buffer[0] = kind;
  if (length > 0) std::memcpy(m_buffer + 1, data, length);
  *result = SendRaw(sessionId, m_buffer, length + 1);
  return *result == S_OK;
}

void CMediaProtocolWriter::WriteAVData(const uint8_t* data, uint32_t length, uint16_t sessionId) {
  if (length > kMaxDirectPayload) {
    AVMP_LOG(2, "WriteAVData data too long[%d]", int(length));
    return;
  }
  HRESULT result = S_OK;
  if (!WriteDirect(kMediaKindMedia, data, length, sessionId, &result))
    AVMP_LOG(4, "send data[%d] fail sessionid:%d", int(length + 1), int(sessionId));
}

void CMediaProtocolWriter::WriteQosData(const uint8_t* data, uint32_t length, uint16_t sessionId) {
  if (length > kMaxDirectPayload) return;
  HRESULT result = S_OK;
  WriteDirect(kMediaKindQos, data, length, sessionId, &result);
}

bool CMediaProtocolWriter::WriteLoginV0(uint8_t kind, uint32_t channelId, uint32_t checkCode, uint16_t sessionId) {
  // The kind travels as a little-endian word: kind, 0.
  uint8_t body[9] = {0};
  PutBigEndian32(body + 1, channelId);
  PutBigEndian32(body + 5, checkCode);
  HRESULT result = S_OK;
  return WriteDirect(kind, body, sizeof(body), sessionId, &result);
}

bool CMediaProtocolWriter::SendLoginV0(uint32_t channelId, uint32_t checkCode, uint16_t sessionId) {
  return WriteLoginV0(kMediaKindSendLogin, channelId, checkCode, sessionId);
}

bool CMediaProtocolWriter::RecvLoginV0(uint32_t channelId, uint32_t checkCode, uint16_t sessionId) {
  return WriteLoginV0(kMediaKindRecvLogin, channelId, checkCode, sessionId);
}

bool CMediaProtocolWriter::WriteLoginJwp(uint8_t type, const std::string& streamId, const std::string& token,
                                         const std::string& identity, uint16_t mediaVersion, uint16_t sessionId) {
  avqos_transfer::CTlvPacket message;
  message.AddUInt8(kTlvMsgType, type);
  message.AddString(kTlvStreamId, streamId);
  message.AddString(kTlvToken, token);
  message.AddString(kTlvIdentity, identity);
  message.AddString(kTlvClientVersion, kClientVersionText);
  message.AddUInt16(kTlvMediaVersion, mediaVersion);
  message.Serialize();
  return SendRaw(sessionId, message.GetData(), message.GetLength()) == S_OK;
}

bool CMediaProtocolWriter::SendLoginJwp(const std::string& streamId, const std::string& token,
                                        const std::string& identity, uint16_t mediaVersion, uint16_t sessionId) {
  return WriteLoginJwp(SEND_REQ, streamId, token, identity, mediaVersion, sessionId);
}

bool CMediaProtocolWriter::RecvLoginJwp(const std::string& streamId, const std::string& token,
                                        const std::string& identity, uint16_t mediaVersion, uint16_t sessionId) {
  return WriteLoginJwp(RECV_REQ, streamId, token, identity, mediaVersion, sessionId);
}

bool CMediaProtocolWriter::SendPauseJwp(uint16_t sessionId, bool pause) {
  avqos_transfer::CTlvPacket message;
  message.AddUInt8(kTlvMsgType, PAUSE_REQ);
  message.AddUInt8(kTlvPause, pause ? 1 : 0);
  message.Serialize();
  return SendRaw(sessionId, message.GetData(), message.GetLength()) == S_OK;
}

HRESULT CMediaProtocolWriter::WritePrepared(avqos_transfer::CTlvPacket* message, uint8_t tag, const uint8_t* data,
                                            uint32_t length, uint16_t sessionId) {
  WBASELIB::WAutoLock guard(&m_lock);
  message->SetBytes(tag, data, length, true);
  message->Serialize();
  const HRESULT result = SendRaw(sessionId, message->GetData(), message->GetLength());
  // The payload item refers to the caller's bytes only for this call.
  message->SetBytes(tag, nullptr, 0, true);
  return result;
}

void CMediaProtocolWriter::WriteAVDataJwp(const uint8_t* data, uint32_t length, uint16_t sessionId) {
  WritePrepared(&m_avData, kTlvAVData, data, length, sessionId);
}

void CMediaProtocolWriter::WriteQosDataJwp(const uint8_t* data, uint32_t length, uint16_t sessionId) {
  WritePrepared(&m_qosData, kTlvQosData, data, length, sessionId);
}

HRESULT CMediaProtocolWriter::WriteTspData(const uint8_t* data, uint32_t length, uint16_t sessionId) {
  if (m_pSessionManager.load() == nullptr) {
    AVMP_LOG(2, "ERR: Send no session manager");
    return E_FAIL;
  }
  const HRESULT result = WritePrepared(&m_tspData, kTlvTspData, data, length, sessionId);
  if (result != S_OK && result != E_PENDING) AVMP_LOG(2, "ERR: Send Fail[0x%x]", unsigned(result));
  return result;
}

HRESULT CMediaProtocolWriter::WriteTransparentData(const uint8_t* data, uint32_t length, uint16_t sessionId) {
  if (m_pSessionManager.load() == nullptr) {
    AVMP_LOG(4, "WriteTransparentData no sessionManager");
    return 1;
  }
  const HRESULT result = WritePrepared(&m_transparentData, kTlvTransparentData, data, length, sessionId);
  if (result != S_OK && result != E_PENDING) AVMP_LOG(4, "WriteTransparentData send fail %x", unsigned(result));
  return result;
}

// ---------------------------------------------------------------- CMediaSession

CMediaSession::CMediaSession(int32_t threadMode, int32_t sessionType) : CBaseSession(threadMode, sessionType) {}

CMediaSession::~CMediaSession() {
  CBaseSession::Stop();
  CSessionExecutorCenter::GetInstance().UnregisterSession(this);
}

void CMediaSession::SetStreamKey(const std::string& userId, uint8_t mediaType, const std::string& mediaId,
                                 uint32_t stmid) {
  m_strUserId = userId;
  m_nMediaType = mediaType;
  m_strMediaId = mediaId;
  m_nStmid = stmid;
  if (mediaType != 2) m_wMediaVersion.store(0);
}

bool CMediaSession::SetStreamInfo(const char* streamId, const char* token, const std::string& identity,
                                  const std::string& streamServer, bool send) {
  if (streamId == nullptr || token == nullptr) return false;
  m_strStreamId = streamId;
  m_strToken = token;
  m_strIdentity = identity;
  m_strStreamServer = streamServer;
  m_nChannelId.store(m_nStmid);
  m_bSend = send ? 1 : 0;
  return true;
}

void CMediaSession::SetDataSink(IMediaDataSink* sink, uint64_t context) {
  m_pDataSink.store(sink);
  m_nSinkContext.store(context);
  OnDataSinkChanged();
}

void CMediaSession::DeliverToSink(const uint8_t* data, uint32_t length) {
  IMediaDataSink* sink = m_pDataSink.load();
  if (sink == nullptr) return;
  const auto mediaId = uint8_t(std::strtoul(m_strMediaId.c_str(), nullptr, 10));
  const auto userId = uint32_t(std::strtoul(m_strUserId.c_str(), nullptr, 10));
  sink->OnMediaData(m_nMediaType, mediaId, data, length, userId, m_nSinkContext.load());
}

void CMediaSession::RetryLogin() {
  if (m_bLoggedIn.load() || GetSessionId() == 0 || !IsConnected()) return;
  const uint32_t now = WBASELIB::WGetTickCount();
  if (m_bLoginSent.load() && now - m_nLastLoginTime.load() < kLoginRetryMs) return;
  m_nLastLoginTime.store(now);
  m_bLoginSent.store(true);
  SendLoginReq();
}

bool CMediaSession::WriteV1MediaHeader(uint8_t* buffer) const {
  buffer[0] = kV1MediaHeader;
  return true;
}

bool CMediaSession::WriteV1QosHeader(uint8_t* buffer) const {
  buffer[0] = kV1QosHeader;
  return true;
}

bool CMediaSession::ParseV1Header(const uint8_t* data, bool* media, bool* qos) const {
  if ((data[0] & 0x80) == 0) return false;
  *media = data[0] == kV1MediaHeader;
  *qos = data[0] == kV1QosHeader;
  return true;
}

void CMediaSession::Stop() {
  const uint16_t id = GetSessionId();
  AVMP_LOG(2, "Stop stmid=%d, sessionid=%d", int(m_nStmid), int(id));
  if (m_bLoggedIn.load() && id != 0) {
    // The second byte carries nothing.
    if (m_bIsSender.load()) {
      const uint8_t logout[2] = {kMediaKindSendLogout, 0};
      m_writer.Write(id, logout, sizeof(logout));
    } else {
      const uint8_t logout[2] = {kMediaKindRecvLogout, 0};
      for (int i = 0; i < 3; ++i) m_writer.Write(id, logout, sizeof(logout));
    }
  }
  m_bLoggedIn.store(0);
  m_nLastLoginTime.store(0);
  m_bLoginSent.store(false);
  CBaseSession::Stop();
}

void CMediaSession::OnBindSessionManager() {
  CGlobalInterface* global = GetGlobalInterface();
  m_writer.Bind(global ? global->GetSessionManager() : nullptr);
}

void CMediaSession::OnSessionCreated(uint16_t sessionId) {
  AVMP_LOG(2, "OnSessionCreated stmid[%d] sessionid[%d] srcuserid:[%s] mediaid[%s] mediatype[%d]", int(m_nStmid),
           int(sessionId), m_strUserId.c_str(), m_strMediaId.c_str(), int(m_nMediaType));
  if (sessionId != GetSessionId()) {
    AVMP_LOG(2, "OnSessionCreated stmid[%d] sessionid[%d!=%d] error", int(m_nStmid), int(sessionId),
             int(GetSessionId()));
    return;
  }
  if (IConfigCenter* config = GetConfigCenter()) {
    bool value = false;
    if (config->GetBool("sonvix.trans.audioheader.v1", &value) && value) m_nAudioHeaderV1.store(1);
    value = false;
    if (config->GetBool("sonvix.trans.videoheader.v1", &value) && value) m_nVideoHeaderV1.store(1);
    if (config->GetBool("sonvix.video.svc2.onoff", &value)) m_wMediaVersion.store(value ? 1 : 0);
  }
  if (m_nMediaType == 2) {
    AVMP_LOG(2, "OnSessionCreated stmid[%d] config video encode %s svc", int(m_nStmid),
             m_wMediaVersion.load() == 1 ? "with" : "without");
  } else {
    m_wMediaVersion.store(0);
  }
  CBaseSession::OnSessionCreated(sessionId);
  RetryLogin();
}

bool CMediaSession::OnSessionData(const uint8_t* data, uint32_t length, uint16_t sessionId) {
  if (data == nullptr || length < 3 || sessionId == 0) return false;
  if (!IsAccessPoint()) {
    ProcessSessionDataV0(data, length, sessionId);
    return true;
  }
  if ((data[0] & 0x80) == 0) {
    ProcessSessionDataJwp(data, length, sessionId);
    return true;
  }
  if (m_wMediaVersion.load() != 1) {
    AVMP_LOG(2, "OnSessionData error, v1packet firstbyte:%d, mediaversiono:%d", int(data[0]),
             int(m_wMediaVersion.load()));
    return false;
  }
  if (data[0] == kV1MediaHeader) {
    OnMediaDataReceived(data + 1, length - 1);
  } else if (data[0] == kV1QosHeader) {
    OnQosDataReceived(data + 1, length - 1);
  }
  return true;
}

void CMediaSession::AcceptLogin(uint8_t result, uint16_t mediaVersion, bool sender, bool takeVersion) {
  if (result != 0) return;
  if (takeVersion) m_wMediaVersion.store(m_nMediaType == 2 ? mediaVersion : 0);
  m_bLoggedIn.store(1);
  m_bIsSender.store(sender ? 1 : 0);
}

void CMediaSession::ProcessSessionDataV0(const uint8_t* data, uint32_t length, uint16_t sessionId) {
  const uint8_t kind = data[0];
  if (kind == kMediaKindMedia) {
    OnMediaDataReceived(data + 1, length - 1);
    return;
  }
  if (kind == kMediaKindQos) {
    OnQosDataReceived(data + 1, length - 1);
    return;
  }
  if ((kind != kMediaKindSendLoginReply && kind != kMediaKindRecvLoginReply) || length != 6) return;
  const bool sender = kind == kMediaKindSendLoginReply;
  const uint8_t result = data[1];
  AVMP_LOG(2,
           sender ? "ProcessSessionDataV0 stmid[%d] OnSendLoginRep sessionid[%d] channelid[%d] mediaid[%s] "
                    "mediatype[%d] result[%d]"
                  : "ProcessSessionDataV0 stmid[%d] OnRecvLoginRep sessionid[%d] channelid[%d] mediaid[%s] "
                    "mediatype[%d] result[%d]",
           int(m_nStmid), int(sessionId), int(m_nChannelId.load()), m_strMediaId.c_str(), int(m_nMediaType), int(result));
  AcceptLogin(result, 0, sender, false);
  OnLoginResult(m_bLoggedIn.load() != 0);
  m_bIsSender.store(sender ? 1 : 0);
}

void CMediaSession::ProcessSessionDataJwp(const uint8_t* data, uint32_t length, uint16_t sessionId) {
  // A fresh message each time: items of an earlier message must not answer for this one.
  avqos_transfer::CTlvPacket message;
  uint8_t type = 0;
  if (!message.Parse(data, length) || !message.GetUInt8(kTlvMsgType, &type)) return;
  const uint8_t* payload = nullptr;
  uint32_t payloadLength = 0;
  switch (type) {
    case SEND_RES:
    case RECV_RES: {
      uint8_t result = 1;
      uint16_t version = 0;
      message.GetUInt8(kTlvResult, &result);
      message.GetUInt16(kTlvMediaVersion, &version);
      const bool sender = type == SEND_RES;
      AVMP_LOG(2,
               sender ? "ProcessSessionDataJwp stmid[%d] SEND_RES sessionid[%d] channelid[%d] mediaid[%s] "
                        "mediatype[%d] prover:%d, result:%d"
                      : "ProcessSessionDataJwp stmid[%d] RECV_RES sessionid[%d] channelid[%d] mediaid[%s] "
                        "mediatype[%d] mediaVer:%d, result[%d]",
               int(m_nStmid), int(sessionId), int(m_nChannelId.load()), m_strMediaId.c_str(), int(m_nMediaType),
               int(version), int(result));
      AcceptLogin(result, version, sender, true);
      OnLoginResult(m_bLoggedIn.load() != 0);
      if (sender) {
        // The access point learns the server's own verdict, a refusal included.
        CGlobalInterface* global = GetGlobalInterface();
        if (IJwpAv* av = global ? global->GetJwpAv() : nullptr) av->SendResult(result, m_strStreamId.c_str(), m_bSend != 0);
      }
      return;
    }
    case MSG_TYPE_AVDATA:
      if (m_wMediaVersion.load() == 1) AVMP_LOG(1, "ProcessSessionDataJwp v1 recv MSG_TYPE_AVDATA");
      if (message.GetBytes(kTlvAVData, &payload, &payloadLength)) OnMediaDataReceived(payload, payloadLength);
      return;
    case MSG_TYPE_AVQOSDATA:
      if (m_wMediaVersion.load() == 1) AVMP_LOG(1, "ProcessSessionDataJwp v1 recv MSG_TYPE_AVQOSDATA");
      if (message.GetBytes(kTlvQosData, &payload, &payloadLength)) OnQosDataReceived(payload, payloadLength);
      return;
    case MSG_TYPE_TSPDATA:
      if (message.GetBytes(kTlvTspData, &payload, &payloadLength)) OnMediaDataReceived(payload, payloadLength);
      return;
    case MSG_TYPE_TRANSPARENTDATA:
      if (message.GetBytes(kTlvTransparentData, &payload, &payloadLength))
        OnTransparentDataReceived(payload, payloadLength);
      return;
    default:
      return;
  }
}

}  // namespace wmultiavmp
