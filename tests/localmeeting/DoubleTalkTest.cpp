// Two CorvalinkMac clients in room 801 of a local meeting, both speaking at once, each its
// own espeak-ng phrase from its virtual microphone (no echo path between speaker and
// microphone): the sound each plays (--dump-received) follows the other's speech, as
// double talk keeps each side's near end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/localmeeting/LocalMeetingRuns.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"
#include "tests/support/XvfbServer.h"

// Named: the unity build compiles it beside the suite's other files.
namespace double_talk {

namespace fs = std::filesystem;
constexpr int kStartMs = 30000;
constexpr int kJoinMs = 40000;
constexpr size_t kSettle = 4 * 50;  // 20 ms windows

uint32_t Le32(const std::string& bytes, size_t at) {
  return uint32_t(uint8_t(bytes[at])) | uint32_t(uint8_t(bytes[at + 1])) << 8 | uint32_t(uint8_t(bytes[at + 2])) << 16 |
         uint32_t(uint8_t(bytes[at + 3])) << 24;
}

// RMS of each 20 ms of a mono 16-bit WAV file of the canonical 44-byte layout.
std::vector<double> WavEnvelope(const std::string& bytes) {
  if (bytes.size() < 44 || bytes.compare(0, 4, "RIFF") != 0) return {};
  const size_t window = std::max<size_t>(1, Le32(bytes, 24) / 50);
  std::vector<int16_t> samples((bytes.size() - 44) / 2);
  std::memcpy(samples.data(), bytes.data() + 44, samples.size() * 2);
  std::vector<double> envelope;
  for (size_t at = 0; at + window <= samples.size(); at += window) {
    double sum = 0;
    for (size_t i = at; i < at + window; ++i) sum += double(samples[i]) * samples[i];
    envelope.push_back(std::sqrt(sum / double(window)));
  }
  return envelope;
}

// The median, over 2 s stretches a second apart between the first and the last loud 20 ms, of each
// stretch's best correlation with the sent envelope (each at its own delay, as the
// receiver's jitter buffer moves it). The first kSettle of sound is left out: a canceller
// takes the far end's first seconds to learn that no echo comes back, and until then it
// treats the near end as echo. The stretches are written to *stretches.
double MedianCorrelation(const std::vector<double>& received, const std::vector<double>& sent,
                         std::vector<double>* stretches) {
  stretches->clear();
  if (received.empty() || sent.empty()) return 0;
  const double loudest = *std::max_element(received.begin(), received.end());
  size_t first = received.size(), last = 0;
  for (size_t k = 0; k < received.size(); ++k)
    if (received[k] > loudest * 0.05) first = std::min(first, k), last = k;
  constexpr size_t kStretch = 100, kStep = 50;
  for (size_t from = first + kSettle; from + kStretch <= last + 1; from += kStep)
    stretches->push_back(localmeetingtest::BestLoopedCorrelation(received, from, kStretch, sent));
  if (stretches->empty()) return 0;
  std::vector<double> sorted = *stretches;
  std::sort(sorted.begin(), sorted.end());
  return sorted[sorted.size() / 2];
}

class DoubleTalk : public ::testing::Test {
 protected:
  std::unique_ptr<testsupport::ChildProcess> Join(const std::string& name, const std::string& leaveAfter) {
    const std::vector<std::string> argv = localmeetingtest::ClientCommand(
        dir, name, xvfb.display(),
        {"--config", dir / "client.conf", "--join", "801", "--name", name, "--virtual-camera", "--mic-file",
         dir / (name + ".wav"), "--dump-received", dir / (name + ".dump"), "--leave-after", leaveAfter});
    return std::make_unique<testsupport::ChildProcess>(argv, dir / (name + ".out"));
  }
  size_t Entered() const {
    return localmeetingtest::EnteredUsers(testsupport::ReadFile(dir / "localmeeting.out"), "801").size();
  }
  bool WaitEntered(size_t count) const {
    for (int waited = 0; waited < kJoinMs; waited += 200) {
      if (Entered() >= count) return true;
      testsupport::WaitForFileText("/dev/null", "never", 200);
    }
    return false;
  }

  testsupport::TempDir dir;
  testsupport::XvfbServer xvfb{"1280x800x24"};
};

TEST_F(DoubleTalk, EachPlaysTheOthersSpeechWhileBothSpeak) {
  ASSERT_FALSE(xvfb.display().empty());
  testsupport::ChildProcess servers({"/usr/bin/env", "CORVALINK_HOME=" + (dir / "servers"), LOCALMEETING_PATH,
                                     "--config", dir / "client.conf"},
                                    dir / "localmeeting.out");
  ASSERT_TRUE(testsupport::WaitForFileText(dir / "localmeeting.out", "localmeeting ready ", kStartMs))
      << testsupport::ReadFile(dir / "localmeeting.out");
  // Two voices and two texts, each looped by its microphone for as long as the run.
  testsupport::Shell("espeak-ng -s 150 -w '" + (dir / "Erin.wav") +
                     "' 'The quick brown fox jumps over the lazy dog by the river' >/dev/null 2>&1");
  testsupport::Shell("espeak-ng -v en+m3 -s 140 -w '" + (dir / "Frank.wav") +
                     "' 'Peter Piper picked a peck of pickled peppers from the garden' >/dev/null 2>&1");
  ASSERT_TRUE(fs::exists(dir / "Erin.wav") && fs::exists(dir / "Frank.wav")) << "espeak-ng missing";
  auto erin = Join("Erin", "20");
  ASSERT_TRUE(WaitEntered(1)) << testsupport::ReadFile(dir / "Erin.out");
  auto frank = Join("Frank", "17");
  ASSERT_TRUE(WaitEntered(2)) << testsupport::ReadFile(dir / "Frank.out");
  EXPECT_EQ(frank->Wait(kJoinMs), 0) << testsupport::ReadFile(dir / "Frank.out");
  EXPECT_EQ(erin->Wait(kJoinMs), 0) << testsupport::ReadFile(dir / "Erin.out");

  for (const auto& [listener, speaker] : {std::pair{"Erin", "Frank"}, std::pair{"Frank", "Erin"}}) {
    SCOPED_TRACE(listener);
    const std::vector<double> played = WavEnvelope(testsupport::ReadFile(dir / (std::string(listener) + ".dump/audio.wav")));
    const std::vector<double> sent = WavEnvelope(testsupport::ReadFile(dir / (std::string(speaker) + ".wav")));
    ASSERT_FALSE(sent.empty());
    ASSERT_GE(played.size(), 8u * 50) << "eight seconds and more played";
    std::vector<double> stretches;
    const double median = MedianCorrelation(played, sent, &stretches);
    std::string each;
    for (double s : stretches) each += " " + std::to_string(s).substr(0, 4);
    std::printf("%s plays %s's speech: median %.2f over%s\n", listener, speaker, median, each.c_str());
    EXPECT_GE(stretches.size(), 5u) << "some stretches of sound";
    EXPECT_GE(median, 0.8) << "the other's speech, while both speak";
  }
}

}  // namespace double_talk
