#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Sonvix/waudiofilter/SilenceDetection.h"
#include "tests/support/AudioFixtures.h"

namespace {

using audio_filter::CSilenceDetectionWebRTC;

struct Decisions {
  std::vector<int> raw;       // the library's own answer per frame (oracle instance)
  std::vector<bool> silent;   // the detector's decision per frame
};

// Runs the detector over 20 ms frames, beside a second instance of the library's
// detector set up alike (mode 3, started afresh in mode 3 after every 15000 frames) whose answers
// the decisions are checked against.
Decisions RunDetectors(const std::vector<int16_t>& samples, int rate) {
  Decisions out;
  CSilenceDetectionWebRTC detector;
  EXPECT_TRUE(detector.Init(rate / 50, rate));
  VadInst* oracle = AudioVad_Create();
  EXPECT_NE(oracle, nullptr);
  EXPECT_EQ(AudioVad_Init(oracle), 0);
  EXPECT_EQ(AudioVad_SetMode(oracle, 3), 0);
  const size_t frame = size_t(rate / 50);
  int sinceInit = 0;
  for (size_t at = 0; at + frame <= samples.size(); at += frame) {
    out.raw.push_back(AudioVad_Process(oracle, rate, samples.data() + at, frame));
    if (sinceInit++ >= CSilenceDetectionWebRTC::kReinitFrames) {
      AudioVad_Init(oracle);
      AudioVad_SetMode(oracle, 3);
      sinceInit = 0;
    }
    out.silent.push_back(detector.IsSilence(samples.data() + at, int(frame)));
  }
  AudioVad_Free(oracle);
  return out;
}

// Silent exactly from the 250th non-speech frame in a row; speech (or a detector error)
// ends it at once.
void ExpectDecisionsFollowTheDetector(const Decisions& d) {
  int run = 0;
  for (size_t i = 0; i < d.raw.size(); ++i) {
    run = d.raw[i] == 0 ? run + 1 : 0;
    ASSERT_EQ(d.silent[i], run >= 250) << "frame " << i << ", result " << d.raw[i] << ", run " << run;
  }
}

testsupport::Pcm Speech(int rate) {
  testsupport::Pcm speech;
  EXPECT_TRUE(testsupport::ReadWav(testsupport::SpeechWav(0, rate, 1), &speech)) << "espeak-ng or sox failed";
  return speech;
}

TEST(CSilenceDetectionWebRTC, SilentFrom250thNonSpeechFrameUntilSpeech) {
  for (int rate : {16000, 48000}) {
    SCOPED_TRACE(rate);
    const size_t frame = size_t(rate / 50);
    const testsupport::Pcm speech = Speech(rate);
    const size_t speechFrames = speech.samples.size() / frame;
    ASSERT_GT(speechFrames, 100u);
    // Speech, six seconds of silence, speech again.
    std::vector<int16_t> stream(speech.samples.begin(), speech.samples.begin() + long(speechFrames * frame));
    stream.resize(stream.size() + size_t(6 * rate), 0);
    stream.insert(stream.end(), speech.samples.begin(), speech.samples.end());
    const Decisions d = RunDetectors(stream, rate);
    ExpectDecisionsFollowTheDetector(d);

    int speechSeen = 0;
    for (size_t i = 0; i < speechFrames; ++i) {
      EXPECT_FALSE(d.silent[i]) << "silent during speech at frame " << i;
      speechSeen += d.raw[i] == 1;
    }
    EXPECT_GT(speechSeen, int(speechFrames / 3)) << "the detector hears the speech";

    // The last frame heard as speech, then silence from the 250th frame after it.
    size_t last = speechFrames + 300;
    while (d.raw[last - 1] == 0) --last;
    const size_t lastSpeech = last - 1;
    EXPECT_FALSE(d.silent[lastSpeech + 249]);
    EXPECT_TRUE(d.silent[lastSpeech + 250]);
    // The first speech frame after the silence ends it.
    size_t next = speechFrames + 300;
    while (next < d.raw.size() && d.raw[next] == 0) ++next;
    ASSERT_LT(next, d.raw.size());
    EXPECT_TRUE(d.silent[next - 1]);
    EXPECT_FALSE(d.silent[next]);
  }
}

TEST(CSilenceDetectionWebRTC, StartingTheDetectorAfreshKeepsTheDecision) {
  for (int rate : {16000, 48000}) {
    SCOPED_TRACE(rate);
    const size_t frame = size_t(rate / 50);
    const testsupport::Pcm speech = Speech(rate);
    const size_t speechFrames = speech.samples.size() / frame;
    // Silence, then speech ending well over 250 frames before frame 15001, silence over
    // frame 15001 (the detector starts afresh there), then speech again.
    const size_t speechStart = 15001 - 400 - speechFrames;
    std::vector<int16_t> stream(speechStart * frame, 0);
    stream.insert(stream.end(), speech.samples.begin(), speech.samples.begin() + long(speechFrames * frame));
    stream.resize(15400 * frame, 0);
    stream.insert(stream.end(), speech.samples.begin(), speech.samples.end());
    const Decisions d = RunDetectors(stream, rate);
    ExpectDecisionsFollowTheDetector(d);
    for (size_t i = 14990; i < 15400; ++i) ASSERT_TRUE(d.silent[i]) << "frame " << i + 1;
    size_t next = 15400;
    while (next < d.raw.size() && d.raw[next] == 0) ++next;
    ASSERT_LT(next, d.raw.size()) << "speech is heard after the new start";
    EXPECT_FALSE(d.silent[next]);
  }
}

// White noise at -30 dBFS is speech to the detector's least aggressive mode and not to
// its most aggressive one: the talker must still count as silent in it after the fresh
// start at frame 15001.
TEST(CSilenceDetectionWebRTC, FreshStartKeepsTheMostAggressiveMode) {
  const std::vector<int16_t> noise = testsupport::Noise(16000, -30, 8, 3).samples;
  for (size_t leadFrames : {size_t(0), size_t(15100)}) {
    std::vector<int16_t> stream(leadFrames * 320, 0);
    stream.insert(stream.end(), noise.begin(), noise.end());
    CSilenceDetectionWebRTC detector;
    ASSERT_TRUE(detector.Init(320, 16000));
    bool silent = false;
    for (size_t at = 0; at + 320 <= stream.size(); at += 320) silent = detector.IsSilence(stream.data() + at, 320);
    EXPECT_TRUE(silent) << "noise after " << leadFrames << " frames of silence";
  }
}

TEST(CSilenceDetectionWebRTC, WithoutADetectorNothingIsSilent) {
  CSilenceDetectionWebRTC detector;
  const std::vector<int16_t> zeros(320, 0);
  for (int i = 0; i < 300; ++i) ASSERT_FALSE(detector.IsSilence(zeros.data(), 320));
  ASSERT_TRUE(detector.Init(320, 16000));
  detector.Release();
  EXPECT_FALSE(detector.IsSilence(zeros.data(), 320));
  // A frame length the library refuses counts as speech, never as silence.
  ASSERT_TRUE(detector.Init(320, 16000));
  for (int i = 0; i < 300; ++i) ASSERT_FALSE(detector.IsSilence(zeros.data(), 100));
}

}  // namespace
