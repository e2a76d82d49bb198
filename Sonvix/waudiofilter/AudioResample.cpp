/*
 * Resamples mono 16-bit PCM through one libswresample context, with the output size fixed by the
 * rate ratio alone. Until Init has succeeded, the length and conversion calls return 0.
 */
#include "Sonvix/waudiofilter/AudioResample.h"

#include <cstring>

extern "C" {
#include <libavutil/opt.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

namespace libresample {

CAudioResample::~CAudioResample() { swr_free(&m_context); }

bool CAudioResample::Init(uint32_t inputRate, uint32_t outputRate) {
  if (inputRate == 0 || outputRate == 0) return false;
  SwrContext* context = swr_alloc();
  if (!context) return false;
  av_opt_set_int(context, "in_channel_count", 1, 0);
  av_opt_set_int(context, "in_sample_rate", inputRate, 0);
  av_opt_set_sample_fmt(context, "in_sample_fmt", AV_SAMPLE_FMT_S16, 0);
  av_opt_set_int(context, "out_channel_count", 1, 0);
  av_opt_set_int(context, "out_sample_rate", outputRate, 0);
  av_opt_set_sample_fmt(context, "out_sample_fmt", AV_SAMPLE_FMT_S16, 0);
  if (swr_init(context) < 0) {
    swr_free(&context);
    return false;
  }
  // The old context goes only after the new one is initialised, so a failed Init leaves the
  // previous converter and its rates in use.
  swr_free(&m_context);
  m_context = context;
  m_inputRate = inputRate;
  m_outputRate = outputRate;
  return true;
}

int CAudioResample::GetOutputLen(int inputBytes) const {
  if (!m_context) return 0;
  // From 48000 to 16000, 1920 bytes give 640; the division rounds down.
  return int(int64_t(inputBytes) * m_outputRate / m_inputRate);
}

int CAudioResample::GetInputLen(int outputBytes) const {
  if (!m_context) return 0;
  return int(int64_t(outputBytes) * m_inputRate / m_outputRate);
}

int CAudioResample::Resample(const uint8_t* input, int inputBytes, uint8_t* output, int outputCapacity) {
  if (!input || !output || !m_context || inputBytes <= 0) return 0;
  const int outputBytes = GetOutputLen(inputBytes);
  if (outputBytes > outputCapacity) return 0;
  const int wanted = outputBytes / 2;
  uint8_t* out[1] = {output};
  const uint8_t* in[1] = {input};
  // Counts here are samples per channel, not bytes. Input that does not fit in the output stays
  // buffered in the context for later calls.
  const int got = swr_convert(m_context, out, wanted, in, inputBytes / 2);
  // A negative count is a library error: report it rather than hand out what was there.
  if (got < 0) return 0;
  if (got < wanted) {
    // The resampler's filter delay can make it return less than asked. With 320 wanted and 304
    // got, the samples move up 32 bytes and 32 zero bytes lead, keeping the audio contiguous with
    // the next call.
    std::memmove(output + (wanted - got) * 2, output, size_t(got) * 2);
    std::memset(output, 0, size_t(wanted - got) * 2);
  }
  return outputBytes;
}

}  // namespace libresample
