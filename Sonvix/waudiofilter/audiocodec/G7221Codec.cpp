/*
 * Adapts the G.722.1 functions to the codec interfaces, holding the codec state as an opaque
 * pointer. Init replaces earlier state, and Encode and Decode check buffers and capacity before
 * the codec writes, filling in the consumed and output lengths on success.
 */
#include "Sonvix/waudiofilter/audiocodec/G7221Codec.h"

#include "Sonvix/waudiofilter/G7221.h"

namespace audio_filter {

CG7221FixedEncoder::~CG7221FixedEncoder() { Uninit(); }

bool CG7221FixedEncoder::Init(const AudioCodecParam& param) {
  Uninit();
  m_bitrate = param.bitrate;
  m_state = G7221_EncoderCreate(param.bitrate);
  return m_state != nullptr;
}

// The bit rate kept by Init sets the room needed: 24000 / 400 = 60 bytes per frame.
bool CG7221FixedEncoder::Encode(AudioCodecFrame* frame) {
  if (!frame || !frame->input || !frame->output) return false;
  // The codec writes bitrate / 400 bytes and is given no capacity.
  if (m_bitrate <= 0 || frame->outputCapacity < uint32_t(m_bitrate / 400)) return false;
  const int written = G7221_Encode(m_state, frame->input, int(frame->inputLen), frame->output);
  // Zero is the codec's failure answer; the frame's lengths are then left as they were.
  if (written == 0) return false;
  frame->inputConsumed = frame->inputLen;
  frame->outputLen = uint32_t(written);
  return true;
}

void CG7221FixedEncoder::Uninit() {
  // Init comes through here before its first create, so the free function must accept null.
  G7221_EncoderFree(m_state);
  m_state = nullptr;
}

CG7221FixedDecoder::~CG7221FixedDecoder() { Uninit(); }

bool CG7221FixedDecoder::Init(const AudioCodecParam& param) {
  Uninit();
  m_state = G7221_DecoderCreate(param.bitrate);
  return m_state != nullptr;
}

bool CG7221FixedDecoder::Decode(AudioCodecFrame* frame, int /*badFrame*/) {
  if (!frame || !frame->input || !frame->output) return false;
  if (frame->outputCapacity < kG7221FrameBytes) return false;
  // The bad-frame flag is not passed on, so a lost frame gets no special treatment here.
  if (G7221_Decode(m_state, frame->input, int(frame->inputLen), frame->output) == 0) return false;
  frame->inputConsumed = frame->inputLen;
  frame->outputLen = kG7221FrameBytes;
  return true;
}

void CG7221FixedDecoder::Uninit() {
  G7221_DecoderFree(m_state);
  m_state = nullptr;
}

}  // namespace audio_filter
