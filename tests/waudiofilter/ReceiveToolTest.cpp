#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "Sonvix/waudiofilter/AudioPacketHeader.h"
#include "tests/support/AudioFixtures.h"
#include "tests/support/TempDir.h"

namespace {

std::vector<std::string> LinesWith(const std::string& text, const std::string& key) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (line.find(key) != std::string::npos) lines.push_back(line);
  return lines;
}

// The integer after "key": in a JSON line; -1 when absent.
long Field(const std::string& line, const std::string& key) {
  const size_t at = line.find("\"" + key + "\":");
  return at == std::string::npos ? -1 : std::stol(line.substr(at + key.size() + 3));
}

// Speech (with seconds of silence after it) encoded by audiotool, decoded directly as
// the reference.
struct Encoded {
  explicit Encoded(double silence = 0) {
    testsupport::Pcm speech;
    EXPECT_TRUE(testsupport::ReadWav(testsupport::SpeechWav(0, 48000, 1), &speech));
    EXPECT_TRUE(testsupport::WriteWav(dir / "in.wav", silence > 0 ? testsupport::WithSilence(speech, silence) : speech));
    EXPECT_EQ(testsupport::Shell(Tool() + " encode '" + (dir / "in.wav") + "' '" + (dir / "a.pkt") + "' >/dev/null 2>&1"), 0);
    EXPECT_EQ(testsupport::Shell(Tool() + " decode '" + (dir / "a.pkt") + "' '" + (dir / "dec.wav") + "' 2>/dev/null"), 0);
    EXPECT_TRUE(testsupport::ReadWav(dir / "dec.wav", &reference));
  }
  static std::string Tool() { return AUDIOTOOL; }
  // The tool's standard output; the mix is read into *mix.
  std::string Receive(const std::string& options, testsupport::Pcm* mix) { return ReceiveFile("a.pkt", options, mix); }
  // The same for another packet file of the folder; standard error goes to *log when given.
  std::string ReceiveFile(const std::string& name, const std::string& options, testsupport::Pcm* mix,
                          std::string* log = nullptr) {
    const std::string err = log ? "'" + (dir / "err.txt") + "'" : std::string("/dev/null");
    const std::string out = testsupport::ShellOutput(Tool() + " receive '" + (dir / name) + "' --out '" +
                                                     (dir / "mix.wav") + "' " + options + " 2>" + err);
    EXPECT_TRUE(testsupport::ReadWav(dir / "mix.wav", mix));
    if (log) {
      std::ifstream in(dir / "err.txt");
      log->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return out;
  }
  testsupport::TempDir dir;
  testsupport::Pcm reference;
};

TEST(ReceiveTool, UnimpairedReplayMatchesADirectDecodeAfterTheStartDelay) {
  Encoded e;
  testsupport::Pcm mix;
  const std::string out = e.Receive("", &mix);
  int lag = 0;
  EXPECT_GE(testsupport::AlignedSnrDb(e.reference.samples, mix.samples, 4800, &lag), 30.0);
  // Playback waits for 80 ms queued: the second 40 ms packet arrives at 40 ms, so the
  // pulls at 10, 20 and 30 ms are silent.
  EXPECT_EQ(lag, 3 * 480);
  const std::vector<std::string> summary = LinesWith(out, "\"title\":\"receive\"");
  ASSERT_EQ(summary.size(), 1u);
  EXPECT_EQ(Field(summary[0], "lost"), 0);
  EXPECT_EQ(Field(summary[0], "refills"), 0);
}

TEST(ReceiveTool, JitterAndReorderingWithoutLossNeverStall) {
  Encoded e;
  testsupport::Pcm mix;
  const std::string out = e.Receive("--seed 3 --jitter 20 --reorder 0.1", &mix);
  EXPECT_TRUE(LinesWith(out, "audiostuck").empty()) << out;
  const std::vector<std::string> summary = LinesWith(out, "\"title\":\"receive\"");
  ASSERT_EQ(summary.size(), 1u);
  EXPECT_GT(Field(summary[0], "reordered"), 0);
  EXPECT_EQ(Field(summary[0], "refills"), 0);
}

TEST(ReceiveTool, SilenceUnderLossIsAccountedForByLostPacketsAndWaitsForTheStartDelay) {
  Encoded e;
  testsupport::Pcm mix;
  const std::string out = e.Receive("--seed 5 --loss 0.05", &mix);
  const std::vector<std::string> summary = LinesWith(out, "\"title\":\"receive\"");
  ASSERT_EQ(summary.size(), 1u);
  const long lost = Field(summary[0], "lost");
  EXPECT_GT(lost, 0);
  const std::vector<std::string> refills = LinesWith(out, "\"title\":\"refill\"");
  EXPECT_LE(long(refills.size()), lost);
  EXPECT_EQ(long(refills.size()), Field(summary[0], "refills"));
  for (const std::string& refill : refills) {
    EXPECT_GE(Field(refill, "waitms"), 80) << refill;
    EXPECT_GE(Field(refill, "waitms") + 40, Field(refill, "startdelay")) << refill;
  }
}

TEST(ReceiveTool, GapsStallAndTheStallLineWaitsFiveSeconds) {
  Encoded e(5.0);
  testsupport::Pcm mix;
  // The burst after the first gap deepens the buffer: the second gap must be longer.
  const std::string out = e.Receive("--gap 1000:300 --gap 6500:600", &mix);
  const std::vector<std::string> stuck = LinesWith(out, "audiostuck");
  ASSERT_EQ(stuck.size(), 1u) << out;
  EXPECT_EQ(Field(stuck[0], "stmid"), 1);
  EXPECT_EQ(Field(stuck[0], "stuckcount"), 2) << "the first stall waited for the second report";
  EXPECT_GE(Field(stuck[0], "duration"), 5000);
  EXPECT_GE(Field(stuck[0], "stucktime"), 2 * 80);
}

// The packet files of `audiotool encode`: a 4-byte little-endian length, then the packet.
std::vector<std::vector<uint8_t>> ReadPacketFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::vector<uint8_t>> packets;
  for (size_t at = 0; at + 4 <= bytes.size();) {
    uint32_t length;
    std::memcpy(&length, bytes.data() + at, 4);
    at += 4;
    packets.emplace_back(bytes.begin() + long(at), bytes.begin() + long(at + length));
    at += length;
  }
  return packets;
}

