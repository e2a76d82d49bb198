#include "Sonvix/avqostransfer/v1famepacker.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "Sonvix/avqostransfer/QosLog.h"
#include "base/WPoolPoison.h"

namespace avqos_transfer {

namespace {

uint16_t SegU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
void SegPutU16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

// Segments come and go at the packet rate on every relay and client. Their blocks (the
// segment with its shared count) are kept per thread for the next segment instead of
// going back to malloc, whose search for a 1.4 KiB block among the freed ones was most of
// a relay's time per packet. A block freed on another thread joins that thread's cache.
// The cache holds up to what a relay keeps alive for resends and FEC (about 6 MB).
// With the pool poisoning setting on (base/WPoolPoison.h), a cached block is poisoned
// until it is handed out again, so that a segment used after its last release shows.
constexpr size_t kSegmentBlockBytes = sizeof(V1MediaSegment) + 64;
constexpr size_t kCachedSegmentBlocks = 4096;

// Trivially destroyed, so still readable while the thread's other objects go after the
// cache: a segment released then goes straight back to malloc.
thread_local bool t_segmentCacheGone = false;

class SegmentBlockCache {
 public:
  ~SegmentBlockCache() {
    t_segmentCacheGone = true;
    for (void* block : m_blocks) {
      WBASELIB::UnpoisonPoolBytes(static_cast<uint8_t*>(block), kSegmentBlockBytes);
      ::operator delete(block);
    }
  }
  void* Take() {
    if (m_blocks.empty()) return ::operator new(kSegmentBlockBytes);
    void* block = m_blocks.back();
    m_blocks.pop_back();
    WBASELIB::UnpoisonPoolBytes(static_cast<uint8_t*>(block), kSegmentBlockBytes);
    return block;
  }
  void Give(void* block) {
    if (m_blocks.size() >= kCachedSegmentBlocks) {
      ::operator delete(block);
      return;
    }
    if (m_blocks.capacity() == 0) m_blocks.reserve(kCachedSegmentBlocks);
    // The next segment is written into this block, last written seconds ago.
    for (size_t at = 0; at < kSegmentBlockBytes; at += 64) __builtin_prefetch(static_cast<uint8_t*>(block) + at, 1);
    WBASELIB::PoisonPoolBytes(static_cast<uint8_t*>(block), kSegmentBlockBytes);
    m_blocks.push_back(block);
  }

 private:
  std::vector<void*> m_blocks;
};

thread_local SegmentBlockCache t_segmentBlocks;

void* TakeSegmentBlock(size_t bytes) {
  if (bytes > kSegmentBlockBytes) return ::operator new(bytes);
  if (t_segmentCacheGone) return ::operator new(kSegmentBlockBytes);
  return t_segmentBlocks.Take();
}

void GiveSegmentBlock(void* block, size_t bytes) {
  if (bytes > kSegmentBlockBytes || t_segmentCacheGone) {
    ::operator delete(block);
    return;
  }
  t_segmentBlocks.Give(block);
}

template <typename T>
struct SegmentAllocator {
  using value_type = T;
  SegmentAllocator() = default;
  template <typename U>
  SegmentAllocator(const SegmentAllocator<U>&) {}  // NOLINT: rebinding, as std::allocator
  T* allocate(size_t n) { return static_cast<T*>(TakeSegmentBlock(n * sizeof(T))); }
  void deallocate(T* p, size_t n) { GiveSegmentBlock(p, n * sizeof(T)); }
  template <typename U>
  bool operator==(const SegmentAllocator<U>&) const {
    return true;
  }
};

// The segment's copy and the zeroes past it in 16-byte steps: of a memcpy or memset
// whose length is bounded gcc makes `rep movsq` and `rep stosq`, whose start-up costs as
// much as moving a whole segment.
void CopySegmentBytes(uint8_t* to, const uint8_t* from, uint32_t length) {
  if (length < 16) {
    std::memcpy(to, from, length);
    return;
  }
  for (uint32_t at = 0; at + 16 <= length; at += 16) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + at), _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + at)));
  }
  // The last 16 bytes once more, so that no byte is left over.
  _mm_storeu_si128(reinterpret_cast<__m128i*>(to + length - 16),
                   _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + length - 16)));
}

void ZeroSegmentBytes(uint8_t* to, uint32_t length) {
  if (length < 16) {
    std::memset(to, 0, length);
    return;
  }
  const __m128i zero = _mm_setzero_si128();
  for (uint32_t at = 0; at + 16 <= length; at += 16) _mm_storeu_si128(reinterpret_cast<__m128i*>(to + at), zero);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(to + length - 16), zero);
}

}  // namespace

