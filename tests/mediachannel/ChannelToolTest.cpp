/*
 * Runs the command-line tool as a separate process against channels this test has made, and
 * compares its output and exit code. The tool must only look: it may neither take frames from a
 * channel nor create one that is missing.
 */
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/wait.h>

#include <filesystem>

#include <string>
#include <vector>

#include "tests/mediachannel/ChannelTestKit.h"
#include "windows/common/mediachannel/ChannelReader.h"
#include "windows/common/mediachannel/OutputStream.h"

using namespace channeltest;

namespace {

// Returns standard output and standard error together. The status is the wait status from pclose,
// to be read with WIFEXITED and WEXITSTATUS, or -1 when the pipe could not be opened.
std::string RunTool(const std::string& arguments, int* status) {
  const std::string command = std::string(ASSISTANTCTL_PATH) + " " + arguments + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  std::string out;
  char buffer[512];
  while (pipe != nullptr && fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
  *status = pipe != nullptr ? pclose(pipe) : -1;
  return out;
}

TEST(AssistantCtlChannel, PrintsTheHeaderAndTheUnreadDescriptors) {
  const uint32_t port = UniquePort();
  meetingcore::OutputStream writer;
  ASSERT_EQ(writer.Open(2, port), 0u);
  std::vector<uint8_t> frame(32, 0);
  // The shift binds before the OR, so the size word holds the width 640 in its low half and the
  // height 480 in its high half.
  for (uint32_t user = 1; user <= 3; ++user) writer.Write(2, 0xF0, frame.data(), 32, user, 640 | 480 << 16);
  mediachannel::ChannelReader reader;
  ASSERT_TRUE(reader.Open(2, port));
  mediachannel::Descriptor d;
  const uint8_t* data = nullptr;
  ASSERT_EQ(reader.Take(100, &d, &data), mediachannel::ChannelReader::Next::kFrame);
  reader.Done();
  int status = 0;
  const std::string out = RunTool("channel --port " + std::to_string(port) + " --type 2", &status);
  EXPECT_EQ(status, 0) << out;
  // One frame was taken, so the cursor is 1 and descriptors 1 and 2 remain, for users 2 and 3.
  // Frames of 32 bytes lie one after another, at offsets 32 and 64.
  EXPECT_EQ(out, "channel 2 port " + std::to_string(port) +
                     " data 67108864 cursor 1 count 3 unread 2\n"
                     "1 type 2 id 240 user 2 length 32 size 640x480 offset 32\n"
                     "2 type 2 id 240 user 3 length 32 size 640x480 offset 64\n");
  // Looking did not take anything: the reader still gets the next frame.
  ASSERT_EQ(reader.Take(100, &d, &data), mediachannel::ChannelReader::Next::kFrame);
  EXPECT_EQ(d.userId, 2u);
}

TEST(AssistantCtlChannel, RefusesWhatItCannotShow) {
  // A fresh port that nothing opens, so the first case fails for want of a channel and not for its
  // arguments. That gives exit code 1, while arguments the tool cannot accept give 2; 4294967296
  // is one more than 32 bits can hold.
  const std::string missingPort = std::to_string(UniquePort());
  struct Case {
    std::string arguments;
    int exitCode;
  };
  const Case cases[] = {
      {"channel --port " + missingPort + " --type 3", 1},  // no such channel
      {"channel --port " + missingPort + " --type 4", 2},  // no such type
      {"channel --port 12a --type 3", 2},
      {"channel --port 4294967296 --type 3", 2},
      {"channel --type 3", 2},
      {"status", 2},
  };
  for (const Case& c : cases) {
    int status = 0;
    const std::string out = RunTool(c.arguments, &status);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == c.exitCode) << c.arguments << ": " << out;
  }
  EXPECT_FALSE(std::filesystem::exists(ShmPath(mediachannel::MappingName(3, std::stoul(missingPort)))))
      << "looking made nothing";
}

}  // namespace
