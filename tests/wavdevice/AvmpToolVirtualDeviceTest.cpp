// Two clients hear each other: `avmptool publish --device virtual:IN.wav` and `subscribe
// --device virtual`, each the real audio device on the virtual backend in a process of
// its own, through `avmptool streamserver` on loopback (UDP sessions), directly or
// through the impairment relay. The subscriber's loudspeaker WAV is compared with a
// direct decode of the publisher's packets and with its microphone; a tone played as the
// publisher's content is heard on both ends. Each call runs about 14 s of real time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/AudioFixtures.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ImpairmentRelay.h"
#include "tests/support/TempDir.h"

namespace avmptoolvirtualdevice_test {
namespace {

// 20 ms mean absolute levels.
std::vector<double> Envelope20(const std::vector<int16_t>& s) {
  std::vector<double> out;
  for (size_t at = 0; at + 960 <= s.size(); at += 960) {
    double sum = 0;
    for (size_t i = at; i < at + 960; ++i) sum += std::abs(double(s[i]));
    out.push_back(sum / 960);
  }
  return out;
}

double Correlation(const std::vector<double>& a, const std::vector<double>& b, long lag) {
  double sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
  size_t n = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    const long j = long(i) + lag;
    if (j < 0 || j >= long(b.size())) continue;
    sa += a[i], sb += b[size_t(j)], saa += a[i] * a[i], sbb += b[size_t(j)] * b[size_t(j)], sab += a[i] * b[size_t(j)];
    ++n;
  }
  if (n < 10) return 0;
  const double cov = sab - sa * sb / double(n);
  const double va = saa - sa * sa / double(n), vb = sbb - sb * sb / double(n);
  return va > 0 && vb > 0 ? cov / std::sqrt(va * vb) : 0;
}

// The lag (in 20 ms steps) of b against a with the best envelope correlation.
long BestLag(const std::vector<double>& a, const std::vector<double>& b, double* best) {
  long lag = 0;
  *best = -2;
  for (long l = -long(a.size()); l < long(b.size()); ++l) {
    const double c = Correlation(a, b, l);
    if (c > *best) *best = c, lag = l;
  }
  return lag;
}

// The best envelope correlation of `heard` with `speech`: the coarse lag first, then
// the heard envelope's 20 ms windows shifted in 2.5 ms steps, so that they line up with
// the speech's whatever the sample delay.
double EnvelopeMatch(const std::vector<int16_t>& speech, const std::vector<int16_t>& heard) {
  const auto reference = Envelope20(speech);
  double best = 0;
  const long lag = BestLag(reference, Envelope20(heard), &best);
  for (size_t phase = 120; phase < 960; phase += 120) {
    const auto shifted = Envelope20(std::vector<int16_t>(heard.begin() + long(phase), heard.end()));
    for (long l = lag - 1; l <= lag + 1; ++l) best = std::max(best, Correlation(reference, shifted, l));
  }
  return best;
}

// As EnvelopeMatch, but each second of speech is lined up on its own (within 300 ms of
// the whole's lag) and the results are averaged: the receiver may lengthen its queue
// after a loss, which shifts what follows.
double LocalEnvelopeMatch(const std::vector<int16_t>& speech, const std::vector<int16_t>& heard) {
  const auto reference = Envelope20(speech);
  double whole = 0;
  const long lag = BestLag(reference, Envelope20(heard), &whole);
  std::vector<std::vector<double>> shifted;
  for (size_t phase = 0; phase < 960; phase += 120)
    shifted.push_back(Envelope20(std::vector<int16_t>(heard.begin() + long(phase), heard.end())));
  double sum = 0;
  int parts = 0;
  for (size_t at = 0; at + 50 <= reference.size(); at += 50) {
    const std::vector<double> part(reference.begin() + long(at), reference.begin() + long(at + 50));
    double best = 0;
    for (const auto& envelope : shifted)
      for (long l = lag + long(at) - 15; l <= lag + long(at) + 15; ++l) best = std::max(best, Correlation(part, envelope, l));
    sum += best;
    ++parts;
  }
  return parts > 0 ? sum / parts : 0;
}

// SNR of `heard` against `reference` at the best sample lag near `coarse` samples, with
// the least-squares gain.
double AlignedSnr(const std::vector<int16_t>& reference, const std::vector<int16_t>& heard, long coarse) {
  double best = -100;
  for (long lag = coarse - 960; lag <= coarse + 960; ++lag) {
    double rr = 0, rh = 0, hh = 0;
    for (size_t i = 0; i < reference.size(); ++i) {
      const long j = long(i) + lag;
      if (j < 0 || j >= long(heard.size())) continue;
      const double r = reference[i], h = heard[size_t(j)];
      rr += r * r, rh += r * h, hh += h * h;
    }
    if (rr <= 0) continue;
    const double gain = rh / rr;
    const double signal = gain * gain * rr, noise = hh - 2 * gain * rh + gain * gain * rr;
    if (noise <= 0) return 100;
    best = std::max(best, 10 * std::log10(signal / noise));
  }
  return best;
}

// Amplitude of the `hz` component of 48 kHz samples.
double Amplitude(const std::vector<int16_t>& s, double hz) {
  if (s.empty()) return 0;
  double re = 0, im = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    const double phase = 2 * M_PI * hz * double(i) / 48000;
    re += s[i] * std::cos(phase);
    im += s[i] * std::sin(phase);
  }
  return 2 * std::sqrt(re * re + im * im) / double(s.size());
}

