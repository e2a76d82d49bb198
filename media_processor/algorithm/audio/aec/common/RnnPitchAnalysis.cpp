#include "media_processor/algorithm/audio/aec/common/RnnPitchAnalysis.h"

#include <algorithm>
#include <cstring>

#include "media_processor/algorithm/audio/aec/common/AecAssert.h"

namespace {

// The search reaches 3 minimum periods less than the longest one back.
constexpr int kRnnPitchSearchSpan = RNN_PITCH_MAX_PERIOD - 3 * RNN_PITCH_MIN_PERIOD;  // 588

}  // namespace

void RnnPitchAnalysis_Init(RnnPitchAnalysis* This) {
  AEC_ASSERT(This != NULL);
  std::memset(This, 0, sizeof(*This));
}

void RnnPitchAnalysis_Step(const float* samples, int count, RnnPitchAnalysis* This) {
  AEC_ASSERT(This != NULL && samples != NULL && count > 0 && count <= RNN_PITCH_FRAME);
  std::memmove(This->buffer, This->buffer + count, size_t(RNN_PITCH_BUFFER - count) * sizeof(float));
  std::memcpy(This->buffer + RNN_PITCH_BUFFER - count, samples, size_t(count) * sizeof(float));

  const RnnPitchChannels channels = {{This->buffer, nullptr}};
  pitch_downsample_rnn(&channels, This->lowRate, RNN_PITCH_BUFFER, 1);
  int period = 0;
  pitch_search_rnn(This->lowRate + RNN_PITCH_MAX_PERIOD / 2, This->lowRate, RNN_PITCH_FRAME, kRnnPitchSearchSpan,
                   &period, &This->scratch);
  period = RNN_PITCH_MAX_PERIOD - period;
  const float gain = remove_doubling_rnn(This->lowRate, RNN_PITCH_MAX_PERIOD, RNN_PITCH_MIN_PERIOD, RNN_PITCH_FRAME,
                                         &period, This->period, This->gain, &This->scratch);
  // The doubling check keeps periods in range; clamp anyway, the suppressor reads the
  // buffer a period back from its end.
  This->period = std::clamp(period, 0, RNN_PITCH_MAX_PERIOD);
  This->gain = gain;
}

void RnnPitchAnalysis_Frame(const float* frame, RnnPitchAnalysis* This) {
  RnnPitchAnalysis_Step(frame, RNN_PITCH_FRAME, This);
}
