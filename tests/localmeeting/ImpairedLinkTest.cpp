// Two CorvalinkMac members of a local meeting, both sending the virtual camera and
// speaking at once, one of them reaching the stream server over UDP through the
// impairment relay at 5 % loss and 40 ms delay each way (localmeeting --stream-via):
// each keeps receiving the other's pictures through the whole run, no second without
// one, each a close match of the sent picture of its number scaled as the sender scaled
// it, and the sound each plays follows the other's speech.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "mac/CorvalinkMac/TestPicture.h"
#include "tests/localmeeting/LocalMeetingRuns.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FreePort.h"
#include "tests/support/ImpairmentRelay.h"
#include "tests/support/ReceivedMediaChecks.h"
#include "tests/support/TempDir.h"
#include "tests/support/XvfbServer.h"

// Named: the unity build compiles it beside the suite's other files.
namespace impaired_link {

namespace fs = std::filesystem;
// The whole run, waits included, ends within this.
constexpr auto kRunLimit = std::chrono::seconds(88);
constexpr double kSettleMs = 4000;

// The "stats: video N frames/s" of each second, in order.
std::vector<int> FramesPerSecond(const std::string& said) {
  std::vector<int> seconds;
  for (size_t at = said.find("stats: video "); at != std::string::npos; at = said.find("stats: video ", at + 1)) {
    int frames = 0;
    if (std::sscanf(said.c_str() + at, "stats: video %d frames/s", &frames) == 1) seconds.push_back(frames);
  }
  return seconds;
}

class ImpairedLink : public ::testing::Test {
 protected:
  std::unique_ptr<testsupport::ChildProcess> Join(const std::string& name, int seconds) {
    const std::vector<std::string> argv = localmeetingtest::ClientCommand(
        dir, name, xvfb.display(),
        {"--config", dir / "client.conf", "--join", "801", "--name", name, "--virtual-camera", "--mic-file",
         dir / (name + ".wav"), "--dump-received", dir / (name + ".dump"), "--stats", "--leave-after",
         std::to_string(seconds)});
    return std::make_unique<testsupport::ChildProcess>(argv, dir / (name + ".out"));
  }
  // The users localmeeting let into room 801, in the order they entered.
  std::vector<std::string> Entered() const {
    return localmeetingtest::EnteredUsers(testsupport::ReadFile(dir / "localmeeting.out"), "801");
  }
  // What is left of the run's time, in ms.
  int Left() const {
    return int(std::max<int64_t>(0, std::chrono::duration_cast<std::chrono::milliseconds>(
                                        m_end - std::chrono::steady_clock::now()).count()));
  }
  bool WaitEntered(size_t count) const {
    while (Left() > 0) {
      if (Entered().size() >= count) return true;
      testsupport::WaitForFileText("/dev/null", "never", 200);
    }
    return false;
  }
  // A field of localmeeting's ready line.
  std::string ReadyField(const std::string& key) const {
    const std::string printed = testsupport::ReadFile(dir / "localmeeting.out");
    const size_t at = printed.find(" " + key + "=");
    if (at == std::string::npos) return "";
    const size_t from = at + key.size() + 2;
    return printed.substr(from, printed.find_first_of(" \n", from) - from);
  }

