// The audio test's wave files, read back by soxi.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "windows/client/base/WaveFileWriter.h"

namespace {

// Runs soxi with one option on the file and returns the first line it prints, with trailing
// newlines and spaces cut so it compares equal to a plain literal. A non-zero exit status fails
// the test.
std::string RunSoxi(const char* option, const std::string& path) {
  const std::string command = std::string("soxi ") + option + " " + path;
  std::FILE* pipe = popen(command.c_str(), "r");
  char line[128] = {};
  const bool read = std::fgets(line, sizeof line, pipe) != nullptr;
  EXPECT_EQ(pclose(pipe), 0) << command;
  std::string text = read ? line : "";
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

TEST(WaveFileWriter, OneSecondOfMono16kHzReadsBackInSoxi) {
  const std::string path = testing::TempDir() + "wavewriter-one-second.wav";
  WaveFileWriter writer;
  // 32000 bytes per second is 16000 samples of 2 bytes each.
  writer.m_format = {1, 1, 16000, 32000, 16};
  ASSERT_TRUE(writer.Open(path));
  std::vector<int16_t> samples(16000);
  // A ramp from -8192 up to 63 * 256 - 8192 = 7936, starting again after 64 samples.
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = int16_t((i % 64) * 256 - 8192);
  ASSERT_TRUE(writer.Write(samples.data(), samples.size() * sizeof(int16_t)));
  ASSERT_TRUE(writer.Finish());

  struct stat info {};
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  // 44 header bytes plus 32000 bytes of samples.
  EXPECT_EQ(info.st_size, 32044);
  std::FILE* file = std::fopen(path.c_str(), "rb");
  uint8_t header[44] = {};
  ASSERT_EQ(std::fread(header, 1, 44, file), 44u);
  std::fclose(file);
  // Header numbers are stored lowest byte first.
  auto u32 = [&](int at) { return header[at] | header[at + 1] << 8 | header[at + 2] << 16 | header[at + 3] << 24; };
  // The RIFF size leaves out its own first 8 bytes: 32044 - 8 = 32036.
  EXPECT_EQ(u32(4), 32036);
  EXPECT_EQ(u32(40), 32000);

  EXPECT_EQ(RunSoxi("-r", path), "16000");
  EXPECT_EQ(RunSoxi("-c", path), "1");
  EXPECT_EQ(RunSoxi("-s", path), "16000");
  EXPECT_EQ(RunSoxi("-b", path), "16");
  std::remove(path.c_str());
}

TEST(WaveFileWriter, FinishWithoutOpenFails) {
  WaveFileWriter writer;
  // No Open came before, so both calls must fail.
  EXPECT_FALSE(writer.Finish());
  EXPECT_FALSE(writer.Write("x", 1));
  EXPECT_FALSE(writer.Open("/nonexistent-folder/x.wav"));
}

}  // namespace
