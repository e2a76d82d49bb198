#pragma once
// The session of one media stream between this client and a media server: its
// identity, the login handshake, and the framing of media and QoS payloads in either
// the direct framing (first byte a message kind) or the access-point framing (TLV
// messages, and raw version-1 packets behind a one-byte header).
//
// Threads: the owner sets the stream's identity before Connect; incoming data and login
// replies run on the session's event thread; writes come from the encoder, QoS and
// timer threads, serialised per session by the writer's lock. The flags are atomics.
#include <atomic>
#include <cstdint>
#include <string>

#include "Sonvix/avqostransfer/CTlvPacket.h"
#include "Sonvix/wmultiavmp/basesession.h"

namespace wmultiavmp {

// The application's sink of media packets (the local preview of a sent stream).
class IMediaDataSink {
 public:
  virtual void OnMediaData(uint8_t mediaType, uint8_t mediaId, const uint8_t* data, uint32_t length, uint32_t userId,
                           uint64_t userData) = 0;

 protected:
  ~IMediaDataSink() = default;
};

// Direct-framing message kinds and access-point message types, as the servers speak them.
enum : uint8_t {
  kMediaKindSendLogin = 1,
  kMediaKindRecvLogin = 2,
  kMediaKindSendLogout = 3,
  kMediaKindRecvLogout = 4,
  kMediaKindMedia = 5,
  kMediaKindQos = 6,
  kMediaKindSendLoginReply = 17,
  kMediaKindRecvLoginReply = 18,
};
enum : uint8_t {
  SEND_REQ = 10,
  SEND_RES = 11,
  RECV_REQ = 12,
  RECV_RES = 13,
  PAUSE_REQ = 14,
  MSG_TYPE_AVDATA = 20,
  MSG_TYPE_AVQOSDATA = 21,
  MSG_TYPE_TSPDATA = 24,
  MSG_TYPE_TRANSPARENTDATA = 25,
};
// TLV item tags.
enum : uint8_t {
  kTlvMsgType = 10,
  kTlvResult = 11,
  kTlvStreamId = 20,
  kTlvPause = 20,
  kTlvToken = 21,
  kTlvIdentity = 22,
  kTlvClientVersion = 23,
  kTlvMediaVersion = 24,
  kTlvAVData = 30,
  kTlvQosData = 31,
  kTlvTspData = 40,
  kTlvTransparentData = 50,
};
// A direct-framing message is the kind byte and at most this many payload bytes.
constexpr uint32_t kMaxDirectPayload = 1429;

// Builds every outgoing message of a media session and hands it to the session manager.
class CMediaProtocolWriter {
 public:
  CMediaProtocolWriter();
  virtual ~CMediaProtocolWriter() = default;
  // True when the session manager accepted the bytes.
  virtual bool Write(uint16_t sessionId, const uint8_t* data, uint32_t length);

  void Bind(ISessionManager2* manager) { m_pSessionManager.store(manager); }

  void WriteAVData(const uint8_t* data, uint32_t length, uint16_t sessionId);
  void WriteQosData(const uint8_t* data, uint32_t length, uint16_t sessionId);
  bool SendLoginV0(uint32_t channelId, uint32_t checkCode, uint16_t sessionId);
  bool RecvLoginV0(uint32_t channelId, uint32_t checkCode, uint16_t sessionId);
  bool SendLoginJwp(const std::string& streamId, const std::string& token, const std::string& identity,
                    uint16_t mediaVersion, uint16_t sessionId);
  bool RecvLoginJwp(const std::string& streamId, const std::string& token, const std::string& identity,
                    uint16_t mediaVersion, uint16_t sessionId);
  bool SendPauseJwp(uint16_t sessionId, bool pause);
  void WriteAVDataJwp(const uint8_t* data, uint32_t length, uint16_t sessionId);
  void WriteQosDataJwp(const uint8_t* data, uint32_t length, uint16_t sessionId);
  HRESULT WriteTspData(const uint8_t* data, uint32_t length, uint16_t sessionId);
  HRESULT WriteTransparentData(const uint8_t* data, uint32_t length, uint16_t sessionId);

 private:
  HRESULT SendRaw(uint16_t sessionId, const uint8_t* data, uint32_t length);
  bool WriteDirect(uint8_t kind, const uint8_t* data, uint32_t length, uint16_t sessionId, HRESULT* result);
  bool WriteLoginV0(uint8_t kind, uint32_t channelId, uint32_t checkCode, uint16_t sessionId);
  bool WriteLoginJwp(uint8_t type, const std::string& streamId, const std::string& token,
                     const std::string& identity, uint16_t mediaVersion, uint16_t sessionId);
  HRESULT WritePrepared(avqos_transfer::CTlvPacket* message, uint8_t tag, const uint8_t* data, uint32_t length,
                        uint16_t sessionId);

  std::atomic<ISessionManager2*> m_pSessionManager{nullptr};
  WBASELIB::WLock m_lock;  // guards the buffer and the prepared messages
  uint8_t m_buffer[1 + kMaxDirectPayload];
  avqos_transfer::CTlvPacket m_avData;
  avqos_transfer::CTlvPacket m_qosData;
  avqos_transfer::CTlvPacket m_tspData;
  avqos_transfer::CTlvPacket m_transparentData;
};

class CMediaSession : public CBaseSession {
 public:
  CMediaSession(int32_t threadMode, int32_t sessionType);
  ~CMediaSession() override;

