// The whole echo canceller (aectool core) beside webrtc-audio-processing's and speexdsp's
// on one recording made by espeak-ng and sox: far-end speech turned into an echo by sox
// (reverb, 60 ms late), another voice as the near end and pink noise, in far-end-only,
// near-end-only and double-talk stretches. Prints ERLE per second and the double-talk
// segmental SNR of each.
#include <gtest/gtest.h>

#include <cmath>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tests/aec_common/measure/EchoPeers.h"
#include "tests/support/AudioFixtures.h"
#include "tests/support/TempDir.h"

namespace {

constexpr size_t kCoreRate = 48000;
constexpr size_t kFarOnly = 14;     // seconds of far end alone
constexpr size_t kNearOnly = 4;     // then the near end alone
constexpr size_t kDoubleTalk = 6;   // then both
constexpr size_t kCoreSeconds = kFarOnly + kNearOnly + kDoubleTalk;

// `pcm` repeated to fill `seconds`, with half a second of silence between repeats.
std::vector<int16_t> Repeated(const testsupport::Pcm& pcm, size_t seconds) {
  std::vector<int16_t> out;
  while (out.size() < seconds * kCoreRate) {
    out.insert(out.end(), pcm.samples.begin(), pcm.samples.end());
    out.resize(out.size() + kCoreRate / 2);
  }
  out.resize(seconds * kCoreRate);
  return out;
}

struct CoreFixture {
  std::vector<int16_t> far, echo, nearEnd, mic;
};

// Made once per run from files the fixture cache keeps.
bool MakeCoreFixture(testsupport::TempDir& dir, CoreFixture* f) {
  testsupport::Pcm farVoice, nearVoice, echo, noise;
  if (!testsupport::ReadWav(testsupport::SpeechWav(0, 48000, 1), &farVoice)) return false;
  if (!testsupport::ReadWav(testsupport::SpeechWav(1, 48000, 1), &nearVoice)) return false;
  f->far = Repeated(farVoice, kCoreSeconds);
  // The far end stops while the near end talks alone.
  std::fill(f->far.begin() + long(kFarOnly * kCoreRate), f->far.begin() + long((kFarOnly + kNearOnly) * kCoreRate), 0);
  const std::string farPath = dir / "far.wav", echoPath = dir / "echo.wav";
  if (!testsupport::WriteWav(farPath, testsupport::Pcm{48000, 1, f->far})) return false;
  if (testsupport::Shell("sox -D " + farPath + " -b 16 " + echoPath +
                         " reverb 40 50 60 vol 0.5 delay 0.06 trim 0 " + std::to_string(kCoreSeconds)) != 0)
    return false;
  if (!testsupport::ReadWav(echoPath, &echo)) return false;
  const std::string noisePath = testsupport::SoxSynthWav(std::to_string(kCoreSeconds) + " pinknoise vol 0.004", 48000, 1);
  if (!testsupport::ReadWav(noisePath, &noise)) return false;
  f->echo = echo.samples;
  f->echo.resize(f->far.size());
  f->nearEnd.assign(f->far.size(), 0);
  const std::vector<int16_t> talker = Repeated(nearVoice, kNearOnly + kDoubleTalk);
  for (size_t n = 0; n < talker.size(); ++n) f->nearEnd[kFarOnly * kCoreRate + n] = int16_t(talker[n] / 2);
  f->mic.resize(f->far.size());
  for (size_t n = 0; n < f->mic.size(); ++n) {
    const int sum = f->echo[n] + f->nearEnd[n] + (n < noise.samples.size() ? noise.samples[n] : 0);
    f->mic[n] = int16_t(std::clamp(sum, -32768, 32767));
  }
  return testsupport::WriteWav(dir / "mic.wav", testsupport::Pcm{48000, 1, f->mic}) &&
         testsupport::WriteWav(dir / "ref.wav", testsupport::Pcm{48000, 1, f->far});
}

// Segmental SNR of the near end over [fromSecond, toSecond), the output scaled first by
// its best single gain (the canceller's output gain is its own business).
// How much of the near end the output keeps over [fromSecond, toSecond), in dB: its
// projection on the clean near end against the near end itself. The segmental SNR scales
// the output first, so it alone would pass a near end the canceller turned down or muted.
double NearEndKeptDb(const CoreFixture& f, const std::vector<int16_t>& out, size_t fromSecond, size_t toSecond) {
  double cross = 0, power = 0;
  for (size_t n = fromSecond * kCoreRate; n < toSecond * kCoreRate; ++n) {
    cross += double(f.nearEnd[n]) * out[n];
    power += double(f.nearEnd[n]) * f.nearEnd[n];
  }
  return power > 0 && cross > 0 ? 20 * std::log10(cross / power) : -120.0;
}

double NearEndSnr(const CoreFixture& f, const std::vector<int16_t>& out, size_t fromSecond, size_t toSecond) {
  const size_t from = fromSecond * kCoreRate, to = toSecond * kCoreRate;
  const std::vector<int16_t> clean(f.nearEnd.begin() + long(from), f.nearEnd.begin() + long(to));
  double cross = 0, power = 0;
  for (size_t n = from; n < to; ++n) {
    cross += double(f.nearEnd[n]) * out[n];
    power += double(out[n]) * out[n];
  }
  const double gain = power > 0 ? cross / power : 1.0;
  std::vector<int16_t> test(clean.size());
  for (size_t n = 0; n < test.size(); ++n)
    test[n] = int16_t(std::clamp(gain * out[from + n], -32768.0, 32767.0));
  return testsupport::SegmentalSnrDb(clean, test, 960);
}

TEST(AectoolCore, CancelsAsMuchEchoAsSpeexdspAfterTenSeconds) {
  testsupport::TempDir dir;
  CoreFixture f;
  ASSERT_TRUE(MakeCoreFixture(dir, &f)) << "espeak-ng or sox missing";
  const std::string csvPath = dir / "frames.csv";
  const std::string printed = testsupport::ShellOutput(std::string(AECTOOL_PATH) + " core " + (dir / "mic.wav") + " " +
                                                       (dir / "ref.wav") + " " + (dir / "out.wav") + " --csv " + csvPath);
  EXPECT_EQ(printed.substr(0, printed.find('\n')), "second,erle_db");
  testsupport::Pcm out;
  ASSERT_TRUE(testsupport::ReadWav(dir / "out.wav", &out));
  ASSERT_EQ(out.samples.size(), f.mic.size());
  const std::vector<int16_t> speex = aecmeasure::SpeexCancel(f.mic, f.far);
  const std::vector<int16_t> webrtc = aecmeasure::WebRtcCancel(f.mic, f.far);

  std::printf("second  core  speexdsp  webrtc   (ERLE, dB; far end alone until %zu s)\n", kFarOnly);
  for (size_t s = 0; s < kFarOnly; ++s) {
    const size_t from = s * kCoreRate, to = from + kCoreRate;
    std::printf("%6zu  %4.1f  %8.1f  %6.1f\n", s, aecmeasure::ErleDb(f.mic, out.samples, from, to),
                aecmeasure::ErleDb(f.mic, speex, from, to), aecmeasure::ErleDb(f.mic, webrtc, from, to));
  }
  const size_t dt = kFarOnly + kNearOnly;
  std::printf("double-talk segmental SNR of the near end: core %.1f dB, speexdsp %.1f dB, webrtc %.1f dB\n",
              NearEndSnr(f, out.samples, dt, kCoreSeconds), NearEndSnr(f, speex, dt, kCoreSeconds),
              NearEndSnr(f, webrtc, dt, kCoreSeconds));
  // In double talk the near end stays at its level beside the residual echo.
  const double kept = NearEndKeptDb(f, out.samples, dt, kCoreSeconds);
  std::printf("double talk: near end kept at %.1f dB\n", kept);
  EXPECT_GE(kept, -6.0) << "the near end is turned down in double talk";
  const size_t nearFrom = (kFarOnly + 1) * kCoreRate, nearTo = dt * kCoreRate;
  const double micLevel = testsupport::LevelDbfs({f.mic.begin() + long(nearFrom), f.mic.begin() + long(nearTo)});
  const double outLevel =
      testsupport::LevelDbfs({out.samples.begin() + long(nearFrom), out.samples.begin() + long(nearTo)});
  std::printf("near end alone: segmental SNR core %.1f dB, speexdsp %.1f dB, webrtc %.1f dB; level %.1f dBFS in, "
              "%.1f dBFS out\n",
              NearEndSnr(f, out.samples, kFarOnly + 1, dt), NearEndSnr(f, speex, kFarOnly + 1, dt),
              NearEndSnr(f, webrtc, kFarOnly + 1, dt), micLevel, outLevel);
  // The near end alone comes out at about its own level: the output gain starts where the
  // wrapper puts it and follows the near-end speech flag.
  EXPECT_NEAR(outLevel, micLevel, 3.0);
  // Once the speech gate's look-back delay has caught up, the talker passes as it was said.
  const double lastSecond = NearEndSnr(f, out.samples, dt - 1, dt);
  std::printf("near end alone, last second: segmental SNR core %.1f dB\n", lastSecond);
  EXPECT_GE(lastSecond, 15.0);
  const size_t from = 10 * kCoreRate, to = kFarOnly * kCoreRate;
  const double ours = aecmeasure::ErleDb(f.mic, out.samples, from, to);
  const double theirs = aecmeasure::ErleDb(f.mic, speex, from, to);
  std::printf("ERLE 10-14 s: core %.1f dB, speexdsp %.1f dB\n", ours, theirs);
  EXPECT_GE(ours, theirs);

  // One CSV row per frame, and the talk state follows the stretches.
  std::ifstream csv(csvPath);
  std::string line;
  std::getline(csv, line);
  EXPECT_EQ(line, "frame,talk_state,hangover,erle_db,no_echo_count,gain,peak_flag");
  int rows = 0, farSilentInNearOnly = 0, doubleTalk = 0;
  double nearOnlyTopGain = 0;
  while (std::getline(csv, line)) {
    int frame = 0, state = 0, hangover = 0, noEcho = 0;
    double erle = 0, gain = 0;
    ASSERT_EQ(std::sscanf(line.c_str(), "%d,%d,%d,%lf,%d,%lf", &frame, &state, &hangover, &erle, &noEcho, &gain), 6)
        << line;
    ++rows;
    const size_t second = size_t(frame) / 50;
    if (second >= kFarOnly && second < kFarOnly + kNearOnly) nearOnlyTopGain = std::max(nearOnlyTopGain, gain);
    if (second >= kFarOnly + 1 && second < kFarOnly + kNearOnly && state == 1) ++farSilentInNearOnly;
    if (second >= kFarOnly + kNearOnly && state == 3) ++doubleTalk;
  }
  std::printf("frames judged double talk in the %zu s of double talk: %d\n", kDoubleTalk, doubleTalk);
  EXPECT_GE(doubleTalk, 30) << "the near end over the echo is heard as double talk";
  EXPECT_GE(rows, int(kCoreSeconds * 50));
  EXPECT_GE(farSilentInNearOnly, 140) << "no far end while the near end talks alone";
  // The near-end speech flag lets the output gain follow the talker's onsets.
  EXPECT_GT(nearOnlyTopGain, 1.05);
}

TEST(AectoolCore, RefusesAnotherRateAndWrongArguments) {
  testsupport::TempDir dir;
  const std::string good = dir / "good.wav", slow = dir / "slow.wav";
  ASSERT_EQ(testsupport::Shell("sox -D -n -r 48000 -b 16 -c 1 " + good + " synth 0.2 sine 440"), 0);
  ASSERT_EQ(testsupport::Shell("sox -D -n -r 16000 -b 16 -c 1 " + slow + " synth 0.2 sine 440"), 0);
  const std::string tool = std::string(AECTOOL_PATH) + " core ";
  EXPECT_EQ(testsupport::Shell(tool + good + " " + slow + " " + (dir / "o.wav") + " >/dev/null 2>&1"), 1);
  EXPECT_EQ(testsupport::Shell(tool + good + " " + good + " 2>/dev/null"), 2);
  EXPECT_EQ(testsupport::Shell(tool + good + " " + good + " " + (dir / "o.wav") + " >/dev/null"), 0);
}

}  // namespace
