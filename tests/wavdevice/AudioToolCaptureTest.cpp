// audiotool capture in its own process: espeak speech on the virtual microphone through
// the audio device, written as audiotool encode's records, which audiotool decode reads
// back; --vad and --bitrate reach the device's encoder.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/AudioFixtures.h"
#include "tests/support/TempDir.h"

namespace {

struct Records {
  std::vector<uint32_t> lengths;
  bool whole = false;
};

Records Read(const std::string& path) {
  const std::string bytes = testsupport::ReadFile(path);
  Records out;
  size_t at = 0;
  while (at + 4 <= bytes.size()) {
    uint32_t length = 0;
    std::memcpy(&length, bytes.data() + at, 4);
    at += 4;
    if (length == 0 || at + length > bytes.size()) return out;
    out.lengths.push_back(length);
    at += length;
  }
  out.whole = at == bytes.size();
  return out;
}

double Mean(const std::vector<uint32_t>& values) {
  double sum = 0;
  for (uint32_t v : values) sum += v;
  return values.empty() ? 0 : sum / double(values.size());
}

class AudioToolCapture : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::Pcm speech = testsupport::FarEndSpeech(2.0);
    ASSERT_FALSE(speech.samples.empty()) << "espeak-ng and sox make the speech";
    m_speech = m_dir / "speech.wav";
    ASSERT_TRUE(testsupport::WriteWav(m_speech, speech));
    m_speechMs = double(speech.Frames()) * 1000 / speech.rate;
  }
  std::string Capture(const std::string& out, const std::string& options) {
    return testsupport::ShellOutput("CORVALINK_HOME=" + m_dir.path() + " timeout 120 " + std::string(AUDIOTOOL) +
                                    " capture --backend virtual --in " + m_speech + " --out " + out + " " + options +
                                    " 2>&1; echo rc=$?");
  }
  testsupport::TempDir m_dir;
  std::string m_speech;
  double m_speechMs = 0;
};

TEST_F(AudioToolCapture, WritesTheDevicesPacketsAsEncodeRecordsThatDecodeReads) {
  const std::string pkt = m_dir / "packets.pkt";
  std::string out = Capture(pkt, "");
  ASSERT_NE(out.find("rc=0"), std::string::npos) << out;
  const Records all = Read(pkt);
  ASSERT_TRUE(all.whole);
  // The 1.2 s lead-in, the speech and 0.4 s more: a packet per 40 ms of the clock.
  EXPECT_NEAR(double(all.lengths.size()), (1200 + m_speechMs + 400) / 40, 3.0);
  EXPECT_NE(out.find("captured " + std::to_string(all.lengths.size()) + " packets"), std::string::npos) << out;

  const std::string wav = m_dir / "decoded.wav";
  out = testsupport::ShellOutput("timeout 60 " + std::string(AUDIOTOOL) + " decode " + pkt + " " + wav +
                                 " 2>&1; echo rc=$?");
  ASSERT_NE(out.find("rc=0"), std::string::npos) << out;
  testsupport::Pcm decoded;
  ASSERT_TRUE(testsupport::ReadWav(wav, &decoded));
  ASSERT_GT(decoded.rate, 0);
  // The speech is heard: loud in the middle of the capture, where the lead-in is silent.
  const size_t frame = size_t(decoded.rate) * size_t(decoded.channels) / 50;
  double loudest = 0;
  for (size_t at = 0; at + frame <= decoded.samples.size(); at += frame) {
    double sum = 0;
    for (size_t i = at; i < at + frame; ++i) sum += double(decoded.samples[i]) * decoded.samples[i];
    loudest = std::max(loudest, std::sqrt(sum / double(frame)));
  }
  EXPECT_GT(loudest, 500.0) << "the decoded packets carry the speech";

  struct Case {
    const char* options;
    const char* what;
  };
  const std::string vadPkt = m_dir / "vad.pkt", lowPkt = m_dir / "low.pkt", highPkt = m_dir / "high.pkt";
  // The processor stops sending after 5 s of silence: speech then 6 s of silence, with
  // and without --vad (the engine takes the switch too).
  {
    testsupport::Pcm speech;
    ASSERT_TRUE(testsupport::ReadWav(m_speech, &speech));
    ASSERT_TRUE(testsupport::WriteWav(m_dir / "long.wav", testsupport::WithSilence(speech, 6.0)));
    const std::string plainPkt = m_dir / "long.pkt";
    const std::string saved = m_speech;
    m_speech = m_dir / "long.wav";
    ASSERT_NE(Capture(vadPkt, "--vad").find("rc=0"), std::string::npos);
    ASSERT_NE(Capture(plainPkt, "").find("rc=0"), std::string::npos);
    m_speech = saved;
    const Records vad = Read(vadPkt), plain = Read(plainPkt);
    EXPECT_TRUE(vad.whole);
    // 1.4 s of the 6.4 s silent tail are past the 5 s: about 35 packets not sent.
    EXPECT_LT(vad.lengths.size() + 25, plain.lengths.size()) << "--vad stops the packets in a long silence";
    EXPECT_GT(vad.lengths.size() + 50, plain.lengths.size()) << "and only there";
  }
  ASSERT_NE(Capture(lowPkt, "--bitrate 16000").find("rc=0"), std::string::npos);
  ASSERT_NE(Capture(highPkt, "--bitrate 64000").find("rc=0"), std::string::npos);
  // 16 kbit/s against the automatic choice's ceiling of 32 kbit/s.
  EXPECT_LT(Mean(Read(lowPkt).lengths) * 3 / 2, Mean(Read(highPkt).lengths)) << "the bitrate sets the packet size";

  for (const Case& c : {Case{"--backend alsa", "only the virtual microphone takes a file"},
                        Case{"--bitrate 0", "a bitrate must be positive"}, Case{"--frames 3", "unknown option"}}) {
    out = testsupport::ShellOutput(std::string(AUDIOTOOL) + " capture --in " + m_speech + " --out " + (m_dir / "x.pkt") +
                                   (std::string(c.options).rfind("--backend", 0) == 0 ? "" : " --backend virtual") +
                                   " " + c.options + " 2>&1; echo rc=$?");
    EXPECT_NE(out.find("rc=2"), std::string::npos) << c.what << "\n" << out;
  }
}

}  // namespace
