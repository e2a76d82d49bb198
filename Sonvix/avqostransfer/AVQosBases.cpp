/*
 * Gives the receive client and the server of both generations their shared defaults: construction,
 * callback registration, and the relay of delay messages. The write methods here only log the ids
 * and answer S_OK without looking at the data.
 */
#include "Sonvix/avqostransfer/AVQosBases.h"

#include <cstdlib>

#include "Sonvix/avqostransfer/QosLog.h"
#include "base/WClock.h"

namespace avqos_transfer {

CAVQosClientRBase::CAVQosClientRBase(int32_t mediaType, uint32_t channelId, uint32_t sessionId,
                                     IAVQosMsgCallback* msgCallback)
    : m_channelId(channelId), m_sessionId(sessionId), m_pMsgCallback(msgCallback), m_mediaType(mediaType) {}

HRESULT CAVQosClientRBase::WriteDataUnit(const uint8_t*, uint32_t) {
  AVQOS_LOG(2, "WriteDataUnit error [%u, %u]", m_channelId, m_sessionId);
  return S_OK;
}

HRESULT CAVQosClientRBase::WriteQosData(const uint8_t*, uint32_t) {
  AVQOS_LOG(2, "WriteQosData error [%u, %u]", m_channelId, m_sessionId);
  return S_OK;
}

CAVQosServerBase::CAVQosServerBase(int32_t mediaType) : m_mediaType(mediaType) {
  // rand has one state for the process, so each new server reseeds it for all users.
  std::srand(WBASELIB::WGetTickCount());
}

HRESULT CAVQosServerBase::SetCallback(IAVQosMsgCallback* msgCallback, IAVQosServerObserver* observer) {
  AVQOS_LOG(2, "SetCallback[%p] msgcb=%p, qosobserver=%p [%u, %u]", static_cast<void*>(this),
            static_cast<void*>(msgCallback), static_cast<void*>(observer), m_sourceChannelId, m_sourceSessionId);
  m_pMsgCallback = msgCallback;
  m_pObserver = observer;
  return S_OK;
}

HRESULT CAVQosServerBase::WriteDataUnit(const uint8_t*, uint32_t, uint32_t channelId, uint32_t sessionId) {
  AVQOS_LOG(2, "WriteDataUnit error [%u, %u]", channelId, sessionId);
  return S_OK;
}

HRESULT CAVQosServerBase::WriteQosData(const uint8_t*, uint32_t, uint32_t channelId, uint32_t sessionId) {
  AVQOS_LOG(2, "WriteQosData error [%u, %u]", channelId, sessionId);
  return S_OK;
}

// The incoming ids are ignored; the copy goes to the stored source ids. A message that arrives
// with hop count 0 and one RTT leaves with hop count 1 and two RTTs.
void CAVQosServerBase::OnDelayMsg(const QosDelayMsg& delay, uint32_t, uint32_t) {
  if (m_pParser == nullptr) return;
  QosDelayMsg relayed = delay;
  ++relayed.hopCount;
  // Only the low 16 bits travel: 70000 would go out as 4464.
  relayed.hopRtts.push_back(static_cast<uint16_t>(m_lastRttSample & 0xFFFF));
  m_pParser->WriteDelayMsg(relayed, m_sourceChannelId, m_sourceSessionId);
}

}  // namespace avqos_transfer
