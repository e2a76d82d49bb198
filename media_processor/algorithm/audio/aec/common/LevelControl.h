#pragma once
// The make-up gain of near-end speech: its level is followed while the talker speaks and
// drifts to an idle level after two seconds without talk; the gain brings the level
// towards -18 dBFS (at most x2) and never lets the frame pass -15 dBFS. One record per
// processed channel of an echo canceller, used by its frame pipeline's thread only.
#include <cstdint>

// A maximum held for a while: a new peak replaces it at once; otherwise after holdMax
// frames it falls to the largest value seen since holdMin frames after the peak.
struct RunningMax {
  int32_t holdMin;
  int32_t holdMax;
  float max;
  float candidate;
  int32_t count;  // frames since the last new maximum
  float resetValue;
};

void RunningMax_Init(int32_t window, float resetValue, RunningMax* r);
void RunningMax_Reset(RunningMax* r);
float RunningMax_Update(float x, RunningMax* r);

struct LevelControl {
  float slowLevel;
  float attack;
  float level;  // tracked speech level
  float rise;
  float decay;
  RunningMax peaks;
  int32_t hold;  // frames of talk hold left
  float peakLimit;
  float gain;  // output
  float minLevel;
};

constexpr float LEVEL_CONTROL_IDLE_LEVEL = 2457.5015f;
constexpr float LEVEL_CONTROL_IDLE_LEVEL_LOW = 1433.5424f;  // the fifth kind of microphone input

void LevelControl_Init(LevelControl* c);
// talk: SpeechDetector.nearEndTalk; speechLevel: SpeechDetector.level. Result in c->gain.
void LevelControl_Update(int32_t talk, LevelControl* c, float speechLevel, float idleLevel);
