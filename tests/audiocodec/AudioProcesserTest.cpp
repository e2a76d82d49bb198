/*
 * Drives the send-side audio processer through its C-style handle interface: PCM goes in, and
 * packets with a six-byte header come out once enough 20 ms frames have gathered. The fixture owns
 * one processer, routes the log to a buffer that tests count lines in, and puts the clock back
 * afterwards. Table lookups and the mixing functions are tested directly, without a processer.
 * Expected packet sizes follow from the bit rate: frame bytes times frames, plus the header.
 */
#include <gtest/gtest.h>

#include <climits>

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "Sonvix/waudiofilter/AudioPacketHeader.h"
#include "Sonvix/waudiofilter/WAudioFilter.h"
#include "Sonvix/waudiofilter/audiocodec/AudioCodec.h"
#include "gantrel/framework/configcenter.h"
#include "platform/clock.h"
#include "tests/support/AudioFixtures.h"
#include "tests/support/CallbackLog.h"

namespace {

size_t CountLines(const std::string& part) { return testsupport::CountCallbackLog(part); }

// The value starts at -1, so a read that fails and leaves it alone does not look like a plausible
// setting.
int32_t GetInt(WAudioProcesserHandle processer, uint32_t id) {
  int32_t value = -1;
  EXPECT_TRUE(WAudio_Processer_GetParam(processer, id, &value, sizeof value)) << id;
  return value;
}

bool SetInt(WAudioProcesserHandle processer, uint32_t id, int32_t value) {
  return WAudio_Processer_SetParam(processer, id, &value, sizeof value);
}

AudioProcesserParam Param(uint8_t codec, uint32_t inRate, uint16_t inChannels, uint32_t outRate = 48000,
                          uint16_t outChannels = 1) {
  AudioProcesserParam param;
  param.codecId = codec;
  audio_filter::MakePcmFormat(&param.inputFormat, inRate, inChannels);
  audio_filter::MakePcmFormat(&param.outputFormat, outRate, outChannels);
  return param;
}

// A configuration centre with the send side's three keys.
struct Config {
  // The struct holds one reference for its whole life, taken before the keys are set and given
  // back in the destructor.
  CConfigCenter* centre = new CConfigCenter(nullptr, nullptr, "");
  Config(bool useOpus, bool stereo, bool use48k) {
    centre->NonDelegatingAddRef();
    centre->Set("sonvix.trans.audioheader.v1", useOpus ? "true" : "false");
    centre->Set("sonvix.audio.channel.stereo", stereo ? "true" : "false");
    centre->Set("sonvix.audio.sample.48k", use48k ? "true" : "false");
  }
  ~Config() { centre->NonDelegatingRelease(); }
};

class AudioProcesserTest : public ::testing::Test {
 protected:
  // Taking the log throws away lines left by earlier tests. The tests expect exact counts, so a
  // leftover line would break them.
  void SetUp() override {
    testsupport::TakeCallbackLog();
    WAudioFilter_SetLogCallback(&testsupport::LogFileLineV);
  }
  // Runs after a failed ASSERT too. The handle may still be null here, which Destroy accepts, and
  // a test that froze the clock must not leave it frozen for the next one.
  void TearDown() override {
    WAudio_Processer_Destroy(m_processer);
    platform::ResetClockForTest();
  }

  // Feeds ms of the signal (from `at`) and returns the packet, empty when none came.
  std::vector<uint8_t> Feed(const std::vector<int16_t>& signal, size_t* at, uint32_t samples) {
    // The samples argument counts 16-bit values over all channels, so 10 ms of 16 kHz stereo is
    // 320. The caller must keep *at + samples inside the signal, as nothing here checks it.
    std::vector<uint8_t> packet(8192);
    audio_filter::AudioCodecFrame frame;
    frame.input = reinterpret_cast<const uint8_t*>(signal.data() + *at);
    frame.inputLen = samples * 2;
    frame.output = packet.data();
    frame.outputCapacity = uint32_t(packet.size());
    *at += samples;
    const bool produced = WAudio_Processer_Process(m_processer, &frame);
    // Two rules hold on each call: the result is true exactly when bytes were written, and the
    // whole input is taken even when no packet is ready yet.
    EXPECT_EQ(produced, frame.outputLen > 0);
    EXPECT_EQ(frame.inputConsumed, frame.inputLen);
    packet.resize(frame.outputLen);
    return packet;
  }