void WritePacketFile(const std::string& path, const std::vector<std::vector<uint8_t>>& packets) {
  std::ofstream out(path, std::ios::binary);
  for (const std::vector<uint8_t>& packet : packets) {
    const uint32_t length = uint32_t(packet.size());
    out.write(reinterpret_cast<const char*>(&length), 4);
    out.write(reinterpret_cast<const char*>(packet.data()), std::streamsize(packet.size()));
  }
}

std::vector<uint8_t> Crafted(uint8_t codec, uint8_t rateCode, uint32_t timeStamp, const std::vector<uint8_t>& payload,
                             uint32_t durationMs = 20) {
  audio_filter::AudioPacketHeader header;
  header.codecId = codec;
  header.rateCode = rateCode;
  header.durationCode = audio_filter::AudioDurationCode(durationMs);
  header.timeStamp = timeStamp;
  std::vector<uint8_t> packet(audio_filter::kAudioPacketHeaderBytes);
  audio_filter::WriteAudioPacketHeader(header, packet.data());
  packet.insert(packet.end(), payload.begin(), payload.end());
  return packet;
}

// Lines of the tool's standard error ("t=MS text") in each second of virtual time.
std::map<long, int> LinesPerSecond(const std::string& log) {
  std::map<long, int> perSecond;
  std::istringstream in(log);
  for (std::string line; std::getline(in, line);) {
    // The group's own line when it makes the source is not the source's.
    if (line.rfind("t=", 0) != 0 || line.find(" AddSource ") != std::string::npos) continue;
    ++perSecond[std::stol(line.substr(2)) / 1000];
  }
  return perSecond;
}

struct BadStreamCase {
  const char* name;
  // 1,000 packets made from the good stream's packets.
  std::vector<std::vector<uint8_t>> (*make)(const std::vector<std::vector<uint8_t>>& good);
  bool audible;  // the good stream's audio must come out unchanged
};

std::vector<uint8_t> PayloadOf(const std::vector<uint8_t>& packet) {
  return std::vector<uint8_t>(packet.begin() + audio_filter::kAudioPacketHeaderBytes, packet.end());
}

std::vector<std::vector<uint8_t>> G7221Stream(const std::vector<std::vector<uint8_t>>&) {
  std::vector<std::vector<uint8_t>> packets;
  for (uint32_t k = 0; k < 1000; ++k) packets.push_back(Crafted(2, 1, k * 20, std::vector<uint8_t>(60, uint8_t(k))));
  return packets;
}

// Good Opus frames under a header that claims 44.1 kHz, which no Opus decoder takes.
std::vector<std::vector<uint8_t>> Opus44kStream(const std::vector<std::vector<uint8_t>>& good) {
  std::vector<std::vector<uint8_t>> packets;
  for (uint32_t k = 0; k < 1000; ++k) {
    const std::vector<uint8_t> payload = PayloadOf(good[k % good.size()]);
    packets.push_back(Crafted(1, 2, k * 20, std::vector<uint8_t>(payload.begin(), payload.begin() + long(payload.size() / 2))));
  }
  return packets;
}

