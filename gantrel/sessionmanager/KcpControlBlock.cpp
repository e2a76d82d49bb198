#include "gantrel/sessionmanager/KcpControlBlock.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <new>

namespace {

constexpr int32_t kRtoNoDelayMin = 30;
constexpr int32_t kRtoMin = 100;
constexpr int32_t kRtoMax = 60000;
constexpr uint32_t kAskSend = 1;  // we must ask the peer for its window
constexpr uint32_t kAskTell = 2;  // we must tell the peer ours
constexpr uint32_t kThreshMin = 2;
constexpr uint32_t kProbeInit = 7000;
constexpr uint32_t kProbeLimit = 120000;
constexpr uint32_t kOutBufferLen = (kKcpMtu + kKcpHeadLen) * 3;

// Wrap-around difference of two 32-bit ticks or sequence numbers.
int32_t Diff(uint32_t later, uint32_t earlier) { return int32_t(later - earlier); }

uint32_t ReadLe32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
uint16_t ReadLe16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint8_t* WriteLe32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
  return p + 4;
}

}  // namespace

struct KcpControlBlock::Segment {
  uint8_t cmd = 0;
  uint8_t frg = 0;
  uint16_t wnd = 0;
  uint32_t ts = 0;
  uint32_t sn = 0;
  uint32_t una = 0;
  uint32_t resendTs = 0;
  uint32_t rto = 0;
  uint32_t fastAck = 0;
  uint32_t xmit = 0;
  std::vector<uint8_t> data;

  uint32_t len() const { return uint32_t(data.size()); }
};

namespace {

uint8_t* EncodeHead(uint8_t* p, uint32_t conv, uint8_t cmd, uint8_t frg, uint16_t wnd, uint32_t ts, uint32_t sn,
                    uint32_t una, uint32_t len) {
  p = WriteLe32(p, conv);
  *p++ = cmd;
  *p++ = frg;
  *p++ = uint8_t(wnd);
  *p++ = uint8_t(wnd >> 8);
  p = WriteLe32(p, ts);
  p = WriteLe32(p, sn);
  p = WriteLe32(p, una);
  return WriteLe32(p, len);
}

}  // namespace

std::unique_ptr<KcpControlBlock> KcpControlBlock::Create(uint32_t conv, void* user) {
  std::unique_ptr<uint8_t[]> out(new (std::nothrow) uint8_t[kOutBufferLen]);
  if (!out) return nullptr;
  return std::unique_ptr<KcpControlBlock>(new (std::nothrow) KcpControlBlock(conv, user, std::move(out)));
}

KcpControlBlock::KcpControlBlock(uint32_t conv, void* user, std::unique_ptr<uint8_t[]> outBuffer)
    : m_conv(conv), m_outBuffer(std::move(outBuffer)), m_user(user) {}

KcpControlBlock::~KcpControlBlock() { Release(); }

void KcpControlBlock::Release() {
  m_sndQueue.clear();
  m_sndBuf.clear();
  m_rcvBuf.clear();
  m_rcvQueue.clear();
  std::vector<std::pair<uint32_t, uint32_t>>().swap(m_acks);
  m_outBuffer.reset();
  m_pendingBytes = 0;
}

void KcpControlBlock::Log(uint32_t mask, const char* fmt, ...) {
  if (!Logs(mask)) return;
  char line[1024];
  va_list args;
  va_start(args, fmt);
  std::vsnprintf(line, sizeof(line), fmt, args);
  va_end(args);
  m_log(line, this, m_user);
}

void KcpControlBlock::Output(const uint8_t* data, uint32_t len) {
  Log(KCP_LOG_OUTPUT, "[RO] %ld bytes", long(len));
  if (len == 0 || m_output == nullptr) return;
  m_output(reinterpret_cast<const char*>(data), int(len), this, m_user);
}

uint8_t* KcpControlBlock::Reserve(uint8_t* pos, uint32_t need) {
  uint8_t* const start = m_outBuffer.get();
  if (uint32_t(pos - start) + need <= m_mtu) return pos;
  Output(start, uint32_t(pos - start));
  return start;
}