  WAudioProcesserHandle m_processer = nullptr;
};

TEST(AudioProcesserTables, AutomaticChoiceForEachFlagCombination) {
  // G.722.1 is unavailable: its rows are never chosen, and Opus rows are allowed even
  // with useOpus off.
  struct Case {
    int level;
    bool useOpus, stereo, use48k;
    int row;
  } cases[] = {
      {48000, false, false, false, 17}, {48000, false, false, true, 16}, {48000, false, true, false, 15},
      {48000, false, true, true, 19},   {48000, true, false, false, 17}, {48000, true, false, true, 16},
      {48000, true, true, false, 15},   {48000, true, true, true, 19},   {24000, true, false, false, 11},
      {24000, false, true, true, 8},    {64000, true, true, true, 20},   {64000, true, false, true, 16},
      {8000, true, false, false, 2},    {6000, false, false, false, 2},  {200000, true, true, true, 21},
  };
  for (const Case& c : cases) {
    // The last argument says whether a G.722.1 codec is available. Levels outside the usual range
    // still find a row: 6000 gets row 2, as 8000 does.
    const audio_filter::AudioBitrateChoice choice =
        audio_filter::LookupBitrateLevel(c.level, c.useOpus, c.stereo, c.use48k, false);
    EXPECT_EQ(choice.row, c.row) << c.level << " opus " << c.useOpus << " stereo " << c.stereo << " 48k " << c.use48k;
    EXPECT_EQ(choice.codecId, 1) << c.row;
  }
  // With a G.722.1 codec the table reads as written: useOpus off leaves G.722.1 only.
  EXPECT_EQ(audio_filter::LookupBitrateLevel(48000, false, false, true, true).row, 18);
  // With the last argument false, these two flag sets both gave row 16 above. Here useOpus decides
  // between rows 18 and 16.
  EXPECT_EQ(audio_filter::LookupBitrateLevel(48000, true, false, true, true).row, 16);
}

TEST(AudioProcesserTables, CodecBitrateAndFrameBytes) {
  EXPECT_EQ(audio_filter::LookupCodecBitrate(1, 1, 48000, 30000), 32000);
  // 28000 is 4000 away from both 24000 and 32000, while 30000 above is nearer to 32000.
  EXPECT_EQ(audio_filter::LookupCodecBitrate(1, 1, 48000, 28000), 24000) << "the earlier row wins a tie";
  EXPECT_EQ(audio_filter::LookupCodecBitrate(1, 2, 48000, 1000000), 256000);
  EXPECT_EQ(audio_filter::LookupCodecBitrate(3, 1, 16000, 20000), 18250);
  // A rate with no row for the codec gives -1 rather than a near match.
  EXPECT_EQ(audio_filter::LookupCodecBitrate(1, 1, 44100, 32000), -1);
  struct Case {
    int bitrate;
    uint32_t bytes;
  } cases[] = {{32000, 80}, {24000, 60}, {23850, 61}, {6600, 18}, {8000, 20}, {12650, 33}, {768000, 1920}};
  // A 20 ms frame holds bitrate / 400 bytes: 32000 gives 80. The AMR-WB rates round up and add a
  // header byte, so 23850 gives 59.6, then 60, then 61.
  for (const Case& c : cases) EXPECT_EQ(audio_filter::EncodedBytesPerFrame(c.bitrate), c.bytes) << c.bitrate;
}

TEST_F(AudioProcesserTest, AutomaticChoiceWithOpusKeyOnAndOff) {
  for (bool useOpus : {true, false}) {
    Config config(useOpus, true, false);
    AudioProcesserParam param = Param(0, 48000, 1);
    // True as the first argument lets the processer choose the codec: id 0 goes in and 1 is read
    // back below. With false, the same id stays raw PCM, as PcmPacketsAndParameters shows.
    m_processer = WAudio_Processer_Create(true, &param, config.centre, 7);
    ASSERT_NE(m_processer, nullptr) << useOpus;
    EXPECT_EQ(GetInt(m_processer, AUDIO_PARAM_ENCODER_ID), 1);
    EXPECT_EQ(GetInt(m_processer, AUDIO_PARAM_BITRATE), 32000);
    EXPECT_EQ(GetInt(m_processer, AUDIO_PARAM_OUT_SAMPLE_RATE), 48000);
    // The stereo key is on, yet the output stays mono for this mono input and mono output format.
    EXPECT_EQ(GetInt(m_processer, AUDIO_PARAM_OUT_CHANNELS), 1);
    EXPECT_EQ(GetInt(m_processer, AUDIO_PARAM_CONST_ONE), 1);
    WAudio_Processer_Destroy(m_processer);
    // Cleared so that TearDown does not destroy the same handle a second time.
    m_processer = nullptr;
  }
  // Only the run without the key explains why Opus is used.
  EXPECT_EQ(CountLines("WARNING:G.722.1 unavailable"), 1u);
}

TEST_F(AudioProcesserTest, CreateRefusals) {
  struct Case {
    const char* what;
    AudioProcesserParam param;
  } cases[] = {
      {"G.722.1 needs 16 kHz output, which the send side never has", Param(2, 48000, 1, 16000, 1)},
      {"AMR-WB likewise", Param(3, 48000, 1, 16000, 1)},
      {"unknown codec", Param(9, 48000, 1)},
      {"three input channels", Param(1, 48000, 3)},
      {"22050 Hz input", Param(1, 22050, 1)},
  };
  for (const Case& c : cases) {
    // A null configuration centre is accepted by the other tests here, so each refusal comes from
    // the parameters.
    EXPECT_EQ(WAudio_Processer_Create(false, &c.param, nullptr, 0), nullptr) << c.what;
  }
  EXPECT_EQ(WAudio_Processer_Create(false, nullptr, nullptr, 0), nullptr);
}

TEST_F(AudioProcesserTest, OpusPacketsOfTwoFramesAndTheClockInTheHeader) {
  AudioProcesserParam param = Param(1, 16000, 2);
  m_processer = WAudio_Processer_Create(false, &param, nullptr, 3);
  ASSERT_NE(m_processer, nullptr);
  // 20 ms at the input rate: 320 samples x 2 channels x 2 bytes.
  EXPECT_EQ(WAudio_Processer_GetInputFrameSize(m_processer), 1280u);
  platform::FreezeClockForTest();
  // The multiple of 2^27 drops out of the 27-bit time stamp and leaves 1040. Taking off the
  // packet's 40 ms gives the 1000 expected below.
  platform::SetMonotonicMsForTest(0x8000000ull * 3 + 1040);
  const testsupport::Pcm tone = testsupport::Tone(16000, 440, -12, 0.2);
  std::vector<int16_t> stereo;
  // Both channels get the same sample, interleaved left and right.
  for (int16_t s : tone.samples) stereo.insert(stereo.end(), {s, s});
  size_t at = 0;
  EXPECT_TRUE(Feed(stereo, &at, 480 * 2).empty()) << "30 ms wait for the packet";
  const std::vector<uint8_t> packet = Feed(stereo, &at, 160 * 2);
  // Two 80-byte Opus frames and the six-byte header. Only 10 ms was missing, so the first 30 ms
  // must have been kept between the calls.
  ASSERT_EQ(packet.size(), 166u) << "the next 10 ms completes it";
  audio_filter::AudioPacketHeader header;
  uint32_t offset = 0;
  ASSERT_TRUE(audio_filter::ParseAudioPacketHeader(packet.data(), uint32_t(packet.size()), &header, &offset));
  EXPECT_EQ(header.codecId, 1);
  EXPECT_EQ(header.levelMode, 1);
  EXPECT_EQ(audio_filter::AudioRateOfCode(header.rateCode), 48000u);
  // The input was stereo; the header describes the encoded output, which is mono.
  EXPECT_FALSE(header.stereo);
  EXPECT_EQ(header.durationCode, 2) << "40 ms";
  EXPECT_EQ(header.timeStamp, 1000u) << "27 bits of the tick less the packet's duration";
  EXPECT_GT(header.level, 50);
  EXPECT_EQ(WAudio_Processer_GetEnergy(m_processer), header.level);
}

TEST_F(AudioProcesserTest, VadSuppressesOnlyWholeSilentPackets) {
  AudioProcesserParam param = Param(1, 48000, 1);
  m_processer = WAudio_Processer_Create(false, &param, nullptr, 0);
  ASSERT_NE(m_processer, nullptr);
  ASSERT_TRUE(SetInt(m_processer, AUDIO_PARAM_VAD, 1));
  EXPECT_EQ(GetInt(m_processer, AUDIO_PARAM_VAD), 1);
  testsupport::Pcm speech;
  ASSERT_TRUE(testsupport::ReadWav(testsupport::SpeechWav(0, 48000, 1), &speech));
  // 252 frames of silence, then speech.
  std::vector<int16_t> signal(252 * 960, 0);
  signal.insert(signal.end(), speech.samples.begin(), speech.samples.begin() + 960 * 50);
  size_t at = 0;
  std::vector<bool> sent;
  // Each step feeds 1920 samples, two frames and so one packet: 126 packets of silence, then 25 of
  // speech.
  for (int packet = 0; packet < 126 + 25; ++packet) sent.push_back(!Feed(signal, &at, 1920).empty());
  // Silence is still sent for the first 250 frames, five seconds. Packet 124, with frames 249 and
  // 250, is the last of these.
  for (int packet = 0; packet < 125; ++packet) EXPECT_TRUE(sent[packet]) << "frames " << 2 * packet + 1;
  EXPECT_FALSE(sent[125]) << "frames 251 and 252";
  size_t firstSpeech = 126;
  while (firstSpeech < sent.size() && !sent[firstSpeech]) ++firstSpeech;
  // Packets 126 to 130 are allowed as the first one sent, so up to 160 ms of the speech file may
  // pass before sending resumes. If none is sent, the loop stops at 151 and this fails.
  EXPECT_LT(firstSpeech, 126u + 5) << "the first speech frame sends its packet again";
  ASSERT_TRUE(SetInt(m_processer, AUDIO_PARAM_VAD, 0));
  std::vector<int16_t> quiet(1920, 0);
  size_t again = 0;
  EXPECT_FALSE(Feed(quiet, &again, 1920).empty()) << "without the VAD silence is sent";
}

TEST_F(AudioProcesserTest, PcmPacketsAndParameters) {
  AudioProcesserParam param = Param(0, 48000, 1);
  m_processer = WAudio_Processer_Create(false, &param, nullptr, 0);
  ASSERT_NE(m_processer, nullptr);
  // 48000 samples x 16 bits, one channel.
  EXPECT_EQ(GetInt(m_processer, AUDIO_PARAM_BITRATE), 768000);
  EXPECT_FALSE(SetInt(m_processer, AUDIO_PARAM_BITRATE, 32000)) << "no bit rate for raw PCM";
  int32_t value = 0;
  EXPECT_FALSE(WAudio_Processer_SetParam(m_processer, AUDIO_PARAM_VAD, &value, 2)) << "size must be 4";
  EXPECT_FALSE(WAudio_Processer_GetParam(m_processer, 4100, &value, 4)) << "unknown id";
  EXPECT_FALSE(WAudio_Processer_GetParam(m_processer, AUDIO_PARAM_PITCH, &value, 4)) << "set only";
  // Three frames of rising values, 0 to 2879, so a lost, repeated or reordered sample would show
  // in the comparison below.
  std::vector<int16_t> ramp(960 * 3);
  for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = int16_t(i);
  size_t at = 0;
  const std::vector<uint8_t> packet = Feed(ramp, &at, 960 * 3);
  ASSERT_EQ(packet.size(), 3u * 1920 + 6) << "PCM sends every whole frame, one per packet above 64 kbit/s";
  // Bits 3 and 4 of the last header byte hold the duration code, and 3 stands for 60 ms.
  EXPECT_EQ(packet[5] & 0x18, 0x18) << "three frames: 60 ms";
  // Raw PCM is copied unchanged, straight after the header.
  EXPECT_EQ(std::memcmp(packet.data() + 6, ramp.data(), ramp.size() * 2), 0);
}

TEST_F(AudioProcesserTest, SmallOutputBufferDropsTheFrames) {
  AudioProcesserParam param = Param(1, 48000, 1);
  m_processer = WAudio_Processer_Create(false, &param, nullptr, 0);
  ASSERT_NE(m_processer, nullptr);
  const testsupport::Pcm tone = testsupport::Tone(48000, 300, -10, 0.1);
  // One byte less than the 6 + 2 x 80 that the packet needs.
  uint8_t out[165];
  audio_filter::AudioCodecFrame frame;
  frame.input = tone.Bytes();
  // 3840 bytes are 1920 samples, exactly two frames, so nothing but the buffer size keeps the
  // packet from coming out.
  frame.inputLen = 1920 * 2;
  frame.output = out;
  frame.outputCapacity = sizeof out;
  EXPECT_FALSE(WAudio_Processer_Process(m_processer, &frame));
  std::vector<int16_t> rest(tone.samples.begin() + 1920, tone.samples.end());
  size_t at = 0;
  // One more frame would complete a packet if either dropped frame were still queued.
  EXPECT_TRUE(Feed(rest, &at, 960).empty()) << "the dropped frames are gone, 20 ms left";
}

TEST_F(AudioProcesserTest, SetBitrateChangesOrKeepsTheEncoder) {
  AudioProcesserParam param = Param(1, 48000, 1);
  m_processer = WAudio_Processer_Create(false, &param, nullptr, 11);
  ASSERT_NE(m_processer, nullptr);
  ASSERT_TRUE(SetInt(m_processer, AUDIO_PARAM_BITRATE, 20000));
  // The value read back is the rate chosen from the table, not the 20000 asked for.
  EXPECT_EQ(GetInt(m_processer, AUDIO_PARAM_BITRATE), 24000);
  EXPECT_EQ(CountLines("SetBitrate changed stmid:11, br:24000, codecid:1"), 1u);
  const testsupport::Pcm tone = testsupport::Tone(48000, 300, -10, 0.5);
  size_t at = 0;
  // 24000 bit/s makes 60-byte frames, so the packet size shows that the new encoder is in use.
  EXPECT_EQ(Feed(tone.samples, &at, 1920).size(), 2u * 60 + 6);

  // A new encoder that cannot be made leaves the old one sending.
  AudioEncCreateFailForTest(true);
  // SetParam still answers true when the encoder cannot be made. Only the rate read back and the
  // log line show that nothing changed, so a caller must not take the result as proof of the new
  // rate.
  EXPECT_TRUE(SetInt(m_processer, AUDIO_PARAM_BITRATE, 64000));
  // Switched off again at once, or the second request for 64000 below would fail as well.
  AudioEncCreateFailForTest(false);
  EXPECT_EQ(GetInt(m_processer, AUDIO_PARAM_BITRATE), 24000);
  EXPECT_EQ(CountLines("AudioEnc_Create failed, stmid=11, codecid = 1"), 1u);
  EXPECT_EQ(Feed(tone.samples, &at, 1920).size(), 2u * 60 + 6);

  ASSERT_TRUE(SetInt(m_processer, AUDIO_PARAM_BITRATE, 64000));
  EXPECT_EQ(GetInt(m_processer, AUDIO_PARAM_BITRATE), 64000);
  // 64000 / 400 = 160 bytes a frame.
  EXPECT_EQ(Feed(tone.samples, &at, 1920).size(), 2u * 160 + 6);
}

// A change of bit rate that changes the output rate carries the pitch shifter and the
// VAD over to the new frame size (the shifter's buffers were sized for 16 kHz frames).
TEST_F(AudioProcesserTest, SetBitrateAcrossRatesKeepsPitchAndVad) {
  AudioProcesserParam param = Param(1, 48000, 1);
  m_processer = WAudio_Processer_Create(true, &param, nullptr, 12);
  ASSERT_NE(m_processer, nullptr);
  // In automatic mode a low bit rate also lowers the output rate, here from 48000 to 16000 Hz.
  ASSERT_TRUE(SetInt(m_processer, AUDIO_PARAM_BITRATE, 12000));
  ASSERT_EQ(GetInt(m_processer, AUDIO_PARAM_OUT_SAMPLE_RATE), 16000);
  // Pitch and VAD are set while frames are 320 samples long. The next bit rate makes them 960, so
  // anything sized for the old frame has to be rebuilt before the first Feed.
  ASSERT_TRUE(SetInt(m_processer, AUDIO_PARAM_PITCH, 5));
  ASSERT_TRUE(SetInt(m_processer, AUDIO_PARAM_VAD, 1));
  ASSERT_TRUE(SetInt(m_processer, AUDIO_PARAM_BITRATE, 32000));
  ASSERT_EQ(GetInt(m_processer, AUDIO_PARAM_OUT_SAMPLE_RATE), 48000);
  const testsupport::Pcm tone = testsupport::Tone(48000, 300, -10, 0.5);
  size_t at = 0;
  size_t packets = 0;
  while (at + 960 <= tone.samples.size()) packets += Feed(tone.samples, &at, 960).empty() ? 0 : 1;
  // Half a second is 25 frames of 960 samples: 12 packets of two, with one frame left waiting.
  EXPECT_EQ(packets, 12u);
}

TEST_F(AudioProcesserTest, StatisticsAndTheAudioencLine) {
  AudioProcesserParam param = Param(1, 48000, 1);
  m_processer = WAudio_Processer_Create(false, &param, nullptr, 5);
  ASSERT_NE(m_processer, nullptr);
  platform::FreezeClockForTest();
  platform::SetMonotonicMsForTest(100000);
  EXPECT_EQ(WAudio_Processer_StartStatistic(m_processer, 100000), 0);
  const testsupport::Pcm tone = testsupport::Tone(48000, 300, -10, 0.5);
  size_t at = 0;
  for (int i = 0; i < 5; ++i) {
    ASSERT_FALSE(Feed(tone.samples, &at, 1920).empty());
    // The step is in microseconds, so each packet is followed by 40 ms. The clock does not move
    // inside a Process call.
    platform::AdvanceClockForTest(40000);
  }
  uint32_t average = 99, maximum = 99, kbps = 99;
  EXPECT_EQ(WAudio_Processer_GetStatistic(m_processer, 100000, &average, &maximum, &kbps), 0);
  // Asking at the start time leaves no interval to divide by. The call still answers 0, and the 99
  // set beforehand shows that the output was not written.
  EXPECT_EQ(kbps, 99u) << "no time passed: outs untouched";
  EXPECT_EQ(WAudio_Processer_GetStatistic(m_processer, 100200, &average, &maximum, &kbps), 0);
  EXPECT_EQ(average, 0u);
  EXPECT_EQ(maximum, 0u);
  // Bits per millisecond are kbit/s: 6640 / 200 = 33 in whole numbers.
  EXPECT_EQ(kbps, 5u * 166 * 8 / 200);
  // 0x80004005 is E_FAIL. A missing output pointer is refused even though the other two are valid.
  EXPECT_EQ(WAudio_Processer_GetStatistic(m_processer, 100200, &average, nullptr, &kbps), int32_t(0x80004005));
  EXPECT_EQ(WAudio_Processer_StartStatistic(nullptr, 0), int32_t(0x80004005));

  // The five-second line: 125 packets of 166 bytes over 5000 ms.
  platform::SetMonotonicMsForTest(200000);
  // Fed after the clock jump and before the 125 packets that the expected line counts.
  ASSERT_FALSE(Feed(tone.samples, &at, 1920).empty());
  at = 0;
  for (int i = 0; i < 125; ++i) {
    platform::AdvanceClockForTest(40000);
    // The tone holds 24000 samples, 12 packets of 1920 and a remainder, so the position goes back
    // to the start when the next packet would run past the end.
    at = at + 1920 > tone.samples.size() ? 0 : at;
    ASSERT_FALSE(Feed(tone.samples, &at, 1920).empty());
  }
  // 125 x 166 x 8 / 5000 = 33 for encbr. The pattern ends before the energy value, which depends
  // on the signal.
  EXPECT_EQ(CountLines("{\"title\":\"audioenc\",\"stmid\":5,\"codid\":1,\"encbr\":33,\"aveng\":"), 1u);
}

TEST(AudioMixing, ClampsAndGain) {
  const int16_t a[] = {20000, -20000, 100, 32767, -32768};
  const int16_t b[] = {20000, -20000, -300, 1, 0};
  int16_t sum[5];
  WAudio_MixAdd(a, b, sum, 5);
  // The clamp is symmetric: both -40000 and a lone -32768 come out as -32767.
  EXPECT_EQ(std::vector<int16_t>(sum, sum + 5), (std::vector<int16_t>{32767, -32767, -200, 32767, -32767}));
  int16_t inPlace[5] = {20000, -20000, 100, 32767, -32768};
  WAudio_MixAddInPlace(inPlace, b, 5);
  EXPECT_EQ(std::vector<int16_t>(inPlace, inPlace + 5), std::vector<int16_t>(sum, sum + 5));
  const int32_t wide[] = {70000, -5};
  int32_t accumulated[2];
  WAudio_MixAccumulate(wide, b, accumulated, 2);
  // Accumulating does not clamp to 16 bits. 70000 + 20000 is kept whole and is reduced only later,
  // by WAudio_MixToPcm16.
  EXPECT_EQ(accumulated[0], 90000);
  EXPECT_EQ(accumulated[1], -20005);

  const int32_t mix[] = {40000, 1000, -40000, 0};
  int16_t out[4];
  int32_t gain = 4095;
  WAudio_MixToPcm16(mix, out, 1, &gain);
  EXPECT_EQ(out[0], 32767);
  // The gain is in 1/4096 steps. 40000 x 4095 >> 12 = 39990 is too loud, so the gain falls to
  // 3356; the gap to 4095 is 739, and 739 / 32 = 23 brings it to 3379. The gain is passed by
  // pointer so that it carries over to the next call.
  EXPECT_EQ(gain, 3379) << "0x7FFF000 / 39990 = 3356, then 1/32 of the gap back";
  gain = 4095;
  WAudio_MixToPcm16(mix, out, 4, &gain);
  // The second sample already uses the gain left by the first, 3379, so 1000 becomes 824.
  EXPECT_EQ(out[1], 1000 * 3379 >> 12);
  EXPECT_LT(out[2], 0);
  EXPECT_EQ(out[3], 0);
  gain = 9000;
  WAudio_MixToPcm16(mix + 1, out, 1, &gain);
  // Even the highest gain is just below one: 1000 comes out as 999.
  EXPECT_EQ(out[0], 1000 * 4095 >> 12) << "gain above 4095 starts at 4095";

  // Sums of many loud sources: the product with the gain passes 32 bits and must clip.
  struct Loud {
    // The extremes stop at INT32_MIN + 1, the lowest value whose magnitude still fits in int32_t.
    int32_t sum;
    int16_t expected;
  } loud[] = {
      {1 << 20, 32767},      // 2^20 x 4095 passes 2^32
      {-(1 << 20), -32767},
      {INT32_MAX, 32767},
      {INT32_MIN + 1, -32767},
      {(1 << 20) + 12345, 32767},
  };
  for (const Loud& c : loud) {
    gain = 4095;
    int16_t clipped = 0;
    WAudio_MixToPcm16(&c.sum, &clipped, 1, &gain);
    EXPECT_EQ(clipped, c.expected) << c.sum;
    // Clipping alone is not enough: the gain must also have come down for the samples that follow.
    EXPECT_LT(gain, 4095) << c.sum;
  }
}

// Each call answers a null handle with its own failure value: false, 0 or E_FAIL. Destroy does
// nothing, which the fixture's TearDown relies on when a test made no processer.
TEST(AudioProcesserHandle, NullHandleAnswers) {
  int32_t value = 0;
  audio_filter::AudioCodecFrame frame;
  EXPECT_FALSE(WAudio_Processer_SetParam(nullptr, AUDIO_PARAM_VAD, &value, 4));
  EXPECT_FALSE(WAudio_Processer_GetParam(nullptr, AUDIO_PARAM_VAD, &value, 4));
  EXPECT_FALSE(WAudio_Processer_Process(nullptr, &frame));
  EXPECT_EQ(WAudio_Processer_GetEnergy(nullptr), 0u);
  EXPECT_EQ(WAudio_Processer_GetInputFrameSize(nullptr), 0u);
  EXPECT_EQ(WAudio_Processer_StopStatistic(nullptr), int32_t(0x80004005));
  EXPECT_EQ(WAudio_Processer_GetEncoderCount(nullptr), 0u);
  WAudio_Processer_Destroy(nullptr);
}

}  // namespace
