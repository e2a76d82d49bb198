#pragma once
// The speech gate of the echo canceller's output: in gated mode it fades the output to
// comfort noise after a long stretch of strong signal without speech and fades back when
// speech returns, replaying up to 12 blocks of look-back so that the first syllables are
// kept. Its detectors are the strong-speech analysis and the fixed-point tonal detector on
// the output decimated to 8 kHz. One gate per AudioCore, used by its processing thread.
#include <cstdint>

#include "media_processor/algorithm/audio/aec/common/SpeechFader.h"
#include "media_processor/algorithm/audio/aec/common/StrongSpeech.h"
#include "media_processor/algorithm/audio/aec/common/TonalDetectorFx.h"

constexpr int SPEECH_GATE_HALF = 480;  // samples per call: half a 20 ms frame at 48 kHz

struct SpeechGate {
  DetectStrongSpeechState detector;
  Fader fader;
  SpeechGateRuns runs;
  int32_t decimatorHistory[DECIMATE8K_HISTORY];
  TonalDetectorFx tonal;
  TonalResult tonalResult;  // weak: the speech flag; strong: the restart flag
  int16_t buffer[2 * SPEECH_GATE_HALF];  // resampling buffer
  int32_t bufferFill;
  int32_t initialised;
  int32_t enabled;
};

// Sets the gate up for 48 kHz and marks it initialised; off until enabled.
void SpeechGate_Init(SpeechGate* gate);
// The pipeline sets it each frame from its gated-mode flag.
void SpeechGate_SetEnable(SpeechGate* gate, int32_t on);
// One 480-sample half of the output with its comfort-noise half; does nothing unless the
// gate is initialised and enabled.
void SpeechGate_Process(SpeechGate* gate, int16_t* out480, const int16_t* comfort480);