int KcpControlBlock::Send(const uint8_t* data, int len) {
  if (len < 0) return -1;
  if (m_sndQueue.size() >= kKcpSendQueueLimit) {
    Log(KCP_LOG_SEND, "send data: nsnd_que=%lu,snd_wnd=%lu,kcp = %p\n", static_cast<unsigned long>(m_sndQueue.size()),
        static_cast<unsigned long>(m_sndWnd), static_cast<void*>(this));
    return -1;
  }
  if (data == nullptr && len > 0) return -1;

  uint32_t left = uint32_t(len);
  // In stream mode the bytes first top up the last queued segment.
  uint32_t extend = 0;
  if (m_stream && !m_sndQueue.empty() && m_sndQueue.back().len() < m_mss)
    extend = std::min(left, m_mss - m_sndQueue.back().len());
  left -= extend;
  const uint8_t* rest = data + extend;
  const bool fragments = !(m_stream && left == 0);

  const uint32_t count = left <= m_mss ? 1 : (left + m_mss - 1) / m_mss;
  if (count > kKcpMaxFragments) return -2;
  try {
    // Built aside and spliced in whole, so that a failure queues nothing.
    std::list<Segment> fresh;
    for (uint32_t i = 0; fragments && i < count; ++i) {
      const uint32_t size = std::min(left, m_mss);
      Segment& seg = fresh.emplace_back();
      seg.data.assign(rest, rest + size);
      seg.frg = m_stream ? 0 : uint8_t(count - i - 1);
      rest += size;
      left -= size;
    }
    if (extend > 0) m_sndQueue.back().data.insert(m_sndQueue.back().data.end(), data, data + extend);
    m_sndQueue.splice(m_sndQueue.end(), fresh);
  } catch (const std::bad_alloc&) {
    return -2;
  }
  m_pendingBytes += uint32_t(len);
  return 0;
}

int KcpControlBlock::PeekSize() const {
  if (m_rcvQueue.empty()) return -1;
  const Segment& head = m_rcvQueue.front();
  if (head.frg == 0) return int(head.len());
  if (m_rcvQueue.size() < size_t(head.frg) + 1) return -1;
  uint32_t total = 0;
  for (const Segment& seg : m_rcvQueue) {
    total += seg.len();
    if (seg.frg == 0) break;
  }
  return int(total);
}

int KcpControlBlock::Recv(uint8_t* buffer, int len) {
  const bool peek = len < 0;
  const uint32_t capacity = peek ? uint32_t(-int64_t(len)) : uint32_t(len);
  if (m_rcvQueue.empty()) return -1;
  const int size = PeekSize();
  if (size < 0) return -2;
  if (uint32_t(size) > capacity) return -3;

  const bool wasFull = m_rcvQueue.size() >= RecvQueueCapacity();
  uint32_t copied = 0;
  for (auto it = m_rcvQueue.begin(); it != m_rcvQueue.end();) {
    const uint8_t frg = it->frg;
    if (buffer != nullptr && !it->data.empty()) std::memcpy(buffer + copied, it->data.data(), it->data.size());
    copied += it->len();
    if (peek) {
      ++it;
    } else {
      Log(KCP_LOG_RECV, "recv sn=%lu", static_cast<unsigned long>(it->sn));
      it = m_rcvQueue.erase(it);
    }
    if (frg == 0) break;
  }
  MoveReadyToRecvQueue();
  // The peer stopped sending on our closed window; tell it the window opened.
  if (wasFull && m_rcvQueue.size() < RecvQueueCapacity()) m_probe |= kAskTell;
  return int(copied);
}

// The receive window, or more while the message at the head of the queue has more
// fragments than the window: such a message could otherwise never complete and would
// hold every later one back.
uint32_t KcpControlBlock::RecvQueueCapacity() const {
  if (m_rcvQueue.empty()) return m_rcvWnd;
  return std::max(m_rcvWnd, uint32_t(m_rcvQueue.front().frg) + 1);
}

uint32_t KcpControlBlock::WindowUnused() const {
  const uint32_t capacity = RecvQueueCapacity();
  return m_rcvQueue.size() < capacity ? capacity - uint32_t(m_rcvQueue.size()) : 0;
}

void KcpControlBlock::MoveReadyToRecvQueue() {
  while (!m_rcvBuf.empty()) {
    if (m_rcvBuf.front().sn != m_rcvNxt || m_rcvQueue.size() >= RecvQueueCapacity()) break;
    m_rcvQueue.splice(m_rcvQueue.end(), m_rcvBuf, m_rcvBuf.begin());
    ++m_rcvNxt;
  }
}

