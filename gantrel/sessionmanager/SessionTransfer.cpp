// CWSession: Sending and receiving data: the send window, the ack buffer and its acknowledgements,
// the delivery of received payloads and the socket buffers sized from traffic.
#include "gantrel/sessionmanager/Session.h"

#include <algorithm>
#include <cstring>

#include "base/WClock.h"
#include "gantrel/sessionmanager/GlobalConfig.h"
#include "gantrel/sessionmanager/SessionEventQueue.h"
#include "gantrel/sessionmanager/SessionLog.h"
#include "gantrel/sessionmanager/SessionPacket.h"
#include "gantrel/sessionmanager/SessionSecurity.h"
#include "gantrel/wnetwork/iwnetwork.h"
#include "gantrel/wnetwork/wnetdefine.h"

using WNET_NETWORK::IPv4Text;

namespace {

// A reliable packet carries its sequence number after the plain head. The same length sizes
// outgoing packets in SendData and finds the payload on receipt, so both directions must use it.
uint32_t DataHeadLen(uint8_t sessionType) {
  return sessionType == SESSION_TYPE_RELIABLE ? kSessionReliableHeadLen : kSessionHeadLen;
}

// x lies in [a, b) taken circularly on 16 bits.
bool SeqIn(uint16_t x, uint16_t a, uint16_t b) { return a <= b ? (a <= x && x < b) : (x >= a || x < b); }

// The receive window is measured over this long before the receive buffer is checked.
constexpr uint32_t kMeasureMs = 5000;
// Over a window of exactly 5000 ms this is reached at 312500 bytes: 312500 * 8 / 5000 = 500.
constexpr double kRecvRateKbps = 500;
constexpr uint32_t kMinRecvBuffer = 0x10000;
// Tested before doubling, so it decides whether the limit still grows and does not cap the result:
// 0x30000 becomes 0x60000.
constexpr uint32_t kMaxSendQueueLimit = 0x40000;

}  // namespace

// Checks state, size and window in that order, then passes the message to the KCP channel or to
// SendDataPacket. When the window check answers E_PENDING nothing has been taken, and the owner
// must send the message again after SESSION_EVENT_SENDREADY.
HRESULT CWSession::SendData(const uint8_t* data, uint32_t length) {
  CRankedAutoLock guard(&m_lock);
  // While the connection is being restored a reliable TCP session queues what is sent.
  const bool open = m_state == SESSION_STATE_CREATED || m_state == SESSION_STATE_WAITRECONNECT ||
                    m_state == SESSION_STATE_RECONNECTING;
  // Once m_bPreClose is set the session only waits for outstanding acknowledgements, so new data
  // is refused.
  if (m_bPreClose || !open || !m_pConfig) return E_FAIL;
  if (!data && length > 0) return E_INVALIDARG;
  // KCP cuts a message into segments itself; every other message is one packet.
  const bool kcp = m_bHasKcp.load();
  const bool block = m_bSecurityType == SESSION_SECURITY_AES_ECB || m_bSecurityType == SESSION_SECURITY_SM4_ECB;
  // The sum is 64 bits wide so that a length near the 32-bit limit cannot wrap and pass the checks
  // below. In a block mode, 20 payload bytes count as 33.
  const uint64_t size = DataHeadLen(m_bSessionType) + (block ? uint64_t(SessionBlockCipherTextLen(length)) : length);
  // SessionBlockCipherTextLen answers 0 on overflow, which would leave `size` at the bare head
  // length and look acceptable, so that case is tested separately.
  if (!kcp && (size > kSessionMaxPacketLen || (block && SessionBlockCipherTextLen(length) == 0))) {
    SESS_LOG(SESS_LOG_TRACE, "Max data packet,datalen = %d,session = %d.\n", int(length), int(m_wLocalID));
    return E_INVALIDARG;
  }
  // The socket layer sends a datagram whole or not at all.
  if (!kcp && !m_bTcp && size > WNET_UDP_MAX_DATAGRAM) {
    SESS_LOG(SESS_LOG_TRACE, "Max udp data packet,datalen = %d,packet size = %d,max size = %d,session = %d.\n",
             int(length), int(size), int(WNET_UDP_MAX_DATAGRAM), int(m_wLocalID));
    return E_INVALIDARG;
  }
  // Remembers that the owner was turned away; CheckSendReady posts SENDREADY only while this is
  // set.
  m_bAppBlocked = WindowBlocked() ? 1 : 0;
  if (m_bAppBlocked) {
    ++m_dwBlockedCount;
    const uint32_t now = WBASELIB::WGetTickCount();
    // One line at most per minute, carrying the number of refusals since the last one.
    if (now - m_dwLastBlockLog > 60000) {
      SESS_LOG(SESS_LOG_TRACE, "AckBuffer blocked %d times,sessionid = %d,ack buffer len = %d,count = %d.\n",
               int(m_dwBlockedCount), int(m_wLocalID), int(m_dwAckBytes), int(m_ackBuffer.size()));
      m_dwBlockedCount = 0;
      m_dwLastBlockLog = now;
    }
    return E_PENDING;
  }
  if (kcp) return SendKcp(data, length);
  return SendDataPacket(data, length);
}

