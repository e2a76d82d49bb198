#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Sonvix/waudiofilter/EncodedAudioSource.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/AudioReceiveDoubles.h"
#include "tests/waudiofilter/ReceiveTestSupport.h"

namespace {

using receivetest::FrozenClock;
using receivetest::OpusPacket;
using receivetest::Packet;

constexpr uint32_t k10Ms = 960;  // bytes of 10 ms at 48 kHz mono

struct SourceFixture {
  SourceFixture() : source(1, false, 77) {
    audio_filter::MakePcmFormat(&format, 48000, 1);
    source.Init(&pool, format);
  }
  void Write(const std::vector<uint8_t>& packet) { source.Write(packet.data(), uint32_t(packet.size())); }
  // One 10 ms read; the bytes read.
  std::vector<int16_t> Read(uint32_t bytes = k10Ms) {
    std::vector<int16_t> out(bytes / 2, 1);
    EXPECT_EQ(source.Read(reinterpret_cast<uint8_t*>(out.data()), bytes), bytes);
    return out;
  }
  static bool Silent(const std::vector<int16_t>& pcm) {
    for (int16_t s : pcm)
      if (s != 0) return false;
    return true;
  }

  audio_filter::AudioBufferPool pool{5};
  WAVEFORMATEX format{};
  audio_filter::EncodedAudioSource source;
};

audio_filter::AudioPacketHeader OpusHeader(uint32_t durationMs, uint8_t extension = 0, uint8_t codec = 1) {
  audio_filter::AudioPacketHeader header;
  header.codecId = codec;
  header.rateCode = 3;
  header.durationCode = audio_filter::AudioDurationCode(durationMs);
  header.extensionBytes = extension;
  return header;
}

struct CraftedCase {
  const char* name;
  std::vector<uint8_t> packet;
  bool writeAccepted;
  bool decoded;  // sound comes out; otherwise the packet is refused and counted
};

TEST(EncodedAudioSource, CraftedHeadersAreDecodedOrRefusedNeverTrusted) {
  const std::vector<uint8_t> opus20 = OpusPacket(20, 0);
  const std::vector<uint8_t> opus20Payload(opus20.begin() + 6, opus20.end());
  std::vector<uint8_t> withExtension = Packet(OpusHeader(20, 3), opus20Payload);
  const std::vector<CraftedCase> cases = {
      {"length 6", std::vector<uint8_t>(opus20.begin(), opus20.begin() + 6), false, false},
      {"length 7 with extension 1", Packet(OpusHeader(20, 1), {}), true, false},
      {"extension 7 past the end", Packet(OpusHeader(20, 7), {}), true, false},
      {"extension 3 skipped", withExtension, true, true},
      {"10 ms packet", OpusPacket(10, 0, -1, 10), true, true},
      {"60 ms packet", OpusPacket(60, 0), true, true},
      {"codec 15", Packet(OpusHeader(20, 0, 15), opus20Payload), true, false},
      {"60 ms with a 2-byte payload", Packet(OpusHeader(60), {1, 2}), true, false},
      {"block larger than Opus holds", Packet(OpusHeader(20), std::vector<uint8_t>(1300, 0x55)), true, false},
      {"40 ms with an odd payload", Packet(OpusHeader(40), std::vector<uint8_t>(81, 0x55)), true, false},
      {"AMR-WB block of 200 bytes", Packet(OpusHeader(20, 0, 3), std::vector<uint8_t>(200, 0x7C)), true, false},
  };
  for (const CraftedCase& c : cases) {
    SCOPED_TRACE(c.name);
    FrozenClock clock;
    receivetest::LogCapture log;
    SourceFixture f;
    const bool accepted = f.source.Write(c.packet.data(), uint32_t(c.packet.size()));
    EXPECT_EQ(accepted, c.writeAccepted);
    if (!accepted) {
      EXPECT_EQ(log.Count("EncodedAudioSource Write Fail len:6"), 1u);
      continue;
    }
    // Enough copies for the start delay.
    for (int i = 0; i < 9; ++i) f.Write(c.packet);
    bool sound = false;
    for (int i = 0; i < 12; ++i) sound = !SourceFixture::Silent(f.Read()) || sound;
    EXPECT_EQ(sound, c.decoded);
    if (c.decoded) {
      EXPECT_EQ(f.source.RefusedPackets(), 0u);
    } else {
      EXPECT_GT(f.source.RefusedPackets(), 0u);
      EXPECT_LE(log.Count("EncReadData bad packet") + log.Count("mod blockSize fail"), 1u) << "once per second";
    }
  }
}

// G.722.1 blocks are the send side's bit rates / 400: 8, 12, 24 and 32 kbit/s. Those pass
// the header checks and reach the decoder factory (which this build lacks); others are
// refused as bad packets.
TEST(EncodedAudioSource, G7221BlocksOfTheSendSidesRatesReachTheDecoder) {
  struct Case {
    uint32_t block;
    bool reachesDecoder;
  } cases[] = {{20, true}, {30, true}, {60, true}, {80, true}, {120, false}, {40, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.block);
    FrozenClock clock;
    receivetest::LogCapture log;
    SourceFixture f;
    audio_filter::AudioPacketHeader header;
    header.codecId = audio_filter::AUDIO_CODEC_G7221;
    header.rateCode = 1;
    header.durationCode = audio_filter::AudioDurationCode(20);
    for (int i = 0; i < 6; ++i) f.Write(Packet(header, std::vector<uint8_t>(c.block, 0x33)));
    f.Read(k10Ms * 4);
    EXPECT_EQ(log.Count("bad packet") == 0, c.reachesDecoder);
    EXPECT_EQ(log.Count("G.722.1 decoder unavailable") == 1, c.reachesDecoder) << "said once for the stream";
    EXPECT_EQ(f.source.RefusedPackets(), 6u);
  }
}

// A packet whose decoder cannot be made costs neither the working decoder nor a read:
// the good packets around it play on, and the failing decoder is tried once a second.
TEST(EncodedAudioSource, UncreatableDecoderKeepsTheWorkingOneAndIsRetriedOnceASecond) {
  FrozenClock clock;
  receivetest::LogCapture log;
  SourceFixture f;
  audio_filter::AudioPacketHeader at44k = OpusHeader(20);
  at44k.rateCode = 2;
  const std::vector<uint8_t> stray = Packet(at44k, std::vector<uint8_t>(40, 0x5A));
  for (int round = 0; round < 20; ++round) {
    f.Write(OpusPacket(20, 0));
    f.Write(stray);
    f.Write(OpusPacket(20, 0));
    const std::vector<int16_t> pcm = f.Read(k10Ms * 4);
    if (round > 0) {
      EXPECT_FALSE(SourceFixture::Silent(pcm)) << "round " << round;
    }
    FrozenClock::Advance(100);
  }
  EXPECT_EQ(log.Count("CreateAudioACM"), 1u) << "the Opus decoder stays";
  EXPECT_GE(f.source.RefusedPackets(), 19u) << "the last stray may still be queued";
  // 2 s passed: the 44.1 kHz decoder was tried at 0, 1000 and 2000 ms at most.
  EXPECT_LE(log.Count("Create decoder fail"), 3u);
}

TEST(EncodedAudioSource, BadBlockSplitKeepsTheDecoderAndIsLoggedOnceASecond) {
  FrozenClock clock;
  receivetest::LogCapture log;
  SourceFixture f;
  const std::vector<uint8_t> bad = Packet(OpusHeader(40), std::vector<uint8_t>(81, 0x55));
  // Each read decodes the good packets queued before the next bad one, then stops at it.
  auto round = [&f, &bad] {
    f.Write(bad);
    f.Write(OpusPacket(20, 0));
    f.Write(OpusPacket(20, 0));
    f.Read(k10Ms * 6);
  };
  for (int i = 0; i < 4; ++i) round();
  EXPECT_EQ(f.source.RefusedPackets(), 4u);
  EXPECT_EQ(log.Count("EncReadData  mod blockSize fail stmid=77, sourceid=1, nDataLen=81, blocksize=40"), 1u);
  EXPECT_EQ(log.Count("EncodedAudioSource CreateAudioACM"), 1u) << "the good packets' decoder stays";
  FrozenClock::Advance(1000);
  round();
  EXPECT_EQ(f.source.RefusedPackets(), 5u);
  EXPECT_EQ(log.Count("mod blockSize fail"), 2u);
}

TEST(EncodedAudioSource, CodecChangeDiscardsStagedAudioAndMakesANewDecoder) {
  FrozenClock clock;
  receivetest::LogCapture log;
  SourceFixture f;
  for (int i = 0; i < 5; ++i) f.Write(OpusPacket(20, 0));
  // AMR-WB "no data" frames: one header byte each, 320 samples at 16 kHz.
  audio_filter::AudioPacketHeader amr;
  amr.codecId = audio_filter::AUDIO_CODEC_AMRWB;
  amr.rateCode = 1;
  amr.durationCode = 1;
  for (int i = 0; i < 5; ++i) f.Write(Packet(amr, {0x7C}));
  f.Read(k10Ms * 10);
  EXPECT_EQ(log.Count("codecid:3"), 0u);
  f.Read(k10Ms * 2);
  EXPECT_EQ(log.Count("CreateAudioACM sourceid:1, codecid:1, sample:48000"), 1u);
  EXPECT_EQ(log.Count("CreateAudioACM sourceid:1, codecid:3, sample:16000"), 1u);
  EXPECT_EQ(f.source.RefusedPackets(), 0u);
  uint32_t rate = 0, channels = 0;
  f.source.GetCodecInfo(&rate, &channels);
  EXPECT_EQ(rate, 16000u);
  EXPECT_EQ(channels, 1u);
}

TEST(EncodedAudioSource, StallStartsAtTheEighthShortReadAndIsTracedAndReported) {
  FrozenClock clock;
  receivetest::LogCapture log;
  testsupport::CartonStatsRecorder recorder;
  SourceFixture f;
  f.source.StartTrace();
  for (int i = 0; i < 7; ++i) {
    f.Read();
    FrozenClock::Advance(10);
  }
  EXPECT_EQ(f.source.GetTrace("stream", &recorder), 0);
  EXPECT_TRUE(recorder.Records().empty()) << "seven short reads start no stall";
  f.Read();
  const uint32_t eighth = WBASELIB::WGetTickCount();
  FrozenClock::Advance(30);
  for (int i = 0; i < 5; ++i) f.Write(OpusPacket(20, 0));
  f.Read();
  EXPECT_EQ(f.source.GetTrace("stream", &recorder), 0);
  std::vector<testsupport::CartonStatsRecord> records = recorder.Records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].key, "stream");
  EXPECT_EQ(records[0].mediaKind, 1);
  EXPECT_EQ(records[0].startTick, eighth - 80) << "dated back to the first short read";
  EXPECT_EQ(records[0].durationMs, 110u);
  EXPECT_EQ(records[0].flag, 0);
  EXPECT_EQ(log.Count("audiostuck"), 0u) << "less than 5000 ms since the last report";

  // The next stall that ends 5000 ms after the source began is reported with both.
  FrozenClock::Advance(5000);
  for (int i = 0; i < 20; ++i) f.Read();
  // The late arrival raised the start delay to its cap: 300 ms must be queued.
  for (int i = 0; i < 16; ++i) f.Write(OpusPacket(20, 0));
  f.Read();
  const std::vector<std::string> lines = log.With("audiostuck");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].rfind("{\"title\":\"audiostuck\",\"stmid\":77,\"stuckcount\":2,\"stucktime\":", 0), 0u)
      << lines[0];
  EXPECT_NE(lines[0].find("\"stucktime\":190,\"duration\":5100}"), std::string::npos) << lines[0];
  EXPECT_EQ(f.source.GetTrace(nullptr, &recorder), int32_t(0x80004005));
}

