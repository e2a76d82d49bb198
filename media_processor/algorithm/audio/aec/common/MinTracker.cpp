#include "media_processor/algorithm/audio/aec/common/MinTracker.h"

#include "media_processor/algorithm/audio/aec/common/AecAssert.h"

namespace {

constexpr int32_t kMinTrackerShortWindow = 50;
constexpr float kMinTrackerLoudFactor = 10.0f;

// One stage: a new minimum restarts the window; after half a window the candidate
// collects the smallest value; after one and a half windows without a new minimum the
// candidate takes over, so the minimum can rise again.
void MinTrackerStage(float value, int32_t window, float reset, float alpha, float* minimum, float* candidate,
                     int32_t* count, float* smooth) {
  if (value < *minimum) {
    *minimum = value;
    *count = 0;
    *candidate = reset;
  } else {
    ++*count;
  }
  if (*count > window / 2 && value < *candidate) *candidate = value;
  if (*count > (3 * window) / 2) {
    *minimum = *candidate;
    *candidate = reset;
    *count = window / 2;
  }
  *smooth += alpha * (*minimum - *smooth);
}

}  // namespace

void MinTracker_Init(int32_t window, float start, float floor, float rate, MinTracker* tracker) {
  AEC_ASSERT(tracker != NULL);
  tracker->ShortReset = start;
  tracker->Floor = floor;
  tracker->ShortWindow = kMinTrackerShortWindow;
  tracker->ShortMin = start;
  tracker->ShortCandidate = start;
  tracker->ShortCount = 0;
  tracker->ShortAlpha = rate;
  tracker->ShortSmooth = start;
  tracker->LongReset = start;
  tracker->FloorTest = floor;
  tracker->LongWindow = window;
  tracker->LongMin = start;
  tracker->LongCandidate = start;
  tracker->LongCount = 0;
  tracker->LongAlpha = rate;
  tracker->LongSmooth = start;
  tracker->Hold = 0;
}

void MinTracker_Update(MinTracker* tracker, float value) {
  AEC_ASSERT(tracker != NULL);
  MinTrackerStage(value, tracker->LongWindow, tracker->LongReset, tracker->LongAlpha, &tracker->LongMin,
                  &tracker->LongCandidate, &tracker->LongCount, &tracker->LongSmooth);
  // Loud frames (speech, echo) would lift the short minimum off the noise.
  if (!(value < kMinTrackerLoudFactor * tracker->ShortSmooth)) return;
  if (value < tracker->FloorTest) value = tracker->Floor;
  MinTrackerStage(value, tracker->ShortWindow, tracker->ShortReset, tracker->ShortAlpha, &tracker->ShortMin,
                  &tracker->ShortCandidate, &tracker->ShortCount, &tracker->ShortSmooth);
}
