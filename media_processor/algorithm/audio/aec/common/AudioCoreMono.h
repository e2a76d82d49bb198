#pragma once
// The echo canceller's per-frame entry point: one 20 ms microphone frame at 48 kHz with
// the far-end frame that plays meanwhile. It aligns the far end in time, tracks noise,
// runs the two-pass adaptive filter, decides the talk state, applies the residual-echo
// post filter and comfort noise, sets the output gain with clip protection and guards the
// high band. Runs on the thread of the microphone path; allocates nothing. Every value it
// carries between frames lives in the AudioCore record, so cancellers may run at once.
#include <cstdint>

#include "media_processor/algorithm/audio/aec/common/AudioCore.h"

// One group of input channels. Kinds: 1 microphone (Channel 0; Channel 1 with ExtraCount
// samples is the extra echo-path stream), 2 and 6 groups of three (Channel 1, 0, 2),
// 3 a group of three (Channel 2, 0, 1), 4, 5, 7 and 8 single inputs (Channel 0; 7 adds
// Channel 1; 5 makes the spectrum sets alternate next frame; 8 silences the output).
// Groups come first in list order, then the single inputs by kind; only the first
// channel in that order is processed. Other kinds are skipped.
struct MicDescriptor {
  int32_t Kind;
  int32_t ResetRequest;  // groups: reset their band-gain trackers; cleared by the pipeline
  int16_t* Channel[3];   // 960 samples each where used
  int32_t FrameLength;   // 960; not read
  int32_t ExtraCount;    // kind 1: samples at Channel 1 for the extra stream, 0 for none
  int32_t GroupSize;     // 3; not read
};

// The caller's frame record. Null output pointers are allowed.
struct AudioCoreIO {
  int16_t* Reference;  // 960 far-end samples, replaced by the delayed copy
  int16_t* Output;     // 960 processed samples
  int16_t* AltOutput;  // the cancelled copy before comfort noise and gain
  uint8_t NearSpeech;  // the caller's near-end speech flag
  uint8_t Spare[2];
  uint8_t GateOverride;  // 0: the echo-return gate is forced open
  int32_t* MicLevel;     // every 50 frames: lowest mean absolute level of the channel
  int32_t* ExtraLevel;   // the same for the extra stream
  uint8_t* PeakFlag;     // 1 while the peak hold runs
  uint8_t FaderOn;       // run the strong-speech fader on the output
};

// descriptors: null-terminated; the first must not be null. Returns 1 when the frame's
// talk state is double talk, else 0.
int32_t AudioCore_Mono(AudioCore* hAudioCore, MicDescriptor* const* pMicDes, const AudioCoreIO* io);
