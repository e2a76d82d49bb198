/*
 * Validates a stored AMR-WB frame against the size its header implies before the library reads it,
 * then decodes it into the caller's buffer. Init creates the library state that Decode needs and
 * Uninit frees it.
 */
#include "Sonvix/waudiofilter/audiocodec/AMRWBDecoder.h"

#include <opencore-amrwb/dec_if.h>

namespace audio_filter {

uint32_t AmrWbStorageFrameBytes(uint8_t header) {
  // Speech bits of frame types 0-9 (9 is comfort noise); 14 and 15 carry no bits.
  static constexpr uint16_t kBits[10] = {132, 177, 253, 285, 317, 365, 397, 461, 477, 40};
  const uint8_t type = (header >> 3) & 0x0F;
  // Speech bits round up to whole bytes: header 0x44 is type 8, so 477 bits take 60 bytes and the
  // frame 61.
  if (type <= 9) return 1 + (kBits[type] + 7u) / 8u;
  if (type >= 14) return 1;
  return 0;
}

CAMRWBDecoder::~CAMRWBDecoder() { Uninit(); }

bool CAMRWBDecoder::Init(const AudioCodecParam& /*param*/) {
  Uninit();
  m_state = D_IF_init();
  return m_state != nullptr;
}

bool CAMRWBDecoder::Decode(AudioCodecFrame* frame, int badFrame) {
  if (!m_state || !frame || !frame->input || !frame->output || frame->outputCapacity < kDecodedBytes) return false;
  if (frame->inputLen < 1) return false;
  const uint32_t needed = AmrWbStorageFrameBytes(frame->input[0]);
  if (needed == 0 || frame->inputLen < needed) return false;
  D_IF_decode(m_state, frame->input, reinterpret_cast<short*>(frame->output), badFrame);
  // Trailing bytes count as consumed too, so input holding several frames must be split by the
  // caller.
  frame->inputConsumed = frame->inputLen;
  frame->outputLen = kDecodedBytes;
  return true;
}

void CAMRWBDecoder::Uninit() {
  if (m_state) D_IF_exit(m_state);
  m_state = nullptr;
}

}  // namespace audio_filter
