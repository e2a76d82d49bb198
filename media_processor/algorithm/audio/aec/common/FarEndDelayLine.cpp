#include "media_processor/algorithm/audio/aec/common/FarEndDelayLine.h"

#include <algorithm>
#include <cstring>

namespace {

// Sample by sample, so that a lag beyond the ring's size less one frame still reads the
// old sample before this frame overwrites it.
void DelayChannel(int16_t* samples, int16_t* ring, int position, int lag) {
  for (int n = 0; n < FAR_END_DELAY_FRAME; ++n) {
    ring[(position + n) % FAR_END_DELAY_RING] = samples[n];
    samples[n] = ring[(position + n - lag + FAR_END_DELAY_RING) % FAR_END_DELAY_RING];
  }
}

}  // namespace

void FarEndDelayLine_Init(FarEndDelayLineState* line) { std::memset(line, 0, sizeof(*line)); }

void FarEndDelayLine_Process(int16_t* samples1, int16_t* samples2, int32_t twoChannels, int32_t delay,
                             FarEndDelayLineState* line) {
  const int lag = FAR_END_DELAY_UNIT * std::clamp(delay, int32_t(0), FAR_END_DELAY_MAX);
  DelayChannel(samples1, line->ring1, line->position, lag);
  if (twoChannels) DelayChannel(samples2, line->ring2, line->position, lag);
  line->position = (line->position + FAR_END_DELAY_FRAME) % FAR_END_DELAY_RING;
}