// SendData gets here holding m_lock, so m_kcpLock nests inside it. Taking the two in the opposite
// order elsewhere could deadlock.
bool CWSession::WindowBlocked() const {
  if (m_bHasKcp.load()) {
    CRankedAutoLock kcp(&m_kcpLock);
    // m_bHasKcp was read before the lock was taken, so the channel itself is checked again under
    // it.
    if (!m_kcp) return false;
    // A full send queue holds every kind back (the channel would refuse the message);
    // reliable sessions also stop at the send window.
    if (m_kcp->WaitSnd() >= kKcpSendQueueLimit) return true;
    return m_bSessionType == SESSION_TYPE_RELIABLE && m_kcp->PendingBytes() > m_dwSendWindow;
  }
  // Other sessions do not wait for acknowledgements, so no window applies to them.
  if (m_bSessionType != SESSION_TYPE_RELIABLE) return false;
  // Going over the window blocks only from the seventh packet on, so a few large packets still
  // pass. The limit of 50000 packets belongs with the + 50000 in OnAck: numbers from there round
  // to the front are taken for old acknowledgements, and buffered packets must not reach into that
  // range.
  return (m_dwAckBytes > m_dwSendWindow && m_ackBuffer.size() > 6) || m_ackBuffer.size() >= 50000;
}

