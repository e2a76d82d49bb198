// audiotool's engine commands in their own process on the virtual backend: the entries,
// a capture of the microphone's tone, a played file and echo-delay detection to its end.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"

namespace {

// Every test gets a fresh directory, used both as the tool's home and for the WAV files it reads
// or writes.
class AudioToolEngine : public ::testing::Test {
 protected:
  // The exit status is appended to the output as text, so one string carries both. A run cut off
  // after 60 seconds shows rc=124, the status timeout gives, and fails the rc=0 checks.
  std::string Run(const std::string& args) {
    return testsupport::ShellOutput("CORVALINK_HOME=" + m_dir.path() + " timeout 60 " + std::string(AUDIOTOOL) +
                                    " engine " + args + " --backend virtual 2>&1; echo rc=$?");
  }
  testsupport::TempDir m_dir;
};

TEST_F(AudioToolEngine, ListsTheDefaultEntriesAndTheVirtualDevices) {
  const std::string out = Run("list");
  EXPECT_NE(out.find("capture 0 系统默认采集\ncapture 1 Virtual Microphone\n"), std::string::npos) << out;
  EXPECT_NE(out.find("playout 0 系统默认播放\nplayout 1 Virtual Speaker\n"), std::string::npos) << out;
  EXPECT_NE(out.find("rc=0"), std::string::npos) << out;
}

TEST_F(AudioToolEngine, CapturesTheMicrophone) {
  const std::string wav = m_dir / "cap.wav";
  const std::string out = Run("capture " + wav + " --seconds 1.5");
  ASSERT_NE(out.find("rc=0"), std::string::npos) << out;
  const std::string bytes = testsupport::ReadFile(wav);
  // 44 header bytes plus 48000 samples of two bytes. Asking for 1.5 s leaves up to half a second
  // for the start, and this check also keeps the subtraction below from wrapping.
  ASSERT_GT(bytes.size(), 44u + 96000u) << "more than a second at 48 kHz";
  std::vector<int16_t> samples((bytes.size() - 44) / 2);
  std::memcpy(samples.data(), bytes.data() + 44, samples.size() * 2);
  double energy = 0;
  // Only the second half is summed, so the divisor is half the sample count and the result is an
  // RMS level.
  for (size_t i = samples.size() / 2; i < samples.size(); ++i) energy += double(samples[i]) * samples[i];
  EXPECT_GT(std::sqrt(energy / double(samples.size() / 2)), 300.0) << "the tone is heard after the muted start";
}

TEST_F(AudioToolEngine, PlaysAFileAndRunsDelayDetectionToItsEnd) {
  const std::string wav = m_dir / "test16k.wav";
  ASSERT_EQ(testsupport::Shell("sox -n -r 16000 -c 1 -b 16 " + wav + " synth 0.6 sine 500"), 0);
  std::string out = Run("play " + wav);
  // 0.6 s at 48 kHz is 28800 samples, while the file itself holds 9600 at 16 kHz: the count is
  // taken at the 48 kHz rate.
  EXPECT_NE(out.find("played 28800 samples"), std::string::npos) << out;
  EXPECT_NE(out.find("rc=0"), std::string::npos) << out;
  out = Run("delaytest " + wav);
  EXPECT_NE(out.find("delaytest end 2 0"), std::string::npos) << out;
  EXPECT_NE(out.find("rc=0"), std::string::npos) << out;
  // A 300-character name must be refused outright, a different answer from the one a short missing
  // name gets below.
  out = Run("delaytest " + m_dir.path() + "/" + std::string(300, 'x'));
  EXPECT_NE(out.find("refused"), std::string::npos) << out;
  // Detection ends silently on a missing file: the tool says so instead of waiting for an end.
  out = Run("delaytest " + m_dir.path() + "/missing.wav");
  EXPECT_NE(out.find("cannot read"), std::string::npos) << out;
  EXPECT_NE(out.find("rc=1"), std::string::npos) << out;
}

}  // namespace