TEST(EncodedAudioSource, RunningStallIsSplitWhenTheTraceIsRead) {
  FrozenClock clock;
  testsupport::CartonStatsRecorder recorder;
  SourceFixture f;
  for (int i = 0; i < 8; ++i) f.Read();
  const uint32_t start = WBASELIB::WGetTickCount() - 80;
  FrozenClock::Advance(40);
  EXPECT_EQ(f.source.GetTrace("k", &recorder), 0);
  ASSERT_EQ(recorder.Records().size(), 1u);
  EXPECT_EQ(recorder.Records()[0].startTick, start);
  EXPECT_EQ(recorder.Records()[0].durationMs, 120u);
}

// A trace nobody reads keeps its first records and stops there: the playout thread that
// ends a stall neither allocates nor grows the trace without end.
TEST(EncodedAudioSource, AnUnreadTraceStopsAtItsRoomAndTheReadsThatEndStallsAllocateNothing) {
  FrozenClock clock;
  testsupport::CartonStatsRecorder recorder;
  SourceFixture f;
  f.source.StartTrace();
  uint64_t made = 0;
  for (int stall = 0; stall < 300; ++stall) {
    for (int i = 0; i < 8; ++i) f.Read();  // the eighth short read starts a stall
    FrozenClock::Advance(10);
    for (int i = 0; i < 16; ++i) f.Write(OpusPacket(20, 0));
    std::vector<int16_t> out(k10Ms / 2);
    const testsupport::AllocationCount count;
    f.source.Read(reinterpret_cast<uint8_t*>(out.data()), k10Ms);  // ends it
    made += count.Made();
    for (int i = 0; i < 31; ++i) f.Read();  // plays the rest out
  }
  EXPECT_EQ(made, 0u);
  EXPECT_EQ(f.source.GetTrace("k", &recorder), 0);
  EXPECT_EQ(recorder.Records().size(), 256u);
}

