/*
 * Fills the record by position, in the header's field order.
 */
#include "media_processor/algorithm/audio/aec/common/AudioCoreTuning.h"

void AudioCoreTuning_Init(AudioCoreTuning* tuning) {
  *tuning = {64.0f, 64.0f, 0.25f, 10.0f, 0.25f, -1, 5e7f, 0, 1.0f, 1.0f, 0.01f, 0, 1, 1};
}
