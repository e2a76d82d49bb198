#include "Sonvix/WVncMP/jwutil/JwByteStream.h"

#include <algorithm>
#include <cstring>

namespace jwutil {

void JwByteStream::Write(const uint8_t* data, uint32_t length) {
  if (!data || length == 0) return;
  // Once anything is copied, later blocks are copied too, so the order is kept.
  if (m_nChunks < kMaxReferencedChunks && m_inlineLength == 0 && length <= uint32_t(INT32_MAX)) {
    m_chunks[m_nChunks++] = {data, int32_t(length)};
    return;
  }
  const uint32_t total = m_inlineLength + length;
  if (total > kInlineBytes || !m_overflow.empty()) {
    if (m_overflow.empty()) m_overflow.assign(m_inline, m_inline + m_inlineLength);
    m_overflow.insert(m_overflow.end(), data, data + length);
  } else {
    memcpy(m_inline + m_inlineLength, data, length);
  }
  m_inlineLength = total;
}

uint64_t JwByteStream::GetLength() const {
  uint64_t total = m_inlineLength;
  for (int i = 0; i < m_nChunks; ++i) total += uint32_t(m_chunks[i].length);
  return total;
}

int JwByteStream::GetChunkCount() const { return m_nChunks + (m_inlineLength ? 1 : 0); }

uint32_t JwByteStream::CopyOut(uint64_t offset, uint8_t* out, uint32_t n) const {
  uint32_t copied = 0;
  auto take = [&](const uint8_t* data, uint64_t length) {
    if (copied == n) return;
    if (offset >= length) {
      offset -= length;
      return;
    }
    const uint32_t part = uint32_t(std::min<uint64_t>(length - offset, n - copied));
    memcpy(out + copied, data + offset, part);
    copied += part;
    offset = 0;
  };
  for (int i = 0; i < m_nChunks; ++i) take(m_chunks[i].data, uint32_t(m_chunks[i].length));
  if (m_inlineLength) take(InlineData(), m_inlineLength);
  return copied;
}

}  // namespace jwutil
