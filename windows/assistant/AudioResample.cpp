/*
 * Wraps one libswresample converter that turns 16-bit PCM of a checked source format into 48000 Hz
 * stereo. Init builds the converter once, and Convert refuses to run until it has.
 * MaxSourceBytesFor works the same frame arithmetic backwards, so a caller can size its reads to
 * chunks that Convert will accept.
 */
#include "windows/assistant/AudioResample.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include "windows/assistant/AssistantLog.h"

namespace streammanager {

AudioResample::AudioResample(const WAVEFORMATEX& source) : m_source(source) {}

AudioResample::~AudioResample() { swr_free(&m_swr); }

bool AudioResample::Init() {
  if (m_swr != nullptr) return true;
  // The block align test also keeps the divisor in Convert above zero, since Convert needs the
  // converter that only a passed check creates.
  if (m_source.wFormatTag != 1 || m_source.wBitsPerSample != 16 || m_source.nChannels < 1 ||
      m_source.nChannels > 8 || m_source.nSamplesPerSec < 1000 || m_source.nSamplesPerSec > 384000 ||
      m_source.nBlockAlign != m_source.nChannels * 2) {
    kelpdesk::AssistantLog("AudioResample unsupported source format: tag %u, %u channels, %u Hz, %u bits.\n",
                           m_source.wFormatTag, m_source.nChannels, m_source.nSamplesPerSec, m_source.wBitsPerSample);
    return false;
  }
  AVChannelLayout in{};
  AVChannelLayout out{};
  av_channel_layout_default(&in, m_source.nChannels);
  av_channel_layout_default(&out, kTargetChannels);
  const int made = swr_alloc_set_opts2(&m_swr, &out, AV_SAMPLE_FMT_S16, kTargetRate, &in, AV_SAMPLE_FMT_S16,
                                       int(m_source.nSamplesPerSec), 0, nullptr);
  av_channel_layout_uninit(&in);
  av_channel_layout_uninit(&out);
  // Mono goes to both channels at full level, not at the -3 dB of a centre speaker.
  static const double kMonoToBoth[2] = {1.0, 1.0};
  // The matrix has to be set before swr_init, which fixes the mixing. Its stride is 1 because each
  // output row has a single input coefficient.
  const bool matrixSet = made >= 0 && m_swr != nullptr &&
                         (m_source.nChannels != 1 || swr_set_matrix(m_swr, kMonoToBoth, 1) >= 0);
  if (made < 0 || m_swr == nullptr || !matrixSet || swr_init(m_swr) < 0) {
    kelpdesk::AssistantLog("AudioResample open conversion failed.\n");
    // Freeing also nulls m_swr, so Convert keeps refusing and a later Init starts afresh.
    swr_free(&m_swr);
    return false;
  }
  return true;
}

// Rounds down at both divisions. At 44100 Hz stereo, 4096 bytes hold 1024 frames; 1022 * 44100 /
// 48000 gives 938 source frames, or 3752 bytes.
uint32_t AudioResample::MaxSourceBytesFor(uint32_t capacity) const {
  if (m_source.nSamplesPerSec == 0 || m_source.nBlockAlign == 0) return 0;
  const uint64_t outFrames = capacity / kTargetBlockAlign;
  if (outFrames <= kRoundingFrames) return 0;
  const uint64_t inFrames = (outFrames - kRoundingFrames) * m_source.nSamplesPerSec / kTargetRate;
  return uint32_t(inFrames * m_source.nBlockAlign);
}

bool AudioResample::Convert(const uint8_t* src, uint32_t n, uint8_t* dst, uint32_t* dstLen) {
  if (m_swr == nullptr || dstLen == nullptr || dst == nullptr || (n > 0 && src == nullptr)) return false;
  const uint32_t capacity = *dstLen;
  *dstLen = 0;
  if (n % m_source.nBlockAlign != 0) return false;
  const int inFrames = int(n / m_source.nBlockAlign);
  const int capacityFrames = int(capacity / kTargetBlockAlign);
  // The chunk's own share of output must fit. What the filter holds back comes out with
  // later chunks: the converter keeps any input it could not yet turn into output.
  const int64_t nominal = (int64_t(inFrames) * kTargetRate + m_source.nSamplesPerSec - 1) / m_source.nSamplesPerSec;
  // For example, 441 frames at 44100 Hz make 480, so dst needs room for 482 frames, or 1928 bytes.
  if (nominal + int64_t(kRoundingFrames) > capacityFrames) return false;
  const uint8_t* in[1] = {src};
  uint8_t* out[1] = {dst};
  const int produced = swr_convert(m_swr, out, capacityFrames, in, inFrames);
  if (produced < 0) {
    kelpdesk::AssistantLog("AudioResample convert failed.\n");
    return false;
  }
  *dstLen = uint32_t(produced) * kTargetBlockAlign;
  return true;
}

}  // namespace streammanager