TEST(EncodedAudioSource, StatisticsAreZeroOnASecondCallInTheSameMillisecond) {
  FrozenClock clock;
  SourceFixture f;
  EXPECT_EQ(f.source.StartStatistic(), 0);
  for (int i = 0; i < 10; ++i) f.Write(OpusPacket(20, 0));
  FrozenClock::Advance(100);
  f.Read(k10Ms * 4);  // decodes two packets
  uint32_t rate = 0, delay = 0, decodeMs = 9, reserved = 9;
  EXPECT_EQ(f.source.GetStatistic(&rate, &delay, &decodeMs, &reserved), 0);
  EXPECT_EQ(rate, 100u) << "10 packets in 100 ms";
  EXPECT_EQ(delay, 8u * 100 / 2) << "queued x elapsed / decoded";
  EXPECT_EQ(decodeMs, 0u);
  EXPECT_EQ(reserved, 0u);
  rate = delay = 5;
  EXPECT_EQ(f.source.GetStatistic(&rate, &delay, &decodeMs, &reserved), 0);
  EXPECT_EQ(rate, 0u);
  EXPECT_EQ(delay, 0u);
  EXPECT_EQ(f.source.GetStatistic(&rate, nullptr, &decodeMs, &reserved), 0) << "a null output writes nothing";
}

