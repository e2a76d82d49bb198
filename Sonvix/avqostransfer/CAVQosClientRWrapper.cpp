/*
 * Puts one lasting receive client in front of two generation-specific ones and swaps them when the
 * incoming messages change generation. Bytes enter through WriteDataUnit, the parser turns them
 * into handler calls on this object, and the handlers forward to the inner client; those for media
 * first make their generation current. Settings are stored here as well as passed on, because
 * Switch builds a fresh inner client and must replay them. One lock covers settings, parsing and
 * the timer, and the handlers rely on it being held.
 */
#include "Sonvix/avqostransfer/CAVQosClientRWrapper.h"

#include "Sonvix/avqostransfer/CAVQosClientR.h"
#include "Sonvix/avqostransfer/QosLog.h"
#include "Sonvix/avqostransfer/v1clientr.h"

namespace avqos_transfer {

namespace {
constexpr int32_t kWrapperVideoType = 2;
}  // namespace

CAVQosClientRWrapper::CAVQosClientRWrapper(int32_t mediaType, uint32_t channelId, uint32_t sessionId,
                                           IAVQosMsgCallback* msgCallback, int32_t protocol)
    : m_mediaType(mediaType), m_channelId(channelId), m_sessionId(sessionId), m_msgCallback(msgCallback) {
  WBASELIB::WAutoLock guard(&m_lock);
  if (mediaType == kWrapperVideoType) {
    // The two checks build a client only when m_generation differs from their own, so its starting
    // value must be neither kV0 nor kV1.
    if (protocol == 1) {
      CheckV1Receiver(channelId, sessionId);
    } else {
      CheckV0Receiver(channelId, sessionId);
    }
  } else {
    // Set directly, so the client is built whatever m_generation held before and no change is
    // logged.
    m_generation = kV0;
    Switch(kV0);
  }
  // Connected after the inner client exists, because several handlers use m_inner without testing
  // it.
  m_parser.SetMsgProcessor(this);
  m_parser.m_pMsgCallback = msgCallback;
}

CAVQosClientRWrapper::~CAVQosClientRWrapper() {
  WBASELIB::WAutoLock guard(&m_lock);
  // The inner client holds a plain pointer to m_parser, so it goes first, while the parser is
  // still alive.
  m_inner.reset();
}

// Call with the lock held; the callers set m_generation themselves. The new client starts with
// empty counters, decoder and RTT history, and only the settings replayed below carry over.
void CAVQosClientRWrapper::Switch(int32_t generation) {
  std::unique_ptr<CAVQosClientRBase> next;
  if (generation == kV1) {
    next = std::make_unique<CAVQosClientRV1>(m_mediaType, m_channelId, m_sessionId, m_msgCallback);
  } else {
    next = std::make_unique<CAVQosClientR>(m_mediaType, m_channelId, m_sessionId, m_msgCallback);
  }
  // This destroys the previous client, so Switch must not be reached from a call still running
  // inside it.
  m_inner = std::move(next);
  // Must come before SetVideoWndSize below: CAVQosClientR writes the size through the parser and
  // skips it when the pointer is null.
  m_inner->m_pParser = &m_parser;
  m_inner->SetNackParam(m_nackEnabled);
  m_inner->SetCallback(m_msgCallback, m_sampleCallback);
  m_inner->SetMediaId(m_mediaId);
  m_inner->SetStmId(m_stmid);
  m_inner->SetMaxRecvFrameRate(m_maxRecvFrameRate);
  // Repeats the last window size to the sender on behalf of the new client. A size with a zero
  // side is not replayed.
  if (m_mediaType == kWrapperVideoType && m_wndWidth != 0 && m_wndHeight != 0) {
    m_inner->SetVideoWndSize(m_wndWidth, m_wndHeight);
  }
}

// Runs for each first-generation data unit, so the usual case is one comparison. A single message
// of the other generation is enough to switch.
void CAVQosClientRWrapper::CheckV0Receiver(uint32_t channelId, uint32_t sessionId) {
  if (m_generation == kV0) return;
  AVQOS_LOG(2, "CheckV0Receiver [%d,%d] curType:%d", channelId, sessionId, m_generation);
  m_generation = kV0;
  Switch(kV0);
}

void CAVQosClientRWrapper::CheckV1Receiver(uint32_t channelId, uint32_t sessionId) {
  if (m_generation == kV1) return;
  AVQOS_LOG(2, "CheckV1Receiver [%d,%d] curType:%d", channelId, sessionId, m_generation);
  m_generation = kV1;
  Switch(kV1);
}

bool CAVQosClientRWrapper::HasInner(const char* error) {
  if (m_inner) return true;
  // The text goes through %s so that a percent sign in it would not be read as a format.
  AVQOS_LOG(2, "%s", error);
  return false;
}

// The pointer may be null and holds good only during the call: once the lock is released, a Switch
// can destroy the client.
void CAVQosClientRWrapper::Inspect(const std::function<void(CAVQosClientRBase*)>& look) {
  WBASELIB::WAutoLock guard(&m_lock);
  look(m_inner.get());
}

int32_t CAVQosClientRWrapper::CurrentGeneration() {
  WBASELIB::WAutoLock guard(&m_lock);
  return m_generation;
}

HRESULT CAVQosClientRWrapper::SetCallback(IAVQosMsgCallback* msgCallback, IAVQosSampleCallback* sampleCallback) {
  WBASELIB::WAutoLock guard(&m_lock);
  // The message callback changes in the parser only; the inner client is still handed the one
  // given at construction. The sample callback is kept for the next Switch.
  m_parser.m_pMsgCallback = msgCallback;
  m_sampleCallback = sampleCallback;
  if (m_inner) m_inner->SetCallback(m_msgCallback, sampleCallback);
  return S_OK;
}

HRESULT CAVQosClientRWrapper::WriteDataUnit(const uint8_t* data, uint32_t length) {
  WBASELIB::WAutoLock guard(&m_lock);
  // The handlers further down run inside this call, on this thread. The result is S_OK whatever
  // the parser made of the bytes.
  m_parser.Parse(data, length, m_channelId, m_sessionId);
  return S_OK;
}

// Takes the same road as media, since the parser sorts the messages. The lock is taken in
// WriteDataUnit, not here as well.
HRESULT CAVQosClientRWrapper::WriteQosData(const uint8_t* data, uint32_t length) {
  return WriteDataUnit(data, length);
}

HRESULT CAVQosClientRWrapper::GetQosState(QosState* state) {
  if (state == nullptr) return E_POINTER;
  WBASELIB::WAutoLock guard(&m_lock);
  if (!HasInner("GetQosState error")) return E_FAIL;
  return m_inner->GetQosState(state);
}

// Needs no lock: the three members are set by the constructor and not changed afterwards. Any out
// pointer may be null.
HRESULT CAVQosClientRWrapper::GetMediaInfo(int* mediaType, int* channelId, void*, int* sessionId) {
  if (mediaType != nullptr) *mediaType = m_mediaType;
  if (channelId != nullptr) *channelId = static_cast<int>(m_channelId);
  if (sessionId != nullptr) *sessionId = static_cast<int>(m_sessionId);
  return S_OK;
}

HRESULT CAVQosClientRWrapper::SetVideoWndSize(uint16_t width, uint16_t height) {
  WBASELIB::WAutoLock guard(&m_lock);
  m_wndWidth = width;
  m_wndHeight = height;
  // The size is already stored, so the call counts as done and a later Switch sends it.
  if (!HasInner("SetVideoWndSize error")) return S_OK;
  return m_inner->SetVideoWndSize(width, height);
}

uint32_t CAVQosClientRWrapper::GetStmId() {
  WBASELIB::WAutoLock guard(&m_lock);
  return m_inner ? m_inner->GetStmId() : 0;
}

void CAVQosClientRWrapper::SetStmId(uint32_t stmid) {
  WBASELIB::WAutoLock guard(&m_lock);
  m_stmid = stmid;
  if (m_inner) m_inner->SetStmId(stmid);
}

void CAVQosClientRWrapper::SetNackParam(bool enable) {
  WBASELIB::WAutoLock guard(&m_lock);
  m_nackEnabled = enable;
  if (HasInner("SetNackParam error")) m_inner->SetNackParam(enable);
}

void CAVQosClientRWrapper::SetMaxRecvFrameRate(uint32_t framesPerSecond) {
  WBASELIB::WAutoLock guard(&m_lock);
  m_maxRecvFrameRate = framesPerSecond;
  if (HasInner("SetMaxRecvFrameRate error")) m_inner->SetMaxRecvFrameRate(framesPerSecond);
}

void CAVQosClientRWrapper::SetMediaId(const std::string& mediaId) {
  WBASELIB::WAutoLock guard(&m_lock);
  m_mediaId = mediaId;
  if (m_inner) m_inner->SetMediaId(mediaId);
}

void CAVQosClientRWrapper::ProcessReverseTimestamp(uint16_t timestamp, uint16_t bufferDelay, const char* text,
                                                   uint8_t value) {
  WBASELIB::WAutoLock guard(&m_lock);
  if (m_inner) m_inner->ProcessReverseTimestamp(timestamp, bufferDelay, text, value);
}

void CAVQosClientRWrapper::OnReverseForceEncodeVideoKeyframe() {
  WBASELIB::WAutoLock guard(&m_lock);
  if (m_inner) m_inner->OnReverseForceEncodeVideoKeyframe();
}

// Without an inner client the out values stay untouched, so the caller should set them beforehand.
void CAVQosClientRWrapper::GetRecvStatistic(int* lossRate, int* rtt, int* rttJitter, int* frameRate, int* kbps) {
  WBASELIB::WAutoLock guard(&m_lock);
  if (m_inner) m_inner->GetRecvStatistic(lossRate, rtt, rttJitter, frameRate, kbps);
}

// Reaches only the client installed now; CAVQosClientR ignores it.
void CAVQosClientRWrapper::SetRecvPaused(bool paused) {
  WBASELIB::WAutoLock guard(&m_lock);
  if (m_inner) m_inner->SetRecvPaused(paused);
}

// Holding the lock keeps a Switch from destroying the client in the middle of its timer step.
void CAVQosClientRWrapper::OnTimer() {
  WBASELIB::WAutoLock guard(&m_lock);
  if (m_inner) m_inner->OnTimer();
}

// The handlers run inside Parse, so the lock is already held.

bool CAVQosClientRWrapper::OnDataUnit(uint8_t k, uint8_t r, uint16_t sequence, const uint8_t* items,
                                      uint32_t itemCount, uint32_t itemLength, uint32_t channelId,
                                      uint32_t sessionId) {
  // After this check a first-generation client is installed, so m_inner needs no test.
  CheckV0Receiver(channelId, sessionId);
  return m_inner->OnDataUnit(k, r, sequence, items, itemCount, itemLength, channelId, sessionId);
}

// CAVQosClientR inherits an empty OnCfgMsg, so for this generation the effect of the message is
// the switch itself.
void CAVQosClientRWrapper::OnCfgMsg(const uint8_t* cfg, uint32_t channelId, uint32_t sessionId) {
  CheckV0Receiver(channelId, sessionId);
  m_inner->OnCfgMsg(cfg, channelId, sessionId);
}

void CAVQosClientRWrapper::OnDataUnitV1MediaSeg(uint16_t sequence, const uint8_t* payload, uint32_t length,
                                                uint8_t keyFlag, uint8_t spatialId, uint8_t temporalId,
                                                uint32_t channelId, uint32_t sessionId) {
  // The switch has to come first: a first-generation client inherits AVQosV1Ignored for these
  // messages, and the segment would be lost on it.
  CheckV1Receiver(channelId, sessionId);
  m_inner->OnDataUnitV1MediaSeg(sequence, payload, length, keyFlag, spatialId, temporalId, channelId, sessionId);
}

void CAVQosClientRWrapper::OnDataUnitV1NackPacket(uint16_t sequence, const uint8_t* payload, uint32_t length,
                                                  uint8_t keyFlag, uint8_t spatialId, uint8_t temporalId,
                                                  uint32_t channelId, uint32_t sessionId) {
  CheckV1Receiver(channelId, sessionId);
  m_inner->OnDataUnitV1NackPacket(sequence, payload, length, keyFlag, spatialId, temporalId, channelId, sessionId);
}

void CAVQosClientRWrapper::OnDataUnitV1ProbePacket(uint16_t sequence, const uint8_t* payload, uint32_t length,
                                                   uint8_t keyFlag, uint8_t spatialId, uint8_t temporalId,
                                                   uint32_t channelId, uint32_t sessionId) {
  // A probe packet is enough to bring in the second generation, even before the first media
  // segment.
  CheckV1Receiver(channelId, sessionId);
  m_inner->OnDataUnitV1ProbePacket(sequence, payload, length, keyFlag, spatialId, temporalId, channelId, sessionId);
}

void CAVQosClientRWrapper::OnDataUnitV1FecPacket(const uint8_t* payload, uint32_t length, uint16_t firstSequence,
                                                 uint32_t memberMask, uint8_t repairIndex, uint32_t channelId,
                                                 uint32_t sessionId) {
  // If a FEC packet is the first to arrive, the client that can use it is created here and
  // receives it.
  CheckV1Receiver(channelId, sessionId);
  m_inner->OnDataUnitV1FecPacket(payload, length, firstSequence, memberMask, repairIndex, channelId, sessionId);
}

void CAVQosClientRWrapper::OnVideoEncInfoV1(const uint8_t* body, uint32_t channelId, uint32_t sessionId) {
  // Encoder information selects the generation as media does, so it can arrive ahead of the first
  // segment.
  CheckV1Receiver(channelId, sessionId);
  m_inner->OnVideoEncInfoV1(body, channelId, sessionId);
}

// The handlers from here on never switch. Apart from OnVideoWndWidth they forward to the installed
// client, or log and drop the message when there is none.
void CAVQosClientRWrapper::OnState(const QosState& state, uint16_t reportSequence, uint32_t channelId,
                                   uint32_t sessionId, uint8_t flags) {
  if (HasInner("OnState error, m_upQSImpl null")) m_inner->OnState(state, reportSequence, channelId, sessionId, flags);
}

// A receive client writes this message itself, from SetVideoWndSize, so an incoming one is logged
// and not forwarded.
void CAVQosClientRWrapper::OnVideoWndWidth(uint16_t, uint16_t, uint32_t, uint32_t) {
  AVQOS_LOG(2, "OnVideoWndWidth error, client recv");
}

// In CAVQosClientR this ends in the empty body of the base: that client writes NACKs and does not
// answer them.
void CAVQosClientRWrapper::OnNACK(const uint8_t* entries, uint32_t count, uint32_t channelId, uint32_t sessionId) {
  if (HasInner("OnNACK error, m_upQSImpl null")) m_inner->OnNACK(entries, count, channelId, sessionId);
}

// CAVQosClientR acts on this one: it answers a request to the ids passed here and measures a
// reply.
void CAVQosClientRWrapper::OnRttMsg(const uint8_t* record, uint32_t channelId, uint32_t sessionId) {
  if (HasInner("OnRttMsg error, m_upQSImpl null")) m_inner->OnRttMsg(record, channelId, sessionId);
}

void CAVQosClientRWrapper::OnDelayMsg(const QosDelayMsg& delay, uint32_t channelId, uint32_t sessionId) {
  if (HasInner("OnDelayMsg error, m_upQSImpl null")) m_inner->OnDelayMsg(delay, channelId, sessionId);
}

void CAVQosClientRWrapper::OnTransportFeedback(const uint8_t* body, uint32_t length, uint32_t channelId,
                                               uint32_t sessionId) {
  if (HasInner("OnTransportFeedback error, m_upQSImpl null")) {
    m_inner->OnTransportFeedback(body, length, channelId, sessionId);
  }
}

// An acknowledgement leaves the installed generation alone; a first-generation client takes it
// through AVQosV1Ignored.
void CAVQosClientRWrapper::OnVideoEncInfoV1Ack(uint32_t version, uint32_t channelId, uint32_t sessionId) {
  if (HasInner("OnVideoEncInfoV1Ack error, m_upQSImpl null")) m_inner->OnVideoEncInfoV1Ack(version, channelId, sessionId);
}

void CAVQosClientRWrapper::OnWndInfoV1Ack(uint32_t version, uint32_t channelId, uint32_t sessionId) {
  if (HasInner("OnWndInfoV1Ack error, m_upQSImpl null")) m_inner->OnWndInfoV1Ack(version, channelId, sessionId);
}

void CAVQosClientRWrapper::OnKeyframeMsg(const uint8_t* record, uint32_t channelId, uint32_t sessionId) {
  if (HasInner("OnKeyframeMsg error, m_upQSImpl null")) m_inner->OnKeyframeMsg(record, channelId, sessionId);
}

// Does not switch, although the message belongs to the second generation. Among incoming messages
// only data units, configuration and encoder information decide which client is installed.
void CAVQosClientRWrapper::OnVideoWndSizeV1(const uint8_t* body, uint32_t channelId, uint32_t sessionId) {
  if (HasInner("OnVideoWndSizeV1 error, m_upQSImpl null")) m_inner->OnVideoWndSizeV1(body, channelId, sessionId);
}

void CAVQosClientRWrapper::OnNackReqV1(const std::vector<uint16_t>& sequences, uint32_t channelId,
                                       uint32_t sessionId) {
  if (HasInner("OnNackReqV1 error, m_upQSImpl null")) m_inner->OnNackReqV1(sequences, channelId, sessionId);
}

void CAVQosClientRWrapper::OnV1RecvInfoFeedback(const uint8_t* body, uint32_t channelId, uint32_t sessionId) {
  if (HasInner("OnV1RecvInfoFeedback error, m_upQSImpl null")) {
    m_inner->OnV1RecvInfoFeedback(body, channelId, sessionId);
  }
}

}  // namespace avqos_transfer
