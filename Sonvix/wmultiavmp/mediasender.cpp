/*
 * Turns encoded video, audio, VNC data and transparent messages into packets of one media session,
 * and steers the encoders by the feedback that comes back. A login result picks the pacing mode
 * and creates the QoS send client; from then on audio and video reach that client while
 * SendGateOpen holds. The client hands its packets back through OnQosData, OnDataUnit or the
 * buffer pair GetDataUnitBuffer and SendDataUnitBuffer, and they go to the writer directly or by
 * way of m_pacer. m_clientLock guards the client's life and the shared header buffer. Stop takes
 * things down in order: session, source registration, client, congestion controller.
 */
#include "Sonvix/wmultiavmp/mediasender.h"

#include <cstdlib>
#include <cstring>

#include "Sonvix/avqostransfer/CAVQosManager.h"
#include "Sonvix/wmultiavmp/AVQosEntry.h"
#include "Sonvix/avqostransfer/CParamConfig.h"
#include "Sonvix/congestionController/TransportFeedback.h"
#include "Sonvix/wmultiavmp/AvmpLog.h"
#include "Sonvix/wmultiavmp/GlobalInterface.h"
#include "Sonvix/WAVDevice/IJwpMds.h"
#include "Sonvix/WVideo/IVideoFrameParser.h"
#include "base/WClock.h"

