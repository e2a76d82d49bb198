#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/RtmpServer.h"
#include "tests/support/TempDir.h"

using testsupport::ChildProcess;
using testsupport::RtmpListenPeer;
using testsupport::RtmpServer;
using testsupport::TempDir;

namespace {

constexpr double kAacFrameSeconds = 1024.0 / 48000;

std::string RunCommand(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[65536];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  pclose(pipe);
  return out;
}

// The test media, made once: 1280x720 H.264 at 25 fps without B frames, GOP 50, and
// tones in three PCM formats.
class PushMedia {
 public:
  static PushMedia& Get() {
    static PushMedia media;
    return media;
  }
  std::string Video() const { return m_dir / "in.h264"; }
  std::string Tone(uint32_t rate, int channels) const {
    return m_dir / ("tone" + std::to_string(rate) + "_" + std::to_string(channels) + ".wav");
  }
  bool ok = false;

 private:
  PushMedia() {
    ok = std::system(("ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=s=1280x720:r=25 -t 9 -c:v libx264 "
                      "-preset ultrafast -bf 0 -g 50 " + Video()).c_str()) == 0;
    for (auto [rate, channels] : {std::pair<uint32_t, int>{16000, 1}, {44100, 2}, {48000, 2}}) {
      ok = ok && std::system(("ffmpeg -nostdin -v error -y -f lavfi -i sine=frequency=1000:sample_rate=" +
                              std::to_string(rate) + " -t 9 -ac " + std::to_string(channels) + " " +
                              Tone(rate, channels)).c_str()) == 0;
    }
  }
  TempDir m_dir;
};

// One run of the tool; its output (standard output and error) when it has ended.
class PushRun {
 public:
  PushRun(const std::vector<std::string>& urls, double seconds, const std::string& audio, uint32_t audioChunk = 0) {
    std::vector<std::string> argv = {RTMPPUSH_PATH};
    for (const auto& url : urls) {
      argv.push_back("--url");
      argv.push_back(url);
    }
    argv.insert(argv.end(), {"--video", PushMedia::Get().Video(), "--fps", "25", "--seconds", std::to_string(seconds)});
    if (!audio.empty()) argv.insert(argv.end(), {"--audio", audio});
    if (audioChunk) argv.insert(argv.end(), {"--audio-chunk", std::to_string(audioChunk)});
    m_child = std::make_unique<ChildProcess>(argv, m_dir / "out.txt");
  }
  int Wait(int ms) { return m_child->Wait(ms); }
  std::string Output() const { return testsupport::ReadFile(m_dir / "out.txt"); }
  // The ticks of the log lines that contain text.
  std::vector<uint32_t> TicksOf(const std::string& text) const {
    std::vector<uint32_t> ticks;
    std::istringstream in(Output());
    for (std::string line; std::getline(in, line);) {
      if (line.find(text) == std::string::npos) continue;
      ticks.push_back(uint32_t(std::strtoul(line.c_str(), nullptr, 10)));
    }
    return ticks;
  }

