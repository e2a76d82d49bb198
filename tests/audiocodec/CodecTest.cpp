/*
 * Tests the codec layer below the send processor: creation by codec id, the Opus encoder and
 * decoder, and the AMR-WB decoder. Input and output travel in an AudioCodecFrame that borrows the
 * caller's buffers, and the codec fills in outputLen and inputConsumed. Much of the checking is at
 * the edges, where a buffer is a byte or a sample too small, and a failed call must return false.
 */
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "Sonvix/waudiofilter/WAudioFilterLog.h"
#include "Sonvix/waudiofilter/audiocodec/AMRWBDecoder.h"
#include "Sonvix/waudiofilter/audiocodec/AudioCodec.h"
#include "Sonvix/waudiofilter/audiocodec/OpusFixedCodec.h"
#include "tests/support/AudioFixtures.h"
#include "tests/support/CallbackLog.h"

namespace {

audio_filter::AudioCodecFrame Frame(const uint8_t* input, uint32_t inputLen, uint8_t* output, uint32_t capacity) {
  audio_filter::AudioCodecFrame frame;
  frame.input = input;
  frame.inputLen = inputLen;
  frame.output = output;
  frame.outputCapacity = capacity;
  return frame;
}

TEST(AudioCodecFactory, CreatesByCodecId) {
  testsupport::TakeCallbackLog();
  audio_filter::SetFilterLogCallback(&testsupport::LogFileLineV);
  EXPECT_EQ(AudioEnc_Create(0, 32000, 48000, 16, 1), nullptr);
  EXPECT_EQ(AudioEnc_Create(3, 23850, 16000, 16, 1), nullptr) << "AMR-WB decodes only";
  EXPECT_EQ(AudioDec_Create(0, 0, 48000, 16, 1), nullptr);
  EXPECT_EQ(AudioDec_Create(7, 0, 48000, 16, 1), nullptr);
  // This build has no G.722.1 codec: both answer null. They say nothing: the stream that
  // asked says it once (EncodedAudioSource and the send processor), not every attempt.
  EXPECT_EQ(AudioEnc_Create(2, 32000, 16000, 16, 1), nullptr);
  EXPECT_EQ(AudioDec_Create(2, 32000, 16000, 16, 1), nullptr);
  // Covers every refused creation above, the unknown ids as well as G.722.1. The log was emptied
  // at the start, so lines from other tests cannot count here.
  EXPECT_TRUE(testsupport::TakeCallbackLog().empty());
  audio_filter::SetFilterLogCallback(nullptr);

  audio_filter::IAudioDecoder* amrwb = AudioDec_Create(3, 23850, 16000, 16, 1);
  // The cast gives null for a null pointer and for another class, so this one check covers both.
  EXPECT_NE(dynamic_cast<audio_filter::CAMRWBDecoder*>(amrwb), nullptr);
  // AudioEnc_Destroy releases decoders as well as encoders throughout these tests.
  AudioEnc_Destroy(amrwb);
  audio_filter::IAudioEncoder* opus = AudioEnc_Create(1, 32000, 48000, 16, 1);
  EXPECT_NE(dynamic_cast<audio_filter::COpusFixedEncoder*>(opus), nullptr);
  AudioEnc_Destroy(opus);
  EXPECT_EQ(AudioEnc_Create(1, 32000, 44100, 16, 1), nullptr) << "libopus refuses 44.1 kHz";
  EXPECT_FALSE(AudioEnc_Encode(nullptr, nullptr));
  AudioEnc_Destroy(static_cast<audio_filter::IAudioEncoder*>(nullptr));
}

TEST(OpusFixedCodec, ApplicationByBitrate) {
  struct Case {
    int bitrate;
    int application;
  } cases[] = {{8000, 2048}, {24000, 2048}, {24001, 2049}, {128000, 2049}};
  // The change comes just above 24000: that rate still gets 2048, and 24001 gets 2049.
  for (const Case& c : cases) {
    audio_filter::COpusFixedEncoder encoder;
    audio_filter::AudioCodecParam param;
    param.codecId = 1;
    param.bitrate = c.bitrate;
    param.sampleRate = 48000;
    param.bitsPerSample = 16;
    param.channels = 1;
    ASSERT_TRUE(encoder.Init(param));
    EXPECT_EQ(encoder.Application(), c.application) << c.bitrate;
  }
}

TEST(OpusFixedCodec, ConstantFrameSizeAndLibraryErrorsFail) {
  audio_filter::IAudioEncoder* encoder = AudioEnc_Create(1, 32000, 48000, 16, 1);
  ASSERT_NE(encoder, nullptr);
  const testsupport::Pcm tone = testsupport::Tone(48000, 500, -6, 0.2);
  uint8_t out[400];
  for (int k = 0; k < 5; ++k) {
    // The capacity is exactly one frame: 32000 bit/s x 20 ms / 8 = 80 bytes. Each turn moves on by
    // 960 samples of 2 bytes.
    audio_filter::AudioCodecFrame frame = Frame(tone.Bytes() + k * 1920, 1920, out, 80);
    ASSERT_TRUE(AudioEnc_Encode(encoder, &frame));
    EXPECT_EQ(frame.outputLen, 80u);
  }
  // 50 samples is no Opus frame size, and no room is no room: libopus answers with a
  // negative code, which is a failure and never a length.
  for (auto [inputLen, capacity] : {std::pair<uint32_t, uint32_t>{100, 400}, {1920, 0}}) {
    // 100 bytes are the 50 samples. The second pair has a valid 20 ms of input, so only the zero
    // capacity can make it fail.
    audio_filter::AudioCodecFrame frame = Frame(tone.Bytes(), inputLen, out, capacity);
    EXPECT_FALSE(AudioEnc_Encode(encoder, &frame)) << inputLen << " " << capacity;
    EXPECT_EQ(frame.outputLen, 0u);
  }
  AudioEnc_Destroy(encoder);
}

TEST(OpusFixedCodec, DecodeThatWouldNotFitFails) {
  audio_filter::IAudioEncoder* encoder = AudioEnc_Create(1, 32000, 48000, 16, 1);
  audio_filter::IAudioDecoder* decoder = AudioDec_Create(1, 32000, 48000, 16, 1);
  ASSERT_NE(encoder, nullptr);
  ASSERT_NE(decoder, nullptr);
  const testsupport::Pcm tone = testsupport::Tone(48000, 500, -6, 0.1);
  uint8_t packet[80];
  audio_filter::AudioCodecFrame encoded = Frame(tone.Bytes(), 1920, packet, sizeof packet);
  ASSERT_TRUE(AudioEnc_Encode(encoder, &encoded));
  std::vector<uint8_t> pcm(1920);
  // One sample short of the 960 that the packet decodes to.
  audio_filter::AudioCodecFrame small = Frame(packet, 80, pcm.data(), 1918);
  // Set to a value no decode would give, so the 0 below proves that the failed call cleared it.
  small.outputLen = 77;
  EXPECT_FALSE(AudioDec_Decode(decoder, &small, 0));
  EXPECT_EQ(small.outputLen, 0u) << "no partial length";
  audio_filter::AudioCodecFrame whole = Frame(packet, 80, pcm.data(), 1920);
  // The same decoder takes the same packet again, so the failure before has not made it unusable.
  ASSERT_TRUE(AudioDec_Decode(decoder, &whole, 0));
  EXPECT_EQ(whole.outputLen, 1920u);
  EXPECT_EQ(whole.inputConsumed, 80u);
  AudioEnc_Destroy(encoder);
  AudioEnc_Destroy(decoder);
}

TEST(AMRWBDecoder, FrameLengthsAndOutputCapacity) {
  audio_filter::IAudioDecoder* decoder = AudioDec_Create(3, 23850, 16000, 16, 1);
  ASSERT_NE(decoder, nullptr);
  // Storage-format frame bytes per frame type, header byte included.
  struct Case {
    uint8_t type;
    uint32_t bytes;
  } cases[] = {{0, 18}, {1, 24}, {2, 33}, {3, 37}, {4, 41}, {5, 47}, {6, 51}, {7, 59}, {8, 61}, {9, 6}, {14, 1}, {15, 1}};
  std::vector<uint8_t> input(64, 0x5A);
  std::vector<uint8_t> pcm(640);
  for (const Case& c : cases) {
    // The frame type sits in bits 3 to 6 of the header byte and 0x04 marks a good frame: type 8
    // gives 0x44.
    input[0] = uint8_t(c.type << 3 | 0x04);
    EXPECT_EQ(audio_filter::AmrWbStorageFrameBytes(input[0]), c.bytes) << int(c.type);
    // Exactly the frame in a buffer of its size: a short frame must not be read past.
    std::vector<uint8_t> exact(input.begin(), input.begin() + c.bytes);
    audio_filter::AudioCodecFrame whole = Frame(exact.data(), c.bytes, pcm.data(), 640);
    EXPECT_TRUE(AudioDec_Decode(decoder, &whole, 0)) << int(c.type);
    // Every accepted type gives a full 20 ms, 320 samples of 2 bytes at 16 kHz, even the one-byte
    // types 14 and 15 that carry no speech data.
    EXPECT_EQ(whole.outputLen, 640u);
    EXPECT_EQ(whole.inputConsumed, c.bytes);
    // Cutting a one-byte frame would leave nothing; empty input has its own check at the end.
    if (c.bytes > 1) {
      std::vector<uint8_t> cut(input.begin(), input.begin() + c.bytes - 1);
      audio_filter::AudioCodecFrame truncated = Frame(cut.data(), c.bytes - 1, pcm.data(), 640);
      EXPECT_FALSE(AudioDec_Decode(decoder, &truncated, 0)) << "truncated type " << int(c.type);
    }
  }
  for (uint8_t reserved : {10, 11, 12, 13}) {
    input[0] = uint8_t(reserved << 3);
    // 61 bytes is the longest frame in the table, so the refusal comes from the type and not from
    // missing input.
    audio_filter::AudioCodecFrame frame = Frame(input.data(), 61, pcm.data(), 640);
    EXPECT_FALSE(AudioDec_Decode(decoder, &frame, 0)) << int(reserved);
  }
  // The loop above left a reserved type in the first byte. A valid type 8 goes back in, so that
  // the next two calls fail for their buffer sizes alone.
  input[0] = 8 << 3 | 0x04;
  audio_filter::AudioCodecFrame small = Frame(input.data(), 61, pcm.data(), 639);
  EXPECT_FALSE(AudioDec_Decode(decoder, &small, 0)) << "639-byte output";
  // The buffer holds a valid header byte, but a length of 0 means that it must not be used.
  audio_filter::AudioCodecFrame empty = Frame(input.data(), 0, pcm.data(), 640);
  EXPECT_FALSE(AudioDec_Decode(decoder, &empty, 0));
  AudioEnc_Destroy(decoder);
}

}  // namespace
