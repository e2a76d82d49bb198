/*
 * Converts blocks of 16-bit PCM between mono and stereo and between sample rates. Init decides the
 * path by which helper objects it creates, and the length methods and Trans then branch on which
 * of those exist. Trans writes one block into the caller's buffer, while TransAppend runs the same
 * conversion onto the end of an internal buffer that ConsumeOut drains from the front.
 */
#include "Sonvix/waudiofilter/AudioWaveFormatTrans.h"

#include <cstring>

namespace audio_filter {

AudioWaveFormatTrans::~AudioWaveFormatTrans() { Reset(); }

void AudioWaveFormatTrans::Reset() {
  m_ready = false;
  m_in1 = {};
  m_in2 = {};
  m_out1 = {};
  m_out2 = {};
  m_out.reset();
  m_outCapacity = m_outLen = 0;
  m_resample1.reset();
  m_resample2.reset();
  m_reChannel.reset();
}

// Each helper is made only where the formats differ, so equal formats create none and Trans
// copies. m_ready is set last, so an early return leaves Trans refusing input.
bool AudioWaveFormatTrans::Init(const WAVEFORMATEX& source, const WAVEFORMATEX& target) {
  Reset();
  m_source = source;
  m_target = target;
  if (source.nChannels != target.nChannels) {
    m_reChannel = std::make_unique<AudioReChannel>(uint8_t(source.nChannels), uint8_t(target.nChannels));
    if (source.nChannels < 1 || source.nChannels > 2 || target.nChannels < 1 || target.nChannels > 2) return false;
  }
  if (source.nSamplesPerSec != target.nSamplesPerSec) {
    // The resampling paths handle mono and stereo only.
    if (source.nChannels < 1 || source.nChannels > 2) return false;
    m_resample1 = std::make_unique<libresample::CAudioResample>();
    if (!m_resample1->Init(source.nSamplesPerSec, target.nSamplesPerSec)) return false;
    // A stereo target without a channel converter means the source is stereo too, the one case
    // that needs a second resampler.
    if (target.nChannels == 2 && !m_reChannel) {
      m_resample2 = std::make_unique<libresample::CAudioResample>();
      if (!m_resample2->Init(source.nSamplesPerSec, target.nSamplesPerSec)) return false;
    }
  }
  m_ready = true;
  return true;
}

// Halving or doubling comes first, then the rate: 1280 stereo bytes count as 640 for a mono
// target. The product is taken in 64 bits so that it cannot wrap.
uint32_t AudioWaveFormatTrans::GetOutputLen(uint32_t inputBytes) const {
  uint32_t bytes = inputBytes;
  if (m_reChannel) {
    bytes = m_reChannel->IsValid() ? uint32_t(uint64_t(bytes) * m_target.nChannels / m_source.nChannels) : 0;
  }
  if (m_resample1) bytes = uint32_t(m_resample1->GetOutputLen(int(bytes)));
  return bytes;
}

uint32_t AudioWaveFormatTrans::GetInputLen(uint32_t outputBytes) const {
  uint32_t bytes = outputBytes;
  if (m_reChannel) {
    bytes = m_reChannel->IsValid() ? uint32_t(uint64_t(bytes) * m_source.nChannels / m_target.nChannels) : 0;
  }
  if (m_resample1) bytes = uint32_t(m_resample1->GetInputLen(int(bytes)));
  return bytes;
}

// The returned pointer holds until the same vector grows again, and bytes from an earlier call may
// still be in it.
uint8_t* AudioWaveFormatTrans::Grow(std::vector<uint8_t>& scratch, uint32_t bytes) {
  if (scratch.size() < bytes) scratch.resize(bytes);
  return scratch.data();
}

bool AudioWaveFormatTrans::Trans(const uint8_t* src, uint32_t srcBytes, uint8_t* dst, uint32_t* dstBytes) {
  if (!src || !dst || !dstBytes || srcBytes == 0 || !m_ready) return false;
  if (*dstBytes < GetOutputLen(srcBytes)) return false;

  if (m_reChannel && m_resample1) {
    // Mixing down first leaves one channel to resample: 1280 stereo bytes become 640 mono bytes.
    if (m_source.nChannels == 2) {
      uint32_t mixedBytes = srcBytes / 2;
      uint8_t* mixed = Grow(m_in1, mixedBytes);
      if (!m_reChannel->Process(src, srcBytes, mixed, &mixedBytes)) return false;
      const int written = m_resample1->Resample(mixed, int(mixedBytes), dst, int(*dstBytes));
      *dstBytes = uint32_t(written);
      return written != 0;
    }
    // Mono is resampled before it is duplicated, so one resampler pass serves both output
    // channels.
    const uint32_t monoBytes = uint32_t(m_resample1->GetOutputLen(int(srcBytes)));
    uint8_t* mono = Grow(m_in1, monoBytes);
    const int written = m_resample1->Resample(src, int(srcBytes), mono, int(monoBytes));
    if (written == 0) return false;
    return m_reChannel->Process(mono, uint32_t(written), dst, dstBytes);
  }
  if (m_reChannel) return m_reChannel->Process(src, srcBytes, dst, dstBytes);
  if (m_resample1 && m_source.nChannels == 1) {
    const int written = m_resample1->Resample(src, int(srcBytes), dst, int(*dstBytes));
    *dstBytes = uint32_t(written);
    return written != 0;
  }
  if (m_resample1) {
    // For 1280 bytes, half is 640 bytes per channel and frames is 320. The loop splits each 4-byte
    // frame into its left and right samples.
    const uint32_t half = srcBytes / 2;
    const uint32_t frames = half / 2;
    uint8_t* left = Grow(m_in1, half);
    uint8_t* right = Grow(m_in2, half);
    for (uint32_t i = 0; i < frames; ++i) {
      std::memcpy(left + i * 2, src + i * 4, 2);
      std::memcpy(right + i * 2, src + i * 4 + 2, 2);
    }
    const uint32_t outHalf = uint32_t(m_resample1->GetOutputLen(int(half)));
    uint8_t* leftOut = Grow(m_out1, outHalf);
    uint8_t* rightOut = Grow(m_out2, outHalf);
    const int leftWritten = m_resample1->Resample(left, int(half), leftOut, int(outHalf));
    const int rightWritten = m_resample2->Resample(right, int(half), rightOut, int(outHalf));
    if (leftWritten == 0 || rightWritten == 0) return false;
    // The left channel's byte count sets the output length: 640 bytes per channel give 320 frames,
    // or 1280 bytes.
    const uint32_t outFrames = uint32_t(leftWritten) / 2;
    for (uint32_t i = 0; i < outFrames; ++i) {
      std::memcpy(dst + i * 4, leftOut + i * 2, 2);
      std::memcpy(dst + i * 4 + 2, rightOut + i * 2, 2);
    }
    *dstBytes = 2 * uint32_t(leftWritten);
    return true;
  }
  // memmove allows the source and destination to overlap.
  std::memmove(dst, src, srcBytes);
  *dstBytes = srcBytes;
  return true;
}

// Growth is exact: with 600 of 1000 bytes used, asking for 500 allocates 1100 and copies the 600.
// Pointers from GetOutBuffer are invalid after that.
bool AudioWaveFormatTrans::ReserveOut(uint32_t extra) {
  if (m_outCapacity - m_outLen >= extra) return true;
  const uint32_t capacity = m_outLen + extra;
  auto grown = std::make_unique<uint8_t[]>(capacity);
  if (m_outLen) std::memcpy(grown.get(), m_out.get(), m_outLen);
  m_out = std::move(grown);
  m_outCapacity = capacity;
  return true;
}

bool AudioWaveFormatTrans::TransAppend(const uint8_t* src, uint32_t srcBytes) {
  if (!src || srcBytes == 0) return false;
  ReserveOut(GetOutputLen(srcBytes));
  // room goes in as the free space and comes back as the bytes written; a failed conversion leaves
  // m_outLen as it was.
  uint32_t room = m_outCapacity - m_outLen;
  if (!m_out || !Trans(src, srcBytes, m_out.get() + m_outLen, &room)) return false;
  m_outLen += room;
  return true;
}

// With 1000 bytes held, consuming 640 moves the last 360 to the front; consuming 1000 or more
// empties the buffer but keeps its capacity.
void AudioWaveFormatTrans::ConsumeOut(uint32_t bytes) {
  if (bytes == 0) return;
  if (bytes < m_outLen) {
    std::memmove(m_out.get(), m_out.get() + bytes, m_outLen - bytes);
    m_outLen -= bytes;
  } else {
    m_outLen = 0;
  }
}

}  // namespace audio_filter
