/*
 * Builds WAV images byte by byte in memory and checks which of them ParseWav accepts and what it
 * reads from them. The little-endian helpers feed Format and Riff, so a case can state a chunk
 * size that disagrees with the bytes that follow. A second test runs the other way, passing
 * MakeWav's output back through ParseWav.
 */
#include <gtest/gtest.h>

#include <string>

#include "tools/aectool/Wav.h"

namespace {

// Lowest byte first, so Le32(6) gives 06 00 00 00. The braces build the string from a list of
// characters, which keeps the zero bytes.
std::string Le32(uint32_t v) { return {char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }
std::string Le16(uint16_t v) { return {char(v), char(v >> 8)}; }

std::string Format(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits) {
  return "fmt " + Le32(16) + Le16(tag) + Le16(channels) + Le32(rate) + Le32(rate * channels * bits / 8) +
         Le16(uint16_t(channels * bits / 8)) + Le16(bits);
}

// The RIFF size counts the four bytes of "WAVE" and the chunks, but not the eight bytes before it.
std::string Riff(const std::string& chunks) { return "RIFF" + Le32(uint32_t(4 + chunks.size())) + "WAVE" + chunks; }

TEST(WavReader, TakesPcmChunksAndRefusesTheRest) {
  const std::string samples = Le16(1) + Le16(0xFFFF) + Le16(300);
  struct Case {
    const char* name;
    std::string file;
    bool ok;
    size_t count;
  } cases[] = {
      {"plain", Riff(Format(1, 1, 48000, 16) + "data" + Le32(6) + samples), true, 3},
      {"odd chunk padded before data", Riff(Format(1, 1, 48000, 16) + "LIST" + Le32(3) + "abc" + std::string(1, '\0') +
                                            "data" + Le32(6) + samples),
       true, 3},
      {"streamed size past the end", Riff(Format(1, 1, 48000, 16) + "data" + Le32(0xFFFFFFFF) + samples), true, 3},
      {"sox's streamed size", Riff(Format(1, 1, 48000, 16) + "data" + Le32(0x7FFFF000) + samples), true, 3},
      {"cut short", Riff(Format(1, 1, 48000, 16) + "data" + Le32(600) + samples), false, 0},
      {"cut short by one byte", Riff(Format(1, 1, 48000, 16) + "data" + Le32(7) + samples), false, 0},
      {"odd chunk running past the end", Riff(Format(1, 1, 48000, 16) + "LIST" + Le32(0xFFFFFFFF) + "abc"), false, 0},
      {"eight-bit", Riff(Format(1, 1, 8000, 8) + "data" + Le32(2) + "ab"), false, 0},
      {"data before format", Riff("data" + Le32(6) + samples + Format(1, 1, 48000, 16)), false, 0},
      {"short format", Riff("fmt " + Le32(4) + "abcd"), false, 0},
      {"not RIFF", "RIFX" + Le32(4) + "WAVE", false, 0},
  };
  for (const Case& c : cases) {
    aectool::WavAudio audio;
    std::string reason;
    const bool ok =
        aectool::ParseWav(reinterpret_cast<const uint8_t*>(c.file.data()), c.file.size(), &audio, &reason);
    EXPECT_EQ(ok, c.ok) << c.name << ": " << reason;
    if (!ok) continue;
    ASSERT_EQ(audio.samples.size(), c.count) << c.name;
    // The count asserted above is 3, so index 1 exists. Its bytes are FF FF, which must be read as
    // a signed value.
    EXPECT_EQ(audio.samples[1], -1) << c.name;
    EXPECT_EQ(audio.sampleRate, 48000u) << c.name;
  }
}

TEST(WavReader, ReadsBackWhatItWrites) {
  const aectool::WavAudio audio{44100, 2, {0, -1, 32767, -32768, 300, -300}};
  const std::vector<uint8_t> image = aectool::MakeWav(audio);
  // A 44-byte header, then six 16-bit samples.
  ASSERT_EQ(image.size(), 44u + 12u);
  aectool::WavAudio again;
  std::string reason;
  ASSERT_TRUE(aectool::ParseWav(image.data(), image.size(), &again, &reason)) << reason;
  EXPECT_EQ(again.samples, audio.samples);
  EXPECT_EQ(again.sampleRate, 44100u);
  EXPECT_EQ(again.channels, 2);
}

}  // namespace