  testsupport::TempDir dir;
  testsupport::XvfbServer xvfb{"1280x800x24"};
  const std::chrono::steady_clock::time_point m_end = std::chrono::steady_clock::now() + kRunLimit;
};

TEST_F(ImpairedLink, VideoKeepsPlayingAndSpeechStaysIntelligibleThroughFivePercentLossAnd40MsDelay) {
  ASSERT_FALSE(xvfb.display().empty());
  const uint16_t via = testsupport::FreePort();
  testsupport::ChildProcess servers({"/usr/bin/env", "CORVALINK_HOME=" + (dir / "servers"), LOCALMEETING_PATH,
                                     "--config", dir / "client.conf", "--stream-via", std::to_string(via)},
                                    dir / "localmeeting.out");
  ASSERT_TRUE(testsupport::WaitForFileText(dir / "localmeeting.out", "localmeeting ready ", Left()))
      << testsupport::ReadFile(dir / "localmeeting.out");
  EXPECT_EQ(ReadyField("stream-via"), "127.0.0.1:" + std::to_string(via));
  const std::string streams = ReadyField("stream-server");
  ASSERT_NE(streams.rfind(':'), std::string::npos) << testsupport::ReadFile(dir / "localmeeting.out");
  testsupport::ImpairmentConfig impairment;
  impairment.loss = 0.05;
  impairment.delayMs = 40;
  impairment.seed = 229;
  impairment.lifetimeMs = 120000;
  impairment.listenPort = via;
  testsupport::ImpairmentRelay relay(testsupport::ImpairmentRelay::Proto::Udp,
                                     uint16_t(std::stoi(streams.substr(streams.rfind(':') + 1))), impairment);
  ASSERT_TRUE(relay.Start());

  testsupport::Shell("espeak-ng -s 150 -w '" + (dir / "Erin.wav") +
                     "' 'The quick brown fox jumps over the lazy dog by the river' >/dev/null 2>&1");
  testsupport::Shell("espeak-ng -v en+m3 -s 140 -w '" + (dir / "Frank.wav") +
                     "' 'Peter Piper picked a peck of pickled peppers from the garden' >/dev/null 2>&1");
  ASSERT_TRUE(fs::exists(dir / "Erin.wav") && fs::exists(dir / "Frank.wav")) << "espeak-ng missing";
  // Erin enters first: hers is the link through the relay.
  auto erin = Join("Erin", 28);
  ASSERT_TRUE(WaitEntered(1)) << testsupport::ReadFile(dir / "Erin.out");
  auto frank = Join("Frank", 24);
  ASSERT_TRUE(WaitEntered(2)) << testsupport::ReadFile(dir / "Frank.out");
  EXPECT_EQ(frank->Wait(Left()), 0) << testsupport::ReadFile(dir / "Frank.out");
  EXPECT_EQ(erin->Wait(Left()), 0) << testsupport::ReadFile(dir / "Erin.out");
  relay.Stop();
  // Erin's media went through the relay both ways, and lost some.
  const testsupport::ImpairmentStats up = relay.toTarget(), down = relay.toClient();
  std::printf("relay: up %llu seen %llu dropped, down %llu seen %llu dropped\n", (unsigned long long)up.seen,
              (unsigned long long)up.dropped, (unsigned long long)down.seen, (unsigned long long)down.dropped);
  EXPECT_GE(up.seen, 1000u);
  EXPECT_GE(down.seen, 1000u);
  EXPECT_GT(up.dropped, up.seen / 40);
  EXPECT_GT(down.dropped, down.seen / 40);

  // Each member's media sessions went over UDP, Erin's to the relay and Frank's to
  // the stream server itself; their senders and receivers retransmit what was lost: the
  // configuration centre's switch reached the media path.
  for (const auto& [name, port] : {std::pair{"Erin", std::to_string(via)},
                                   std::pair{"Frank", streams.substr(streams.rfind(':') + 1)}}) {
    const std::string logs = "'" + (dir / name) + "'/home/Documents/log/*/";
    const std::string net = testsupport::ShellOutput(std::string(LOGDECODE_PATH) + " " + logs + "KQNet-*.log 2>&1");
    const auto count = [&net](const std::string& text) {
      size_t found = 0;
      for (size_t at = net.find(text); at != std::string::npos; at = net.find(text, at + 1)) ++found;
      return found;
    };
    const size_t sessions = count("addrlink = UDP:127.0.0.1:" + port + ";");
    EXPECT_GE(sessions, 4u) << name << ": camera and microphone, sent and received\n" << net.substr(0, 3000);
    EXPECT_EQ(count("addrlink = UDP:"), sessions) << name << ": every media session there";
    EXPECT_EQ(count("addrlink = KCP:"), 0u) << name;
    const std::string quality = testsupport::ShellOutput(std::string(LOGDECODE_PATH) + " " + logs + "AVQuality-*.log 2>&1");
    EXPECT_NE(quality.find("SetNackParam NACK enable[1] media type 2,stmid"), std::string::npos) << name << quality;
    EXPECT_EQ(quality.find("NACK enable[0]"), std::string::npos) << name << quality.substr(0, 3000);
  }
  for (const auto& [listener, speaker] : {std::pair{"Erin", "Frank"}, std::pair{"Frank", "Erin"}}) {
    SCOPED_TRACE(listener);
    const std::string folder = dir / (std::string(listener) + ".dump");
    std::vector<std::string> videos;
    std::error_code failed;
    for (const auto& entry : fs::directory_iterator(folder, failed))
      if (entry.path().extension() == ".y4m") videos.push_back(entry.path().string());
    // video-<user>.y4m, then -2, -3 ... as the size changed.
    std::sort(videos.begin(), videos.end(), [](const std::string& a, const std::string& b) {
      return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
    ASSERT_FALSE(videos.empty()) << "no picture received";
    std::vector<int> numbers;
    for (const std::string& file : videos) {
      testsupport::Y4mVideo video;
      std::string error;
      ASSERT_TRUE(testsupport::ReadY4m(file, &video, &error)) << error;
      std::vector<int> read;
      const testsupport::VideoMatch match = testsupport::MatchReceivedVideo(video, &read);
      std::printf("%s: %s %dx%d, %zu frames, %zu numbered, worst %.1f dB, mean %.1f dB\n", listener,
                  fs::path(file).filename().c_str(), video.width, video.height, match.frames, match.numbered,
                  match.worstPsnr, match.meanPsnr);
      EXPECT_GE(match.numbered * 10, match.frames * 9) << file << ": pictures whose number could not be read";
      if (match.numbered) {
        EXPECT_GE(match.worstPsnr, 25) << file << ", mean " << match.meanPsnr << " dB";
      }
      for (int number : read)
        if (number >= 0) numbers.push_back(number);
    }
    // The pictures keep coming: between any two the camera made at most a second's
    // worth, in order, over most of the time the two were together.
    ASSERT_GE(numbers.size(), 2u);
    size_t widest = 0;
    for (size_t i = 1; i < numbers.size(); ++i)
      if (numbers[i] - numbers[i - 1] > numbers[widest + 1] - numbers[widest]) widest = i - 1;
    EXPECT_LE(numbers[widest + 1] - numbers[widest], corvalinkmac::kVirtualCameraFps)
        << "frame numbers apart after the " << widest + 1 << "th picture (" << numbers[widest] << "), at most a second";
    EXPECT_TRUE(std::is_sorted(numbers.begin(), numbers.end()));
    EXPECT_GE(numbers.back() - numbers.front(), 15 * corvalinkmac::kVirtualCameraFps) << "fifteen seconds and more";
    // And each second from the first picture to the last had some.
    const std::vector<int> seconds = FramesPerSecond(testsupport::ReadFile(dir / (std::string(listener) + ".out")));
    const auto first = std::find_if(seconds.begin(), seconds.end(), [](int frames) { return frames > 0; });
    ASSERT_NE(first, seconds.end());
    const auto last = std::find_if(seconds.rbegin(), seconds.rend(), [](int frames) { return frames > 0; }).base();
    EXPECT_EQ(std::count(first, last, 0), 0) << "a second without a picture";
    EXPECT_GE(last - first, 15) << "seconds with pictures";

    testsupport::Sound sent, played;
    std::string error;
    ASSERT_TRUE(testsupport::ReadWavFile(dir / (std::string(speaker) + ".wav"), &sent, &error)) << error;
    ASSERT_TRUE(testsupport::ReadWavFile(folder + "/audio.wav", &played, &error)) << error;
    // Each window finds its own delay into the loop, so the two ends' start times are not needed.
    const testsupport::SpeechWindows speech = testsupport::MatchLoopedSpeech(sent, played, 0, kSettleMs);
    std::string each;
    for (double s : speech.correlations) each += " " + std::to_string(s).substr(0, 4);
    std::printf("%s plays %s's speech: median %.2f over%s\n", listener, speaker, speech.correlation, each.c_str());
    EXPECT_GE(speech.correlations.size(), 8u) << "some windows of sound";
    EXPECT_GE(speech.correlation, 0.7) << "the other's speech";
  }
}

}  // namespace impaired_link
