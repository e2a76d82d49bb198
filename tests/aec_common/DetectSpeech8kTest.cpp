// The process's shared speech detector called by eight threads at once.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "media_processor/algorithm/audio/aec/common/DetectSpeech8k.h"
#include "tests/aec_common/measure/AudioMeasure.h"

namespace {

TEST(DetectSpeech8kThreads, EightCallersShareTheDetector) {
  const std::vector<int16_t> speech = aecmeasure::SpeechAt(8000, 3400);
  ASSERT_GE(speech.size(), 1600u) << "espeak-ng and sox";
  std::atomic<int> heard{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      // A second of frames each (bounded work, whatever the speech length).
      for (size_t pos = 0, n = 0; n < 50 && pos + 160 <= speech.size(); pos += 160, ++n) {
        uint8_t flag = 2;
        float level = -1;
        const bool said = DetectSpeech8k(speech.data() + pos, 160, &flag, &level);
        EXPECT_EQ(flag, said ? 1 : 0);
        EXPECT_GE(level, 0.0f);
        if (said) heard.fetch_add(1);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_GT(heard.load(), 0);
  uint8_t flag = 7;
  float level = 7;
  EXPECT_FALSE(DetectSpeech8k(nullptr, 160, &flag, &level));
  EXPECT_EQ(flag, 0);
}

}  // namespace