// Builds one packet and writes it. Without acknowledgements the write's result goes back to the
// caller; on an acknowledged TCP session the packet is kept in m_ackBuffer and S_OK means
// accepted, not yet written.
HRESULT CWSession::SendDataPacket(const uint8_t* data, uint32_t length) {
  WBufferRef packet(m_pConfig->m_msgWriter.MakeSessionData(m_wPeerID, m_bVersion, m_wNextSendSeq, m_pSecurity,
                                                           m_bSessionType, data, length));
  if (!packet) {
    SESS_LOG(SESS_LOG_TRACE, "Send data failed,out of memory,sessionid = %d,datalen = %d.\n", int(m_wLocalID),
             int(length));
    return E_OUTOFMEMORY;
  }
  if (packet->DataLen() >= 0x10000) {
    SESS_LOG(SESS_LOG_TRACE, "Max data packet,datalen = %d,session = %d.\n", int(length), int(m_wLocalID));
    return E_INVALIDARG;
  }
  HRESULT hr = S_OK;
  if (!IsAckedTcp()) {
    hr = m_pConfig->m_msgWriter.WriteBuffer(packet.get(), m_dwSockID, m_bTcp, m_dwRemoteIP, m_wRemotePort);
    m_bSockBlocked = hr == E_PENDING;
    if (hr == E_PENDING && !m_bTcp) {
      // The socket layer's send queue is full: let it hold more.
      uint32_t limit = 0;
      uint32_t len = sizeof(limit);
      m_pConfig->m_pNetwork->GetUdpSockOpt(m_dwSockID, WNET_OPT_SEND_QUEUE_LIMIT, &limit, &len);
      if (limit < kMaxSendQueueLimit) {
        const uint32_t doubled = limit * 2;
        SESS_LOG(SESS_LOG_TRACE,
                 "Adjust session sock send buffer,sessionid = %d,sock = %d,old size = %d,current size = %d.\n",
                 int(m_wLocalID), int(m_dwSockID), int(limit), int(doubled));
        len = sizeof(doubled);
        m_pConfig->m_pNetwork->SetUdpSockOpt(m_dwSockID, WNET_OPT_SEND_QUEUE_LIMIT, &doubled, &len);
      }
    }
  } else {
    // The packet stays in the ack buffer until the peer acknowledges it, so it leaves
    // later if it cannot leave now: the answer is S_OK.
    SendAck();
    // Older unsent packets go first. If some remain, the new packet is not written either, because
    // the peer expects consecutive sequence numbers.
    if (m_dwUnsent > 0) ResendFailedData();
    bool written = false;
    if (m_dwUnsent == 0) {
      const HRESULT wr =
          m_pConfig->m_msgWriter.WriteBuffer(packet.get(), m_dwSockID, m_bTcp, m_dwRemoteIP, m_wRemotePort);
      written = SUCCEEDED(wr);
      m_bSockBlocked = wr == E_PENDING;
    }
    // Read before the push, which moves `packet` away.
    const uint32_t bytes = packet->DataLen();
    m_ackBuffer.push_back(AckedPacket{std::move(packet), m_wNextSendSeq});
    // The unsent packets are the last m_dwUnsent entries of m_ackBuffer. ResendFailedData and
    // OnAck both count on that, so entries may only be added at the back.
    if (!written) ++m_dwUnsent;
    m_dwAckBytes += bytes;
    ++m_wNextSendSeq;
  }
  // A packet that was only buffered is counted here too, which is why ResendFailedData leaves
  // these totals alone. The bytes are payload without head or padding.
  if (hr == S_OK) {
    ++m_dwSentPackets;
    m_dwSentBytes += length;
    // The KCP channel writes again by itself what is not acknowledged: for a KCP session
    // the last data write is the owner's last message the channel took (SendKcp).
    if (!m_bHasKcp.load()) m_dwLastDataWrite = WBASELIB::WGetTickCount();
  }
  return hr;
}

// Writes the unsent tail of the ack buffer, oldest first. The packets stay buffered afterwards,
// since only an acknowledgement removes them.
void CWSession::ResendFailedData() {
  if (m_dwUnsent < 1) return;
  SendAck();
  // A count above the buffer size would make the index below wrap.
  if (m_ackBuffer.size() < m_dwUnsent) {
    SESS_LOG(SESS_LOG_TRACE, "Program exception,sendfailed value too big,sendfailed = %d,ackbuffersize = %d.\n",
             int(m_dwUnsent), int(m_ackBuffer.size()));
    m_dwUnsent = uint32_t(m_ackBuffer.size());
  }
  // The packets leave together in gathered writes rather than one write each.
  const uint32_t sock = m_dwSockID;
  // The hold must be released on every way out, so a failed write leaves the loop by break and not
  // by return. `sock` makes both calls name the same socket.
  if (m_bTcp) m_pConfig->m_pNetwork->HoldTcpSend(sock, true);
  while (m_dwUnsent > 0) {
    // With 5 packets buffered and 2 unsent this is index 3, the oldest one not yet written.
    IWBuffer* packet = m_ackBuffer[m_ackBuffer.size() - m_dwUnsent].packet.get();
    const HRESULT hr = m_pConfig->m_msgWriter.WriteBuffer(packet, m_dwSockID, m_bTcp, m_dwRemoteIP, m_wRemotePort);
    // Stopping at the first failure keeps the order; the rest waits for the next call.
    if (FAILED(hr)) {
      m_bSockBlocked = hr == E_PENDING;
      break;
    }
    m_dwLastDataWrite = WBASELIB::WGetTickCount();
    --m_dwUnsent;
  }
  if (m_bTcp) m_pConfig->m_pNetwork->HoldTcpSend(sock, false);
}

