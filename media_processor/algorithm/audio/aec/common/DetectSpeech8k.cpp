/*
 * Validates the input, runs the shared detector under its lock and copies the outcome to whichever
 * outputs the caller asked for.
 */
#include "media_processor/algorithm/audio/aec/common/DetectSpeech8k.h"

#include <mutex>

#include "media_processor/algorithm/audio/aec/common/TonalDetector.h"

namespace {

struct SharedTonalDetector {
  SharedTonalDetector() { TonalDetector_Create(&state); }
  std::mutex mutex;
  TonalDetectorState state;
};

// Built at start-up so the first audio frame does not pay for it.
SharedTonalDetector g_sharedTonalDetector;

}  // namespace

bool DetectSpeech8k(const int16_t* samples, int count, uint8_t* speech, float* level) {
  uint8_t flag = 0;
  float value = 0;
  // Unusable input returns before the lock is taken, so it leaves the detector's history as it
  // was.
  if (samples == nullptr || count <= 0) {
    if (speech) *speech = 0;
    if (level) *level = 0;
    return false;
  }
  int32_t result;
  {
    std::lock_guard<std::mutex> guard(g_sharedTonalDetector.mutex);
    result = TonalDetector_Process(&g_sharedTonalDetector.state, samples, count, &flag, &value);
  }
  // The flag comes from the detector's return value, so *speech and the function's result cannot
  // disagree.
  if (speech) *speech = result != 0 ? 1 : 0;
  if (level) *level = value;
  return result != 0;
}
