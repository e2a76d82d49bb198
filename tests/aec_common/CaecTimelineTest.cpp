#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "media_processor/algorithm/audio/aec/common/CAEC.h"
#include "tests/aec_common/SpeechCases.h"
#include "tests/support/AudioFixtures.h"
#include "tests/support/TempDir.h"

namespace {

constexpr int kBlock = 2400;  // 50 ms at 48 kHz
constexpr int kMinLag = 1000;
constexpr int kMaxLag = 10000;  // beyond the bank's 2880 and a 12-block look-back

// The lag (in samples) at which one 50 ms block of the output best matches the near-end
// speech, and the normalised correlation there; lag -1 for a block too quiet to tell.
struct BlockLag {
  int lag = -1;
  double match = 0;
};

double Match(const int16_t* a, const int16_t* b, int count) {
  double cross = 0, aEnergy = 0, bEnergy = 0;
  for (int n = 0; n < count; ++n) {
    cross += double(a[n]) * b[n];
    aEnergy += double(a[n]) * a[n];
    bEnergy += double(b[n]) * b[n];
  }
  return aEnergy > 0 && bEnergy > 0 ? cross / std::sqrt(aEnergy * bEnergy) : 0;
}

// Means of four samples: the coarse search runs at 12 kHz.
std::vector<int16_t> Quarter(const std::vector<int16_t>& in) {
  std::vector<int16_t> out(in.size() / 4);
  for (size_t i = 0; i < out.size(); ++i)
    out[i] = int16_t((int32_t(in[4 * i]) + in[4 * i + 1] + in[4 * i + 2] + in[4 * i + 3]) / 4);
  return out;
}

// Coarse at 12 kHz over the whole range, then sample by sample around the best.
BlockLag LagOf(const std::vector<int16_t>& out, const std::vector<int16_t>& near, const std::vector<int16_t>& outQ,
               const std::vector<int16_t>& nearQ, size_t at) {
  double outEnergy = 0;
  for (int n = 0; n < kBlock; ++n) outEnergy += double(out[at + n]) * out[at + n];
  if (outEnergy < double(kBlock) * 300.0 * 300.0) return {};
  BlockLag coarse;
  for (int lag = kMinLag / 4; lag <= kMaxLag / 4; ++lag) {
    const double match = Match(outQ.data() + at / 4, nearQ.data() + at / 4 - size_t(lag), kBlock / 4);
    if (match > coarse.match) coarse = {4 * lag, match};
  }
  BlockLag best;
  for (int lag = coarse.lag - 6; lag <= coarse.lag + 6; ++lag) {
    const double match = Match(out.data() + at, near.data() + at - size_t(lag), kBlock);
    if (match > best.match) best = {lag, match};
  }
  return best;
}

// What the wrapper put out, and after each frame the speech gate's look-back (in 10 ms
// blocks) and the reference line's fill (in frames).
struct CancelRun {
  std::vector<int16_t> out;
  std::vector<int> lookBack, fill;
};

// The wrapper run as the capture engine runs it: a far-end frame handed over, then the
// microphone frame with the second path on.
CancelRun Cancelled(const std::vector<int16_t>& mic, const std::vector<int16_t>& far) {
  testsupport::TempDir dir;
  CAEC aec(dir.path() + "/");
  EXPECT_TRUE(aec.ok());
  CancelRun run;
  run.out.assign(mic.size() / AEC_FRAME * AEC_FRAME, 0);
  std::vector<int16_t> frameIn(AEC_FRAME), aux(AEC_FRAME);
  for (size_t at = 0; at < run.out.size(); at += AEC_FRAME) {
    aec.PutFarEnd(far.data() + at);
    std::memcpy(frameIn.data(), mic.data() + at, AEC_FRAME_BYTES);
    AECFrame frame{};
    frame.mic = frameIn.data();
    frame.micBytes = AEC_FRAME_BYTES;
    frame.clockRatio = 1.0f;
    frame.out = run.out.data() + at;
    frame.aux = aux.data();
    frame.secondPath = 1;
    aec.Process(frame);
    run.lookBack.push_back(aec.CoreForTesting()->speechGate.detector.fadeLeft);
    run.fill.push_back(ReferenceDelayLine_Fill(aec.DelayLineForTesting()) / AEC_FRAME);
  }
  return run;
}

// The lags of the output's 50 ms blocks against the near end, less the gate's look-back
// when lessLookBack; blocks during which the look-back changed are left out.
std::vector<int> BlockLags(const CancelRun& run, const std::vector<int16_t>& near, bool lessLookBack, std::string* trace) {
  const std::vector<int16_t> outQ = Quarter(run.out), nearQ = Quarter(near);
  std::vector<int> lags;
  for (size_t at = size_t(kMaxLag); at + kBlock <= run.out.size(); at += kBlock) {
    const size_t first = at / AEC_FRAME, last = (at + kBlock - 1) / AEC_FRAME;
    const int lookBack = run.lookBack[first - 1];
    bool steady = true;
    for (size_t f = first; f <= last; ++f) steady = steady && run.lookBack[f] == lookBack;
    if (lessLookBack && !steady) continue;
    const BlockLag b = LagOf(run.out, near, outQ, nearQ, at);
    if (b.lag < 0 || b.match < 0.6) continue;
    lags.push_back(b.lag - (lessLookBack ? lookBack * 480 : 0));
    *trace += " " + std::to_string(at / 48) + "ms:" + std::to_string(b.lag) + "/" + std::to_string(lookBack);
  }
  return lags;
}

// Voiced blocks may also match a pitch period away: nine blocks in ten at one lag, and
// the first two of them.
void ExpectOneLag(const std::vector<int>& lags, const std::string& trace) {
  ASSERT_GE(lags.size(), 20u) << trace;
  std::vector<int> sorted = lags;
  std::sort(sorted.begin(), sorted.end());
  const int common = sorted[sorted.size() / 2];
  const auto atCommon = [&](int lag) { return std::abs(lag - common) <= 16; };
  EXPECT_GE(std::count_if(lags.begin(), lags.end(), atCommon) * 10, long(lags.size()) * 9) << trace;
  EXPECT_TRUE(atCommon(lags[0]) && atCommon(lags[1])) << trace;
}

constexpr size_t kLength = 5 * 48000;

// Nothing plays: the near-end speech comes out at one lag from its first word, no
// stretch of it held back at the start and dropped later.
TEST(CaecTimeline, WithNothingPlayingTheNearEndKeepsOneLagFromItsFirstWord) {
  const testsupport::Pcm near = SpeechAfterQuietNoise(1, 48000);
  ASSERT_GE(near.samples.size(), kLength);
  const std::vector<int16_t> mic(near.samples.begin(), near.samples.begin() + long(kLength));
  const CancelRun run = Cancelled(mic, std::vector<int16_t>(kLength, 0));
  std::string trace;
  ExpectOneLag(BlockLags(run, near.samples, false, &trace), trace);
  EXPECT_EQ(*std::max_element(run.lookBack.begin(), run.lookBack.end()), 0) << "never muted, nothing to replay";
}

// Far-end speech echoed 40 ms late in a pause of the near end: the reference line moves
// as the delay estimate changes, and none of its moves shows in the near end, whose lag
// after the pause is the one before it, less the look-back the speech gate replays after
// muting the echo.
TEST(CaecTimeline, DelayLineMovesNeverShiftTheNearEnd) {
  constexpr size_t kSpeechBefore = 3 * 48000 + 24000, kPause = 3 * 48000;
  const testsupport::Pcm speech = SpeechAfterQuietNoise(1, 48000);
  const testsupport::Pcm farSpeech = testsupport::FarEndSpeech(6.0);
  ASSERT_GT(speech.samples.size(), kSpeechBefore + 48000);
  ASSERT_FALSE(farSpeech.samples.empty());
  std::vector<int16_t> near(speech.samples.begin(), speech.samples.begin() + long(kSpeechBefore));
  // The pause: quiet noise as under the speech.
  const testsupport::Pcm pause = testsupport::Noise(48000, -60.0, double(kPause) / 48000 + 0.1, 11);
  near.insert(near.end(), pause.samples.begin(), pause.samples.begin() + long(kPause));
  near.insert(near.end(), speech.samples.begin() + long(kSpeechBefore), speech.samples.end());
  testsupport::Pcm played;
  played.rate = 48000;
  played.samples.assign(near.size(), 0);
  for (size_t i = kSpeechBefore; i < kSpeechBefore + kPause; ++i)
    played.samples[i] = int16_t(farSpeech.samples[i % farSpeech.samples.size()] / 4);
  const testsupport::Pcm echo = testsupport::RoomEcho(played, 40.0, -70.0, 3);
  std::vector<int16_t> mic = near;
  for (size_t i = 0; i < mic.size() && i < echo.samples.size(); ++i)
    mic[i] = int16_t(std::clamp(int32_t(mic[i]) + echo.samples[i], -32768, 32767));
  const CancelRun run = Cancelled(mic, played.samples);
  const auto [fewest, most] = std::minmax_element(run.fill.begin(), run.fill.end());
  EXPECT_LT(*fewest, *most) << "the line moved";
  std::string trace;
  ExpectOneLag(BlockLags(run, near, true, &trace), trace);
}

}  // namespace
