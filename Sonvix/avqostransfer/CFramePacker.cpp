/*
 * Cuts samples into blocks inside units of one fixed length, and rebuilds the samples on the other
 * side. A block starts with its type, piece number and 10-bit length, header included; a sample's
 * first block adds the total sample length. WriteSample emits each unit as it fills or is padded
 * out and keeps the sample's tail buffered, to share a unit with the next sample or to leave
 * through FlushIfIdle. CFrameUnPacket needs the units in order: after a gap it drops data until a
 * key block starts a new sample.
 */
#include "Sonvix/avqostransfer/CFramePacker.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "Sonvix/avqostransfer/QosLog.h"
#include "base/WClock.h"
#include "base/ByteOrder.h"

namespace avqos_transfer {

namespace {

constexpr uint8_t kKeyBlock = 1;
constexpr uint8_t kOtherBlock = 2;
constexpr uint8_t kContinuation = 3;
constexpr uint8_t kPadding = 4;
constexpr int kFirstHeader = 8;
constexpr int kContinuationHeader = 4;

void WriteBlockHeader(uint8_t* at, uint8_t type, uint8_t piece, int length) {
  at[0] = type;
  at[1] = piece;
  WBASELIB::PutLe16(at + 2, static_cast<uint32_t>(length) & 0x3FF);
}

// The rest of a unit from `at`: a padding block, or its type byte alone.
void WritePadding(uint8_t* at, int rest) {
  at[0] = kPadding;
  // With fewer than 4 bytes left there is no room for a length. The type byte is enough, since
  // WriteFrame stops reading once 4 or fewer bytes remain.
  if (rest < 4) return;
  at[1] = 0;
  WBASELIB::PutLe16(at + 2, static_cast<uint32_t>(rest));
}

}  // namespace

CFramePacker::CFramePacker() : m_buffer(std::make_unique<uint8_t[]>(kBufferBytes)) {}

int CFramePacker::FrameLen() {
  WBASELIB::WAutoLock guard(&m_lock);
  return m_frameLen;
}

int CFramePacker::Used() {
  WBASELIB::WAutoLock guard(&m_lock);
  return m_used;
}

void CFramePacker::SetFrameLen(int length) {
  WBASELIB::WAutoLock guard(&m_lock);
  if (length > kMaxFrameLen) {
    AVQOS_LOG(2, "ERR:CFramePacker::SetFrameLen stmid[%d] len[%d] over %d.\n", m_stmid, length, kMaxFrameLen);
    return;
  }
  if (length < kMinFrameLen) {
    AVQOS_LOG(2, "ERR:CFramePacker::SetFrameLen stmid[%d] len[%d] below %d.\n", m_stmid, length, kMinFrameLen);
    return;
  }
  // Bytes already buffered stay as they are; if they no longer fit, the next WriteSample or
  // FlushIfIdle cuts them up through Resplit.
  m_frameLen = length;
}

void CFramePacker::Reset() {
  WBASELIB::WAutoLock guard(&m_lock);
  // Buffered bytes are discarded without being sent, so the tail of the last sample is lost.
  m_used = 0;
}

bool CFramePacker::FlushIfIdle(uint32_t now, uint32_t idleMs) {
  WBASELIB::WAutoLock guard(&m_lock);
  if (m_used == 0 || m_frameLen == 0 || m_callback == nullptr || now - m_lastWrite < idleMs) return false;
  // Resplit may send everything and leave nothing buffered, hence the second test of m_used before
  // the last unit is padded out.
  if (m_used + kFirstHeader >= m_frameLen) Resplit();
  if (m_used > 0) FinishUnit();
  return true;
}

// The pointer usually leads into m_buffer, which is overwritten once the call returns, so the
// callback has to finish with the bytes or copy them. It runs with m_lock held.
void CFramePacker::Emit(const uint8_t* unit) { m_callback->OnPacket(unit, m_frameLen); }

void CFramePacker::FinishUnit() {
  if (m_used < m_frameLen) WritePadding(m_buffer.get() + m_used, m_frameLen - m_used);
  Emit(m_buffer.get());
  m_used = 0;
}

void CFramePacker::WriteSample(int keyFlag, const uint8_t* data, int length) {
  WBASELIB::WAutoLock guard(&m_lock);
  if (m_frameLen == 0 || m_callback == nullptr || data == nullptr || length <= 0) {
    AVQOS_LOG(2, "ERR:CFramePacker::WriteSample stmid[%d] args[%d %p %d] err", m_stmid, m_frameLen,
              static_cast<void*>(m_callback), length);
    return;
  }
  m_lastWrite = WBASELIB::WGetTickCount();
  // A finished write leaves more than 8 bytes free, so this holds only after the frame length was
  // lowered. The first block needs its 8-byte header plus at least one byte of data.
  if (m_used + kFirstHeader >= m_frameLen) Resplit();

  const int room = m_frameLen - m_used;
  // A sample that would fit still has its last byte held back, so the loop below runs at least
  // once and each sample sends a unit. With length 100 and an empty buffer, a 20-byte sample makes
  // a 27-byte block with 19 bytes of data; the unit is padded and sent, and the last byte waits in
  // a 5-byte continuation block.
  const int first = length + kFirstHeader <= room ? length + kFirstHeader - 1 : room;
  uint8_t* block = m_buffer.get() + m_used;
  WriteBlockHeader(block, keyFlag != 0 ? kKeyBlock : kOtherBlock, 0, first);
  WBASELIB::PutLe32(block + 4, static_cast<uint32_t>(length));
  std::memcpy(block + kFirstHeader, data, static_cast<size_t>(first - kFirstHeader));
  m_used += first;
  int done = first - kFirstHeader;

  uint8_t piece = 0;
  while (done < length) {
    FinishUnit();
    ++piece;
    // Only logged: the number wraps to 0 and packing goes on, and the unpacker compares piece
    // numbers modulo 256 as well.
    if (piece == 255) AVQOS_LOG(2, "ERR:CFramePacker::WriteSample stmid[%d] Frame Too Big!\n", m_stmid);
    const int remaining = length - done;
    const int rest = m_frameLen - m_used;
    int blockLength = std::min(remaining + kContinuationHeader, rest);
    // Never end a sample with 0 to 8 bytes of the unit free: hold its last byte back.
    if (remaining + kContinuationHeader <= rest && rest - (remaining + kContinuationHeader) <= 8) --blockLength;
    WriteBlockHeader(m_buffer.get() + m_used, kContinuation, piece, blockLength);
    std::memcpy(m_buffer.get() + m_used + kContinuationHeader, data + done,
                static_cast<size_t>(blockLength - kContinuationHeader));
    m_used += blockLength;
    done += blockLength - kContinuationHeader;
  }
}

// The frame length was lowered below what is buffered: cut the buffered blocks into
// units of the new length.
void CFramePacker::Resplit() {
  const int end = m_used;
  int unitStart = 0;
  int position = 0;
  int space = m_frameLen;
  // One less than the first block's number, because the loop increments before writing: a buffer
  // starting with piece 3 keeps 3.
  uint8_t piece = static_cast<uint8_t>(m_buffer[1] - 1);
  while (position < end && m_used >= m_frameLen - kFirstHeader) {
    uint8_t* block = m_buffer.get() + position;
    const int length = static_cast<int>(WBASELIB::GetLe16(block + 2) & 0x3FF);
    WBASELIB::PutLe16(block + 2, static_cast<uint32_t>(length));
    if (block[0] == kContinuation) {
      block[1] = ++piece;
    } else {
      piece = block[1];
    }
    if (length < space - kFirstHeader) {
      position += length;
      space -= length;
      continue;
    }
    const bool fills = space <= length;
    // Either the block reaches the end of the unit, or it stops within its last 8 bytes and is cut
    // 8 short. With length 100, a 150-byte block is cut at 100 and a 95-byte block at 92, leaving
    // 50 and 3 bytes.
    const int cut = fills ? space : space - kFirstHeader;
    WBASELIB::PutLe16(block + 2, static_cast<uint32_t>(cut));
    int advance = m_frameLen;
    if (fills) {
      Emit(m_buffer.get() + unitStart);
    } else {
      // The 8 bytes after the cut block go again in the next unit; here they are
      // padding, so that no receiver reads them as a block.
      uint8_t unit[kBufferBytes];
      std::memcpy(unit, m_buffer.get() + unitStart, static_cast<size_t>(m_frameLen));
      WritePadding(unit + m_frameLen - kFirstHeader, kFirstHeader);
      Emit(unit);
      advance = m_frameLen - kFirstHeader;
    }
    m_used -= advance;
    unitStart += advance;
    const int left = length - cut;
    if (left > 0) {
      // The new header goes over the 4 bytes before the leftover data. Those were already sent, so
      // this must come after Emit. In the 150-byte case unitStart moves from 100 to 96 and the
      // rest becomes a 54-byte block.
      unitStart -= kContinuationHeader;
      WriteBlockHeader(m_buffer.get() + unitStart, kContinuation, static_cast<uint8_t>(piece + 1),
                       left + kContinuationHeader);
      m_used += kContinuationHeader;
    }
    position = unitStart;
    space = m_frameLen;
  }
  std::memmove(m_buffer.get(), m_buffer.get() + unitStart, static_cast<size_t>(m_used));
}

CFrameUnPacket::CFrameUnPacket(IFrameUnPackCallback* callback) : m_callback(callback) { CheckBuffer(65536); }

void CFrameUnPacket::Reset() {
  AVQOS_LOG(2, "Reset");
  m_expected = 0;
  m_assembled = 0;
  m_lastPiece = 0;
  // Output resumes only with the next key block.
  m_skip = true;
  m_errors = 0;
}

bool CFrameUnPacket::CheckBuffer(uint32_t length) {
  if (length <= m_capacity) return true;
  // Rounds up to a multiple of 256 above the length, so 65536 gives 65792. The old contents are
  // not carried over, so this may be called only before a sample's first bytes are copied.
  const uint32_t capacity = (length + 256) & ~0xFFu;
  m_buffer.reset(new (std::nothrow) uint8_t[capacity]);
  m_capacity = m_buffer ? capacity : 0;
  return m_buffer != nullptr;
}

void CFrameUnPacket::WriteFrame(const uint8_t* unit, uint32_t length) {
  if (unit == nullptr) return;
  uint32_t remaining = length;
  while (remaining > 4) {
    const uint8_t* block = unit + (length - remaining);
    const uint8_t type = block[0];
    const uint32_t d = WBASELIB::GetLe16(block + 2) & 0x3FF;
    if (type == kPadding) return;
    // Without a usable length the next block cannot be found, so the rest of the unit is dropped.
    if (d <= 4 || d > remaining) {
      ++m_errors;
      return;
    }
    if (type == kContinuation) {
      // A wrong piece number means a block went missing. The second test stops data running past
      // the announced sample length, and also catches a continuation with no sample open.
      if (block[1] != static_cast<uint8_t>(m_lastPiece + 1) || m_expected < m_assembled + d - 4) {
        m_skip = true;
        ++m_errors;
      }
    } else if (type == kOtherBlock && m_assembled != 0) {
      // The previous sample never got its tail. This sample and later non-key ones are dropped
      // until a key block; a key block itself simply replaces the unfinished sample.
      m_skip = true;
      ++m_errors;
    }
    if (d >= 8 && (type == kKeyBlock || (type == kOtherBlock && !m_skip))) {
      const uint32_t total = WBASELIB::GetLe32(block + 4);
      if (total < d - 8) {
        AVQOS_LOG(2, "ERR:CFrameUnPacket::WriteFrame stmid[%d] bad err.seglen[%d-%d>%d] too big.\n", m_stmid, d, 8,
                  total);
        return;
      }
      // The total is read from the unit, so it is bounded before CheckBuffer allocates that much.
      if (total > kMaxSample) {
        AVQOS_LOG(2, "ERR:CFrameUnPacket::WriteFrame stmid[%d] sample len[%d] \t\t\t\t\t   too big.\n", m_stmid, total);
        return;
      }
      if (!CheckBuffer(total)) {
        AVQOS_LOG(2, "ERR:CFrameUnPacket::WriteFrame stmid[%d] CheckBuffer fail.\n", m_stmid);
        return;
      }
      m_expected = total;
      m_assembled = d - 8;
      m_frameType = type;
      m_lastPiece = block[1];
      m_skip = false;
      std::memcpy(m_buffer.get(), block + 8, d - 8);
    } else if (type == kContinuation && !m_skip) {
      std::memcpy(m_buffer.get() + m_assembled, block + 4, d - 4);
      m_assembled += d - 4;
      m_lastPiece = block[1];
    }
    if (m_expected < m_assembled) {
      AVQOS_LOG(2, "ERR:CFrameUnPacket::WriteFrame stmid[%d] bad err, \t\t\t\t   over len[%d>%d].\n", m_stmid,
                m_assembled, m_expected);
    }
    // A sample of length 0 is never delivered. Clearing m_assembled afterwards keeps the next
    // non-key block from being taken for a loss, and the buffer is reused for the next sample.
    if (m_expected != 0 && m_expected == m_assembled) {
      if (m_callback != nullptr) m_callback->OnUnpackedFrame(m_frameType == kKeyBlock, m_buffer.get(), m_expected);
      m_expected = 0;
      m_assembled = 0;
    }
    remaining -= d;
  }
}

}  // namespace avqos_transfer