// Acknowledgements are cumulative: `ack` is the last number the peer received, and it releases
// that packet and all before it. With 100 to 104 buffered, 104 unsent and ack = 102, packets 100
// to 102 go and 103 becomes the front.
void CWSession::OnAck(uint16_t ack) {
  if (!m_ackBuffer.empty()) {
    const uint16_t s0 = m_ackBuffer.front().seq;
    const uint32_t count = uint32_t(m_ackBuffer.size());
    if (count < m_dwUnsent) {
      SESS_LOG(SESS_LOG_TRACE, "Program exception:  session : %d AckBuffserSize : %d, SendFailed : %d.\n",
               int(m_wLocalID), int(count), int(m_dwUnsent));
    } else {
      // One past the last written number, cut to 16 bits as sequence numbers are: a front of 65534
      // with 4 written packets gives 2.
      const uint16_t writtenEnd = uint16_t(count + s0 - m_dwUnsent);
      // The 15536 numbers just before the front count as already acknowledged. For s0 = 100 an ack
      // of 99 falls here and is only logged.
      if (SeqIn(ack, uint16_t(s0 + 50000), s0))
        SESS_LOG(SESS_LOG_TRACE,
                 "session : %d receive repeat ack seq num : %d, start seq num : %d,  AckBuffserSize : %d, "
                 "SendFailed : %d",
                 int(m_wLocalID), int(ack), int(s0), int(count), int(m_dwUnsent));
      else if (!SeqIn(ack, s0, writtenEnd))
        SESS_LOG(SESS_LOG_TRACE,
                 "session : %d Invalid ack seq num : %d, start seq num : %d,  AckBuffserSize : %d, SendFailed : "
                 "\t\t\t\t\t%d.\n",
                 int(m_wLocalID), int(ack), int(s0), int(count), int(m_dwUnsent));
    }
    const uint16_t end = uint16_t(count + s0);
    // Only written packets can be acknowledged: unsent ones stay whatever the peer says.
    while (m_ackBuffer.size() > m_dwUnsent && SeqIn(ack, m_ackBuffer.front().seq, end)) {
      m_dwAckBytes -= m_ackBuffer.front().packet->DataLen();
      m_ackBuffer.pop_front();
    }
  }
  CheckSendReady();
  // Completes a close that waited for the peer to confirm all data. The state test keeps the
  // goodbye from going out again on a closed session.
  if (m_bPreClose && m_dwAckBytes == 0 && m_state != SESSION_STATE_CLOSED) {
    SESS_LOG(SESS_LOG_TRACE, "Session recv last data ack packet, so close connection, sessionid = %d.\n",
             int(m_wLocalID));
    SendByeAndClose();
  }
}

// Acknowledges the last received number, which covers the earlier ones too. The data paths call it
// on every packet, and it decides whether an acknowledgement is due.
void CWSession::SendAck() {
  if (m_dwRecvSinceAck == 0 || !m_pConfig) return;
  const uint32_t now = WBASELIB::WGetTickCount();
  // One or two packets wait until 2000 ms have passed since the last acknowledgement; the third
  // sends it at once.
  if (m_dwRecvSinceAck < 3 && now - m_dwLastAckTime < 2000) return;
  const HRESULT hr = m_pConfig->m_msgWriter.WriteSessionAck(m_wPeerID, m_bVersion, m_wLastRecvSeq, m_dwSockID, m_bTcp,
                                                            m_dwRemoteIP, m_wRemotePort);
  // After a failed write the count stays, so the next call tries again.
  if (SUCCEEDED(hr)) {
    m_dwLastAckTime = now;
    m_dwRecvSinceAck = 0;
  }
}

// Tells an owner whom SendData turned away that the window is open again. If the event cannot be
// posted the flag is set back, so that a later call repeats the attempt and the owner is not left
// waiting.
void CWSession::CheckSendReady() {
  if (!m_bAppBlocked || WindowBlocked()) return;
  m_bAppBlocked = 0;
  if (!PostSessionEvent(SESSION_EVENT_SENDREADY)) m_bAppBlocked = 1;
}

