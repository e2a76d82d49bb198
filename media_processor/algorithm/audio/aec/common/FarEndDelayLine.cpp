#include "media_processor/algorithm/audio/aec/common/FarEndDelayLine.h"

#include <cstring>

namespace {

void DelayChannel(int16_t* samples, int16_t* ring, int position, int lag) {
  for (int n = 0; n < FAR_END_DELAY_FRAME; ++n) ring[(position + n) % FAR_END_DELAY_RING] = samples[n];
  for (int n = 0; n < FAR_END_DELAY_FRAME; ++n)
    samples[n] = ring[(position + n - lag + FAR_END_DELAY_RING) % FAR_END_DELAY_RING];
}

}  // namespace

void FarEndDelayLine_Init(FarEndDelayLineState* line) { std::memset(line, 0, sizeof(*line)); }

void FarEndDelayLine_Process(int16_t* samples1, int16_t* samples2, int32_t twoChannels, int32_t delay,
                             FarEndDelayLineState* line) {
  const int lag = FAR_END_DELAY_UNIT * delay;
  DelayChannel(samples1, line->ring1, line->position, lag);
  if (twoChannels) DelayChannel(samples2, line->ring2, line->position, lag);
  line->position = (line->position + FAR_END_DELAY_FRAME) % FAR_END_DELAY_RING;
}