TEST(EncodedAudioSource, QueueDelayIsReportedAtTheSetInterval) {
  FrozenClock clock;
  testsupport::ReversedDataRecorder recorder;
  SourceFixture f;
  f.source.SetReversedDataCallback(&recorder);
  EXPECT_EQ(f.source.SetReportInterval(-5), 0);
  EXPECT_EQ(f.source.SetReportInterval(200), 0);
  for (int i = 0; i < 6; ++i) f.Write(OpusPacket(20, uint32_t(i * 20)));
  const uint32_t begin = WBASELIB::WGetTickCount();
  for (int i = 6; i < 106; ++i) {
    f.Write(OpusPacket(20, uint32_t(i * 20)));
    f.Read(k10Ms * 2);
    FrozenClock::Advance(20);
  }
  const std::vector<testsupport::PlayDelayReport> reports = recorder.Reports();
  ASSERT_EQ(reports.size(), 9u) << "every 200 ms over 2 s, the first window opening at the first decode";
  uint32_t last = begin;
  for (size_t i = 0; i < reports.size(); ++i) {
    EXPECT_EQ(reports[i].tick - last, 200u);
    EXPECT_EQ(reports[i].reserved, 0xFFFFFFFFu);
    // 6 queued; the first window counts the packets at both of its ends, 11.
    EXPECT_EQ(reports[i].queueDelayMs, i == 0 ? 200u * 6 / 11 : 200u * 6 / 10) << i;
    last = reports[i].tick;
  }
  EXPECT_EQ(f.source.ClearReportInterval(), 0);
  for (int i = 0; i < 20; ++i) {
    f.Write(OpusPacket(20, 0));
    f.Read(k10Ms * 2);
    FrozenClock::Advance(20);
  }
  EXPECT_EQ(recorder.Reports().size(), 9u);
}

