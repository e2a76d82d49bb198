/*
 * Clears the whole record first and sets the non-zero start values afterwards; the delay line and
 * the trackers come last, because the clear would wipe them.
 */
#include "media_processor/algorithm/audio/aec/common/AudioCorePipeline.h"

#include <cstring>

void AudioCorePipeline_Init(AudioCorePipeline* p) {
  std::memset(p, 0, sizeof(*p));
  p->TalkState = AUDIO_CORE_FAR_END_SINGLE_TALK;
  p->FarEndHangover = 10;
  p->NumberOfMics = 1;
  p->NoiseCheck = 1;
  p->PeakHold = 25;
  p->ClipLineFrames = 50;
  p->MicLevelMin = p->ExtraLevelMin = 32000.0f;
  p->ExtraWrite = 3;
  FarEndDelayLine_Init(&p->delayLine);
  for (auto& group : p->groupTrackers)
    for (MinTracker& tracker : group) MinTracker_Init(100, 2e12f, 1000.0f, 0.25f, &tracker);
}
