#pragma once
// The near-end speech flag the microphone path hands the echo canceller: the speech
// detector on its last output frame (960 samples at 48 kHz) brought down to 8 kHz.
#include <cstdint>

#include "media_processor/algorithm/audio/aec/common/AudioResampler.h"

namespace aectool {

class NearSpeechFlag {
 public:
  bool Init();
  ~NearSpeechFlag();
  uint8_t flag() const { return flag_; }
  void Update(const int16_t* output);

 private:
  AudioResampler resampler_{};
  uint8_t flag_ = 0;
};

}  // namespace aectool