// The three change together: a byte or unsent count left behind would keep the window shut or
// point past the buffer. The next sequence number is not reset here.
void CWSession::ClearAckBuffer() {
  m_ackBuffer.clear();
  m_dwAckBytes = 0;
  m_dwUnsent = 0;
}

void CWSession::OnTcpSendComplete() {
  {
    CRankedAutoLock guard(&m_lock);
    // Runs before the owner is told, so packets already accepted leave ahead of new ones.
    if (m_dwUnsent > 0) ResendFailedData();
    // The flag is set where a write answered E_PENDING; without it no SENDREADY is posted.
    if (!m_bSockBlocked) return;
    // Reliable packets left over above went out in order; the owner may send again.
    m_bSockBlocked = false;
    PostSessionEvent(SESSION_EVENT_SENDREADY);
  }
}

// Takes a received packet through acknowledgement, decryption and delivery as an event, then
// adjusts socket reading to the queue length. Each stage that fails drops the packet with a log
// line, except one too short for its head.
void CWSession::OnTcpData(const WNET_EVENT& event, IWBuffer* packet) {
  if (m_state != SESSION_STATE_CREATED) {
    SESS_LOG(SESS_LOG_TRACE, "Process tcp data packet failed,session isn't created,sessionid = %d,sock = %d.\n",
             int(m_wLocalID), int(event.dwSockID));
    return;
  }
  const uint32_t headLen = DataHeadLen(m_bSessionType);
  const uint32_t len = packet->DataLen();
  // A packet without its whole header carries no payload (and no sequence number).
  if (len < headLen) return;
  // The number is recorded and acknowledged before the payload is looked at, so an acknowledgement
  // means received, not delivered.
  if (m_bSessionType == SESSION_TYPE_RELIABLE) {
    const uint16_t seq = ReadBe16(packet->Buffer() + kSessionHeadLen);
    // The first packet has no predecessor to compare with. The cast makes 0 follow 65535; without
    // it the sum would be 65536. A gap is logged and the new number accepted.
    if (m_bRecvData && seq != uint16_t(m_wLastRecvSeq + 1))
      SESS_LOG(SESS_LOG_TRACE, "Lost packet,sessionid = %d,last recvseqnum = %d,current seqnum = %d.\n",
               int(m_wLocalID), int(m_wLastRecvSeq), int(seq));
    m_wLastRecvSeq = seq;
    ++m_dwRecvSinceAck;
    SendAck();
  }
  // Placed after the acknowledgement, so a closing session still confirms what arrives but no
  // longer delivers it.
  if (m_bPreClose) return;
  // Until PushEvent gets the record, each early return has to give it back with FreeEvent.
  SESSION_EVENT2* record = m_pConfig->AllocEvent();
  if (!record) {
    SESS_LOG(SESS_LOG_TRACE, "Process tcp data packet failed,alloca event failed,sessionid = %d,sock = %d.\n",
             int(m_wLocalID), int(event.dwSockID));
    return;
  }
  record->socket = event.dwSockID;
  record->tcp = 1;
  record->sessionid = m_wLocalID;
  const uint8_t* payload = packet->Buffer() + headLen;
  const uint32_t payloadLen = len - headLen;
  if (m_bSecurityType != SESSION_SECURITY_NONE && m_pSecurity) {
    // Decrypt must not work in place, hence the second buffer. The packet's full length is enough,
    // because no mode produces more bytes than it is given.
    WBufferRef plain(AllocWBuffer(m_pConfig->m_pMemoryAllocator, len));
    if (!plain) {
      SESS_LOG(SESS_LOG_TRACE,
               "Process tcp data packet failed,alloc decrypt buffer failed,sessionid = %d,sock = %d,datalen = %d.\n",
               int(m_wLocalID), int(event.dwSockID), int(len));
      m_pConfig->FreeEvent(record);
      return;
    }
    uint32_t used = 0;
    uint32_t written = 0;
    if (!m_pSecurity->Decrypt(payload, payloadLen, &used, plain->Buffer(), len, &written)) {
      SESS_LOG(SESS_LOG_TRACE,
               "Process tcp data packet failed,decrypt data failed,sessionid = %d,sock = %d,datalen = %d.\n",
               int(m_wLocalID), int(event.dwSockID), int(len));
      m_pConfig->FreeEvent(record);
      return;
    }
    plain->SetDataLen(written);
    // The pointer must be read before release() hands the buffer to the record and empties
    // `plain`.
    record->data = plain->Buffer();
    record->length = written;
    record->buffer = plain.release();
  } else {
    // The record points into the packet itself, so it needs a reference of its own to keep the
    // bytes alive after this call.
    packet->AddRef();
    record->buffer = packet;
    record->data = packet->Buffer() + headLen;
    record->length = payloadLen;
  }
  record->userValue = m_userValue;
  record->userPointer = m_userPointer;
  record->type = SESSION_EVENT_DATA;
  uint32_t queued = 0;
  const bool pushed = PushEvent(record, &queued);
  if (!m_bRecvData) {
    SESS_LOG(SESS_LOG_TRACE, "Received first data packet,sessionid = %d,sock = %d.\n", int(m_wLocalID),
             int(event.dwSockID));
    m_bRecvData = 1;
  }
  if (!m_pQueue) return;
  // Slow the peer down by pausing the socket instead of growing the queue. A refused
  // push leaves the queue full: that must not count as empty and resume reading.
  if (!pushed) queued = m_pQueue->GetCount();
  // A count between the two marks leaves the socket as it is, which avoids switching at every
  // packet. The flag limits the network call to real changes.
  if (queued >= CSessionEventQueue::kPauseMark && !m_pQueue->m_readPaused.load()) {
    m_pQueue->m_readPaused.store(true);
    m_pConfig->m_pNetwork->PauseTcpRecv(m_dwSockID, true);
    SESS_LOG(SESS_LOG_TRACE, "Pause sock read,sock = %d,sessionid = %d.\n", int(m_dwSockID), int(m_wLocalID));
  } else if (queued < CSessionEventQueue::kResumeMark && m_pQueue->m_readPaused.load()) {
    m_pQueue->m_readPaused.store(false);
    m_pConfig->m_pNetwork->PauseTcpRecv(m_dwSockID, false);
    SESS_LOG(SESS_LOG_TRACE, "Restore sock read,sock = %d,sessionid = %d.\n", int(m_dwSockID), int(m_wLocalID));
  }
}