namespace wmultiavmp {

namespace {

// Size of the full audio header; ReadU48 and AudioDurationMs read up to its last byte, so
// OnAudioData checks this length before calling them.
constexpr uint32_t kAudioHeaderBytes = 6;
constexpr uint32_t kDurationsMs[4] = {10, 20, 40, 60};

// Little-endian and byte by byte, so `out` needs no alignment: 0x01020304 is stored as 04 03 02
// 01.
void PutU32(uint8_t* out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out[i] = uint8_t(value >> (8 * i));
}

// Little-endian: the loop starts at byte 5, so byte 0 ends up in the lowest bits. The caller must
// have six readable bytes.
uint64_t ReadU48(const uint8_t* data) {
  uint64_t word = 0;
  for (int i = 5; i >= 0; --i) word = (word << 8) | data[i];
  return word;
}

}  // namespace

namespace media_header {

// Returns the header length, 7 or 8, which tells the caller where the payload goes; `out` needs
// room for 8. The V0 form keeps sizes in units of 8 pixels in one byte each, so 1280x720 becomes
// 160 and 90, and any remainder of the division is lost.
uint32_t WriteVideoHeader(uint8_t* out, bool v1, uint8_t codecByte, uint8_t frameType, uint16_t width,
                          uint16_t height, uint32_t timestamp) {
  const uint8_t codec = codecByte & 0x0F;
  if (!v1) {
    out[0] = uint8_t(codec | ((frameType & 0x0F) << 4));
    out[1] = uint8_t(width / 8);
    out[2] = uint8_t(height / 8);
    PutU32(out + 3, timestamp);
    return 7;
  }
  // Of the frame type just the lowest bit, the key frame flag, survives here, while the V0 form
  // stores four bits of it.
  CodedFrameHeader::Make(codec, (frameType & 1) != 0, width, height, timestamp).Write(out);
  return 8;
}

// Picks the mode from the frame's own bitrate: 60 bytes in 20 ms are 60 * 8000 / 20 = 24000 bit/s,
// which for codec 2 is below 24001 and gives 6. The product is taken in 64 bits so it can't
// overflow, and a zero duration counts as bitrate 0 instead of dividing by it. Results stay within
// 15, the limit for byte 0 of a compact header.
uint8_t AudioCodecMode(uint8_t codec, uint32_t payloadBytes, uint32_t durationMs) {
  const uint64_t bitrate = durationMs == 0 ? 0 : uint64_t(payloadBytes) * 8000 / durationMs;
  switch (codec) {
    case 1:
      return 1;
    case 2:
      if (bitrate < 8001) return 4;
      if (bitrate < 12001) return 5;
      if (bitrate < 24001) return 6;
      if (bitrate < 32001) return 7;
      return 6;
    case 3:
      if (bitrate < 7201) return 8;
      if (bitrate < 13201) return 9;
      if (bitrate < 18801) return 10;
      return 11;
    default:
      return 15;
  }
}

// The duration index sits in bits 3 and 4 of byte 5: with that byte at 0x08 the word is 0x0800,
// the index 1 and the result 20 ms. The mask keeps the index inside the four-entry table.
uint32_t AudioDurationMs(const uint8_t* fullHeader) {
  const uint16_t word = uint16_t(fullHeader[4] | (fullHeader[5] << 8));
  return kDurationsMs[(word >> 11) & 3];
}

}  // namespace media_header

// Session types above 2 are stored as 1, and CreateSendClient later turns NACK off for types other
// than 1, so such types keep it. The event wait starts at the idle value until OnLoginResult
// selects a pacing mode.
CMediaSender::CMediaSender(int32_t sessionType)
    : CMediaSession(1, sessionType > 2 ? 1 : sessionType), m_pacer(this, WBASELIB::WGetTickCount()) {
  SetEventWait(CSenderPacer::kIdleWaitMs);
}

// Stopping has to come first: Stop and UpdateSourceRegistration call through the source pointers,
// whose references are given up right after.
CMediaSender::~CMediaSender() {
  StopAndUnregister();
  if (auto* source = m_pAudioSource.exchange(nullptr)) source->Release();
  if (auto* source = m_pVideoSource.exchange(nullptr)) source->Release();
  if (auto* source = m_pVncSource.exchange(nullptr)) source->Release();
}

// Takes its own reference before it swaps the pointer, so passing in the source already held can't
// drop that source's last reference. Null is refused and leaves the current source in place. The
// source isn't registered here; UpdateSourceRegistration does that.
bool CMediaSender::InitVideo(IVideoEncSource* source) {
  if (source == nullptr) return false;
  source->AddRef();
  if (auto* old = m_pVideoSource.exchange(source)) old->Release();
  ReadQosConfig();
  return true;
}

bool CMediaSender::InitAudio(IAudioEncSource* source) {
  if (source == nullptr) return false;
  source->AddRef();
  if (auto* old = m_pAudioSource.exchange(source)) old->Release();
  ReadQosConfig();
  return true;
}

bool CMediaSender::InitVnc(IAvmpVncSource* source) {
  if (source == nullptr) return false;
  source->AddRef();
  if (auto* old = m_pVncSource.exchange(source)) old->Release();
  return true;
}

// Closing the switch doesn't necessarily detach the sources: while a data sink is set they stay
// registered for it.
void CMediaSender::EnableSend(bool enable) {
  m_bSendEnabled.store(enable);
  UpdateSourceRegistration();
}

// The state is zeroed before the client is looked up, so a caller that gets false still holds
// cleared values and not stale ones.
bool CMediaSender::GetQosState(QosState* state) {
  if (state == nullptr) return false;
  std::memset(static_cast<void*>(state), 0, sizeof(*state));
  WBASELIB::WAutoLock guard(&m_clientLock);
  IAVQosClientS* client = m_pSendClient.load();
  if (client == nullptr) return false;
  client->GetQosState(state);
  return true;
}

// Without a client the three outputs are left as they were, so the caller has to initialise them.
void CMediaSender::GetNetState(int* lossRate, int* rtt, int* rttJitter) {
  WBASELIB::WAutoLock guard(&m_clientLock);
  if (IAVQosClientS* client = m_pSendClient.load()) client->GetNetState(lossRate, rtt, rttJitter);
}

// Flags are switched on here but not off again, so one true reading lasts through later calls.
// Bandwidth estimation is looked up only once adaptation is on.
void CMediaSender::ReadQosConfig() {
  IConfigCenter* config = GetConfigCenter();
  if (config == nullptr) return;
  bool value = false;
  if (config->GetBool("sonvix.trans.qos.bwadp", &value) && value) m_bBwAdapt.store(true);
  if (!m_bBwAdapt.load()) return;
  value = false;
  if (config->GetBool("sonvix.trans.qos.bwest", &value) && value) m_bBwEst.store(true);
}

// Callers hold m_clientLock from this test until they have finished with the client. Otherwise
// DestroySendClient could remove it between the test and the write.
bool CMediaSender::SendGateOpen() {
  return m_pSendClient.load() != nullptr && m_bSendEnabled.load() && IsLoggedIn() && GetSessionId() != 0;
}

// --- Frames from the engines ---

void CMediaSender::OnVideoEncFrame(const VideoEncodedFrame* frame) {
  if (frame == nullptr) return;
  // The exchange lets one frame through to the log, even with several threads calling; Stop clears
  // the flag for the next run.
  if (!m_bFirstVideoLogged.exchange(true)) {
    AVMP_LOG(2, "OnVideoEncFrame first frame stmid[%d] sessionid[%d] channelid[%d] mediaid[%s]", int(GetStmid()),
             int(GetSessionId()), int(GetChannelId()), GetMediaId().c_str());
  }
  // Held over the whole loop for two reasons: the client can't be destroyed between layers, and
  // m_headerBuffer, which OnAudioData also fills under this lock, can't be overwritten while in
  // use.
  WBASELIB::WAutoLock guard(&m_clientLock);
  if (GetMediaType() != kMediaVideo || !SendGateOpen() || frame->layerCount == 0) return;
  IAVQosClientS* client = m_pSendClient.load();
  const bool v1Header = VideoHeaderV1();
  const uint32_t count = frame->layerCount < kVideoEncodedLayers ? frame->layerCount : kVideoEncodedLayers;
  // The top spatial layer is the local preview (layer 0 before any parameters).
  const int32_t spatialLayers = m_nSpatialLayers.load();
  const int32_t localLayer = spatialLayers > 0 ? spatialLayers - 1 : 0;
  bool localDone = false;
  for (uint32_t i = 0; i < count; ++i) {
    const VideoEncodedLayer& layer = frame->layers[i];
    // Null data with a length is skipped, but a layer of length 0 still goes out as a bare header.
    if (layer.data == nullptr && layer.length > 0) continue;
    // Room for the longer header plus the payload, because the copy for the local sink is put
    // together in this same buffer.
    uint8_t* header = m_headerBuffer.GetBuffer(layer.length + 8);
    if (header == nullptr) continue;
    const uint32_t headerLength =
        media_header::WriteVideoHeader(header, v1Header, uint8_t(frame->outputTag), uint8_t(layer.keyFrame ? 1 : 0),
                                       layer.width, layer.height, frame->captureTime);
    client->WriteVideoSampleV1(header, headerLength, layer.data, layer.length, layer.keyFrame != 0,
                               layer.spatialId, layer.temporalId);
    // One layer per frame goes to the sink, even if several entries carry the same spatial id.
    // With three spatial layers that is the first entry with id 2.
    if (localDone || int32_t(layer.spatialId) != localLayer) continue;
    localDone = true;
    // The client took header and payload as separate pointers; the payload is joined to the header
    // just for the sink, which spares the other layers a copy.
    if (layer.length > 0) std::memcpy(header + headerLength, layer.data, layer.length);
    DeliverToSink(header, headerLength + layer.length);
    ReportSize(layer.width, layer.height);
  }
}

// With a congestion controller the minimum goes in unchanged, beside fixed upper values. Otherwise
// the client gets the range divided by 1000, so 300000 becomes 300.
void CMediaSender::OnEncBitrateRange(uint32_t minimum, uint32_t maximum, uint32_t current) {
  if (auto* controller = m_pController.load()) {
    controller->SetBweBitrates(int32_t(minimum), 10000000, 10000000);
    return;
  }
  WBASELIB::WAutoLock guard(&m_clientLock);
  if (IAVQosClientS* client = m_pSendClient.load()) {
    (void)current;
    client->SetBitrateRange(minimum / 1000, maximum / 1000);
  }
}

// Adds up the bitrates of at most 4 spatial levels with 4 temporal layers each: rows {200, 100}
// and {500, 300} total 1100. Both loops stop at 4 whatever counts the parameters give. The stored
// level count decides which layer OnVideoEncFrame shows locally.
void CMediaSender::OnEncParamChanged(const VideoEncLayerParam* param, int32_t restricted) {
  if (param == nullptr) return;
  uint64_t total = 0;
  for (int level = 0; level < param->snum && level < 4; ++level) {
    for (int layer = 0; layer < param->tlnum[level] && layer < 4; ++layer) total += uint32_t(param->br[level][layer]);
  }
  if (m_pacer.V1Pacing()) m_pacer.ParameterStep(uint32_t(total), WBASELIB::WGetTickCount());
  {
    WBASELIB::WAutoLock guard(&m_clientLock);
    if (IAVQosClientS* client = m_pSendClient.load()) client->ChangeVideoEncParam(param, restricted != 0);
  }
  m_nSpatialLayers.store(param->snum);
  m_pacer.SetEncoderBitrate(uint32_t(total));
}

void CMediaSender::OnAudioData(const uint8_t* data, uint32_t length, uint64_t /*context*/) {
  if (!m_bFirstAudioLogged.exchange(true)) {
    AVMP_LOG(2, "OnAudioData first frame stmid[%d] sessionid[%d] channelid[%d] mediaid[%s]", int(GetStmid()),
             int(GetSessionId()), int(GetChannelId()), GetMediaId().c_str());
  }
  // Must stay ahead of AudioDurationMs, which reads bytes 4 and 5 without a length of its own.
  if (data == nullptr || length < kAudioHeaderBytes) return;
  const uint32_t durationMs = media_header::AudioDurationMs(data);
  // The V1 form takes the engine's frame unchanged, so no copy is made and the sink gets the same
  // bytes as the client.
  if (AudioHeaderV1()) {
    {
      WBASELIB::WAutoLock guard(&m_clientLock);
      if (SendGateOpen()) m_pSendClient.load()->WriteAudioSample(data, length, durationMs);
    }
    // Delivered after m_clientLock is released and whether or not the gate is open, so local
    // listening doesn't depend on sending.
    DeliverToSink(data, length);
    return;
  }
  // The top three bits of byte 5 count the extension bytes, 0 to 7, that lie between header and
  // payload.
  const uint32_t extension = data[5] >> 5;
  // At least one payload byte must remain: with 2 extension bytes a frame of 8 is dropped and one
  // of 9 passes. A dropped frame doesn't reach the sink either.
  if (length < 7 || kAudioHeaderBytes + extension >= length) return;
  // Layout of the 48 bits: 0 to 3 codec, 16 to 42 timestamp, 43 and 44 duration index, 45 to 47
  // extension count.
  const uint64_t full = ReadU48(data);
  const uint8_t codec = uint8_t(full & 0x0F);
  const uint32_t timestamp = uint32_t((full >> 16) & 0x7FFFFFF);
  const uint32_t payload = length - kAudioHeaderBytes - extension;
  {
    WBASELIB::WAutoLock guard(&m_clientLock);
    if (SendGateOpen()) {
      // The engine's frame stays untouched: the compact header goes into a copy.
      uint8_t* copy = m_headerBuffer.GetBuffer(length);
      if (copy != nullptr) {
        std::memcpy(copy, data, length);
        // The compact header is six bytes too, so starting it `extension` bytes in makes it end
        // exactly where the payload begins, and the payload needn't move. For a frame of 20 bytes
        // with extension 2 the header fills bytes 2 to 7, the payload stays at 8, and 18 bytes are
        // sent.
        uint8_t* compact = copy + extension;
        compact[0] = media_header::AudioCodecMode(codec, payload, durationMs);
        compact[1] = uint8_t(durationMs);
        PutU32(compact + 2, timestamp);
        m_pSendClient.load()->WriteAudioSample(compact, length - extension, durationMs);
      }
    }
  }
  // The sink gets the engine's full header, not the compact one.
  DeliverToSink(data, length);
}

// The message is a tail flag, the tail length, the data and then the tail last stored by
// OnTransparentDataReceived: 10 data bytes with a tail of 4 make 16 bytes starting with 1, 4. The
// length fits its byte because it was received as one. m_tspLock is held through the write, since
// buffer and tail are both shared.
HRESULT CMediaSender::SendTspData(const uint8_t* data, uint32_t length, bool withTail) {
  if (GetMediaType() != kMediaTransparent) return E_FAIL;
  if (data == nullptr && length > 0) return E_FAIL;
  WBASELIB::WAutoLock guard(&m_tspLock);
  const uint32_t tail = withTail ? m_nTailLength : 0;
  uint8_t* message = m_tspBuffer.GetBuffer(2 + length + tail);
  if (message == nullptr) return E_FAIL;
  message[0] = withTail ? 1 : 0;
  message[1] = uint8_t(tail);
  if (length > 0) std::memcpy(message + 2, data, length);
  if (tail > 0) std::memcpy(message + 2 + length, m_tailBuffer.GetBuffer(), tail);
  return Writer().WriteTransparentData(message, 2 + length + tail, GetSessionId());
}

// Goes straight to the writer, with neither the QoS client nor the send gate in between.
HRESULT CMediaSender::WriteVncData(const uint8_t* data, uint32_t length) {
  if (GetMediaType() != kMediaVnc) return E_FAIL;
  return Writer().WriteTspData(data, length, GetSessionId());
}

// --- Session ---

bool CMediaSender::Connect(uint16_t appId, const char* addrLink, uint32_t udpPort) {
  // The encoder state of an earlier run is cleared before the base class connects, so events of
  // the new session don't meet the old layer count or bitrate.
  ReadQosConfig();
  m_nSpatialLayers.store(0);
  m_pacer.ClearEncoderState();
  return CMediaSession::Connect(appId, addrLink, udpPort);
}

// The source hears of the stop while the session still exists. The base class then ends the
// session thread, and only after that may the client go, because OnPacedPacketSent uses it on that
// thread without a lock.
void CMediaSender::Stop() {
  if (GetMediaType() == kMediaVnc) {
    if (IAvmpVncSource* source = m_pVncSource.load()) source->Notify(0x1003, nullptr, 0);
  }
  CMediaSession::Stop();
  {
    WBASELIB::WAutoLock guard(&m_sizeLock);
    // Closes the report that ReportSize opened, using the last size sent: the final argument is 2
    // here, against 0 for the first size and 1 for a later one. If no size was reported, there is
    // nothing to close.
    if (m_bSizeReported && IsAccessPoint() && GetMediaType() == kMediaVideo) {
      CGlobalInterface* global = GetGlobalInterface();
      if (IJwpAv* av = global ? global->GetJwpAv() : nullptr)
        av->ReportStream(GetStreamId().c_str(), m_nReportedWidth, m_nReportedHeight, 0, 2);
      m_bSizeReported = false;
    }
  }
  m_pacer.Reset();
  m_bFirstVideoLogged.store(false);
  m_bFirstAudioLogged.store(false);
  // Runs before the client is destroyed, so sources that are no longer wanted stop delivering
  // first. Frames that still arrive for a sink find the null client through SendGateOpen.
  UpdateSourceRegistration();
  DestroySendClient();
  // These three raw pointers lead into the object m_pCongestionController owns, so they are
  // cleared before it is freed. The client is already gone by now; its callbacks load them.
  m_pBitrateController.store(nullptr);
  m_pFeedbackObserver.store(nullptr);
  m_pController.store(nullptr);
  m_pCongestionController.reset();
}

void CMediaSender::ProcessSessionEvent(SESSION_EVENT2* event) {
  CMediaSession::ProcessSessionEvent(event);
  m_pacer.PollSendRate(WBASELIB::WGetTickCount());
}

void CMediaSender::OnSessionClosed(uint16_t sessionId) {
  CMediaSession::OnSessionClosed(sessionId);
  // The send gate closes with the login.
  ClearLoggedIn();
}

// A reconnected session may run over another transport, and error correction depends on that, so
// it is set again before the base class carries on.
void CMediaSender::OnSessionReconnected(uint16_t sessionId) {
  AdjustQos();
  CMediaSession::OnSessionReconnected(sessionId);
}

void CMediaSender::OnSessionCreated(uint16_t sessionId) {
  ISessionManager2* manager = SessionManager();
  const uint8_t type = GetMediaType();
  if (manager != nullptr && (type == kMediaVideo || type == kMediaVnc)) {
    // Video gets 2 MiB and VNC 16 KiB for both directions; other media types keep the session's
    // defaults.
    uint32_t size = type == kMediaVideo ? 0x200000 : 0x4000;
    const HRESULT sendSet = manager->SetSessionOption(sessionId, 4096, &size, sizeof(size));
    const HRESULT recvSet = manager->SetSessionOption(sessionId, 4097, &size, sizeof(size));
    uint32_t sendBuffer = 0;
    uint32_t recvBuffer = 0;
    int32_t bytes = sizeof(uint32_t);
    manager->GetSessionOption(sessionId, 4096, &sendBuffer, &bytes);
    // Set again because the first read got it by pointer and may have changed it.
    bytes = sizeof(uint32_t);
    manager->GetSessionOption(sessionId, 4097, &recvBuffer, &bytes);
    AVMP_LOG(2, "OnSessionCreated stmid[%d] buff[%d,%d] return[%d,%d]", int(GetStmid()), int(sendBuffer),
             int(recvBuffer), int(sendSet), int(recvSet));
  }
  // Before the first login there is no client and this returns without effect; OnLoginResult calls
  // it again once the client exists.
  AdjustQos();
  CMediaSession::OnSessionCreated(sessionId);
}

void CMediaSender::OnSessionSendReady() {
  if (GetMediaType() != kMediaVnc) return;
  if (IAvmpVncSource* source = m_pVncSource.load()) source->Notify(0x1007, nullptr, 0);
}

void CMediaSender::OnSessionTimer() { m_pacer.PacingPass(WBASELIB::WGetTickCount()); }

// Having a sink is by itself enough to want the sources, so a change of sink can attach or detach
// them even while nothing is sent.
void CMediaSender::OnDataSinkChanged() { UpdateSourceRegistration(); }

void CMediaSender::OnQosDataReceived(const uint8_t* data, uint32_t length) {
  WBASELIB::WAutoLock guard(&m_clientLock);
  if (IAVQosClientS* client = m_pSendClient.load()) client->WriteQosData(data, length, GetChannelId(), GetSessionId());
}

void CMediaSender::OnMediaDataReceived(const uint8_t* data, uint32_t length) {
  if (GetMediaType() != kMediaVnc) return;
  if (IAvmpVncSource* source = m_pVncSource.load()) source->Notify(0x1004, data, length);
}

// Byte 1 gives the length of a tail at the end of the message, kept for SendTspData to send back:
// in a message of 20 bytes with a 4 there, bytes 16 to 19 are stored. A length of 0 discards the
// earlier tail.
void CMediaSender::OnTransparentDataReceived(const uint8_t* data, uint32_t length) {
  if (data == nullptr || length < 2) return;
  const uint32_t tail = data[1];
  // A tail longer than the message carries is not read outside it: the message goes.
  if (tail > length - 2) {
    AVMP_LOG(2, "OnTransparentDataReceived stmid[%d] tail length %u over message length %u, dropped",
             int(GetStmid()), tail, length);
    return;
  }
  WBASELIB::WAutoLock guard(&m_tspLock);
  // Asks for at least one byte, so a null result means a failed allocation and not an empty tail.
  uint8_t* stored = m_tailBuffer.GetBuffer(tail > 0 ? tail : 1);
  if (stored == nullptr) return;
  if (tail > 0) std::memcpy(stored, data + length - tail, tail);
  m_nTailLength = tail;
}

void CMediaSender::SendLoginReq() {
  AVMP_LOG(2, "SendLoginReq jwp:%d, streamid:%s, mt:%d, sessionid:%d, MediaVer:%d", int(IsAccessPoint()),
           GetStreamId().c_str(), int(GetMediaType()), int(GetSessionId()), int(GetMediaVersion()));
  if (IsAccessPoint()) {
    if (!GetStreamId().empty())
      Writer().SendLoginJwp(GetStreamId(), GetToken(), GetIdentity(), GetMediaVersion(), GetSessionId());
    return;
  }
  if (GetCheckCode() == 0) return;
  // This login is the V0 one, and OnLoginResult reads the version to choose congestion control,
  // pacing and client settings.
  SetMediaVersion(0);
  Writer().SendLoginV0(GetChannelId(), GetCheckCode(), GetSessionId());
}

// For audio and video the order matters: congestion controller and pacing mode are ready before
// the client that calls back into them, and AdjustQos needs the client to exist. A failed login
// releases the session instead, but still updates the registration and reaches the base class.
void CMediaSender::OnLoginResult(bool loggedIn) {
  const uint8_t type = GetMediaType();
  if (type == kMediaAudio || type == kMediaVideo) {
    if (!loggedIn) {
      ReleaseSession();
    } else {
      const bool video = type == kMediaVideo;
      // Only V0 video is steered by this controller. It is built when none exists, so a repeated
      // login keeps the one in use, with its estimates, until Stop.
      if (video && GetMediaVersion() == 0 && m_pController.load() == nullptr) {
        m_pCongestionController = std::make_unique<bitrate_controller::JWSendSideCongestionController>(this, nullptr);
        m_pBitrateController.store(m_pCongestionController->GetBitrateController());
        m_pFeedbackObserver.store(m_pCongestionController->GetTransportFeedbackObserver());
        m_pController.store(m_pCongestionController.get());
      }
      const bool v1Pacing = video && GetMediaVersion() == 1;
      m_pacer.SetV1Pacing(v1Pacing);
      if (v1Pacing) {
        SetEventWait(CSenderPacer::kPacingWaitMs);
      } else if (!m_pacer.V0PacingOn()) {
        SetEventWait(CSenderPacer::kIdleWaitMs);
      }
      // A client from an earlier login is kept and merely adjusted below.
      if (m_pSendClient.load() == nullptr) CreateSendClient();
      AdjustQos();
    }
  }
  UpdateSourceRegistration();
  if (type == kMediaVnc && loggedIn) {
    if (IAvmpVncSource* source = m_pVncSource.load()) source->Notify(0x1001, nullptr, 0);
  }
  CMediaSession::OnLoginResult(loggedIn);
}

// Sets the client up completely before publishing the pointer, so other threads see either no
// client or a finished one. If creation fails the pointer stays null, the gate stays shut and the
// next login tries again.
void CMediaSender::CreateSendClient() {
  const uint16_t version = GetMediaVersion();
  IAVQosClientS* client = CreateQosClient();
  if (client == nullptr) {
    AVMP_LOG(4, "OnLoginResult stmid[%d] create send client fail", int(GetStmid()));
    return;
  }
  client->SetStmId(GetStmid());
  client->SetCallback(this, this);
  client->SetMediaId(GetMediaId());
  client->SetStreamId(GetStreamId());
  if (GetSessionType() != 1) client->SetNackParam(false);
  if (version == 0) {
    const avqos_transfer::AutoAdjustParam param = GetMediaType() == kMediaAudio
                                                      ? avqos_transfer::CAVAutoAdjustParam::Audio()
                                                      : avqos_transfer::CAVAutoAdjustParam::Video();
    // The eight values are passed by position, each cut to one byte, so their order is part of the
    // message and mustn't be rearranged.
    const uint8_t cfg[8] = {uint8_t(param.fecplr),  uint8_t(param.plr),       uint8_t(param.goodBovr),
                            uint8_t(param.bfecplr), uint8_t(param.bplr),      uint8_t(param.goodcount),
                            uint8_t(param.badBovr), uint8_t(param.badcount)};
    client->SendCfgMsg(cfg);
  }
  WBASELIB::WAutoLock guard(&m_clientLock);
  m_pSendClient.store(client);
}

// Taking the lock waits for a frame or query still using the client; later callers find null. A
// second call does nothing.
void CMediaSender::DestroySendClient() {
  WBASELIB::WAutoLock guard(&m_clientLock);
  IAVQosClientS* client = m_pSendClient.exchange(nullptr);
  if (client != nullptr) DestroyQosClient(client);
}

IAVQosClientS* CMediaSender::CreateQosClient() {
  return AVQos_CreateClientS(GetMediaType(), GetChannelId(), GetSessionId(), GetConfigCenter(), GetMediaVersion(),
                             this);
}

void CMediaSender::DestroyQosClient(IAVQosClientS* client) { AVQos_DestroyClientS(client); }

// Error correction is off over TCP, which already resends what is lost. The value k is 16 if the
// low byte of the numeric media id is 240, as for 1008 = 3 * 256 + 240, and otherwise 0, also for
// an id that isn't a number.
void CMediaSender::AdjustQos() {
  const uint16_t id = GetSessionId();
  ISessionManager2* manager = SessionManager();
  WBASELIB::WAutoLock guard(&m_clientLock);
  IAVQosClientS* client = m_pSendClient.load();
  if (id == 0 || manager == nullptr || client == nullptr) return;
  const int32_t k = (std::strtoul(GetMediaId().c_str(), nullptr, 10) & 0xFF) == 240 ? 16 : 0;
  SESSION_INFO info{};
  manager->GetSessionInfo(id, &info);
  const bool tcp = info.tcp != 0;
  AVMP_LOG(2, "AdjustQos stmid[%d] bTcp[%d] k[%d]", int(GetStmid()), int(tcp), int(k));
  client->SetFEC(!tcp, k, 0);
}

// Brings the sources in line with what is wanted now: a sink is set, or sending is enabled and
// logged in. The lock keeps decision and change together, so two threads can't both add this
// object.
void CMediaSender::UpdateSourceRegistration() {
  WBASELIB::WAutoLock guard(&m_registrationLock);
  const bool wanted = HasDataSink() || (m_bSendEnabled.load() && IsLoggedIn());
  // Without this test a repeated call would add the same sink twice. It also means a source set
  // after registration isn't picked up until the state changes.
  if (wanted == m_bRegistered.load()) return;
  if (wanted) {
    if (auto* audio = m_pAudioSource.load()) audio->AddDataSink(this, reinterpret_cast<uint64_t>(this));
    if (auto* vnc = m_pVncSource.load()) vnc->AddSender(this);
    if (auto* video = m_pVideoSource.load())
      video->AddEncDataSink(this, reinterpret_cast<uint64_t>(this), GetMediaVersion() == 1 ? 1 : 0);
  } else {
    if (auto* audio = m_pAudioSource.load()) audio->RemoveDataSink(this);
    if (auto* vnc = m_pVncSource.load()) vnc->RemoveSender(this);
    if (auto* video = m_pVideoSource.load()) video->RemoveEncDataSink(this);
  }
  m_bRegistered.store(wanted);
}

// Reports a size once: 640x360 goes out with 0, the same size again is skipped, and 1280x720 then
// goes out with 1. It is called with m_clientLock held and takes m_sizeLock second, so code
// holding m_sizeLock mustn't wait for m_clientLock.
void CMediaSender::ReportSize(uint16_t width, uint16_t height) {
  if (!IsAccessPoint() || !SendGateOpen()) return;
  WBASELIB::WAutoLock guard(&m_sizeLock);
  if (m_bSizeReported && width == m_nReportedWidth && height == m_nReportedHeight) return;
  CGlobalInterface* global = GetGlobalInterface();
  if (IJwpAv* av = global ? global->GetJwpAv() : nullptr)
    av->ReportStream(GetStreamId().c_str(), width, height, 0, m_bSizeReported ? 1 : 0);
  m_bSizeReported = true;
  m_nReportedWidth = width;
  m_nReportedHeight = height;
}

// --- Packets of the send client ---

bool CMediaSender::SendQosV1(const uint8_t* data, uint32_t length) {
  // Comparing against the space left, rather than adding to `length`, keeps a huge length from
  // wrapping past the check.
  if (length > kV1QosStagingBytes - GetV1HeaderLength()) {
    AVMP_LOG(2, "SendQosV1 stmid[%d] packet of %u bytes over the staging buffer, refused", int(GetStmid()), length);
    return false;
  }
  uint8_t staging[kV1QosStagingBytes];
  WriteV1QosHeader(staging);
  const uint32_t header = GetV1HeaderLength();
  if (length > 0) std::memcpy(staging + header, data, length);
  // True means the packet was handed to the writer; the result of the write isn't looked at.
  Writer().Write(GetSessionId(), staging, header + length);
  return true;
}

// The route depends on the login form and the version. Under V1 pacing the packet is copied into
// the queue, since the caller's memory isn't kept; a full pool gives E_FAIL. A null packet counts
// as done.
HRESULT CMediaSender::OnQosData(const uint8_t* packet, uint32_t length, uint32_t, uint32_t) {
  if (packet == nullptr) return S_OK;
  if (!IsAccessPoint()) {
    Writer().WriteQosData(packet, length, GetSessionId());
  } else if (GetMediaVersion() != 1) {
    Writer().WriteQosDataJwp(packet, length, GetSessionId());
  } else if (m_pacer.V1Pacing()) {
    if (!m_pacer.QueueCopy(packet, length, MediaSenderPacketBuffer::kQosData)) {
      if (const uint32_t dropped = m_qosDrops.Drop(WBASELIB::WGetTickCount()))
        AVMP_LOG(2, "OnQosData stmid[%d] no free buff, freeBufNum:%d, BusyBufNum:%d, dropped:%u", int(GetStmid()),
                 int(m_pacer.FreeCount()), int(m_pacer.QueuedCount()), dropped);
      return E_FAIL;
    }
  } else if (!SendQosV1(packet, length)) {
    return E_FAIL;
  }
  return S_OK;
}

// Serves the unpaced path and V0 pacing. Under V1 pacing media packets come through
// GetDataUnitBuffer and SendDataUnitBuffer, so a call here is refused.
HRESULT CMediaSender::OnDataUnit(int32_t, const uint8_t* packet, uint32_t length, uint32_t, uint32_t) {
  if (m_pacer.V1Pacing()) {
    AVMP_LOG(2, "OnDataUnit v1pacing error");
    return E_FAIL;
  }
  if (packet == nullptr) return S_OK;
  if (!m_pacer.V0PacingOn()) {
    // The send path writes its header into the headroom, so it gets a copy it may change.
    uint8_t copy[2048];
    const uint32_t headroom = GetPacketHeadroom();
    // `length` leaves out the headroom, but `packet` must start with it: the copy below reads
    // headroom plus length bytes, which have to fit into 2048 together.
    if (length > sizeof(copy) - headroom) {
      if (const uint32_t dropped = m_oversizeDrops.Drop(WBASELIB::WGetTickCount()))
        AVMP_LOG(2, "OnDataUnit stmid[%d] packet of %u bytes over the send copy, dropped:%u", int(GetStmid()),
                 length, dropped);
      return E_FAIL;
    }
    std::memcpy(copy, packet, headroom + length);
    SendPacedPacket(copy, length);
    return S_OK;
  }
  if (!m_pacer.QueueCopy(packet, length, 0)) {
    if (const uint32_t dropped = m_dataUnitDrops.Drop(WBASELIB::WGetTickCount()))
      AVMP_LOG(2, "OnDataUnit stmid[%d] no free buff, freeBufNum:%d, BusyBufNum:%d, dropped:%u", int(GetStmid()),
               int(m_pacer.FreeCount()), int(m_pacer.QueuedCount()), dropped);
    return E_FAIL;
  }
  return S_OK;
}

HRESULT CMediaSender::OnP2pRttMsg(const char* streamId, uint32_t delayMs, uint16_t bufferDelay, uint8_t hopCount,
                                  const uint16_t* hopValues, uint32_t hopCountValues, const char* text,
                                  uint8_t value) {
  // The reporter reads `count` values: never more than the record holds.
  const auto count = uint8_t(hopCount < hopCountValues ? hopCount : hopCountValues);
  if (IJwpMds* mds = m_pMds.load()) mds->OnP2pRttMsg(streamId, delayMs, bufferDelay, count, hopValues, text, value);
  return S_OK;
}

// V1 packets reserve room in front for the media header, so SendPacedPacket can write it in place
// without moving the payload.
uint32_t CMediaSender::GetPacketHeadroom() { return GetMediaVersion() == 1 ? GetV1HeaderLength() : 0; }

// The caller fills the buffer and gives it back through SendDataUnitBuffer. Null means the pool is
// used up and the packet has to be dropped.
MediaSenderPacketBuffer* CMediaSender::GetDataUnitBuffer() {
  MediaSenderPacketBuffer* buffer = m_pacer.GetFreeBuffer();
  if (buffer == nullptr) {
    if (const uint32_t dropped = m_bufferMisses.Drop(WBASELIB::WGetTickCount()))
      AVMP_LOG(2, "GetDataUnitBuffer stmid[%d] no free buff, freeBufNum:%d, BusyBufNum:%d, dropped:%u",
               int(GetStmid()), int(m_pacer.FreeCount()), int(m_pacer.QueuedCount()), dropped);
  }
  return buffer;
}

// Takes the buffer over in either mode: outside V1 pacing it returns to the pool unsent, because
// keeping it would shrink the pool for good.
void CMediaSender::SendDataUnitBuffer(MediaSenderPacketBuffer* buffer) {
  if (!m_pacer.V1Pacing()) {
    AVMP_LOG(2, "SendDataUnitBuffer v1pacing error");
    m_pacer.Release(buffer);
    return;
  }
  if (buffer == nullptr) {
    AVMP_LOG(2, "SendDataUnitBuffer cast buffer error");
    return;
  }
  m_pacer.Submit(buffer);
}

// `data` points at the headroom and `length` counts what follows it. The V1 branch fills the
// headroom and sends both parts; the last branch has no headroom, so `data` is the packet itself.
void CMediaSender::SendPacedPacket(uint8_t* data, uint32_t length) {
  const uint16_t id = GetSessionId();
  const uint32_t headroom = GetPacketHeadroom();
  if (!IsAccessPoint()) {
    Writer().WriteAVData(data + headroom, length, id);
  } else if (GetMediaVersion() == 1) {
    WriteV1MediaHeader(data);
    Writer().Write(id, data, headroom + length);
  } else {
    Writer().WriteAVDataJwp(data, length, id);
  }
  auto* observer = m_pFeedbackObserver.load();
  // Notes what was sent so that OnTransportFeedback can be matched to it. The sequence number is
  // read from bytes 2 and 3, low byte first, hence the minimum of 4: 34 12 in hex gives 0x1234.
  if (m_bBwEst.load() && observer != nullptr && length >= 4) {
    const uint8_t* packet = data + headroom;
    observer->AddPacket(uint32_t(std::strtoul(GetStreamId().c_str(), nullptr, 10)),
                        uint16_t(packet[2] | (packet[3] << 8)), length, bitrate_controller::PacedPacketInfo{});
  }
}

// The pacer gets no result; a packet that is too large is logged and dropped in SendQosV1.
void CMediaSender::SendPacedQos(const uint8_t* data, uint32_t length) { SendQosV1(data, length); }

void CMediaSender::OnPacedPacketSent(uint32_t kind, uint32_t timeMs, uint32_t payloadLength, uint16_t sequence) {
  // Runs on the session thread, which Stop joins before the client goes.
  if (IAVQosClientS* client = m_pSendClient.load()) client->OnPacketSent(kind, timeMs, payloadLength, sequence);
}

// V1 video only. The estimate is processed first so the rate read after it is current; on false
// *kbps is left untouched.
bool CMediaSender::PollSendRate(uint32_t* kbps) {
  if (GetMediaType() != kMediaVideo || GetMediaVersion() != 1) return false;
  WBASELIB::WAutoLock guard(&m_clientLock);
  IAVQosClientS* client = m_pSendClient.load();
  if (client == nullptr) return false;
  client->ProcessBwe();
  *kbps = client->GetSendRateKbps();
  return true;
}

// --- Feedback ---

HRESULT CMediaSender::OnQosState(const QosState* state, uint32_t, uint32_t) {
  if (state == nullptr) return E_FAIL;
  if (auto* controller = m_pBitrateController.load()) {
    // The caller's state is const, so a copy takes the fixed remb value that the controller is to
    // see in place of the reported one.
    QosState copy = *state;
    copy.remb = 10000;
    controller->OnQosState(&copy);
  }
  if (auto* congestion = m_pController.load()) congestion->OnRttUpdate(int64_t(state->rtt));
  return S_OK;
}

// Passes one window with a count of 1, and only while window adaption is on. On a V1 session the
// call is logged but still carried out; sizes there come as a list through OnVideoWndSizeV1.
HRESULT CMediaSender::OnVideoWndSize(uint16_t width, uint16_t height) {
  if (GetMediaVersion() == 1) AVMP_LOG(2, "OnVideoWndSize mediav1 recv error");
  IVideoEncSource* source = m_pVideoSource.load();
  if (source != nullptr && m_bWndAdaptive.load()) {
    const IVideoEncSource::WndSize size{width, height, 1};
    source->AdjustVideoParamByWndSize(&size, 1);
  }
  return S_OK;
}

HRESULT CMediaSender::OnTransportFeedback(const uint8_t* feedback, uint32_t length) {
  auto* observer = m_pFeedbackObserver.load();
  if (observer == nullptr || !m_bBwEst.load()) return S_OK;
  auto parsed = bitrate_controller::TransportFeedback::ParseFrom(feedback, length);
  // As an HRESULT 1 is not a failure code, so a caller has to compare with S_OK to notice feedback
  // that couldn't be parsed.
  if (!parsed) return 1;
  observer->OnTransportFeedback(*parsed);
  return S_OK;
}

void CMediaSender::OnKeyframeRequest(const uint8_t*, uint32_t, uint32_t, uint32_t) {
  if (IVideoEncSource* source = m_pVideoSource.load()) source->ForceEncodeVideoKeyFrame();
}

// `windows` must point to `count` records laid out as IVideoEncSource::WndSize; the cast can't
// check that.
void CMediaSender::OnVideoWndSizeV1(const void* windows, uint32_t count) {
  if (IVideoEncSource* source = m_pVideoSource.load())
    source->AdjustVideoParamByWndSize(static_cast<const IVideoEncSource::WndSize*>(windows), count);
}

// True only if the video source accepted the rate; a rate of zero or less isn't passed on.
bool CMediaSender::OnV1NetBitrate(int32_t kbps, int32_t probeSuccessCount) {
  IVideoEncSource* source = m_pVideoSource.load();
  if (kbps <= 0 || source == nullptr) return false;
  return source->SetV1NetBitrate(uint32_t(kbps), uint32_t(probeSuccessCount)) == S_OK;
}

// After a spatial layer is dropped the earlier measurements describe a load that no longer exists,
// so probe rate and smoothed delta start over.
void CMediaSender::OnV1BWOveruse() {
  if (IVideoEncSource* source = m_pVideoSource.load()) source->AdjustSpatialLayer();
  m_pacer.ResetProbeRate();
  {
    WBASELIB::WAutoLock guard(&m_statLock);
    m_dSmoothedDelta = 0;
  }
  AVMP_LOG(2, "DoV1BWOveruse, drop slayer, clear SentStats");
}

void CMediaSender::OnNetworkChanged(uint32_t targetBitrateBps, uint32_t pacingBitrateBps, uint8_t, int32_t) {
  if (!m_bBwAdapt.load()) return;
  // Leaves 7 percent of the target unused by media: 1000000 gives 930000. Dividing first keeps the
  // product within 32 bits.
  const uint32_t mediaTarget = targetBitrateBps / 100 * 93;
  int k = 4;
  int r = 0;
  // Called from within the client's own processing: the client is alive here.
  if (IAVQosClientS* client = m_pSendClient.load()) client->GetFecParam(&k, &r);
  // Keeps the divisor below from being zero and treats an unset k like the default.
  if (k == 0) k = 4;
  // Video gets the part that remains after r repair packets for every k media packets: with k 4
  // and r 1, 930000 becomes 744000. Audio below gets the figure without this cut.
  if (IVideoEncSource* video = m_pVideoSource.load())
    video->SetV0NetBitRate(uint32_t(uint64_t(mediaTarget) * uint32_t(k) / uint32_t(k + r)));
  if (IAudioEncSource* audio = m_pAudioSource.load()) audio->SetParam(kAudioParamTargetBitrate, &mediaTarget, 4);
  if (GetMediaType() == kMediaVideo && m_bBwEst.load())
    m_pacer.UpdatePacingRate(pacingBitrateBps / 1000, WBASELIB::WGetTickCount());
}

bool CMediaSender::GetSendStatistic(uint16_t firstSequence, uint16_t lastSequence, int* delta, int* value1,
                                    int* value2) {
  if (delta == nullptr || value1 == nullptr || value2 == nullptr) return false;
  *delta = *value1 = *value2 = 0;
  WBASELIB::WAutoLock guard(&m_statLock);
  // Plain integers, not 16-bit arithmetic: a range that wraps, such as 65535 to 2, comes out
  // negative and is handled as reversed.
  const int n = int(lastSequence) - int(firstSequence) + 1;
  // An empty or reversed range says nothing about the delta: it stays.
  if (n <= 0) {
    *delta = int(m_dSmoothedDelta);
    return true;
  }
  // Integer steps: sequences 10 to 14 give n = 5, then 100 / 5 * 3 / 4 = 15, which lifts a
  // smoothed value of 0 to 1.5, returned as 1. Above 100 packets d is 0 and the average just
  // decays.
  const int d = (100 / n) * 3 / 4;
  m_dSmoothedDelta = m_dSmoothedDelta * 0.9 + d * (1 - 0.9);
  AVMP_LOG(2, "GetSendStatistic,  deltaOrig %u, deltaSmoo %u, wFirstRecvSeqNum %d, wLastRecvSeqNum %d", unsigned(d),
           unsigned(m_dSmoothedDelta), int(firstSequence), int(lastSequence));
  *delta = int(m_dSmoothedDelta);
  return true;
}

// Returns a copy made under the lock, so the result stays valid when a new tail arrives.
std::vector<uint8_t> CMediaSender::StoredTail() {
  WBASELIB::WAutoLock guard(&m_tspLock);
  const uint8_t* tail = m_tailBuffer.GetBuffer();
  return m_nTailLength > 0 ? std::vector<uint8_t>(tail, tail + m_nTailLength) : std::vector<uint8_t>{};
}

double CMediaSender::SmoothedDelta() {
  WBASELIB::WAutoLock guard(&m_statLock);
  return m_dSmoothedDelta;
}

uint32_t CMediaSender::GetSendByteRate() { return m_pacer.GetSendByteRate(WBASELIB::WGetTickCount()); }

}  // namespace wmultiavmp
