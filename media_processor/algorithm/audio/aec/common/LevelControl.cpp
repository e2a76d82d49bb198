/*
 * Turns speech and idle levels into a gain that lifts quiet talk towards a target. Each update
 * smooths the speech level, feeds a running maximum during talk, moves a long-term level towards
 * that maximum, or towards the idle level once the hold runs out, and caps the resulting gain by a
 * peak limit.
 */
#include "media_processor/algorithm/audio/aec/common/LevelControl.h"

#include <algorithm>
#include <cmath>

#include "media_processor/algorithm/audio/aec/common/AecAssert.h"

namespace {

constexpr float kTarget = 4095.8354f;     // -18 dBFS
constexpr float kPeakLimit = 5792.442f;   // -15 dBFS
constexpr float kQuietLevel = 1023.95886f;
constexpr int kTalkHold = 100;

}  // namespace

void RunningMax_Init(int32_t window, float resetValue, RunningMax* r) {
  r->holdMin = window / 2;
  r->holdMax = 3 * window / 2;
  r->resetValue = resetValue;
  RunningMax_Reset(r);
}

void RunningMax_Reset(RunningMax* r) {
  r->max = r->candidate = r->resetValue;
  r->count = 0;
}

float RunningMax_Update(float x, RunningMax* r) {
  if (x > r->max) {
    r->max = x;
    r->count = 0;
    r->candidate = r->resetValue;
  } else {
    ++r->count;
  }
  if (r->count > r->holdMin && x > r->candidate) r->candidate = x;
  if (r->count > r->holdMax) {
    r->max = r->candidate;
    r->candidate = r->resetValue;
    // Restarting at holdMin lets candidates gather at once: with window 10 a maximum expires on
    // the 16th update without a higher one, its successor after 11 more.
    r->count = r->holdMin;
  }
  return r->max;
}

void LevelControl_Init(LevelControl* c) {
  AEC_ASSERT(c != NULL);
  c->slowLevel = kTarget;
  c->attack = 1.0f - std::exp(-0.2f);
  c->level = kTarget;
  c->rise = 1.0f - std::exp(-0.05f);
  c->decay = 1.0f - std::exp(-0.01f);
  RunningMax_Init(10, kQuietLevel, &c->peaks);
  c->hold = 0;
  c->peakLimit = 0.0f;
  c->gain = 1.0f;
  c->minLevel = 2047.9177f;
}

void LevelControl_Update(int32_t talk, LevelControl* c, float speechLevel, float idleLevel) {
  c->slowLevel += c->attack * (std::max(speechLevel, kQuietLevel) - c->slowLevel);
  // For the first 99 updates after talk neither branch below runs, so the level stays frozen.
  c->hold = talk ? kTalkHold : std::max(c->hold - 1, 0);
  if (c->hold == 0) {
    RunningMax_Reset(&c->peaks);
    c->level += c->decay * (idleLevel - c->level);
  } else if (talk) {
    RunningMax_Update(c->slowLevel, &c->peaks);
    c->level += c->rise * (c->peaks.max - c->level);
  }
  float g = 1.0f;
  // A level of 1500 gives 4095.8 / 3000, about 1.37; minLevel keeps the boost to 2.
  if (2.0f * c->level < kTarget) g = kTarget / std::max(2.0f * c->level, c->minLevel);
  c->peakLimit = kPeakLimit / (speechLevel + 1e-5f);
  c->gain = std::min(g, c->peakLimit);
}
