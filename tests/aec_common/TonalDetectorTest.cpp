// The floating-point tonal speech detector at 8 kHz: espeak speech against aubiopitch's
// voiced stretches, pink noise, tones, constant frames and frame sizes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "media_processor/algorithm/audio/aec/common/TonalDetector.h"
#include "tests/aec_common/SpeechCases.h"
#include "tests/support/AudioFixtures.h"
#include "tests/support/TempDir.h"

namespace {

std::unique_ptr<TonalDetectorState> NewTonal() {
  auto state = std::make_unique<TonalDetectorState>();
  TonalDetector_Create(state.get());
  return state;
}

// The detector's answer for each frame of `frame` samples.
std::vector<int> Decisions(TonalDetectorState* state, const std::vector<int16_t>& samples, int frame) {
  std::vector<int> out;
  // A remainder shorter than a frame is left out, so the answer at index f always belongs to the
  // samples from f * frame on.
  for (size_t at = 0; at + size_t(frame) <= samples.size(); at += size_t(frame)) {
    uint8_t speech = 0;
    float level = 0;
    out.push_back(TonalDetector_Process(state, &samples[at], frame, &speech, &level));
    // The flag written through the pointer must agree with the returned answer on every frame, in
    // each test that uses this helper.
    EXPECT_EQ(speech, out.back());
  }
  return out;
}

bool SameState(const TonalDetectorState& a, const TonalDetectorState& b) { return std::memcmp(&a, &b, sizeof(a)) == 0; }

TEST(TonalDetector, FindsEveryVoicedStretchOfSpeech) {
  testsupport::TempDir dir;
  for (int text = 0; text < testsupport::kSpeechTexts; ++text) {
    const testsupport::Pcm pcm = SpeechAfterQuietNoise(text, 8000);
    ASSERT_FALSE(pcm.samples.empty()) << "espeak-ng and sox make the speech";
    // The samples go to a file because the reference pitch tracker reads the speech from a path,
    // while the detector takes the same samples from memory.
    const std::string path = dir / ("speech" + std::to_string(text) + ".wav");
    ASSERT_TRUE(testsupport::WriteWav(path, pcm));
    const std::vector<VoicedStretch> stretches = VoicedStretches(path, 0.2);
    ASSERT_GE(stretches.size(), 3u) << "aubiopitch finds the voiced stretches";
    auto state = NewTonal();
    const std::vector<int> speech = Decisions(state.get(), pcm.samples, 160);
    for (const VoicedStretch& stretch : stretches) {
      bool found = false;
      // A frame of 160 samples lasts 0.02 s at 8 kHz. For a stretch from 1.25 to 1.49 s the search
      // runs from frame 62, which starts at 1.24 s, to frame 74 at 1.48 s. One frame marked as
      // speech is enough.
      for (size_t f = size_t(stretch.from / 0.02); f < speech.size() && f * 0.02 <= stretch.to; ++f) found |= speech[f] != 0;
      EXPECT_TRUE(found) << "text " << text << ": voiced " << stretch.from << " to " << stretch.to << " s";
    }
    // Nothing in the lead-in of noise.
    for (size_t f = 0; f < 50; ++f) EXPECT_EQ(speech[f], 0) << f;
  }
}

TEST(TonalDetector, NeverTakesPinkNoiseForSpeech) {
  for (const char* volume : {"0.5", "0.05", "0.005"}) {
    testsupport::Pcm noise;
    ASSERT_TRUE(testsupport::ReadWav(testsupport::SoxSynthWav(std::string("6 pinknoise vol ") + volume, 8000, 1), &noise));
    auto state = NewTonal();
    // The same state hears the noise twice, first in 160-sample and then in 80-sample frames. The
    // second pass thus starts from a detector that has already adapted, and includes the change of
    // frame size.
    for (int frame : {160, 80}) {
      const std::vector<int> speech = Decisions(state.get(), noise.samples, frame);
      for (size_t f = 0; f < speech.size(); ++f) ASSERT_EQ(speech[f], 0) << "volume " << volume << " frame " << f;
    }
  }
}

// A steady tone passes every analysis once its pitch has held for three: the first pass
// only arms the detector, the second holds speech for 60 analyses.
TEST(TonalDetector, AToneCountsOnlyAfterTwoSuccessivePasses) {
  for (double hz : {440.0, 500.0, 600.0}) {
    testsupport::Pcm input = testsupport::Noise(8000, -60.0, 1.0, 3);
    const testsupport::Pcm tone = testsupport::Tone(8000, hz, -12.0, 2.0);
    input.samples.insert(input.samples.end(), tone.samples.begin(), tone.samples.end());
    auto state = NewTonal();
    int passes = 0, analyses = 0, detectedAt = -1;
    for (size_t at = 0; at + 80 <= input.samples.size(); at += 80) {
      const int32_t before = state->analysisCount;
      const int speech = TonalDetector_Process(state.get(), &input.samples[at], 80, nullptr, nullptr);
      // Two 80-sample frames in a row need not both complete an analysis; only those that do are
      // counted and checked.
      if (state->analysisCount == before) continue;
      ++analyses;
      // Counts passes in a row: one failed analysis puts it back to 0. With results fail, pass,
      // pass it reads 0, 1, 2, and speech is expected at the 2.
      passes = state->lastStrong ? passes + 1 : 0;
      if (passes < 2) {
        EXPECT_EQ(speech, 0) << hz << " Hz, analysis " << analyses;
      } else if (detectedAt < 0) {
        detectedAt = analyses;
        EXPECT_EQ(speech, 1) << hz << " Hz";
        // The analysis that sets the hold of 60 already uses one up, so 59 are left when the call
        // returns.
        EXPECT_EQ(state->toneHold, 59);
      }
    }
    // The second of noise is taken as 62 analyses. Detection must then fall on analysis 63 to 71,
    // and the initial -1 fails here if it never came.
    EXPECT_GT(detectedAt, 62) << hz << " Hz: not during the lead-in of noise";
    EXPECT_LT(detectedAt, 62 + 10) << hz << " Hz: within a few analyses of the tone";
  }
}

TEST(TonalDetector, AnAllZeroFrameAnswersZeroAndTheNextRestarts) {
  const testsupport::Pcm pcm = SpeechAfterQuietNoise(0, 8000);
  ASSERT_FALSE(pcm.samples.empty());
  auto state = NewTonal();
  // Into the speech, where the detector holds speech.
  const size_t speechFrames = (pcm.samples.size() / 160) * 2 / 3;
  int held = 0;
  for (size_t f = 0; f < speechFrames; ++f)
    held = TonalDetector_Process(state.get(), &pcm.samples[f * 160], 160, nullptr, nullptr);
  // Speech has to be held at this point, otherwise the 0 answered for the zero frame would prove
  // nothing.
  ASSERT_EQ(held, 1);
  const TonalDetectorState before = *state;
  const std::vector<int16_t> zeros(160, 0);
  // Neither start value is an expected answer, so both outputs must really be written for the
  // constant frame.
  uint8_t speech = 7;
  float level = -1;
  EXPECT_EQ(TonalDetector_Process(state.get(), zeros.data(), 160, &speech, &level), 0);
  EXPECT_EQ(speech, 0);
  EXPECT_EQ(level, 0.0f);
  TonalDetectorState expected = before;
  expected.constantFrame = 1;
  EXPECT_TRUE(SameState(*state, expected)) << "only the constant mark changes";
  // The next frame starts from scratch, as a new detector would.
  auto fresh = NewTonal();
  // The frame right after the last one processed. Stopping at two thirds of the speech leaves it
  // well inside the buffer.
  const int16_t* next = &pcm.samples[speechFrames * 160];
  EXPECT_EQ(TonalDetector_Process(state.get(), next, 160, nullptr, nullptr),
            TonalDetector_Process(fresh.get(), next, 160, nullptr, nullptr));
  // Unlike the fixed-point detector, which keeps its floors and holds over a restart, this one
  // must end up equal to a new detector in every byte.
  EXPECT_TRUE(SameState(*state, *fresh));
}

TEST(TonalDetector, FramesOf80And160AndOtherSizes) {
  const testsupport::Pcm pcm = SpeechAfterQuietNoise(1, 8000);
  ASSERT_FALSE(pcm.samples.empty());
  auto wide = NewTonal(), narrow = NewTonal();
  const std::vector<int> byWide = Decisions(wide.get(), pcm.samples, 160);
  const std::vector<int> byNarrow = Decisions(narrow.get(), pcm.samples, 80);
  // Wide frame f covers narrow frames 2f and 2f + 1, and only after the second have both detectors
  // heard the same samples: wide 3 is compared with narrow 7.
  for (size_t f = 0; f < byWide.size(); ++f) EXPECT_EQ(byWide[f], byNarrow[2 * f + 1]) << f;
  EXPECT_EQ(wide->wideband, 1);
  EXPECT_EQ(narrow->wideband, 0);
  // 400 samples are just enough for the longest case: up to 160 for the first frame and, from
  // there on, up to 240 for the second.
  const std::vector<int16_t> tail(pcm.samples.end() - 400, pcm.samples.end());

  // Another size is read as the previous one: after 80-sample frames, 80 of 96.
  const struct {
    // The count read is the smaller of the previous and the new size: 96 after 80 reads 80, but 96
    // after 160 reads all 96.
    int previous, size, read;
  } cases[] = {{80, 96, 80}, {160, 176, 160}, {80, 240, 80}, {160, 96, 96}, {160, 40, 40}};
  for (const auto& c : cases) {
    // Both detectors hear the same first frame, so any difference afterwards comes from the second
    // call.
    auto a = NewTonal(), b = NewTonal();
    TonalDetector_Process(a.get(), tail.data(), c.previous, nullptr, nullptr);
    TonalDetector_Process(b.get(), tail.data(), c.previous, nullptr, nullptr);
    // A buffer of exactly `size` samples: never read past (the sanitizer would say).
    const std::vector<int16_t> frame(tail.begin() + 160, tail.begin() + 160 + c.size);
    TonalDetector_Process(a.get(), frame.data(), c.size, nullptr, nullptr);
    // The samples it should read, followed by loud ones it must not.
    std::vector<int16_t> read(frame.begin(), frame.begin() + c.read);
    // Should the detector read beyond the length it is told, these loud samples would change its
    // state and the comparison would fail.
    read.resize(400, 30000);
    TonalDetector_Process(b.get(), read.data(), c.read, nullptr, nullptr);
    // The flag is taken out of the byte comparison here and checked by itself below, where it must
    // still reflect the first frame's size.
    b->wideband = a->wideband;
    EXPECT_TRUE(SameState(*a, *b)) << c.previous << " then " << c.size;
    EXPECT_EQ(a->wideband, c.previous == 160 ? 1 : 0);
  }
}

}  // namespace
