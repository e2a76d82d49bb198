/*
 * Checks which WAV headers CheckWavHeader accepts, first on files that sox writes in various
 * formats, then on one accepted header with single fields altered. The first test shows the
 * formats as a real encoder lays them out; the second shows which fields decide the answer.
 */
#include <gtest/gtest.h>

#include <string>

#include "Sonvix/waudiofilter/PcmFormat.h"
#include "tests/support/AudioFixtures.h"
#include "tests/support/TempDir.h"

namespace {

TEST(CheckWavHeader, AcceptsOnlySixteenBitMonoOrStereoAtKnownRates) {
  struct Case {
    const char* soxOutput;  // sox options of the output file
    bool accepted;
  };
  // The refused rows break the rule on sample format (8-bit, then float), on rate (22050) and on
  // channel count (3).
  const Case cases[] = {
      {"-r 16000 -c 1 -b 16 -e signed-integer", true},
      {"-r 44100 -c 2 -b 16 -e signed-integer", true},
      {"-r 8000 -c 1 -b 16 -e signed-integer", true},
      {"-r 48000 -c 2 -b 16 -e signed-integer", true},
      {"-r 16000 -c 1 -b 8 -e unsigned-integer", false},
      {"-r 16000 -c 1 -b 32 -e floating-point", false},
      {"-r 22050 -c 1 -b 16 -e signed-integer", false},
      {"-r 16000 -c 3 -b 16 -e signed-integer", false},
  };
  testsupport::TempDir dir;
  for (const Case& c : cases) {
    const std::string path = dir / "file.wav";
    ASSERT_EQ(testsupport::Shell(std::string("sox -D -n ") + c.soxOutput + " '" + path + "' synth 0.1 sine 440"), 0) << c.soxOutput;
    const std::string header = testsupport::ReadFile(path);
    // CheckWavHeader gets a bare pointer and no length, so the caller must make sure that the
    // whole header is there.
    ASSERT_GE(header.size(), kWavHeaderBytes);
    EXPECT_EQ(CheckWavHeader(reinterpret_cast<const uint8_t*>(header.data())), c.accepted) << c.soxOutput;
  }
}

TEST(CheckWavHeader, EveryFieldItTestsCanRefuse) {
  const std::string path = testsupport::SoxSynthWav("0.1 sine 440", 16000, 1);
  ASSERT_FALSE(path.empty());
  const std::string good = testsupport::ReadFile(path).substr(0, kWavHeaderBytes);
  ASSERT_TRUE(CheckWavHeader(reinterpret_cast<const uint8_t*>(good.data())));
  struct Patch {
    size_t offset;
    std::string bytes;
    bool accepted;
  };
  // Numbers are little-endian, as in the file: 80 bb 00 00 is 0xBB80, 48000, and 22 56 00 00 is
  // 0x5622, 22050.
  const Patch patches[] = {
      {12, "fmt_", false},  // the sub-chunk id lost its blank
      {12, std::string("fmt\0", 4), false},
      {0, "RIFX", false},
      {8, "WAVF", false},
      {36, "LIST", false},
      {20, std::string("\3\0", 2), false},  // float, everything else as before
      {22, std::string("\0\0", 2), false},
      {24, std::string("\x80\xbb\0\0", 4), true},  // 48000
      {24, std::string("\x22\x56\0\0", 4), false},  // 22050
      {34, std::string("\x18\0", 2), false},
      {4, "\xff\xff\xff\xff", true},  // sizes and rates it ignores
      {28, "\0\0\0\0", true},
      {40, "\0\0\0\0", true},
  };
  for (const Patch& p : patches) {
    // A fresh copy for each patch, so a refusal comes from that patch alone and not from an
    // earlier one.
    std::string header = good;
    header.replace(p.offset, p.bytes.size(), p.bytes);
    EXPECT_EQ(CheckWavHeader(reinterpret_cast<const uint8_t*>(header.data())), p.accepted) << "offset " << p.offset;
  }
  // A null pointer is refused, not read.
  EXPECT_FALSE(CheckWavHeader(nullptr));
}

}  // namespace
