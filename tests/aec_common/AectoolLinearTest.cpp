// aectool linear on speech: echo of a synthetic room beside speexdsp's and WebRTC's
// cancellers, the reference delay found for echoes sox delays, and the clock scale
// following a microphone sox makes faster or slower.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "tests/aec_common/measure/EchoPeers.h"
#include "tests/support/AudioFixtures.h"
#include "tests/support/TempDir.h"

namespace {

// One CSV row. Seconds count from 1. The delay is in units of 5 ms (240 samples): the cases below
// pair an echo of 0.04 s with 8 units.
struct Second {
  int second;
  double erle;
  int delay;
  double clockScale;
};

// A wrong header is reported but parsing goes on, and lines that do not parse are dropped. Callers
// therefore assert a minimum row count before they judge the rows or take rows.back().
std::vector<Second> RunLinear(const std::string& mic, const std::string& ref, const std::string& out) {
  const std::string csv = testsupport::ShellOutput(std::string(AECTOOL_PATH) + " linear " + mic + " " + ref + " " + out);
  std::istringstream lines(csv);
  std::string line;
  std::getline(lines, line);
  EXPECT_EQ(line, "second,erle_db,delay,clock_scale");
  std::vector<Second> rows;
  while (std::getline(lines, line)) {
    Second row{};
    // All four fields must parse; a partly filled row would otherwise bring in zeros that look
    // like a real delay or scale.
    if (std::sscanf(line.c_str(), "%d,%lf,%d,%lf", &row.second, &row.erle, &row.delay, &row.clockScale) == 4)
      rows.push_back(row);
  }
  return rows;
}

// Far-end speech and what the microphone hears of it, written to dir.
bool WriteEchoPair(const testsupport::Pcm& far, const testsupport::Pcm& mic, testsupport::TempDir& dir) {
  return testsupport::WriteWav(dir / "ref.wav", far) && testsupport::WriteWav(dir / "mic.wav", mic);
}

TEST(AectoolLinear, CancelsARoomsEchoAsWellAsSpeexdsp) {
  const testsupport::Pcm far = testsupport::FarEndSpeech(15);
  ASSERT_FALSE(far.samples.empty()) << "espeak-ng or sox missing";
  const testsupport::Pcm mic = testsupport::RoomEcho(far, 40, -60, 5);
  testsupport::TempDir dir;
  ASSERT_TRUE(WriteEchoPair(far, mic, dir));
  const std::vector<Second> rows = RunLinear(dir / "mic.wav", dir / "ref.wav", dir / "out.wav");
  ASSERT_GE(rows.size(), 14u);
  testsupport::Pcm out;
  ASSERT_TRUE(testsupport::ReadWav(dir / "out.wav", &out));
  // The ranges below are taken from the microphone's length and applied to the tool's output as
  // well, so both must have the same number of samples.
  ASSERT_EQ(out.samples.size(), mic.samples.size());
  const std::vector<int16_t> speex = aecmeasure::SpeexCancel(mic.samples, far.samples);
  const std::vector<int16_t> webrtc = aecmeasure::WebRtcCancel(mic.samples, far.samples);
  std::printf("second  linear  speexdsp  webrtc   (ERLE, dB)\n");
  for (const Second& row : rows) {
    // Second 1 covers samples 0 to 48000, second 3 covers 96000 to 144000; hence the subtraction
    // of one.
    const size_t from = size_t(row.second - 1) * 48000, to = from + 48000;
    std::printf("%6d  %6.1f  %8.1f  %6.1f\n", row.second, row.erle, aecmeasure::ErleDb(mic.samples, speex, from, to),
                aecmeasure::ErleDb(mic.samples, webrtc, from, to));
  }
  // The first five seconds are left out of the verdict, so the time the filters take to converge
  // does not count; the table above still shows it.
  const size_t from = 5 * 48000, to = mic.samples.size();
  const double ours = aecmeasure::ErleDb(mic.samples, out.samples, from, to);
  const double theirs = aecmeasure::ErleDb(mic.samples, speex, from, to);
  std::printf("after 5 s: linear %.1f dB, speexdsp %.1f dB, webrtc %.1f dB\n", ours, theirs,
              aecmeasure::ErleDb(mic.samples, webrtc, from, to));
  // Only speexdsp sets the bar, with 3 dB of slack: if it reaches 25 dB, 22 dB passes. WebRTC's
  // figure is printed for comparison and decides nothing.
  EXPECT_GE(ours, theirs - 3.0);
}

// An echo 40, 80 and 120 ms after its reference: the reference is delayed one or two
// frames short of the echo, never more, from the third second on.
TEST(AectoolLinear, DelaysTheReferenceToJustAheadOfItsEcho) {
  const testsupport::Pcm far = testsupport::FarEndSpeech(8);
  ASSERT_FALSE(far.samples.empty()) << "espeak-ng or sox missing";
  // The settled values are the echo's position less whole frames of 4 units (20 ms). An echo at 24
  // units accepts 20 (one frame short) or 16 (two). At 8 units only 0 is accepted, two frames
  // short.
  struct Case {
    const char* seconds;
    int echoUnits;
    std::vector<int> settled;
  } cases[] = {{"0.04", 8, {0}}, {"0.08", 16, {8, 12}}, {"0.12", 24, {16, 20}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seconds);
    testsupport::TempDir dir;
    ASSERT_TRUE(testsupport::WriteWav(dir / "ref.wav", far));
    // The microphone is the reference at half amplitude, shifted by a known time, with no room or
    // noise, so the right delay is known exactly.
    ASSERT_EQ(testsupport::Shell("sox " + (dir / "ref.wav") + " " + (dir / "mic.wav") + " vol 0.5 delay " + c.seconds),
              0);
    const std::vector<Second> rows = RunLinear(dir / "mic.wav", dir / "ref.wav", dir / "out.wav");
    ASSERT_GE(rows.size(), 7u);
    std::printf("echo %s s later, delay per second:", c.seconds);
    for (const Second& row : rows) std::printf(" %d", row.delay);
    std::printf("\n");
    for (const Second& row : rows) {
      // This bound holds from the first row, before the delay has settled: a reference delayed
      // past its echo would ask the filter to predict from samples still to come.
      EXPECT_LE(row.delay, c.echoUnits) << "second " << row.second;
      // The first two seconds are free for the delay search to settle; from the third on, each row
      // must show an accepted value.
      if (row.second < 3) continue;
      EXPECT_NE(std::find(c.settled.begin(), c.settled.end(), row.delay), c.settled.end())
          << "second " << row.second << " delay " << row.delay;
    }
  }
}

// sox speed 1.0001 plays the microphone 100 ppm fast: its echo comes ever earlier, the
// snapshots' prediction lags, and the scale rises; slow, it falls; in step, it stays.
TEST(AectoolLinear, ClockScaleFollowsAFastOrSlowMicrophone) {
  const testsupport::Pcm far = testsupport::FarEndSpeech(30);
  ASSERT_FALSE(far.samples.empty()) << "espeak-ng or sox missing";
  // The room echo is made once and shared, so the three cases differ only in the speed sox applies
  // to it.
  const testsupport::Pcm room = testsupport::RoomEcho(far, 40, -60, 9);
  struct Case {
    const char* speed;
    double sign;
  } cases[] = {{"1.0001", 1.0}, {"0.9999", -1.0}, {"1.0", 0.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.speed);
    testsupport::TempDir dir;
    ASSERT_TRUE(testsupport::WriteWav(dir / "ref.wav", far));
    ASSERT_TRUE(testsupport::WriteWav(dir / "room.wav", room));
    // Only the microphone changes speed; the reference keeps its own. At 100 ppm the two drift
    // apart by 3 ms, or 144 samples, over 30 s.
    ASSERT_EQ(testsupport::Shell("sox " + (dir / "room.wav") + " " + (dir / "mic.wav") + " speed " + c.speed), 0);
    const std::vector<Second> rows = RunLinear(dir / "mic.wav", dir / "ref.wav", dir / "out.wav");
    ASSERT_GE(rows.size(), 29u);
    std::printf("speed %s: clock scale %.9f\n", c.speed, rows.back().clockScale);
    // With sign 1 the final scale must exceed 1.0001, with sign -1 it must fall below 0.9999, and
    // with sign 0 it must stay strictly between the two. Multiplying by the sign lets one
    // comparison serve both directions.
    if (c.sign == 0.0) EXPECT_LT(std::fabs(rows.back().clockScale - 1.0), 1e-4);
    else EXPECT_GT(c.sign * (rows.back().clockScale - 1.0), 1e-4);
  }
}

TEST(AectoolLinear, RefusesAnotherRateAndWrongArguments) {
  testsupport::TempDir dir;
  const std::string good = dir / "good.wav", slow = dir / "slow.wav";
  ASSERT_EQ(testsupport::Shell("sox -D -n -r 48000 -b 16 -c 1 " + good + " synth 0.2 sine 440"), 0);
  ASSERT_EQ(testsupport::Shell("sox -D -n -r 16000 -b 16 -c 1 " + slow + " synth 0.2 sine 440"), 0);
  const std::string tool = std::string(AECTOOL_PATH) + " linear ";
  // Exit status 1 stands for input files the tool cannot use (another rate, a missing file), 2 for
  // a wrong number of arguments. The microphone is valid in each case, so the status comes from
  // the other arguments.
  EXPECT_EQ(testsupport::Shell(tool + good + " " + slow + " " + (dir / "o.wav") + " >/dev/null 2>&1"), 1);
  EXPECT_EQ(testsupport::Shell(tool + good + " " + (dir / "missing.wav") + " " + (dir / "o.wav") + " >/dev/null 2>&1"), 1);
  EXPECT_EQ(testsupport::Shell(tool + good + " " + good + " 2>/dev/null"), 2);
  // The same short file is accepted when the arguments are right, which shows that the refusals
  // above are not due to its length or content.
  EXPECT_EQ(testsupport::Shell(tool + good + " " + good + " " + (dir / "o.wav") + " >/dev/null"), 0);
}

}  // namespace