// Opus frames that cannot be decoded: code 3 with a frame count of 0, then noise.
std::vector<std::vector<uint8_t>> InvalidOpusStream(const std::vector<std::vector<uint8_t>>&) {
  std::mt19937 random(99);
  std::vector<std::vector<uint8_t>> packets;
  for (uint32_t k = 0; k < 1000; ++k) {
    std::vector<uint8_t> payload(2 + random() % 200);
    for (uint8_t& byte : payload) byte = uint8_t(random());
    payload[0] = uint8_t((payload[0] & 0xF8) | 0x03);
    payload[1] = 0x00;
    packets.push_back(Crafted(1, 3, k * 20, payload));
  }
  return packets;
}

// The good stream with a foreign 10 ms packet (G.722.1, Opus at 44.1 kHz, G.722.1) at a
// quarter, a half and three quarters of it, stamped like its neighbour. (The tool sends
// each packet after the ones before it have played, so a few short ones keep the good
// packets' arrival close to unchanged.)
std::vector<std::vector<uint8_t>> StrayInGoodStream(const std::vector<std::vector<uint8_t>>& good) {
  std::vector<std::vector<uint8_t>> packets;
  const size_t quarter = good.size() / 4;
  for (size_t k = 0; k < good.size(); ++k) {
    packets.push_back(good[k]);
    if (k == 0 || k % quarter != 0 || k / quarter > 3) continue;
    audio_filter::AudioPacketHeader header;
    audio_filter::ReadAudioPacketHeaderFields(good[k].data(), uint32_t(good[k].size()), &header);
    packets.push_back(k / quarter == 2 ? Crafted(1, 2, header.timeStamp, std::vector<uint8_t>(40, 0x5A), 10)
                                       : Crafted(2, 1, header.timeStamp, std::vector<uint8_t>(60, 0x5A), 10));
  }
  return packets;
}

TEST(ReceiveTool, BadPacketsAreDroppedQuietlyAndTheGoodStreamPlaysOn) {
  Encoded e;
  const std::vector<std::vector<uint8_t>> good = ReadPacketFile(e.dir / "a.pkt");
  ASSERT_GT(good.size(), 40u);
  testsupport::Pcm clean;
  e.Receive("", &clean);
  const BadStreamCase cases[] = {
      {"G.722.1, not in this build", &G7221Stream, false},
      {"Opus claiming 44.1 kHz", &Opus44kStream, false},
      {"invalid Opus frames", &InvalidOpusStream, false},
      {"stray foreign packets in a good Opus stream", &StrayInGoodStream, true},
  };
  for (const BadStreamCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::vector<uint8_t>> packets = c.make(good);
    WritePacketFile(e.dir / "bad.pkt", packets);
    testsupport::Pcm mix;
    std::string log;
    const std::string out = e.ReceiveFile("bad.pkt", "", &mix, &log);
    ASSERT_EQ(LinesWith(out, "\"title\":\"receive\"").size(), 1u) << "the tool ran to the end";
    const std::map<long, int> perSecond = LinesPerSecond(log);
    for (const auto& [second, lines] : perSecond) EXPECT_LE(lines, 2) << "second " << second << "\n" << log;
    if (c.audible) {
      // The strays' 30 ms lengthen the replay by three pulls of silence at the end.
      ASSERT_GE(mix.samples.size(), clean.samples.size());
      size_t differing = 0;
      for (size_t i = 0; i < mix.samples.size(); ++i)
        differing += mix.samples[i] != (i < clean.samples.size() ? clean.samples[i] : 0);
      EXPECT_EQ(differing, 0u) << "the stray packets changed the good stream's audio";
      int lag = 0;
      EXPECT_GE(testsupport::AlignedSnrDb(e.reference.samples, mix.samples, 4800, &lag), 30.0);
      EXPECT_EQ(log.find("CreateAudioACM sourceid:1, codecid:1, sample:48000"),
                log.rfind("CreateAudioACM sourceid:1, codecid:1, sample:48000"))
          << "one decoder for the whole stream";
    } else {
      EXPECT_EQ(testsupport::LevelDbfs(mix.samples), testsupport::LevelDbfs(std::vector<int16_t>(1, 0)));
      EXPECT_NE(log.find("dropped="), std::string::npos) << log;
      EXPECT_GE(perSecond.size(), 10u) << "faults are reported all along, once a second";
    }
  }
}

}  // namespace
