/*
 * Encode turns each frame into one data packet and puts at most one repair packet of the previous
 * group ahead of it. AdjustFECParam has to succeed first: it builds the code, and without one
 * Encode refuses every frame. Data packets are also copied into pool buffers under their
 * retransmission key, where GetFrame finds them until Expire or a later save of that key hands the
 * buffer back. Expiry runs from SaveFrame, not from a timer.
 */
#include "Sonvix/avqostransfer/WFecEncoder.h"

#include <cstring>

#include "Sonvix/avqostransfer/QosLog.h"
#include "base/WClock.h"

namespace avqos_transfer {

namespace {
constexpr int kEncoderLogLevel = 2;
constexpr uint16_t kGroupCount = 1024;

void PutWord(uint8_t* p, uint16_t word) {
  p[0] = static_cast<uint8_t>(word);
  p[1] = static_cast<uint8_t>(word >> 8);
}
}  // namespace

WBASELIB::WFlexBuffer* PacketBufferPool::GetFreeBuffer(uint32_t length) {
  // The length sizes a new buffer only; a reused one comes back as it was, so SaveFrame passes its
  // length to GetBuffer again.
  if (!m_free.empty()) {
    WBASELIB::WFlexBuffer* buffer = m_free.front();
    m_free.pop_front();
    return buffer;
  }
  auto buffer = std::make_unique<WBASELIB::WFlexBuffer>(length);
  WBASELIB::WFlexBuffer* raw = buffer.get();
  m_all.emplace(raw, std::move(buffer));
  return raw;
}

void PacketBufferPool::PutFreeBuffer(WBASELIB::WFlexBuffer* buffer) {
  if (buffer != nullptr) m_free.push_back(buffer);
}

void PacketBufferPool::Shrink() {
  const size_t times = m_all.size() * 2 / 5;
  for (size_t i = 0; i < times && !m_free.empty(); ++i) {
    // The entry leaves the free list before erase destroys the buffer, so no dangling pointer
    // stays behind. Of 10 buffers at most 4 go.
    auto it = m_all.find(m_free.front());
    if (it == m_all.end()) break;
    m_free.pop_front();
    m_all.erase(it);
  }
}

WFecEncoder::~WFecEncoder() { Reset(); }

void WFecEncoder::Reset() {
  m_previous.reset();
  m_current.reset();
  wfec_free(m_code);
  m_code = nullptr;
  for (auto& [key, stored] : m_store) m_pool.PutFreeBuffer(stored.buffer);
  m_store.clear();
  m_expiry.clear();
}

bool WFecEncoder::AdjustFECParam(int k, int r, int framelen, int maxr) {
  if (static_cast<unsigned>(r) > 16 || k < 1 || k > 16 || static_cast<unsigned>(maxr) > 16 || framelen < 1 ||
      static_cast<unsigned>(maxr) < static_cast<unsigned>(r)) {
    AVQOS_LOG(kEncoderLogLevel, "ERR:AdjustFECParam stmid[%u] args[%d %d %d %d] Error", m_stmid, k, r, framelen, maxr);
    return false;
  }
  // The code was built for k + maxr rows, so a change of r alone just moves m_n; group, index and
  // kept packets carry on.
  if (m_code != nullptr && framelen == m_framelen && k == m_k && maxr == m_maxr) {
    m_n = k + r;
    return true;
  }
  AVQOS_LOG(kEncoderLogLevel, "AdjustFECParam stmid[%u] reset fec!old:k[%d] r[%d] framelen[%d], new:k[%d] r[%d] framelen[%d]",
            m_stmid, m_k, m_maxr, m_framelen, k, maxr, framelen);
  Reset();
  // Repairs ride beside the k data packets of the next group, so maxr may not exceed k. With k =
  // 4, maxr 0 gives 1 (nothing to cache), 4 gives 2, and 5 gives 3, which is refused.
  m_cacheGroups = (2 * k + maxr - 1) / k;
  if (m_cacheGroups >= 3) {
    AVQOS_LOG(kEncoderLogLevel, "ERR:AdjustFECParam stmid[%u] CacheGroup[%d] over %d", m_stmid, m_cacheGroups, 2);
    return false;
  }
  m_code = wfec_new(k, k + maxr);
  m_repairs.Assign(k, maxr, framelen);
  if (m_code == nullptr) {
    AVQOS_LOG(kEncoderLogLevel, "ERR:AdjustFECParam stmid[%u] wfec_new(%d,%d) Fail!", m_stmid, k, k + maxr);
    return false;
  }
  m_k = k;
  m_maxr = maxr;
  m_framelen = framelen;
  m_group = 0;
  m_index = 0;
  AVQOS_LOG(kEncoderLogLevel, "AdjustFECParam stmid[%u] k[%d] r[%d] maxr[%d] framelen[%d]!", m_stmid, k, r, maxr,
            framelen);
  m_n = k + r;
  return true;
}

void WFecEncoder::Encode(const uint8_t* data, int len, uint8_t* out, int* count, int* lengths) {
  if (data == nullptr || m_code == nullptr || out == nullptr || count == nullptr || lengths == nullptr || len < 0 ||
      len > m_framelen) {
    AVQOS_LOG(kEncoderLogLevel,
              "ERR:Encode stmid[%u] args[pData:%p DataLen:%d FrameLen:%d pOutFrames:%p Fec:%p] Error", m_stmid,
              static_cast<const void*>(data), len, m_framelen, static_cast<void*>(out), static_cast<void*>(m_code));
    return;
  }
  *count = 0;
  if (m_cacheGroups >= 2) {
    if (!m_current) m_current = std::make_unique<Group>(m_k);
    auto& slot = (*m_current)[m_index];
    if (!slot) slot = std::make_unique<uint8_t[]>(m_framelen);
    // Repairs are computed over full m_framelen rows, so a short frame is padded with zeros here,
    // while its data packet goes out at its own length.
    std::memset(slot.get(), 0, m_framelen);
    std::memcpy(slot.get(), data, len);
    // With k = 4 and n = 6, index 0 carries row 4, index 1 carries row 5 with the last flag, and
    // indices 2 and 3 go alone.
    const int b = m_k + m_index;
    if (m_previous && b < m_n) {
      const auto group = static_cast<uint16_t>((m_group + kGroupCount - 1) % kGroupCount);
      PutWord(out, FecHeaderWord(group, b == m_n - 1, static_cast<uint8_t>(b)));
      std::memcpy(out + 2, RepairRow(b), m_framelen);
      lengths[(*count)++] = m_framelen + 2;
      out += m_framelen + 2;
    }
  }
  // A data packet gets the last flag only when r is 0; otherwise a repair ends the group.
  PutWord(out, FecHeaderWord(m_group, m_index == m_n - 1, m_index));
  std::memcpy(out + 2, data, len);
  if (m_save) SaveFrame(out, len + 2);
  lengths[(*count)++] = len + 2;

  if (++m_index == m_k) {
    m_group = static_cast<uint16_t>((m_group + 1) % kGroupCount);
    m_index = 0;
    // The finished group becomes the source of the repairs and the older one's buffers are filled
    // anew, so rows made from the older one must be forgotten.
    if (m_cacheGroups >= 2) std::swap(m_previous, m_current);
    m_repairs.Forget();
  }
}

const uint8_t* WFecEncoder::RepairRow(int b) {
  if (const uint8_t* row = m_repairs.Made(b)) return row;
  const uint8_t* previous[16];
  for (int i = 0; i < m_k; ++i) previous[i] = (*m_previous)[i].get();
  return m_repairs.Make(m_code, previous, b, m_n);
}

void WFecEncoder::SaveFrame(const uint8_t* packet, int length) {
  if (packet == nullptr || length < 2) return;
  // Group 3, index 2 gives word 4099 and key 98; the last flag drops out of the key.
  const uint16_t key = FecRetransmissionKey(static_cast<uint16_t>(packet[0] | (packet[1] << 8)));
  WBASELIB::WFlexBuffer* buffer = m_pool.GetFreeBuffer(static_cast<uint32_t>(length));
  uint8_t* room = buffer ? buffer->GetBuffer(static_cast<uint32_t>(length)) : nullptr;
  if (room == nullptr) {
    AVQOS_LOG(kEncoderLogLevel, "ERR:SaveFrame GetPtr pTemp = %p stmid[%u] Fail!", static_cast<void*>(room), m_stmid);
    m_pool.PutFreeBuffer(buffer);
    return;
  }
  std::memcpy(room, packet, length);
  // A key saved again (1,024 groups inside the retention) holds the newest packet, so a
  // NACK is never answered with an older group's data.
  const uint64_t serial = ++m_saveSerial;
  auto [it, inserted] = m_store.try_emplace(key, Stored{static_cast<uint16_t>(length), buffer, serial});
  if (!inserted) {
    m_pool.PutFreeBuffer(it->second.buffer);
    it->second = Stored{static_cast<uint16_t>(length), buffer, serial};
  }
  m_expiry.push_back({key, WBASELIB::WGetTickCount(), serial});
  Expire();
}

void WFecEncoder::Expire() {
  const size_t total = m_expiry.size();
  size_t expired = 0;
  const uint32_t now = WBASELIB::WGetTickCount();
  // Unsigned subtraction keeps the age right when the tick count wraps. Age alone expires nothing:
  // the store must also hold at least 4 x k packets.
  while (!m_expiry.empty() && now - m_expiry.front().savedMs >= kRetentionMs &&
         m_store.size() >= static_cast<size_t>(4 * m_k)) {
    const Expiry front = m_expiry.front();
    m_expiry.pop_front();
    auto it = m_store.find(front.key);
    if (it == m_store.end()) {
      AVQOS_LOG(kEncoderLogLevel, "ERR:find the timeout packet failed nSeqnum = %d nSubSeqnum = %d,stmid[%u]",
                front.key >> 5, front.key & 31, m_stmid);
      continue;
    }
    // An entry of a key saved again later: the newer copy keeps its own entry.
    if (it->second.serial != front.serial) continue;
    m_pool.PutFreeBuffer(it->second.buffer);
    m_store.erase(it);
    ++expired;
  }
  if (expired == 0) return;
  // Shrinking waits for the fifth pass that expires under 25 percent of the queue with over half
  // of the buffers free; passes in between do not reset the count.
  if (expired * 100 / total <= 24 && m_pool.AllCount() > 0 && m_pool.FreeCount() * 100 / m_pool.AllCount() > 50) {
    if (++m_shrinkCounter > 4) {
      m_shrinkCounter = 0;
      AVQOS_LOG(kEncoderLogLevel, "INF:SaveFrame resize memeory pool [free:%zu, total:%zu]", m_pool.FreeCount(),
                m_pool.AllCount());
      m_pool.Shrink();
    }
  }
}

// The pointer leads into a pool buffer that a later save may refill, so the data has to be used
// before the next SaveFrame.
void WFecEncoder::GetFrame(uint16_t key, const uint8_t** data, int* length) {
  auto it = m_store.find(key);
  if (it == m_store.end() || data == nullptr || length == nullptr) return;
  *data = it->second.buffer->GetBuffer();
  *length = it->second.length;
}

}  // namespace avqos_transfer
