/*
 * Runs the audiodev program, found through the AUDIODEV macro, as a shell command on the virtual
 * backend and judges it by its printed text, exit status and recorded files. Sound passes through
 * raw files in a temporary directory, so play reads what the test wrote and the test measures what
 * record left.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"

namespace {

std::string Audiodev(const std::string& args) { return std::string(AUDIODEV) + " " + args; }

TEST(AudiodevTool, ListsTheVirtualDevicesWithTheirDefaults) {
  EXPECT_EQ(testsupport::ShellOutput(Audiodev("list --backend virtual")),
            "output:\n* 100\tvirtual:speaker\tVirtual speaker\n"
            "input:\n* 101\tvirtual:mic\tVirtual microphone [usb]\n");
}

TEST(AudiodevTool, CommandsAnswerWithTheirExitCodes) {
  testsupport::TempDir dir;
  const std::string tone = dir.path() + "/tone.raw";
  {
    std::vector<int16_t> samples(4800, 1000);  // 0.1 s at 48 kHz
    // The stream closes at the end of this block, so the samples are in the file before the first
    // command plays them.
    std::ofstream out(tone, std::ios::binary);
    out.write(reinterpret_cast<const char*>(samples.data()), static_cast<std::streamsize>(samples.size() * 2));
  }
  struct Case {
    std::string args;
    int rc;
  } cases[] = {
      {"play " + tone + " --backend virtual", 0},
      {"play " + dir.path() + "/missing.raw --backend virtual", 1},
      {"volume 32768 --backend virtual", 0},
      {"volume 65536 --backend virtual", 1},  // out of range
      {"mute 1 --input --backend virtual", 0},
      {"volume --device virtual:none --backend virtual", 1},
      {"list --backend none", 2},
      {"shout --backend virtual", 2},
  };
  for (const Case& c : cases) {
    // The output is discarded and the status alone compared: 1 where a known command fails in its
    // work, 2 for an unknown command or backend.
    int status = testsupport::Shell(Audiodev(c.args) + " >/dev/null 2>&1");
    EXPECT_EQ(status, c.rc) << c.args;
  }
}

}  // namespace

namespace {

// A second recorded through the capture channel from a virtual microphone at its own
// rate: whole 1920-byte frames, about fifty of them.
TEST(AudiodevTool, RecordsWholeFramesAtEveryMicrophoneRate) {
  testsupport::TempDir dir;
  for (int rate : {44100, 16000}) {
    const std::string file = dir.path() + "/rec" + std::to_string(rate) + ".raw";
    ASSERT_EQ(std::system(Audiodev("record " + file + " --seconds 1 --backend virtual --rate " +
                                   std::to_string(rate)).c_str()),
              0);
    std::ifstream in(file, std::ios::binary | std::ios::ate);
    // The stream was opened at its end, so the position is the file size. A file that can't be
    // opened gives -1, which fails the remainder check.
    const long bytes = static_cast<long>(in.tellg());
    EXPECT_EQ(bytes % 1920, 0) << rate;
    // A 44100 Hz recording left unconverted would be 88200 bytes, about 45 frames, and fall
    // outside 47 to 53.
    EXPECT_NEAR(bytes / 1920, 50, 3) << rate;
  }
  EXPECT_NE(std::system(Audiodev("record " + dir.path() + "/x.raw --backend virtual --rate 1000").c_str()), 0);
}

}  // namespace
