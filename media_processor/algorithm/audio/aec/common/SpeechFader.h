#pragma once
// The speech gate's output stage: the look-back delay line that replays up to 12 blocks
// so that the first syllables after a mute are not lost (catching up one block at a time
// with a cross-fade), and the fader between the signal and comfort noise (a full swing in
// about 20.5 ms). State per gate, used by its processing thread.
#include <cstdint>

#include "media_processor/algorithm/audio/aec/common/StrongSpeech.h"

struct Fader {
  int32_t weight;  // 0 (comfort noise) .. 32767 (signal)
  int32_t sampleRate;
};

// The gate's run counters: blocks without speech while the signal is strong, the long run
// of such stretches, and whether the gate has muted.
struct SpeechGateRuns {
  int32_t quietRun;
  int32_t longRun;
  int32_t muted;
};

void fader_Init(int32_t rate, Fader* f);
// toSignal 1 moves towards out, 0 towards alt, one step per sample over the 10 ms block at
// the fader's rate; at the end weight (32767 or 0) the block is out or alt unmixed.
void fader(int32_t toSignal, int16_t* out, const int16_t* alt, Fader* f);
// One 10 ms block at d's rate: stores out in the look-back ring and replaces it with the
// delayed (or cross-faded, catching up) block, then mutes to alt after a long stretch of
// strong signal without speech, or fades back to the signal. speech: the tonal detector's
// weak flag; restart: its strong flag, which clears the run counters.
void LookBack(int16_t* out, const int16_t* alt, int32_t speech, int32_t restart, SpeechGateRuns* runs,
              DetectStrongSpeechState* d, Fader* f);
