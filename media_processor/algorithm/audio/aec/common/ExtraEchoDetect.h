#pragma once
// The capture engine's extra echo detector: a far-end echo detection state of its own, a
// gain record, counters, a frame buffer and a locked list of queued frames, each list item
// owning a heap buffer (malloc). Made and destroyed with the capture engine, on its thread.
#include <cstdint>

#include "media_processor/algorithm/audio/aec/common/FarEndEchoDetect.h"
#include "media_processor/audio_device/MpcList.h"

struct ExtraEchoGain {
  float gain;
  int32_t sampleRate;
};

struct ExtraEchoDetect {
  FarEndEchoDetectState detect;
  ExtraEchoGain gain;
  int32_t counter1;
  int32_t counter2;
  int16_t frame[FAR_END_ECHO_FRAME];
  int32_t frameCount;  // frames queued in `frames`
  _LIST* frames;
};

// 1 for 16000, 32000 and 48000, else 0; the record is set either way.
int32_t ExtraEchoGain_Init(int32_t sampleRate, ExtraEchoGain* gain);

// Null when the list cannot be made.
ExtraEchoDetect* ExtraEchoDetect_Create();
// Frees the frameCount queued frames with their buffers, then the list and the record.
// A list that runs out early is logged ("pFrameOutList can not delete buffer") and the
// walk goes on. Returns the number of buffers freed.
int32_t ExtraEchoDetect_Destroy(ExtraEchoDetect* detector);