// Resumes a paused socket when the owner has emptied the queue far enough. OnTcpData can do so
// only when another packet arrives, which a paused socket may not deliver.
void CWSession::OnQueueDrained(uint32_t left) {
  CRankedAutoLock guard(&m_lock);
  if (!m_pQueue || !m_pConfig || m_dwSockID == 0 || !m_bTcp) return;
  // The count is tested first, so a queue that is still too long leaves the flag set. The exchange
  // lets a single caller see true and resume reading.
  if (left >= CSessionEventQueue::kResumeMark || !m_pQueue->m_readPaused.exchange(false)) return;
  m_pConfig->m_pNetwork->PauseTcpRecv(m_dwSockID, false);
  SESS_LOG(SESS_LOG_TRACE, "Restore sock read,sock = %d,sessionid = %d.\n", int(m_dwSockID), int(m_wLocalID));
}

// Answers true when KCP takes the payload or Decrypt refuses it, and false otherwise, whether or
// not an event was delivered.
bool CWSession::OnUdpData(const WNET_EVENT& event, uint8_t* freeFlag) {
  if (m_state != SESSION_STATE_CREATED) return false;
  const uint32_t headLen = DataHeadLen(m_bSessionType);
  const uint32_t len = event.dwDataLen;
  // A datagram without its whole header carries nothing to deliver.
  if (len < headLen) return false;
  const uint8_t* payload = event.pData + headLen;
  uint32_t payloadLen = len - headLen;
  // Stays empty when the payload is not encrypted; the delivery below uses that to choose which
  // memory the record refers to.
  WBufferRef plain;
  if (m_bSecurityType != SESSION_SECURITY_NONE && m_pSecurity) {
    plain = WBufferRef(AllocWBuffer(m_pConfig->m_pMemoryAllocator, len));
    if (!plain) {
      SESS_LOG(SESS_LOG_TRACE,
               "Process udp data packet failed,alloc decrypt buffer failed,sessionid = %d,sock = %d,\t\t\t\t\t\t "
               "datalen = %d.\n",
               int(m_wLocalID), int(event.dwSockID), int(len));
      return false;
    }
    uint32_t used = 0;
    uint32_t written = 0;
    // Undecipherable datagrams are dropped without a line and not counted.
    if (!m_pSecurity->Decrypt(payload, payloadLen, &used, plain->Buffer(), len, &written)) return true;
    plain->SetDataLen(written);
    payload = plain->Buffer();
    payloadLen = written;
  }
  // Here the payload is input for the channel and not a message for the owner, so no event record
  // is made.
  if (m_bHasKcp.load()) {
    OnKcpInput(event, payload, payloadLen);
    return true;
  }
  SESSION_EVENT2* record = m_pConfig->AllocEvent();
  if (!record) return false;
  record->socket = event.dwSockID;
  record->tcp = 0;
  record->sessionid = m_wLocalID;
  if (plain) {
    record->data = plain->Buffer();
    record->length = payloadLen;
    record->buffer = plain.release();
  } else {
    // The record lends the socket layer's own event to the owner: no copy.
    record->netEvent = const_cast<WNET_EVENT*>(&event);
    record->data = event.pData + headLen;
    record->length = payloadLen;
    // Tells the caller that the record still uses the network event, so it must not be freed yet.
    // With a decrypted copy the flag is left alone.
    if (freeFlag) *freeFlag = 0;
  }
  record->userValue = m_userValue;
  record->userPointer = m_userPointer;
  record->type = SESSION_EVENT_DATA;
  PushEvent(record);
  m_bRecvData = 1;
  return false;
}