 private:
  TempDir m_dir;
  std::unique_ptr<ChildProcess> m_child;
};

// What FFmpeg reports while it decodes the whole file. Frames are stamped when they are
// queued, so video times jitter by a few milliseconds around 40 ms steps; the decoded
// frames keep the file's millisecond times rather than being rounded to 1/25 s, where two
// frames less than 40 ms apart would share a slot and read as a time stamp fault.
std::string DecodeErrors(const std::string& file) {
  return RunCommand("ffmpeg -nostdin -v error -i '" + file + "' -enc_time_base -1 -f null - 2>&1");
}

// Until the tool reports its first pusher connected; a loaded machine may take a while.
bool WaitForConnected(const PushRun& push) {
  for (int i = 0; i < 100; ++i) {
    if (push.Output().find("pusher 1 state 2") != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

struct Packet {
  std::string kind;
  int64_t pts;
};

std::vector<Packet> Packets(const std::string& file) {
  std::vector<Packet> packets;
  std::istringstream in(RunCommand("ffprobe -v error -show_entries packet=codec_type,pts -of csv=p=0 '" + file + "'"));
  for (std::string line; std::getline(in, line);) {
    const size_t comma = line.find(',');
    if (comma == std::string::npos) continue;
    packets.push_back({line.substr(0, comma), std::atoll(line.c_str() + comma + 1)});
  }
  return packets;
}

size_t CountOf(const std::vector<Packet>& packets, const std::string& kind) {
  size_t n = 0;
  for (auto& p : packets) n += p.kind == kind;
  return n;
}

struct FlvTag {
  uint8_t type;
  std::vector<uint8_t> head;  // the first bytes of the body
};

std::vector<FlvTag> FlvTags(const std::string& file, size_t limit) {
  const std::string bytes = testsupport::ReadFile(file);
  std::vector<FlvTag> tags;
  size_t at = 13;
  while (at + 11 <= bytes.size() && tags.size() < limit) {
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data() + at);
    const size_t size = (size_t(p[1]) << 16) | (size_t(p[2]) << 8) | p[3];
    if (at + 11 + size > bytes.size()) break;
    tags.push_back({p[0], std::vector<uint8_t>(p + 11, p + 11 + std::min<size_t>(size, 16))});
    at += 11 + size + 4;
  }
  return tags;
}

// An AMF0 number property of the first onMetaData in the file, -1 when absent.
double MetaNumber(const std::string& file, const std::string& name) {
  const std::string bytes = testsupport::ReadFile(file);
  const std::string key = std::string(1, char(name.size() >> 8)) + char(name.size()) + name + '\0';
  const size_t meta = bytes.find("onMetaData");
  if (meta == std::string::npos) return -1;
  const size_t at = bytes.find(key, meta);
  if (at == std::string::npos || at + key.size() + 8 > bytes.size()) return -1;
  uint64_t bits = 0;
  for (size_t i = 0; i < 8; ++i) bits = (bits << 8) | uint8_t(bytes[at + key.size() + i]);
  double value;
  std::memcpy(&value, &bits, 8);
  return value;
}

// Mono 16-bit samples of the file's audio at 48 kHz.
std::vector<int16_t> DecodedAudio(const std::string& file) {
  const std::string raw = RunCommand("ffmpeg -nostdin -v error -i '" + file + "' -vn -ac 1 -ar 48000 -f s16le -");
  std::vector<int16_t> samples(raw.size() / 2);
  std::memcpy(samples.data(), raw.data(), samples.size() * 2);
  return samples;
}

struct Tone {
  double hz = 0;
  double dbfs = -200;
};

// Frequency (rising zero crossings) and level over [from, from + length) seconds.
Tone Measure(const std::vector<int16_t>& s, double from, double length) {
  const size_t a = size_t(from * 48000);
  const size_t b = std::min(s.size(), size_t((from + length) * 48000));
  if (b <= a + 1) return {};
  double sum = 0;
  size_t crossings = 0;
  for (size_t i = a + 1; i < b; ++i) {
    sum += double(s[i]) * s[i];
    if (s[i - 1] < 0 && s[i] >= 0) ++crossings;
  }
  const double seconds = double(b - a) / 48000;
  return {crossings / seconds, 10 * std::log10(sum / double(b - a) / (32768.0 * 32768.0))};
}

// What every recording of a push must show: the canvas and the audio format, the
// metadata, rising time stamps, a clean decode, the tone, and audio as long as video.
// nginx's recorder keeps audio and video only, so its files carry no metadata of ours.
void ExpectGoodRecording(const std::string& file, const std::string& tone, bool withMetadata) {
  SCOPED_TRACE(file);
  const std::string streams =
      RunCommand("ffprobe -v error -show_entries stream=codec_name,width,height,sample_rate,channels -of compact '" + file + "'");
  EXPECT_NE(streams.find("codec_name=h264|width=1280|height=720"), std::string::npos) << streams;
  EXPECT_NE(streams.find("codec_name=aac|sample_rate=48000|channels=2"), std::string::npos) << streams;
  if (withMetadata) {
    EXPECT_EQ(MetaNumber(file, "width"), 1280.0);
    EXPECT_EQ(MetaNumber(file, "height"), 720.0);
    EXPECT_EQ(MetaNumber(file, "framerate"), 25.0);
    // The copyright text comes only from the pusher's own metadata.
    EXPECT_NE(RunCommand("ffprobe -v error -show_format '" + file + "'").find("TAG:copyright=Kelpdesk"),
              std::string::npos);
  }
  EXPECT_EQ(DecodeErrors(file), "");

  const std::vector<Packet> packets = Packets(file);
  std::map<std::string, int64_t> last;
  for (const Packet& p : packets) {
    if (last.count(p.kind)) {
      EXPECT_GT(p.pts, last[p.kind]) << p.kind;
    }
    last[p.kind] = p.pts;
  }
  const double video = CountOf(packets, "video") / 25.0;
  const double audio = CountOf(packets, "audio") * kAacFrameSeconds;
  EXPECT_GT(video, 1.0);
  EXPECT_NEAR(audio, video, 2 * kAacFrameSeconds);

  const Tone in = Measure(DecodedAudio(tone), 0.5, 1.0);
  const Tone out = Measure(DecodedAudio(file), 0.5, 1.0);
  EXPECT_NEAR(out.hz, 1000.0, 1.0);
  EXPECT_NEAR(out.dbfs, in.dbfs, 1.0);
}

// A file that begins as a new stream must: the AVC and AAC sequence headers before any
// frame of their kind.
void ExpectHeadersFirst(const std::string& file) {
  const std::vector<FlvTag> tags = FlvTags(file, 8);
  ASSERT_GE(tags.size(), 4u) << file;
  bool avcHeader = false, aacHeader = false;
  for (const FlvTag& t : tags) {
    if (t.type == 9 && t.head.size() >= 2) {
      if (!avcHeader) {
        EXPECT_EQ(t.head[1], 0) << "AVC sequence header first";
      }
      avcHeader = true;
    }
    if (t.type == 8 && t.head.size() >= 2) {
      if (!aacHeader) {
        EXPECT_EQ(t.head[1], 0) << "AAC sequence header first";
      }
      aacHeader = true;
    }
  }
  EXPECT_TRUE(avcHeader && aacHeader);
}

class RtmpPushNginx : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(PushMedia::Get().ok); }
};

// A 16 kHz mono tone and 720p video to nginx: the recording is complete and plays; the
// statistics page shows the publisher meanwhile.
TEST_F(RtmpPushNginx, RecordingCarriesCanvasMetadataAndTone) {
  RtmpServer server;
  ASSERT_TRUE(server.Start()) << server.ErrorLog();
  PushRun push({server.Url("t1")}, 4, PushMedia::Get().Tone(16000, 1));
  ASSERT_TRUE(WaitForConnected(push));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const std::string stat = server.StatPage();
  EXPECT_NE(stat.find("<name>t1</name>"), std::string::npos) << stat;
  EXPECT_NE(stat.find("<publishing/>"), std::string::npos) << stat;
  ASSERT_EQ(push.Wait(20000), 0) << push.Output();
  const std::vector<std::string> files = server.RecordedFiles();
  ASSERT_EQ(files.size(), 1u);
  ExpectGoodRecording(files[0], PushMedia::Get().Tone(16000, 1), false);
  ExpectHeadersFirst(files[0]);
}

// FFmpeg's own RTMP server takes the same push and writes a file that passes the same
// checks.
TEST_F(RtmpPushNginx, FfmpegListenerRecordsTheSamePush) {
  RtmpListenPeer peer;
  ASSERT_TRUE(peer.Listening()) << peer.Log();
  PushRun push({peer.Url()}, 4, PushMedia::Get().Tone(16000, 1));
  ASSERT_EQ(push.Wait(20000), 0) << push.Output();
  EXPECT_EQ(peer.Wait(10000), 0) << peer.Log();
  ExpectGoodRecording(peer.OutputFile(), PushMedia::Get().Tone(16000, 1), true);
}

struct AudioInputCase {
  const char* name;
  uint32_t rate;
  int channels;
  uint32_t chunk;  // 0: 20 ms
};

class RtmpPushAudioInputs : public ::testing::TestWithParam<AudioInputCase> {};

// Whatever the source format and chunk size, nothing is dropped: the recording holds as
// much audio as was pushed, less the converter's and the encoder's delays.
TEST_P(RtmpPushAudioInputs, RecordingHoldsAllTheAudio) {
  ASSERT_TRUE(PushMedia::Get().ok);
  const AudioInputCase c = GetParam();
  RtmpServer server;
  ASSERT_TRUE(server.Start()) << server.ErrorLog();
  const double seconds = 2.0;
  PushRun push({server.Url("a")}, seconds, PushMedia::Get().Tone(c.rate, c.channels), c.chunk);
  ASSERT_EQ(push.Wait(20000), 0) << push.Output();
  EXPECT_EQ(push.Output().find("EncodeAacData failed"), std::string::npos);
  const std::vector<std::string> files = server.RecordedFiles();
  ASSERT_EQ(files.size(), 1u);
  // The input's audio: whole chunks that start before the end.
  const double chunkSeconds = c.chunk ? double(c.chunk) / (c.rate * c.channels * 2) : 0.02;
  const double input = std::ceil(seconds / chunkSeconds) * chunkSeconds;
  const double audio = CountOf(Packets(files[0]), "audio") * kAacFrameSeconds;
  EXPECT_LE(audio, input);
  EXPECT_GE(audio, input - 3 * kAacFrameSeconds);
}

INSTANTIATE_TEST_SUITE_P(Formats, RtmpPushAudioInputs,
                         ::testing::Values(AudioInputCase{"Mono16k20ms", 16000, 1, 0},
                                           AudioInputCase{"Mono16k2048", 16000, 1, 2048},
                                           AudioInputCase{"Stereo44k20ms", 44100, 2, 0},
                                           AudioInputCase{"Stereo44k2048", 44100, 2, 2048},
                                           AudioInputCase{"Stereo48k20ms", 48000, 2, 0},
                                           AudioInputCase{"Stereo48k2048", 48000, 2, 2048}),
                         [](const auto& test) { return std::string(test.param.name); });

// Two URLs, two pushers of one process: two files of nearly the same length.
TEST_F(RtmpPushNginx, TwoUrlsGiveTwoMatchingRecordings) {
  RtmpServer server;
  ASSERT_TRUE(server.Start()) << server.ErrorLog();
  PushRun push({server.Url("one"), server.Url("two")}, 3, PushMedia::Get().Tone(16000, 1));
  ASSERT_EQ(push.Wait(20000), 0) << push.Output();
  const std::vector<std::string> files = server.RecordedFiles();
  ASSERT_EQ(files.size(), 2u);
  const size_t a = Packets(files[0]).size();
  const size_t b = Packets(files[1]).size();
  EXPECT_GT(a, 100u);
  EXPECT_LE(a > b ? a - b : b - a, 50u) << "within one GOP";
}

class RtmpPushFaults : public RtmpPushNginx {};

// nginx killed in the middle: the pusher tries again about every 2 s and keeps the frames
// meanwhile; once nginx is back, the new recording starts as a stream of its own and plays.
TEST_F(RtmpPushFaults, ServerKilledAndStartedAgain) {
  RtmpServer server;
  ASSERT_TRUE(server.Start()) << server.ErrorLog();
  PushRun push({server.Url("k")}, 9, PushMedia::Get().Tone(16000, 1));
  ASSERT_TRUE(WaitForConnected(push));
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  server.Stop();
  const std::string failed = "connected to Other CDN: rtmp://127.0.0.1:" + std::to_string(server.Port()) + "/live failed";
  for (int i = 0; i < 160 && push.TicksOf(failed).size() < 2; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_TRUE(server.Start()) << server.ErrorLog();
  ASSERT_EQ(push.Wait(25000), 0) << push.Output();
  const std::vector<uint32_t> ticks = push.TicksOf(failed);
  ASSERT_GE(ticks.size(), 2u) << push.Output();
  for (size_t i = 1; i < ticks.size(); ++i) {
    EXPECT_GE(ticks[i] - ticks[i - 1], 1900u);
    EXPECT_LE(ticks[i] - ticks[i - 1], 2600u);
  }
  // Reconnected with what was queued while nginx was away still in the cache.
  const std::string out = push.Output();
  const size_t second = out.find("pusher 1 state 2", out.find("pusher 1 state 1", out.find("pusher 1 state 2") + 1));
  ASSERT_NE(second, std::string::npos) << out;
  const unsigned cached = unsigned(std::strtoul(out.c_str() + out.find("cache ", second) + 6, nullptr, 10));
  EXPECT_GT(cached, 20u);
  EXPECT_LE(cached, 7500u);
  EXPECT_EQ(out.find("key="), std::string::npos);

  const std::vector<std::string> files = server.RecordedFiles();
  ASSERT_EQ(files.size(), 2u);
  ExpectHeadersFirst(files[1]);
  EXPECT_EQ(DecodeErrors(files[1]), "");
  EXPECT_GT(CountOf(Packets(files[1]), "video"), 25u);
}

// Publishing refused: nginx ends the session after the publish request, the failure is
// logged, and the pusher connects again about every 2 s; nothing is recorded.
TEST_F(RtmpPushFaults, RefusedPublishingIsRetried) {
  RtmpServer server(true);
  ASSERT_TRUE(server.Start()) << server.ErrorLog();
  PushRun push({server.Url("denied")}, 4.5, PushMedia::Get().Tone(16000, 1));
  ASSERT_EQ(push.Wait(20000), 0) << push.Output();
  const std::string out = push.Output();
  EXPECT_NE(server.ErrorLog().find("access forbidden by rule"), std::string::npos);
  // librtmp reports the refusal at the publish request or at the first send after it.
  const size_t refused = push.TicksOf("rtmp connect stream failed").size() + push.TicksOf("failed, error =").size();
  EXPECT_GE(refused, 2u) << out;
  const std::vector<uint32_t> attempts = push.TicksOf("streammanager::RtmpPusher::ConnectToCDN()");
  ASSERT_GE(attempts.size(), 2u) << out;
  for (size_t i = 1; i < attempts.size(); ++i) EXPECT_GE(attempts[i] - attempts[i - 1], 1900u);
  // nginx may open a record file before it refuses; nothing reaches it.
  for (const std::string& file : server.RecordedFiles()) EXPECT_TRUE(Packets(file).empty()) << file;
}

}  // namespace
