#pragma once
// The output limiter's settings of one echo canceller: frame size, look-ahead delay (two
// delay lines), attack, release and hold, and the volume gain picked from a 51-row table
// of levels in dB. Owns its delay lines from LimiterLoss_Init to LimiterLoss_Free; used by
// the thread that owns the echo canceller.
#include <cstdint>

constexpr int LIMITER_VOLUME_ROWS = 51;

struct LimiterVolumeRow {
  int32_t dB;  // threshold of the row
  float gain;  // linear
};

// Looked up from the top: the first row whose threshold is not below the level.
extern const LimiterVolumeRow LimiterVolumeTable[LIMITER_VOLUME_ROWS];

struct LimiterLoss {
  int32_t sampleRate;
  int32_t FrameSize;
  int32_t LimiterDelay;  // samples of look-ahead
  int16_t* delayLine1;
  int16_t* delayLine2;
  float gain1;
  float gain2;
  float attack;  // per 4-sample step
  float state[4];
  int32_t holdFrames;
  float release;  // per frame
  float gain3;
  float volumeGain;
  int32_t volumeIndex;
};

// Stops the process for a rate whose frame is not a multiple of 8 samples or whose delay
// is not a multiple of 4. Ends on the 0 dB row.
void LimiterLoss_Init(int32_t rate, LimiterLoss* l);
// dB is clamped to -120..21 first.
void LimiterLoss_SetVolume_dB(int32_t dB, LimiterLoss* l);
void LimiterLoss_Free(LimiterLoss* l);