TEST(EncodedAudioSource, DecodeReportEveryFiveSeconds) {
  FrozenClock clock;
  receivetest::LogCapture log;
  SourceFixture f;
  for (int i = 0; i < 5; ++i) f.Write(OpusPacket(20, 0, 50));
  for (int i = 0; i < 260; ++i) {
    f.Write(OpusPacket(20, 0, 50));
    f.Read(k10Ms * 2);
    FrozenClock::Advance(20);
  }
  const std::vector<std::string> lines = log.With("audiodec");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "{\"title\":\"audiodec\",\"stmid\":77,\"sourceid\":1,\"codid\":1,\"decbr\":771,\"aveng\":50}")
      << "251 packets of 1920 bytes in 5000 ms: the window holds both its ends";
}

// Reaches the decode step with a room of exactly one decoded block, which a read never
// offers: the staging buffer is empty whenever it decodes.
struct SmallRoomSource : audio_filter::EncodedAudioSource {
  using audio_filter::EncodedAudioSource::EncodedAudioSource;
  bool DecodeInto(uint8_t* dest, uint32_t* room) { return Fill(dest, room); }
};

TEST(EncodedAudioSource, FullRoomIsLoggedPlainly) {
  FrozenClock clock;
  receivetest::LogCapture log;
  audio_filter::AudioBufferPool pool(5);
  WAVEFORMATEX format;
  audio_filter::MakePcmFormat(&format, 48000, 1);
  SmallRoomSource source(1, false, 77);
  source.Init(&pool, format);
  const std::vector<uint8_t> packet = OpusPacket(20, 0);
  ASSERT_TRUE(source.Write(packet.data(), uint32_t(packet.size())));
  std::vector<uint8_t> pcm(1920);
  uint32_t room = uint32_t(pcm.size());
  EXPECT_TRUE(source.DecodeInto(pcm.data(), &room));
  EXPECT_EQ(room, 1920u);
  const std::vector<std::string> lines = log.With("frame size too big");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "frame size too big sourceid=1");
}

TEST(EncodedAudioSource, HeaderLevelsAveragedInPairsAreTheEnergy) {
  FrozenClock clock;
  SourceFixture f;
  f.Write(OpusPacket(20, 0, 60));
  f.Write(OpusPacket(20, 0, 71));
  EXPECT_EQ(f.source.GetEnergy(), 65u);
  f.Write(OpusPacket(20, 0, 10));
  EXPECT_EQ(f.source.GetEnergy(), 65u) << "one reading waits for the second";
  f.Write(OpusPacket(20, 0, 20));
  EXPECT_EQ(f.source.GetEnergy(), 15u);
}

// 20 ms Opus blocks of a tone whose loudness changes from block to block, so a block
// lost, repeated or played out of turn changes the samples.
std::vector<std::vector<uint8_t>> VaryingBlocks(uint32_t count) {
  audio_filter::IAudioEncoder* encoder = AudioEnc_Create(audio_filter::AUDIO_CODEC_OPUS, 32000, 48000, 16, 1);
  std::vector<std::vector<uint8_t>> blocks;
  std::vector<int16_t> pcm(960);
  for (uint32_t b = 0; b < count; ++b) {
    for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = int16_t(((i % 48) < 24 ? 1 : -1) * int(500 + (b * 1237) % 6000));
    std::vector<uint8_t> out(1500);
    audio_filter::AudioCodecFrame frame;
    frame.input = reinterpret_cast<const uint8_t*>(pcm.data());
    frame.inputLen = uint32_t(pcm.size() * 2);
    frame.output = out.data();
    frame.outputCapacity = uint32_t(out.size());
    EXPECT_TRUE(AudioEnc_Encode(encoder, &frame));
    blocks.emplace_back(out.begin(), out.begin() + frame.outputLen);
  }
  AudioEnc_Destroy(encoder);
  return blocks;
}

