#pragma once
// Two-stage minimum statistics of a per-frame energy. The long stage follows every
// frame; the short stage (window 50) skips loud frames, those at least ten times its own
// smoothed minimum, and counts inputs below the floor as the floor. ShortSmooth is the
// tracker's main output. One record per tracked energy, used by one thread.
#include <cstdint>

struct MinTracker {
  float ShortReset;  // start value of the short candidate
  float Floor;       // replaces inputs below FloorTest in the short stage
  int32_t ShortWindow;
  float ShortMin;
  float ShortCandidate;
  int32_t ShortCount;  // frames since ShortMin was set
  float ShortAlpha;
  float ShortSmooth;
  float LongReset;
  float FloorTest;
  int32_t LongWindow;
  float LongMin;
  float LongCandidate;
  int32_t LongCount;
  float LongAlpha;
  float LongSmooth;
  int32_t Hold;  // a hangover counter kept for the tracker's users; 0 at start
};

// Every minimum, candidate, reset and smoothed value = start; floor for Floor and
// FloorTest; long window = window, short window 50; both smoothing factors = rate.
void MinTracker_Init(int32_t window, float start, float floor, float rate, MinTracker* tracker);
// One frame's value.
void MinTracker_Update(MinTracker* tracker, float value);