  void Stop() override;
  void OnSessionCreated(uint16_t sessionId) override;
  void OnBindSessionManager() override;
  bool OnSessionData(const uint8_t* data, uint32_t length, uint16_t sessionId) override;

  virtual void OnDataSinkChanged() {}
  virtual void OnQosDataReceived(const uint8_t* /*data*/, uint32_t /*length*/) {}
  virtual void OnMediaDataReceived(const uint8_t* /*data*/, uint32_t /*length*/) {}
  virtual void OnTransparentDataReceived(const uint8_t* /*data*/, uint32_t /*length*/) {}
  virtual void OnLoginResult(bool /*loggedIn*/) {}
  virtual void SendLoginReq() {}

  // A media type other than 2 (video) sets the media version to 0.
  void SetStreamKey(const std::string& userId, uint8_t mediaType, const std::string& mediaId, uint32_t stmid);
  // False when the stream id or the token is null.
  bool SetStreamInfo(const char* streamId, const char* token, const std::string& identity,
                     const std::string& streamServer, bool send);
  void SetChannel(uint32_t channelId, uint32_t checkCode) {
    m_nChannelId.store(channelId);
    m_nCheckCode.store(checkCode);
  }
  void SetDataSink(IMediaDataSink* sink, uint64_t context);
  void DeliverToSink(const uint8_t* data, uint32_t length);
  // Sends the login request when it is due (not logged in, connected, and at least
  // 2,000 ms since the last one).
  void RetryLogin();
  void SetMediaVersion(uint16_t version) { m_wMediaVersion.store(version); }

  uint32_t GetV1HeaderLength() const { return 1; }
  bool WriteV1MediaHeader(uint8_t* buffer) const;
  bool WriteV1QosHeader(uint8_t* buffer) const;
  bool ParseV1Header(const uint8_t* data, bool* media, bool* qos) const;

  const std::string& GetUserId() const { return m_strUserId; }
  uint8_t GetMediaType() const { return m_nMediaType; }
  const std::string& GetMediaId() const { return m_strMediaId; }
  uint32_t GetStmid() const { return m_nStmid; }
  uint32_t GetChannelId() const { return m_nChannelId.load(); }
  uint32_t GetCheckCode() const { return m_nCheckCode.load(); }
  const std::string& GetStreamId() const { return m_strStreamId; }
  const std::string& GetToken() const { return m_strToken; }
  const std::string& GetIdentity() const { return m_strIdentity; }
  const std::string& GetStreamServer() const { return m_strStreamServer; }
  uint16_t GetMediaVersion() const { return m_wMediaVersion.load(); }
  bool IsLoggedIn() const { return m_bLoggedIn.load() != 0; }
  uint32_t GetLastLoginTime() const { return m_nLastLoginTime.load(); }
  bool IsSender() const { return m_bIsSender.load() != 0; }
  bool GetSendFlag() const { return m_bSend != 0; }
  bool AudioHeaderV1() const { return m_nAudioHeaderV1.load() != 0; }
  bool VideoHeaderV1() const { return m_nVideoHeaderV1.load() != 0; }
  CMediaProtocolWriter& Writer() { return m_writer; }
  bool HasDataSink() const { return m_pDataSink.load() != nullptr; }

 protected:
  // A closed session is no longer logged in.
  void ClearLoggedIn() { m_bLoggedIn.store(0); }

 private:
  void ProcessSessionDataV0(const uint8_t* data, uint32_t length, uint16_t sessionId);
  void ProcessSessionDataJwp(const uint8_t* data, uint32_t length, uint16_t sessionId);
  void AcceptLogin(uint8_t result, uint16_t mediaVersion, bool sender, bool takeVersion);

  std::string m_strUserId = "0";
  uint8_t m_nMediaType = 0;
  std::string m_strMediaId = "0";
  uint32_t m_nStmid = 0;
  // The receiver learns its channel after Connect, while its login may be going out.
  std::atomic<uint32_t> m_nChannelId{0};
  std::atomic<uint32_t> m_nCheckCode{0};
  std::atomic<IMediaDataSink*> m_pDataSink{nullptr};
  std::atomic<uint64_t> m_nSinkContext{0};
  std::atomic<uint32_t> m_nLastLoginTime{0};
  std::atomic<uint32_t> m_nAudioHeaderV1{0};
  std::atomic<uint32_t> m_nVideoHeaderV1{0};
  std::string m_strStreamId;
  std::string m_strToken;
  std::string m_strIdentity;
  std::string m_strStreamServer;
  std::string m_strMediaOwner;
  std::atomic<uint16_t> m_wMediaVersion{1};
  CMediaProtocolWriter m_writer;
  uint8_t m_bSend = 0;
  std::atomic<uint8_t> m_bIsSender{0};
  std::atomic<uint8_t> m_bLoggedIn{0};
  std::atomic<bool> m_bLoginSent{false};  // m_nLastLoginTime holds a request's time
};

}  // namespace wmultiavmp
