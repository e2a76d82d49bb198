#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "Sonvix/waudiofilter/audiocodec/AMRWBDecoder.h"
#include "Sonvix/waudiofilter/audiocodec/AudioCodec.h"
#include "tests/support/AudioFixtures.h"
#include "tests/support/TempDir.h"

namespace {

std::string Quote(const std::string& path) { return "'" + path + "'"; }

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// FFmpeg's own decoder (`decoder` is FFmpeg's name for it) to 16-bit mono WAV.
bool FfmpegDecode(const std::string& decoder, const std::string& in, const std::string& out) {
  return testsupport::Shell("timeout 60 ffmpeg -nostdin -v error -y -c:a " + decoder + " -i " + Quote(in) +
                            " -ac 1 -c:a pcm_s16le " + Quote(out)) == 0;
}

double SnrOfFiles(const std::string& reference, const std::string& test) {
  testsupport::Pcm a, b;
  if (!testsupport::ReadWav(reference, &a) || !testsupport::ReadWav(test, &b)) return -1000;
  return testsupport::AlignedSnrDb(a.samples, b.samples, 1000);
}

// The aligned SNR of two files after the same sox filter (a `sinc` band) on both.
double BandSnrOfFiles(const std::string& reference, const std::string& test, const std::string& band) {
  const std::string a = reference + ".band.wav", b = test + ".band.wav";
  if (testsupport::Shell("sox -D " + Quote(reference) + " " + Quote(a) + " " + band) != 0 ||
      testsupport::Shell("sox -D " + Quote(test) + " " + Quote(b) + " " + band) != 0) {
    return -1000;
  }
  return SnrOfFiles(a, b);
}

// The first two seconds of speech text `index`: enough speech to compare decoders at the
// codecs' rates (more only costs the sample-by-sample alignment).
std::string ShortSpeechWav(int index, int rate) {
  const std::string speech = testsupport::SpeechWav(index, rate, 1);
  return speech.empty() ? "" : testsupport::SoxConvertWav(speech, rate, 1, "trim 0 2");
}

// At 32 kbit/s speech is coded in the hybrid mode. FFmpeg's own decoder brings the
// SILK band from 16 to 48 kHz with a resampler of its own, two samples later than
// libopus does, and synthesises the band above it differently, so the whole-band
// waveforms agree only to about 18-20 dB. Below 4 kHz, aligned on their own, they agree
// to about 36 dB.
void ExpectDecodesAgree(const std::string& ffmpeg, const std::string& ours) {
  EXPECT_GE(BandSnrOfFiles(ffmpeg, ours, "sinc -4k"), 30.0);
  EXPECT_GE(SnrOfFiles(ffmpeg, ours), 15.0);
  testsupport::Pcm a, b;
  ASSERT_TRUE(testsupport::ReadWav(ffmpeg, &a));
  ASSERT_TRUE(testsupport::ReadWav(ours, &b));
  EXPECT_NEAR(double(a.samples.size()), double(b.samples.size()), 960.0);
}

TEST(OpusInterop, OurPacketsDecodedByFfmpeg) {
  testsupport::TempDir dir;
  const std::string speech = ShortSpeechWav(0, 48000);
  ASSERT_FALSE(speech.empty());
  const std::string printed =
      testsupport::ShellOutput(std::string(AUDIOTOOL) + " encode " + Quote(speech) + " " + Quote(dir / "ours.pkt") +
                               " --codec 1 --bitrate 32000 2>/dev/null");
  const std::vector<std::string> packets = Lines(printed);
  ASSERT_GT(packets.size(), 40u);
  for (const std::string& line : packets) {
    // Two frames of exactly 80 bytes behind the 6-byte header, 40 ms each.
    EXPECT_NE(line.find(" bytes 166 codec 1 rate 48000 stereo 0 "), std::string::npos) << line;
    EXPECT_NE(line.find(" duration 40 ext 0"), std::string::npos) << line;
  }
  ASSERT_EQ(testsupport::Shell(std::string(OPUSOGG) + " mux " + Quote(dir / "ours.pkt") + " " + Quote(dir / "ours.ogg")),
            0);
  ASSERT_TRUE(FfmpegDecode("opus", dir / "ours.ogg", dir / "ffmpeg.wav"));
  ASSERT_EQ(testsupport::Shell(std::string(AUDIOTOOL) + " decode " + Quote(dir / "ours.pkt") + " " +
                               Quote(dir / "decoded.wav")),
            0);
  ExpectDecodesAgree(dir / "ffmpeg.wav", dir / "decoded.wav");
  // And the decode is still the speech.
  EXPECT_GE(SnrOfFiles(speech, dir / "decoded.wav"), 5.0);
}

TEST(OpusInterop, OpusencPacketsDecodedByUs) {
  testsupport::TempDir dir;
  const std::string speech = ShortSpeechWav(1, 48000);
  ASSERT_FALSE(speech.empty());
  ASSERT_EQ(testsupport::Shell("timeout 60 opusenc --quiet --hard-cbr --framesize 20 --bitrate 32 " + Quote(speech) +
                               " " + Quote(dir / "peer.opus")),
            0);
  ASSERT_EQ(testsupport::Shell(std::string(OPUSOGG) + " demux " + Quote(dir / "peer.opus") + " " +
                               Quote(dir / "peer.pkt")),
            0);
  ASSERT_EQ(testsupport::Shell(std::string(AUDIOTOOL) + " decode " + Quote(dir / "peer.pkt") + " " +
                               Quote(dir / "decoded.wav")),
            0);
  ASSERT_TRUE(FfmpegDecode("opus", dir / "peer.opus", dir / "ffmpeg.wav"));
  ExpectDecodesAgree(dir / "ffmpeg.wav", dir / "decoded.wav");
}

// Decodes an .awb file frame by frame with our decoder.
bool DecodeAwb(const std::string& path, testsupport::Pcm* pcm) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string magic = "#!AMR-WB\n";
  if (bytes.size() < magic.size() || !std::equal(magic.begin(), magic.end(), bytes.begin())) return false;
  audio_filter::IAudioDecoder* decoder = AudioDec_Create(3, 23850, 16000, 16, 1);
  if (!decoder) return false;
  pcm->rate = 16000;
  pcm->channels = 1;
  int16_t out[320];
  bool ok = true;
  for (size_t at = magic.size(); at < bytes.size();) {
    const uint32_t frameBytes = audio_filter::AmrWbStorageFrameBytes(bytes[at]);
    if (frameBytes == 0 || frameBytes > bytes.size() - at) {
      ok = false;
      break;
    }
    audio_filter::AudioCodecFrame frame;
    frame.input = bytes.data() + at;
    frame.inputLen = frameBytes;
    frame.output = reinterpret_cast<uint8_t*>(out);
    frame.outputCapacity = sizeof out;
    if (!AudioDec_Decode(decoder, &frame, 0)) {
      ok = false;
      break;
    }
    pcm->samples.insert(pcm->samples.end(), out, out + 320);
    at += frameBytes;
  }
  AudioEnc_Destroy(decoder);
  return ok;
}

