/*
 * Runs the stream server in a process of its own and checks that logins, audio and video get
 * through it over local TCP. Each test starts the server on port 0, takes the port it really got
 * from its captured output and builds the link from that. Later steps are paced by waiting, with a
 * time limit, for texts in the output files. The media tests start the publisher only after the
 * subscriber has logged in, then check the file the subscriber wrote.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"
#include "tests/wmultiavmp/AvmpTestHelpers.h"
#include "tests/wmultiavmp/ProbeSession.h"

namespace {

// The stream server in a process of its own answers a media session's login.
TEST(StreamServerToolTest, AnswersADirectLoginFromAnotherProcess) {
  // Declared first and so destroyed last, after the process object whose output goes into it.
  testsupport::TempDir dir;
  const std::string output = dir.path() + "/out.txt";
  testsupport::ChildProcess tool({AVMPTOOL_PATH, "streamserver", "--port", "0", "--app", "44"},
                                 output);
  ASSERT_TRUE(tool.Started());
  const uint16_t port = testsupport::WaitForListeningPort(output, 20000);
  ASSERT_NE(port, 0);

  // Must outlive the sender, which is given a pointer to its global interface.
  avmptest::TestGlobal globals;
  ASSERT_EQ(globals.result, S_OK);
  avmptest::ProbeSession sender(true, 0);
  sender.SetStreamKey("1001", 2, "0", 9);
  // 4242 is looked for in the server's output below, which ties the printed login to this session.
  sender.SetChannel(4242, 7);
  sender.SetGlobalInterface(&globals.global);
  const std::string link = "TCP:127.0.0.1:" + std::to_string(port) + ";";
  ASSERT_TRUE(sender.Connect(44, link.c_str(), 0));
  ASSERT_TRUE(avmptest::WaitFor([&] { return sender.IsLoggedIn(); }, 20000));
  // The server's text comes from another process and may reach the file after its answer reaches
  // this session, so the test waits for it and does not read just once.
  EXPECT_TRUE(testsupport::WaitForFileText(output, "login send direct session", 5000));
  EXPECT_TRUE(testsupport::WaitForFileText(output, "key 4242", 5000));
}

// Publish and subscribe, each in a process of its own, carry numbered audio frames
// through the stream server to the subscriber's file.
TEST(StreamServerToolTest, PublishedAudioReachesTheSubscribersFile) {
  testsupport::TempDir dir;
  const std::string serverOut = dir.path() + "/server.txt";
  testsupport::ChildProcess server({AVMPTOOL_PATH, "streamserver", "--port", "0", "--transport", "tcp"}, serverOut);
  ASSERT_TRUE(server.Started());
  const uint16_t port = testsupport::WaitForListeningPort(serverOut, 20000);
  ASSERT_NE(port, 0);
  const std::string link = "TCP:127.0.0.1:" + std::to_string(port) + ";";
  // Shared by both commands, so that publisher and subscriber name the same stream, token and
  // frame count.
  const std::vector<std::string> stream = {"--server", link, "--type", "audio", "--media-id", "1",
                                           "--stream", "s-77", "--token", "t-1", "--transport", "tcp",
                                           "--frames", "50", "--seconds", "20"};
  auto command = [&](const char* verb, std::vector<std::string> extra) {
    std::vector<std::string> argv = {AVMPTOOL_PATH, verb};
    argv.insert(argv.end(), stream.begin(), stream.end());
    argv.insert(argv.end(), extra.begin(), extra.end());
    return argv;
  };
  const std::string received = dir.path() + "/audio.bin";
  testsupport::ChildProcess subscriber(command("subscribe", {"--out", received}), dir.path() + "/sub.txt");
  // Without this wait the count of 50 would depend on frames sent before the subscriber had
  // joined.
  ASSERT_TRUE(testsupport::WaitForFileText(dir.path() + "/sub.txt", "logged in", 20000));
  testsupport::ChildProcess publisher(command("publish", {}), dir.path() + "/pub.txt");
  ASSERT_TRUE(testsupport::WaitForFileText(dir.path() + "/pub.txt", "sent 50 frames", 20000));
  ASSERT_TRUE(testsupport::WaitForFileText(dir.path() + "/sub.txt", "received 50", 20000));
  // Each frame: the 6-byte header, its number and 100 payload bytes.
  EXPECT_EQ(testsupport::ShellOutput("stat -c %s " + received), "5500\n");
  EXPECT_TRUE(testsupport::WaitForFileText(serverOut, "login send tlv", 5000));
  // Checked after the login line has appeared, so it cannot pass merely because the server has
  // printed nothing yet. When it passes it uses up the full 100 ms.
  EXPECT_FALSE(testsupport::WaitForFileText(serverOut, "t-1", 100)) << "tokens are never printed";
}

// A first-generation video stream of 250 frames, published and subscribed in processes
// of their own through the stream server, arrives whole: its last frame included.
TEST(StreamServerToolTest, PublishedVideoArrivesWithItsLastFrame) {
  testsupport::TempDir dir;
  const std::string clip = dir.path() + "/clip.h264";
  // 10 s at 25 frames a second gives the 250 frames expected below. A key frame comes at least
  // every 25 frames, and aud=1 puts a delimiter ahead of each frame in the raw stream.
  ASSERT_EQ(testsupport::Shell("timeout 60 ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc2=size=160x120:rate=25"
                               " -t 10 -c:v libx264 -preset veryfast -pix_fmt yuv420p -g 25 -x264-params aud=1 -f h264 " +
                               clip),
            0);
  const std::string serverOut = dir.path() + "/server.txt";
  testsupport::ChildProcess server({AVMPTOOL_PATH, "streamserver", "--port", "0", "--transport", "tcp"}, serverOut);
  ASSERT_TRUE(server.Started());
  const uint16_t port = testsupport::WaitForListeningPort(serverOut, 20000);
  ASSERT_NE(port, 0);
  const std::string link = "TCP:127.0.0.1:" + std::to_string(port) + ";";
  // No frame count here: only the subscriber is given one, while the publisher's 250 come from the
  // clip.
  const std::vector<std::string> stream = {"--server", link, "--type", "video", "--media-id", "1", "--stream", "s-78",
                                           "--token", "t-2", "--transport", "tcp", "--seconds", "40"};
  auto command = [&](const char* verb, std::vector<std::string> extra) {
    std::vector<std::string> argv = {AVMPTOOL_PATH, verb};
    argv.insert(argv.end(), stream.begin(), stream.end());
    argv.insert(argv.end(), extra.begin(), extra.end());
    return argv;
  };
  const std::string received = dir.path() + "/video.h264";
  testsupport::ChildProcess subscriber(command("subscribe", {"--out", received, "--frames", "250"}),
                                       dir.path() + "/sub.txt");
  ASSERT_TRUE(testsupport::WaitForFileText(dir.path() + "/sub.txt", "logged in", 20000));
  testsupport::ChildProcess publisher(command("publish", {"--video", clip}), dir.path() + "/pub.txt");
  ASSERT_TRUE(testsupport::WaitForFileText(dir.path() + "/pub.txt", "sent 250 frames", 40000));
  // Accepts any count, so a shortfall fails at the next check with the subscriber's output in the
  // message, and not by running out the 40 s. The newline in the next text keeps a longer number
  // from matching.
  ASSERT_TRUE(testsupport::WaitForFileText(dir.path() + "/sub.txt", "received ", 40000));
  EXPECT_TRUE(testsupport::WaitForFileText(dir.path() + "/sub.txt", "received 250\n", 100))
      << testsupport::ReadFile(dir.path() + "/sub.txt");
  // Counts frames by decoding the file, independently of the number the subscriber reports, so a
  // frame that was counted but stored incomplete can show up here.
  EXPECT_EQ(testsupport::ShellOutput("timeout 60 ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                                     "stream=nb_read_frames -of csv=p=0 " + received),
            "250\n");
}

}  // namespace