void KcpControlBlock::UpdateRtt(int32_t rtt) {
  // Wide arithmetic: a peer may echo a timestamp from long ago.
  if (m_rxSrtt == 0) {
    m_rxSrtt = rtt;
    m_rxRttVal = rtt / 2;
  } else {
    const int64_t delta = rtt > m_rxSrtt ? int64_t(rtt) - m_rxSrtt : int64_t(m_rxSrtt) - rtt;
    m_rxRttVal = int32_t((3 * int64_t(m_rxRttVal) + delta) / 4);
    m_rxSrtt = std::max(int32_t((7 * int64_t(m_rxSrtt) + rtt) / 8), int32_t(1));
  }
  const int64_t rto = int64_t(m_rxSrtt) + std::max(int64_t(m_interval), 4 * int64_t(m_rxRttVal));
  m_rxRto = int32_t(std::clamp(rto, int64_t(m_rxMinRto), int64_t(kRtoMax)));
}

void KcpControlBlock::ShrinkSendBuffer() { m_sndUna = m_sndBuf.empty() ? m_sndNxt : m_sndBuf.front().sn; }

void KcpControlBlock::AckedByUna(uint32_t una) {
  while (!m_sndBuf.empty() && Diff(una, m_sndBuf.front().sn) > 0) {
    m_pendingBytes -= m_sndBuf.front().len();
    m_sndBuf.pop_front();
  }
}

void KcpControlBlock::AckedBySn(uint32_t sn) {
  if (Diff(sn, m_sndUna) < 0 || Diff(sn, m_sndNxt) >= 0) return;
  for (auto it = m_sndBuf.begin(); it != m_sndBuf.end(); ++it) {
    if (it->sn == sn) {
      m_pendingBytes -= it->len();
      m_sndBuf.erase(it);
      return;
    }
    if (Diff(sn, it->sn) < 0) return;
  }
}

void KcpControlBlock::CountSkippedAck(uint32_t sn) {
  if (Diff(sn, m_sndUna) < 0 || Diff(sn, m_sndNxt) >= 0) return;
  for (Segment& seg : m_sndBuf) {
    if (Diff(sn, seg.sn) < 0) break;
    if (sn != seg.sn) ++seg.fastAck;
  }
}

void KcpControlBlock::PushAck(uint32_t sn, uint32_t ts) {
  if (m_acks.capacity() == 0) m_acks.reserve(8);
  m_acks.emplace_back(sn, ts);
}

void KcpControlBlock::StoreData(Segment&& seg) {
  const uint32_t sn = seg.sn;
  if (Diff(sn, m_rcvNxt + m_rcvWnd) >= 0 || Diff(sn, m_rcvNxt) < 0) return;
  // The buffer is ordered by sequence number; new segments mostly belong at its end.
  auto at = m_rcvBuf.end();
  while (at != m_rcvBuf.begin()) {
    auto before = std::prev(at);
    if (before->sn == sn) return;  // a repeat
    if (Diff(sn, before->sn) > 0) break;
    at = before;
  }
  m_rcvBuf.insert(at, std::move(seg));
  MoveReadyToRecvQueue();
}