// The band from 6.4 to 7 kHz is noise each decoder makes itself; below it the two
// decoders agree to 32-36 dB, except at 6.6 kbit/s, where FFmpeg's floating-point
// decoder post-processes the low-rate excitation its own way (about 23 dB in every band).
TEST(AmrWbInterop, DecoderAgreesWithFfmpegAtFourRates) {
  testsupport::TempDir dir;
  const std::string speech = ShortSpeechWav(0, 16000);
  ASSERT_FALSE(speech.empty());
  // Encoder modes of 6.6, 12.65, 18.25 and 23.85 kbit/s.
  for (int mode : {0, 2, 5, 8}) {
    const std::string awb = dir / ("speech" + std::to_string(mode) + ".awb");
    ASSERT_EQ(testsupport::Shell(std::string(AMRWBENC) + " " + Quote(speech) + " " + Quote(awb) + " " +
                                 std::to_string(mode)),
              0);
    testsupport::Pcm ours;
    ASSERT_TRUE(DecodeAwb(awb, &ours)) << mode;
    ASSERT_TRUE(testsupport::WriteWav(dir / "ours.wav", ours));
    ASSERT_TRUE(FfmpegDecode("amrwb", awb, dir / "ffmpeg.wav"));
    const double lowest = mode == 0 ? 20.0 : 30.0;
    EXPECT_GE(BandSnrOfFiles(dir / "ffmpeg.wav", dir / "ours.wav", "sinc -6k"), lowest) << "mode " << mode;
    EXPECT_GE(SnrOfFiles(dir / "ffmpeg.wav", dir / "ours.wav"), 20.0) << "mode " << mode;
  }
}