uint64_t ClockOf(const std::string& text, const std::string& key) {
  const size_t at = text.find(key);
  return at == std::string::npos ? 0 : std::strtoull(text.c_str() + at + key.size(), nullptr, 10);
}

int CountOf(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

class AvmpToolVirtualDevice : public ::testing::Test {
 protected:
  void SetUp() override {
    // Speech peaking well below the loudspeaker limiter's threshold.
    ASSERT_EQ(testsupport::Shell("timeout 60 espeak-ng -w '" + m_dir.path() +
                                 "/raw.wav' 'Two clients hear each other through the media path of the meeting.' && "
                                 "timeout 60 sox '" + m_dir.path() + "/raw.wav' -r 48000 -c 1 -b 16 '" + m_dir.path() +
                                 "/speech.wav' gain -n -8"),
              0);
    ASSERT_TRUE(testsupport::ReadWav(m_dir.path() + "/speech.wav", &m_speech));
    m_server = std::make_unique<testsupport::ChildProcess>(
        std::vector<std::string>{AVMPTOOL_PATH, "streamserver", "--port", "0", "--transport", "udp"},
        m_dir.path() + "/server.txt");
    ASSERT_TRUE(m_server->Started());
    m_port = testsupport::WaitForListeningPort(m_dir.path() + "/server.txt", 20000);
    ASSERT_NE(m_port, 0);
  }
  // Runs one call through `port`; fills the subscriber's output and the heard audio.
  void Call(uint16_t port, const std::string& name, const std::vector<std::string>& publishExtra = {}) {
    const std::string link = "UDP:127.0.0.1:" + std::to_string(port) + ";";
    const std::vector<std::string> stream = {"--server", link, "--type", "audio", "--media-id", "1",
                                             "--stream", "s-" + name, "--token", "t", "--transport", "udp"};
    auto command = [&](const char* verb, std::vector<std::string> extra) {
      std::vector<std::string> argv = {AVMPTOOL_PATH, verb};
      argv.insert(argv.end(), stream.begin(), stream.end());
      argv.insert(argv.end(), extra.begin(), extra.end());
      return argv;
    };
    const std::string dir = m_dir.path() + "/" + name;
    ASSERT_EQ(testsupport::Shell("mkdir -p '" + dir + "'"), 0);
    testsupport::ChildProcess subscriber(
        command("subscribe", {"--device", "virtual", "--out", dir + "/heard.wav", "--seconds", "12"}),
        dir + "/sub.txt");
    ASSERT_TRUE(testsupport::WaitForFileText(dir + "/sub.txt", "logged in", 20000));
    std::vector<std::string> extra = {"--device", "virtual:" + m_dir.path() + "/speech.wav", "--packets",
                                      dir + "/a.pkt", "--seconds", "20"};
    extra.insert(extra.end(), publishExtra.begin(), publishExtra.end());
    testsupport::ChildProcess publisher(command("publish", extra), dir + "/pub.txt");
    ASSERT_TRUE(testsupport::WaitForFileText(dir + "/pub.txt", "sent ", 30000));
    ASSERT_TRUE(testsupport::WaitForFileText(dir + "/sub.txt", "received ", 30000))
        << testsupport::ReadFile(dir + "/sub.txt");
    EXPECT_EQ(subscriber.Wait(20000), 0) << "the subscriber's call succeeded";
    EXPECT_EQ(publisher.Wait(20000), 0) << "the publisher's call succeeded";
    m_pub = testsupport::ReadFile(dir + "/pub.txt");
    m_sub = testsupport::ReadFile(dir + "/sub.txt");
    ASSERT_TRUE(testsupport::ReadWav(dir + "/heard.wav", &m_heard));
    // A's packets decoded directly, by libopus through FFmpeg: the device's decoder too
    // (FFmpeg's own Opus decoder differs from it by more than the 30 dB asked for here).
    ASSERT_EQ(testsupport::Shell(std::string(OPUSOGG) + " mux '" + dir + "/a.pkt' '" + dir + "/a.ogg'"), 0);
    ASSERT_EQ(testsupport::Shell("timeout 60 ffmpeg -nostdin -v error -y -c:a libopus -i '" + dir +
                                 "/a.ogg' -ar 48000 -ac 1 -c:a pcm_s16le '" + dir + "/direct.wav'"),
              0);
    ASSERT_TRUE(testsupport::ReadWav(dir + "/direct.wav", &m_direct));
  }

  testsupport::TempDir m_dir;
  testsupport::Pcm m_speech, m_heard, m_direct;
  std::unique_ptr<testsupport::ChildProcess> m_server;
  uint16_t m_port = 0;
  std::string m_pub, m_sub;
};

TEST_F(AvmpToolVirtualDevice, SpeechOnOneMicrophoneComesOutOfTheOtherLoudspeaker) {
  Call(m_port, "direct");
  double correlation = 0;
  const auto speech = Envelope20(m_speech.samples), heard = Envelope20(m_heard.samples);
  const long lag = BestLag(speech, heard, &correlation);
  EXPECT_GE(EnvelopeMatch(m_speech.samples, m_heard.samples), 0.9) << "the loudspeaker plays the microphone's speech";
  double directCorrelation = 0;
  const long directLag = BestLag(Envelope20(m_direct.samples), heard, &directCorrelation);
  const double snr = AlignedSnr(m_direct.samples, m_heard.samples, directLag * 960);
  EXPECT_GE(snr, 30.0) << "against a direct decode of A's packets";
  // The microphone plays the file 1.2 s after its capture start; the loudspeaker's WAV
  // counts from its playout start.
  const double mouth = double(ClockOf(m_pub, "microphone clock ")) / 1000 + 1200;
  const double ear = double(ClockOf(m_sub, "loudspeaker clock ")) / 1000 + double(lag) * 20;
  std::printf("aligned SNR %.1f dB, mouth-to-ear delay %.0f ms\n", snr, ear - mouth);
  EXPECT_EQ(CountOf(m_sub, "stall "), 0) << m_sub;
}

TEST_F(AvmpToolVirtualDevice, JitterAndReorderingMakeNoStall) {
  testsupport::ImpairmentConfig config;
  config.jitterMs = 20;
  config.reorder = 0.1;
  config.seed = 7;
  testsupport::ImpairmentRelay relay(testsupport::ImpairmentRelay::Proto::Udp, m_port, config);
  ASSERT_TRUE(relay.Start());
  Call(relay.port(), "jitter");
  EXPECT_GT(relay.toTarget().reordered, 0u);
  EXPECT_EQ(CountOf(m_sub, "stall "), 0) << m_sub;
  EXPECT_GE(EnvelopeMatch(m_speech.samples, m_heard.samples), 0.8) << "the speech is heard";
}

TEST_F(AvmpToolVirtualDevice, FivePercentLossStillFollowsTheMicrophone) {
  testsupport::ImpairmentConfig config;
  config.loss = 0.05;
  config.seed = 11;
  testsupport::ImpairmentRelay relay(testsupport::ImpairmentRelay::Proto::Udp, m_port, config);
  ASSERT_TRUE(relay.Start());
  Call(relay.port(), "loss");
  EXPECT_GT(relay.toTarget().dropped, 0u);
  const double match = LocalEnvelopeMatch(m_speech.samples, m_heard.samples);
  std::printf("envelope correlation with 5 %% loss %.3f (whole %.3f)\n", match,
              EnvelopeMatch(m_speech.samples, m_heard.samples));
  EXPECT_GE(match, 0.8);
}

TEST_F(AvmpToolVirtualDevice, HalfASecondWithoutPacketsIsOneStallOfAboutThatLength) {
  Call(m_port, "gap", {"--gap", "2000:500"});
  ASSERT_EQ(CountOf(m_sub, "stall "), 1) << m_sub;
  const uint64_t ms = ClockOf(m_sub, "stall ");
  EXPECT_GE(ms, 300u);
  EXPECT_LE(ms, 800u);
}

// A tone played as A's content is heard on A's own loudspeaker and leaves in A's packets
// mixed with the speech: B hears both, and so does a direct decode of the packets.
TEST_F(AvmpToolVirtualDevice, ContentIsHeardLocallyAndSentBesideTheSpeech) {
  const std::string tone = m_dir.path() + "/tone.wav";
  ASSERT_EQ(testsupport::Shell("timeout 60 sox -n -r 48000 -c 1 -b 16 '" + tone + "' synth 9 sine 2500 vol 0.05"), 0);
  const std::string local = m_dir.path() + "/local.wav";
  Call(m_port, "content", {"--content", tone, "--out", local});
  ASSERT_NE(m_pub.find("content started"), std::string::npos) << m_pub;
  testsupport::Pcm heardByA;
  ASSERT_TRUE(testsupport::ReadWav(local, &heardByA));
  // Measured in 100 ms windows, so that a jump of the receiver's timing does not cancel
  // the tone: a sustained tone stands out of its neighbourhood, speech spreads over it.
  struct Row {
    const char* what;
    const std::vector<int16_t>& samples;
  };
  const Row rows[] = {{"A's loudspeaker", heardByA.samples},
                      {"B's loudspeaker", m_heard.samples},
                      {"a direct decode of A's packets", m_direct.samples}};
  for (const Row& row : rows) {
    double atTone = 0, beside = 0;
    int loud = 0;
    for (size_t at = 0; at + 4800 <= row.samples.size(); at += 4800) {
      const std::vector<int16_t> window(row.samples.begin() + long(at), row.samples.begin() + long(at + 4800));
      const double amplitude = Amplitude(window, 2500);
      atTone += amplitude;
      beside += std::max(Amplitude(window, 2310), Amplitude(window, 2690));
      if (amplitude > 800) ++loud;
    }
    EXPECT_GE(loud, 30) << row.what << ": at least 3 s of the tone at about its level";
    EXPECT_GT(atTone, 8 * beside) << row.what;
  }
  EXPECT_GE(EnvelopeMatch(m_speech.samples, m_heard.samples), 0.8) << "B hears the speech beside the tone";
}

}  // namespace
}  // namespace avmptoolvirtualdevice_test