int KcpControlBlock::Input(const uint8_t* data, uint32_t size) {
  const uint32_t prevUna = m_sndUna;
  Log(KCP_LOG_INPUT, "[RI] %d bytes", int(size));
  if (data == nullptr || size < kKcpHeadLen) return -1;

  int result = 0;
  bool acked = false;
  uint32_t maxAck = 0;
  while (size >= kKcpHeadLen) {
    if (ReadLe32(data) != m_conv) {
      result = -1;
      break;
    }
    const uint8_t cmd = data[4];
    const uint8_t frg = data[5];
    const uint16_t wnd = ReadLe16(data + 6);
    const uint32_t ts = ReadLe32(data + 8);
    const uint32_t sn = ReadLe32(data + 12);
    const uint32_t una = ReadLe32(data + 16);
    const uint32_t len = ReadLe32(data + 20);
    data += kKcpHeadLen;
    size -= kKcpHeadLen;
    if (size < len) {
      result = -2;
      break;
    }
    if (cmd < KCP_CMD_PUSH || cmd > KCP_CMD_WINS) {
      result = -3;
      break;
    }

    m_rmtWnd = wnd;
    AckedByUna(una);
    ShrinkSendBuffer();

    switch (cmd) {
      case KCP_CMD_ACK:
        if (Diff(m_current, ts) >= 0) UpdateRtt(Diff(m_current, ts));
        AckedBySn(sn);
        ShrinkSendBuffer();
        if (!acked || Diff(sn, maxAck) > 0) maxAck = sn;
        acked = true;
        Log(KCP_LOG_IN_ACK, "input ack: sn=%lu rtt=%ld rto=%ld", static_cast<unsigned long>(sn),
            long(Diff(m_current, ts)), long(m_rxRto));
        break;
      case KCP_CMD_PUSH:
        Log(KCP_LOG_IN_DATA, "input psh: sn=%lu ts=%lu", static_cast<unsigned long>(sn),
            static_cast<unsigned long>(ts));
        // Peers of this system never put more than one segment's payload in a
        // segment; a longer one would let a peer make us hold far more than the window.
        if (len > m_mss) break;
        if (Diff(sn, m_rcvNxt + m_rcvWnd) < 0) {
          try {
            PushAck(sn, ts);
            if (Diff(sn, m_rcvNxt) >= 0) {
              Segment seg;
              seg.cmd = cmd;
              seg.frg = frg;
              seg.wnd = wnd;
              seg.ts = ts;
              seg.sn = sn;
              seg.una = una;
              seg.data.assign(data, data + len);
              StoreData(std::move(seg));
            }
          } catch (const std::bad_alloc&) {
            // Left unacknowledged: the peer sends it again.
          }
        }
        break;
      case KCP_CMD_WASK:
        m_probe |= kAskTell;
        Log(KCP_LOG_IN_PROBE, "input probe");
        break;
      case KCP_CMD_WINS:
        Log(KCP_LOG_IN_WINS, "input wins: %lu", static_cast<unsigned long>(wnd));
        break;
    }
    data += len;
    size -= len;
  }

  if (acked) CountSkippedAck(maxAck);

  if (Diff(m_sndUna, prevUna) > 0 && m_cwnd < m_rmtWnd) {
    if (m_cwnd < m_ssthresh) {
      ++m_cwnd;
      m_incr += m_mss;
    } else {
      if (m_incr < m_mss) m_incr = m_mss;
      m_incr += (m_mss * m_mss) / m_incr + (m_mss / 16);
      if ((m_cwnd + 1) * m_mss <= m_incr) ++m_cwnd;
    }
    if (m_cwnd > m_rmtWnd) {
      m_cwnd = m_rmtWnd;
      m_incr = m_rmtWnd * m_mss;
    }
  }
  return result;
}