void CWSession::CountReceived(uint32_t bytes) {
  ++m_dwRecvPackets;
  m_dwRecvBytes += bytes;
}

// Once per measuring window, enlarges the system receive buffer of a busy UDP socket, then starts
// a new window.
void CWSession::CheckRecvRate(uint32_t now) {
  // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFF00 to 0x1300 gives
  // 5120.
  const uint32_t elapsed = now - m_dwMeasureStart;
  if (elapsed < kMeasureMs) return;
  // Bits per millisecond equal kilobits per second: 400000 bytes in 5000 ms are 640. The check
  // above also keeps the divisor from being zero.
  const double rate = double(m_dwRecvBytes) * 8 / elapsed;
  if (rate >= kRecvRateKbps && !m_bTcp && m_dwSockID != 0) {
    uint32_t size = 0;
    uint32_t len = sizeof(size);
    m_pConfig->m_pNetwork->GetUdpSockOpt(m_dwSockID, WNET_OPT_SYS_RCVBUF, &size, &len);
    if (size < kMinRecvBuffer) {
      SESS_LOG(SESS_LOG_TRACE,
               "Adjust session sock sorecvbuffer,sessionid = %d,sock = %d,recvbitrate = %.2fkbps,\t\t\t\t\t\t old "
               "size = %d,current size = %d.\n",
               int(m_wLocalID), int(m_dwSockID), rate, int(size), int(kMinRecvBuffer));
      const uint32_t wanted = kMinRecvBuffer;
      len = sizeof(wanted);
      m_pConfig->m_pNetwork->SetUdpSockOpt(m_dwSockID, WNET_OPT_SYS_RCVBUF, &wanted, &len);
    }
  }
  // Runs whether or not the buffer was changed, so each rate covers its own window only.
  m_dwRecvPackets = m_dwRecvBytes = m_dwSentPackets = m_dwSentBytes = 0;
  m_dwMeasureStart = now;
}
