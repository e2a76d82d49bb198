#include "gantrel/sessionmanager/TcpPacketReader.h"

#include <algorithm>
#include <cstring>

#include "gantrel/sessionmanager/SessionLog.h"
#include "gantrel/sessionmanager/SessionPacket.h"
#include "gantrel/wnetwork/wnetdefine.h"

CTcpPacketReader::~CTcpPacketReader() { Reset(); }

bool CTcpPacketReader::Init(IMemoryAllocator* allocator, ITcpPacketCallback* callback) {
  if (allocator == nullptr || callback == nullptr) return false;
  m_pAllocator = allocator;
  m_pCallback = callback;
  return true;
}

void CTcpPacketReader::Reset() {
  m_packet.reset();
  m_headLen = 0;
}

bool CTcpPacketReader::CheckPacketHead(uint16_t wOwnSessionID, uint16_t wDstSessionID, uint16_t wSize,
                                       uint8_t bVersion, uint8_t bType) {
  if (wDstSessionID != wOwnSessionID) {
    SESS_LOG(SESS_LOG_TRACE, "CheckPacketHead error,wUserSessionID = %d, wDstSessionID = %d.\n", int(wOwnSessionID),
             int(wDstSessionID));
    return false;
  }
  if (wSize < kSessionHeadLen) {
    SESS_LOG(SESS_LOG_TRACE, "CheckPacketHead error,wPacketSize too small. wPacketSize = %d, DstSessionID = %d.\n",
             int(wSize), int(wDstSessionID));
    return false;
  }
  if (m_bVersion != kAnyVersion && bVersion != m_bVersion) {
    SESS_LOG(SESS_LOG_TRACE, "CheckPacketHead error,bVersion = %d.\n", int(bVersion));
    return false;
  }
  if (bType > SESSION_PACKET_HEARTBEATACK) {
    SESS_LOG(SESS_LOG_TRACE, "CheckPacketHead error,bPacketType = %d.\n", int(bType));
    return false;
  }
  return true;
}

bool CTcpPacketReader::ProcessTcpData(const WNET_EVENT& event, uint16_t wOwnSessionID, uint32_t* consumed) {
  if (consumed) *consumed = 0;
  if (m_pAllocator == nullptr || m_pCallback == nullptr) return false;
  if (event.dwSockID != m_dwLastSockID) {
    // Bytes of two connections never join.
    Reset();
    m_dwLastSockID = event.dwSockID;
  }
  const uint8_t* p = event.pData;
  const uint32_t total = p ? event.dwDataLen : 0;
  uint32_t remain = total;
  m_stop = false;
  bool result = true;
  while (remain > 0) {
    if (m_headLen < kSessionHeadLen) {
      const uint32_t take = std::min(kSessionHeadLen - m_headLen, remain);
      std::memcpy(m_head + m_headLen, p, take);
      m_headLen += take;
      p += take;
      remain -= take;
      if (m_headLen < kSessionHeadLen) break;
    }
    SessionPacketHead head;
    DecodeSessionHead(m_head, kSessionHeadLen, &head);
    if (!m_packet) {
      // The size is trusted only after the header passed; it is at least 5 from here on.
      if (!CheckPacketHead(wOwnSessionID, head.wDstSessionID, head.wSize, head.bVersion, head.bType)) return false;
      m_packet = WBufferRef(AllocWBuffer(m_pAllocator, head.wSize));
      uint32_t capacity = 0;
      if (m_packet) m_packet->GetBufferSize(&capacity);
      if (!m_packet || capacity < head.wSize) {
        m_packet.reset();
        SESS_LOG(SESS_LOG_TRACE, "Process TcpPacket error,out of memory,wPacketSize = %d, DstSessionID = %d.\n",
                 int(head.wSize), int(head.wDstSessionID));
        return false;
      }
      m_packet->AppendData(m_head, kSessionHeadLen);
    }
    const uint32_t have = m_packet->DataLen();
    const uint32_t missing = head.wSize - have;
    if (remain < missing) {
      if (m_packet->AppendData(p, remain) == E_OUTOFMEMORY) {
        SESS_LOG(SESS_LOG_TRACE,
                 "Process TcpPacket error,Append data OUTOFMEMORY,wPacketSize = %d, DstSessionID = %d, total datalen = "
                 "%d, remainLen = %d, revcLength = %d..\n",
                 int(head.wSize), int(head.wDstSessionID), int(have), int(remain), int(event.dwDataLen));
        return false;
      }
      remain = 0;
      break;
    }
    if (missing > 0 && m_packet->AppendData(p, missing) == E_OUTOFMEMORY) {
      SESS_LOG(SESS_LOG_TRACE,
               "Process TcpPacket error,Append data OUTOFMEMORY,wPacketSize = %d, DstSessionID = %d, total datalen = "
               "%d, remainLen = %d, revcLength = %d.\n",
               int(head.wSize), int(head.wDstSessionID), int(have), int(remain), int(event.dwDataLen));
      return false;
    }
    p += missing;
    remain -= missing;
    WBufferRef packet = std::move(m_packet);
    m_headLen = 0;
    result = m_pCallback->OnTcpPacket(head.wDstSessionID, event, packet.get(), wOwnSessionID);
    if (m_stop) break;
  }
  if (consumed) *consumed = total - remain;
  return result;
}