// A packet file cut anywhere fails the decode, also when the cut falls inside the next
// record's length prefix.
TEST(AudiotoolDecode, TruncatedFilesFail) {
  testsupport::TempDir dir;
  const std::string sine = testsupport::SoxSynthWav("0.2 sine 440 vol -6dB", 48000, 1);
  ASSERT_FALSE(sine.empty());
  const std::string packets = dir / "all.pkt";
  ASSERT_EQ(testsupport::Shell(std::string(AUDIOTOOL) + " encode " + Quote(sine) + " " + Quote(packets) +
                               " --codec 1 >/dev/null 2>&1"),
            0);
  std::ifstream in(packets, std::ios::binary);
  const std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(whole.size(), 200u);
  struct Case {
    const char* what;
    std::string body;
    bool ok;
  } cases[] = {
      {"whole", whole, true},
      {"cut inside a record", whole.substr(0, whole.size() - 10), false},
      {"cut inside the next length prefix", whole + std::string("\x01\x00", 2), false},
  };
  for (const Case& c : cases) {
    const std::string path = dir / "cut.pkt";
    std::ofstream(path, std::ios::binary | std::ios::trunc) << c.body;
    const int code = testsupport::Shell(std::string(AUDIOTOOL) + " decode " + Quote(path) + " " +
                                        Quote(dir / "cut.wav") + " 2>/dev/null");
    EXPECT_EQ(code == 0, c.ok) << c.what;
  }
}

TEST(PitchShift, TwelveSemitonesDoublesTheFrequency) {
  testsupport::TempDir dir;
  const std::string sine = testsupport::SoxSynthWav("2 sine 440 vol -6dB", 48000, 1);
  ASSERT_FALSE(sine.empty());
  ASSERT_EQ(testsupport::Shell(std::string(AUDIOTOOL) + " encode " + Quote(sine) + " " + Quote(dir / "up.pkt") +
                               " --codec 0 --pitch 12 >/dev/null 2>&1"),
            0);
  ASSERT_EQ(testsupport::Shell(std::string(AUDIOTOOL) + " decode " + Quote(dir / "up.pkt") + " " +
                               Quote(dir / "up.wav")),
            0);
  const std::vector<std::string> lines =
      Lines(testsupport::ShellOutput("timeout 60 aubiopitch -i " + Quote(dir / "up.wav") + " 2>/dev/null"));
  std::vector<double> pitches;
  for (const std::string& line : lines) {
    double time = 0, pitch = 0;
    if (std::sscanf(line.c_str(), "%lf %lf", &time, &pitch) == 2 && time > 0.3 && time < 1.8) pitches.push_back(pitch);
  }
  ASSERT_GT(pitches.size(), 20u);
  std::sort(pitches.begin(), pitches.end());
  const double median = pitches[pitches.size() / 2];
  EXPECT_NEAR(median, 880.0, 880.0 * 0.02);
}

}  // namespace