std::shared_ptr<V1MediaSegment> V1MediaSegment::Make(const uint8_t* bytes, uint32_t length, uint8_t keyFlag,
                                                     uint8_t sid, uint8_t tid) {
  if (length < kV1NextHeaderBytes || length > kV1MaxSegmentBytes) return nullptr;
  const uint32_t headerLength = (bytes[0] & 1) ? kV1FirstHeaderBytes : kV1NextHeaderBytes;
  if (length < headerLength) return nullptr;
  auto segment = std::allocate_shared<V1MediaSegment>(SegmentAllocator<V1MediaSegment>(), MakeKey{});
  std::memset(segment->m_buffer, 0, kV1FecReserveBytes);
  CopySegmentBytes(segment->m_buffer + kV1FecReserveBytes, bytes, length);
  ZeroSegmentBytes(segment->m_buffer + kV1FecReserveBytes + length, kV1MaxSegmentBytes - length);
  segment->m_length = length;
  segment->m_headerLength = headerLength;
  segment->m_segSeq = SegU16(bytes + 1);
  segment->m_first = bytes[0] & 1;
  segment->m_last = (bytes[0] >> 1) & 1;
  segment->keyFlag = keyFlag;
  segment->sid = sid;
  segment->tid = tid;
  return segment;
}

uint32_t V1MediaSegment::FrameLength() const {
  if (!IsFirst()) return 0;
  const uint8_t* p = Data() + 3;
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}
uint16_t V1MediaSegment::FrameNumber() const { return IsFirst() ? SegU16(Data() + 7) : 0; }
uint16_t V1MediaSegment::RefFrameNumber() const { return IsFirst() ? SegU16(Data() + 9) : 0; }

void CFramePackerV1::SetFrameLen(int length) {
  if (length > static_cast<int>(kV1MaxFrameLen)) {
    AVQOS_LOG(2, "SetFrameLen stmid[%d] len[%d] over %d", static_cast<int>(m_stmid), length,
              static_cast<int>(kV1MaxFrameLen));
    return;
  }
  m_frameLen.store(length, std::memory_order_relaxed);
}

bool CFramePackerV1::WriteSample(const uint8_t* head, uint32_t headLength, const uint8_t* body, uint32_t bodyLength,
                                 uint16_t frameNumber, uint8_t keyFlag, int8_t sid, int8_t tid) {
  WBASELIB::WAutoLock guard(&m_lock);
  const int frameLen = m_frameLen.load(std::memory_order_relaxed);
  // A segment carries at least one byte beyond the first header, and the head goes
  // whole into the first segment.
  if (frameLen <= static_cast<int>(kV1FirstHeaderBytes) ||
      headLength > static_cast<uint32_t>(frameLen) - kV1FirstHeaderBytes) {
    AVQOS_LOG(2, "WriteSample stmid[%d] frame %d refused: head %u does not fit frame length %d",
              static_cast<int>(m_stmid), frameNumber, headLength, frameLen);
    return false;
  }
  const uint32_t L = static_cast<uint32_t>(frameLen);
  const uint32_t total = headLength + bodyLength;
  if (m_assembly.size() < L + 256) m_assembly.resize(L + 256);

  uint16_t ref = frameNumber;
  if (keyFlag) {
    m_refs.clear();
  } else {
    auto it = std::find_if(m_refs.rbegin(), m_refs.rend(), [tid](const RefEntry& e) { return e.tid <= tid; });
    if (it == m_refs.rend()) return false;
    ref = it->frameNumber;
  }
  m_refs.push_back({tid, frameNumber});

  uint8_t* out = m_assembly.data();
  const uint32_t n = std::min(L - kV1FirstHeaderBytes, total);
  out[0] = static_cast<uint8_t>(1 | (n == total ? 2 : 0));
  SegPutU16(out + 1, m_segSeq++);
  for (int i = 0; i < 4; ++i) out[3 + i] = static_cast<uint8_t>(total >> (8 * i));
  SegPutU16(out + 7, frameNumber);
  SegPutU16(out + 9, ref);
  if (headLength > 0) std::memcpy(out + kV1FirstHeaderBytes, head, headLength);
  if (n > headLength) std::memcpy(out + kV1FirstHeaderBytes + headLength, body, n - headLength);
  if (m_callback) m_callback->OnFramePacket(out, n + kV1FirstHeaderBytes, keyFlag, sid, tid);

  uint32_t sent = n;
  while (sent < total) {
    const uint32_t m = std::min(L - kV1NextHeaderBytes, total - sent);
    out[0] = static_cast<uint8_t>(sent + m == total ? 2 : 0);
    SegPutU16(out + 1, m_segSeq++);
    std::memcpy(out + kV1NextHeaderBytes, body + (sent - headLength), m);
    sent += m;
    if (m_callback) m_callback->OnFramePacket(out, m + kV1NextHeaderBytes, keyFlag, sid, tid);
  }
  return true;
}

}  // namespace avqos_transfer