void KcpControlBlock::Flush() {
  if (!m_updated || !m_outBuffer) return;
  const uint32_t current = m_current;
  uint8_t* pos = m_outBuffer.get();
  const uint16_t wnd = uint16_t(WindowUnused());

  for (const auto& [sn, ts] : m_acks) {
    pos = Reserve(pos, kKcpHeadLen);
    pos = EncodeHead(pos, m_conv, KCP_CMD_ACK, 0, wnd, ts, sn, m_rcvNxt, 0);
  }
  m_acks.clear();

  // A peer with a closed window is asked for it, at growing intervals.
  if (m_rmtWnd == 0) {
    if (m_probeWait == 0) {
      m_probeWait = kProbeInit;
      m_tsProbe = current + m_probeWait;
    } else if (Diff(current, m_tsProbe) >= 0) {
      if (m_probeWait < kProbeInit) m_probeWait = kProbeInit;
      m_probeWait = std::min(m_probeWait + m_probeWait / 2, kProbeLimit);
      m_tsProbe = current + m_probeWait;
      m_probe |= kAskSend;
    }
  } else {
    m_tsProbe = 0;
    m_probeWait = 0;
  }
  if (m_probe & kAskSend) {
    pos = Reserve(pos, kKcpHeadLen);
    pos = EncodeHead(pos, m_conv, KCP_CMD_WASK, 0, wnd, 0, 0, m_rcvNxt, 0);
  }
  if (m_probe & kAskTell) {
    pos = Reserve(pos, kKcpHeadLen);
    pos = EncodeHead(pos, m_conv, KCP_CMD_WINS, 0, wnd, 0, 0, m_rcvNxt, 0);
  }
  m_probe = 0;

  uint32_t cwnd = std::min(m_sndWnd, m_rmtWnd);
  if (!m_noCwnd) cwnd = std::min(m_cwnd, cwnd);
  while (!m_sndQueue.empty() && Diff(m_sndNxt, m_sndUna + cwnd) < 0) {
    m_sndBuf.splice(m_sndBuf.end(), m_sndQueue, m_sndQueue.begin());
    Segment& seg = m_sndBuf.back();
    seg.cmd = KCP_CMD_PUSH;
    seg.wnd = wnd;
    seg.ts = current;
    seg.sn = m_sndNxt++;
    seg.una = m_rcvNxt;
    seg.resendTs = current;
    seg.rto = uint32_t(m_rxRto);
    seg.fastAck = 0;
    seg.xmit = 0;
  }

  const uint32_t resent = m_fastResend > 0 ? m_fastResend : 0xFFFFFFFFu;
  const uint32_t rtoMin = m_nodelay ? 0 : uint32_t(m_rxRto) >> 3;
  bool fastResent = false;
  bool lost = false;
  for (Segment& seg : m_sndBuf) {
    bool due = false;
    if (seg.xmit == 0) {
      due = true;
      seg.rto = uint32_t(m_rxRto);
      seg.resendTs = current + seg.rto + rtoMin;
    } else if (Diff(current, seg.resendTs) >= 0) {
      due = true;
      seg.rto += m_nodelay ? uint32_t(m_rxRto) / 2 : uint32_t(m_rxRto);
      seg.resendTs = current + seg.rto;
      lost = true;
    } else if (seg.fastAck >= resent) {
      due = true;
      seg.fastAck = 0;
      seg.resendTs = current + seg.rto;
      fastResent = true;
    }
    if (!due) continue;
    ++seg.xmit;
    seg.ts = current;
    seg.wnd = wnd;
    seg.una = m_rcvNxt;
    pos = Reserve(pos, kKcpHeadLen + seg.len());
    pos = EncodeHead(pos, m_conv, seg.cmd, seg.frg, seg.wnd, seg.ts, seg.sn, seg.una, seg.len());
    if (!seg.data.empty()) {
      std::memcpy(pos, seg.data.data(), seg.data.size());
      pos += seg.data.size();
    }
    if (seg.xmit >= m_deadLink) m_state = 0xFFFFFFFFu;
  }
  if (pos > m_outBuffer.get()) Output(m_outBuffer.get(), uint32_t(pos - m_outBuffer.get()));

  if (fastResent) {
    const uint32_t inflight = m_sndNxt - m_sndUna;
    m_ssthresh = std::max(inflight / 2, kThreshMin);
    m_cwnd = m_ssthresh + resent;
    m_incr = m_cwnd * m_mss;
  }
  if (lost) {
    m_ssthresh = std::max(cwnd / 2, kThreshMin);
    m_cwnd = 1;
    m_incr = m_mss;
  }
  if (m_cwnd < 1) {
    m_cwnd = 1;
    m_incr = m_mss;
  }
}

void KcpControlBlock::Update(uint32_t current) {
  m_current = current;
  if (!m_updated) {
    m_updated = true;
    m_tsFlush = current;
  }
  int32_t slap = Diff(current, m_tsFlush);
  // A clock that jumped far: start the beat again from now.
  if (slap >= 10000 || slap < -10000) {
    m_tsFlush = current;
    slap = 0;
  }
  if (slap < 0) return;
  m_tsFlush += m_interval;
  if (Diff(current, m_tsFlush) >= 0) m_tsFlush = current + m_interval;
  Flush();
}

uint32_t KcpControlBlock::Check(uint32_t current) const {
  if (!m_updated) return current;
  uint32_t tsFlush = m_tsFlush;
  if (Diff(current, tsFlush) >= 10000 || Diff(current, tsFlush) < -10000) tsFlush = current;
  if (Diff(current, tsFlush) >= 0) return current;

  int32_t next = Diff(tsFlush, current);
  for (const Segment& seg : m_sndBuf) {
    const int32_t wait = Diff(seg.resendTs, current);
    if (wait <= 0) return current;
    next = std::min(next, wait);
  }
  next = std::min(next, int32_t(m_interval));
  return current + uint32_t(next);
}

int KcpControlBlock::NoDelay(int nodelay, int interval, int resend, int nc) {
  if (nodelay >= 0) {
    m_nodelay = nodelay != 0;
    m_rxMinRto = uint32_t(m_nodelay ? kRtoNoDelayMin : kRtoMin);
  }
  if (interval >= 0) m_interval = uint32_t(std::clamp(interval, 10, 5000));
  if (resend >= 0) m_fastResend = uint32_t(resend);
  if (nc >= 0) m_noCwnd = nc != 0;
  return 0;
}

int KcpControlBlock::WindowSize(int sndwnd, int rcvwnd) {
  if (sndwnd > 0) m_sndWnd = uint32_t(sndwnd);
  if (rcvwnd > 0) m_rcvWnd = uint32_t(rcvwnd);
  return 0;
}