// Packets of 20, 40 and 60 ms play exactly what one decoder gives for their blocks in
// turn, 10 ms at a time, however a packet's blocks are spread over the reads.
TEST(EncodedAudioSource, LongPacketsPlayEveryBlockOnceInTurn) {
  for (const uint32_t packetMs : {20u, 40u, 60u}) {
    SCOPED_TRACE(packetMs);
    FrozenClock clock;
    SourceFixture f;
    const uint32_t perPacket = packetMs / 20;
    const std::vector<std::vector<uint8_t>> blocks = VaryingBlocks(perPacket * 12);
    for (uint32_t p = 0; p < 12; ++p) {
      std::vector<uint8_t> payload;
      for (uint32_t b = 0; b < perPacket; ++b)
        payload.insert(payload.end(), blocks[p * perPacket + b].begin(), blocks[p * perPacket + b].end());
      f.Write(Packet(OpusHeader(packetMs), payload));
    }
    std::vector<int16_t> expected;
    audio_filter::IAudioDecoder* decoder = AudioDec_Create(audio_filter::AUDIO_CODEC_OPUS, 32000, 48000, 16, 1);
    for (const auto& block : blocks) {
      std::vector<int16_t> pcm(960);
      audio_filter::AudioCodecFrame frame;
      frame.input = block.data();
      frame.inputLen = uint32_t(block.size());
      frame.output = reinterpret_cast<uint8_t*>(pcm.data());
      frame.outputCapacity = uint32_t(pcm.size() * 2);
      ASSERT_TRUE(AudioDec_Decode(decoder, &frame, 0));
      expected.insert(expected.end(), pcm.begin(), pcm.end());
    }
    AudioEnc_Destroy(decoder);
    std::vector<int16_t> played;
    for (uint32_t r = 0; r < uint32_t(expected.size()) / 480; ++r) {
      const std::vector<int16_t> pcm = f.Read();
      played.insert(played.end(), pcm.begin(), pcm.end());
    }
    EXPECT_TRUE(played == expected);
  }
}

// The second block of each 40 ms packet is broken: it is decoded, and found broken, only
// when the first block's 20 ms have been played.
TEST(EncodedAudioSource, ALongPacketsBlocksAreDecodedAsThePlayoutReachesThem) {
  FrozenClock clock;
  SourceFixture f;
  const std::vector<uint8_t> good = VaryingBlocks(1)[0];
  // A code-3 packet that claims no frames: no decoder takes it.
  std::vector<uint8_t> broken(good.size(), 0);
  broken[0] = 0x03;
  std::vector<uint8_t> payload = good;
  payload.insert(payload.end(), broken.begin(), broken.end());
  for (int i = 0; i < 5; ++i) f.Write(Packet(OpusHeader(40), payload));
  int reads = 0;
  while (SourceFixture::Silent(f.Read()) && ++reads < 50) {
  }
  ASSERT_LT(reads, 50) << "the source never played";
  EXPECT_EQ(f.source.DecodeFailures(), 0u) << "the first read decoded only what it played";
  f.Read();
  EXPECT_EQ(f.source.DecodeFailures(), 0u);
  f.Read();
  EXPECT_EQ(f.source.DecodeFailures(), 1u) << "the third read reached the broken block";
  // Stopping stages what is left of the packet in decode, as a whole packet would be.
  f.source.Stop();
  EXPECT_EQ(f.source.DecodeFailures(), 2u);
}

