/*
 * Checks the six-byte audio packet header against fixed bytes, then by writing and parsing it, and
 * last at the lengths where parsing must fail. Write turns a rate and a duration into their codes
 * before packing, so the golden table covers the code lookups as well as the bit layout.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "Sonvix/waudiofilter/AudioPacketHeader.h"

namespace {

using audio_filter::AudioPacketHeader;
using Bytes = std::array<uint8_t, 6>;

// Leaves extensionBytes at its default and fixes levelMode at 1, which shows as bit 4 of the first
// byte in every golden row.
Bytes Write(uint8_t codec, uint32_t rate, bool stereo, uint8_t level, uint32_t timeStamp, uint32_t ms) {
  AudioPacketHeader header;
  header.codecId = codec;
  header.levelMode = 1;
  header.rateCode = audio_filter::AudioRateCode(rate);
  header.stereo = stereo;
  header.level = level;
  header.timeStamp = timeStamp;
  header.durationCode = audio_filter::AudioDurationCode(ms);
  Bytes bytes{};
  audio_filter::WriteAudioPacketHeader(header, bytes.data());
  return bytes;
}

// In the second row level 100 with stereo gives 100 << 1 | 1 = 0xC9. The time stamp fills bytes 2
// to 4, lowest byte first, and the low three bits of byte 5. The duration code sits above them: 20
// ms is code 1, so 1 << 3 | 7 = 0x0F.
TEST(AudioPacketHeader, GoldenTable) {
  struct Case {
    uint8_t codec;
    uint32_t rate;
    bool stereo;
    uint8_t level;
    uint32_t timeStamp;
    uint32_t ms;
    Bytes bytes;
  } cases[] = {
      {1, 48000, false, 0, 0, 40, {0xD1, 0x00, 0x00, 0x00, 0x00, 0x10}},
      {0, 8000, true, 100, 0x7FFFFFF, 20, {0x10, 0xC9, 0xFF, 0xFF, 0xFF, 0x0F}},
      {3, 16000, false, 37, 0x1234567, 10, {0x53, 0x4A, 0x67, 0x45, 0x23, 0x01}},
      {2, 44100, false, 5, 1, 60, {0x92, 0x0A, 0x01, 0x00, 0x00, 0x18}},
      // Any other rate is coded as 16000, any other duration as 40 ms.
      {1, 22050, false, 0, 0, 30, {0x51, 0x00, 0x00, 0x00, 0x00, 0x10}},
      // The time stamp keeps its low 27 bits.
      {1, 48000, false, 0, 0xF8000001, 20, {0xD1, 0x00, 0x01, 0x00, 0x00, 0x08}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Write(c.codec, c.rate, c.stereo, c.level, c.timeStamp, c.ms), c.bytes)
        << "codec " << int(c.codec) << " rate " << c.rate << " ms " << c.ms;
  }
}

TEST(AudioPacketHeader, ParseReadsWhatWriteWrote) {
  // Six header bytes, two extension bytes and one byte of payload, the least that parses with this
  // extension.
  uint8_t packet[9] = {};
  AudioPacketHeader written;
  written.codecId = 3;
  written.levelMode = 1;
  written.rateCode = 1;
  written.level = 99;
  written.timeStamp = 0x5A5A5A5;
  written.durationCode = 3;
  written.extensionBytes = 2;
  audio_filter::WriteAudioPacketHeader(written, packet);
  AudioPacketHeader read;
  uint32_t offset = 0;
  ASSERT_TRUE(audio_filter::ParseAudioPacketHeader(packet, sizeof packet, &read, &offset));
  // The payload starts after the extension: 6 + 2.
  EXPECT_EQ(offset, 8u);
  EXPECT_EQ(read.codecId, 3);
  EXPECT_EQ(read.level, 99);
  EXPECT_EQ(read.timeStamp, 0x5A5A5A5u);
  EXPECT_EQ(audio_filter::AudioDurationOfCode(read.durationCode), 60u);
  EXPECT_EQ(audio_filter::AudioRateOfCode(read.rateCode), 16000u);
}

TEST(AudioPacketHeader, RefusesPacketsWithoutPayload) {
  uint8_t packet[16] = {};
  AudioPacketHeader header;
  header.extensionBytes = 7;
  audio_filter::WriteAudioPacketHeader(header, packet);
  AudioPacketHeader read;
  // Header alone, header plus too few extension bytes, header plus extension only.
  for (uint32_t length : {0u, 5u, 6u, 7u, 13u}) {
    EXPECT_FALSE(audio_filter::ParseAudioPacketHeader(packet, length, &read, nullptr)) << length;
  }
  // 6 + 7 + 1: one payload byte is enough. The null last argument shows that the offset is
  // optional.
  EXPECT_TRUE(audio_filter::ParseAudioPacketHeader(packet, 14, &read, nullptr));
  EXPECT_FALSE(audio_filter::ParseAudioPacketHeader(nullptr, 14, &read, nullptr));
}

}  // namespace