// The decoder a stream needs is made before the playout thread reads it: with the source
// for the group's own format, or when the first packet of another kind is written.
TEST(EncodedAudioSource, TheFirstReadOfAStreamMakesNoDecoder) {
  audio_filter::AudioPacketHeader amr;
  amr.codecId = audio_filter::AUDIO_CODEC_AMRWB;
  amr.rateCode = 1;
  amr.durationCode = 1;
  const struct {
    const char* name;
    uint32_t rate;
    std::vector<uint8_t> packet;
  } cases[] = {
      {"Opus in the group's format", 48000, OpusPacket(20, 0)},
      {"AMR-WB", 16000, Packet(amr, {0x7C})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FrozenClock clock;
    audio_filter::AudioBufferPool pool(5);
    WAVEFORMATEX format;
    audio_filter::MakePcmFormat(&format, c.rate, 1);
    audio_filter::EncodedAudioSource source(1, false, 77);
    source.Init(&pool, format);
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(source.Write(c.packet.data(), uint32_t(c.packet.size())));
    std::vector<uint8_t> out(c.rate / 50);
    testsupport::AllocationCount count;
    source.Read(out.data(), uint32_t(out.size()));
    EXPECT_EQ(count.Made(), 0u);
    uint32_t rate = 0, channels = 0;
    source.GetCodecInfo(&rate, &channels);
    EXPECT_EQ(rate, c.rate) << "the read began the stream";
  }
}

// A 40 ms packet is decoded over two reads 20 ms apart: only the decoding counts as decode
// time, not the playout between its blocks.
TEST(EncodedAudioSource, DecodeTimeOfALongPacketIsTheTimeSpentDecoding) {
  FrozenClock clock;
  SourceFixture f;
  const std::vector<uint8_t> packet = OpusPacket(40, 0);
  for (int i = 0; i < 6; ++i) f.Write(packet);
  f.source.StartStatistic();
  for (int i = 0; i < 16; ++i) {
    f.Read();
    FrozenClock::Advance(10);
  }
  uint32_t rate = 0, delay = 0, decodeMs = 9, reserved = 9;
  EXPECT_EQ(f.source.GetStatistic(&rate, &delay, &decodeMs, &reserved), 0);
  EXPECT_EQ(decodeMs, 0u) << "the frozen clock stands still while a block decodes";
}


// A sender that switches codec with every packet gets one decoder made ahead per interval
// on the writing thread, not one per packet: the rest are made when they are read.
TEST(EncodedAudioSource, ASenderSwitchingCodecsWithEveryPacketMakesFewDecodersOnWrite) {
  audio_filter::AudioPacketHeader amrHeader;
  amrHeader.codecId = audio_filter::AUDIO_CODEC_AMRWB;
  amrHeader.rateCode = 1;
  amrHeader.durationCode = 1;
  const std::vector<uint8_t> amr = Packet(amrHeader, {0x7C});
  const std::vector<uint8_t> opus = OpusPacket(20, 0);
  FrozenClock clock;
  uint64_t steady = 0;
  {
    SourceFixture f;
    testsupport::AllocationCount count;
    for (int i = 0; i < 100; ++i) f.Write(opus);
    steady = count.Made();
  }
  uint64_t oneDecoder = 0;
  {
    testsupport::AllocationCount count;
    AudioEnc_Destroy(AudioDec_Create(audio_filter::AUDIO_CODEC_AMRWB, 8000, 16000, 16, 1));
    oneDecoder = count.Made();
  }
  ASSERT_GT(oneDecoder, 0u);
  SourceFixture f;
  testsupport::AllocationCount count;
  for (int i = 0; i < 50; ++i) {
    f.Write(amr);
    f.Write(opus);
  }
  EXPECT_LE(count.Made(), steady + oneDecoder) << "more than one decoder made in the interval";
  FrozenClock::Advance(audio_filter::EncodedAudioSource::kSpareIntervalMs);
  testsupport::AllocationCount later;
  f.Write(amr);
  f.Write(opus);
  EXPECT_GE(later.Made(), oneDecoder) << "a new interval makes a decoder ahead again";
}

}  // namespace
