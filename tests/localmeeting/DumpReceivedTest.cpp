// Two CorvalinkMac clients in room 801 of a local meeting, each sending the
// virtual camera and espeak-ng speech and writing what it received with --dump-received:
// ffprobe reads each file at the size in its header, the video is the other member's camera, its
// frames carry the other's frame numbers in order, and the WAV holds the other's speech
// where it is spoken (Frank's; Erin is silent, which Frank's WAV holds). One leaves by --leave-after, the other is ended with SIGTERM:
// both leave the meeting and their files are whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "mac/CorvalinkMac/DumpFiles.h"
#include "mac/CorvalinkMac/MediaDevices.h"
#include "tests/localmeeting/LocalMeetingRuns.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"
#include "tests/support/XvfbServer.h"

// Named: the unity build compiles it beside the suite's other files.
namespace dump_received {

namespace fs = std::filesystem;
constexpr int kStartMs = 30000;
constexpr int kJoinMs = 40000;

uint32_t Le32At(const std::string& bytes, size_t at) {
  return uint32_t(uint8_t(bytes[at])) | uint32_t(uint8_t(bytes[at + 1])) << 8 | uint32_t(uint8_t(bytes[at + 2])) << 16 |
         uint32_t(uint8_t(bytes[at + 3])) << 24;
}

// 16-bit mono samples of a WAV file of the canonical 44-byte layout, and its rate.
std::vector<int16_t> WavSamples(const std::string& bytes, int* rate) {
  if (bytes.size() < 44 || bytes.compare(0, 4, "RIFF") != 0) return {};
  *rate = int(Le32At(bytes, 24));
  std::vector<int16_t> samples((bytes.size() - 44) / 2);
  std::memcpy(samples.data(), bytes.data() + 44, samples.size() * 2);
  return samples;
}

// RMS of each 20 ms.
std::vector<double> Envelope(const std::vector<int16_t>& samples, int rate) {
  const size_t window = size_t(std::max(1, rate / 50));
  std::vector<double> envelope;
  for (size_t at = 0; at + window <= samples.size(); at += window) {
    double sum = 0;
    for (size_t i = at; i < at + window; ++i) sum += double(samples[i]) * samples[i];
    envelope.push_back(std::sqrt(sum / double(window)));
  }
  return envelope;
}

// How well the played envelope follows the looped sent one: the median, over the 2 s
// stretches (a second apart) of the span where sound played, of each stretch's best
// correlation at its own delay, as the receiver's jitter buffer moves the delay. The
// share of that span's 20 ms windows that are loud in *loudShare.
double SpeechCorrelation(const std::vector<double>& received, const std::vector<double>& sent, double* loudShare) {
  *loudShare = 0;
  if (received.empty() || sent.empty()) return 0;
  const double loudest = *std::max_element(received.begin(), received.end());
  size_t first = received.size(), last = 0, loud = 0;
  for (size_t k = 0; k < received.size(); ++k)
    if (received[k] > loudest * 0.05) first = std::min(first, k), last = k, ++loud;
  constexpr size_t kStretch = 100, kStep = 50;
  if (first >= last || last - first + 1 < kStretch) return 0;
  *loudShare = double(loud) / double(last - first + 1);
  std::vector<double> stretches;
  for (size_t from = first; from + kStretch <= last + 1; from += kStep)
    stretches.push_back(localmeetingtest::BestLoopedCorrelation(received, from, kStretch, sent));
  std::sort(stretches.begin(), stretches.end());
  return stretches[stretches.size() / 2];
}

// A Y4M file's pictures: their size from the header, and the virtual camera's frame
// number each carries (-1 where none reads). The picture is scaled back to the camera's
// size first, as the capture may send it smaller.
struct Pictures {
  int width = 0, height = 0;
  std::vector<int> numbers;
  bool whole = false;  // whole frames only
};
Pictures ReadPictures(const std::string& bytes) {
  Pictures pictures;
  const size_t header = bytes.find('\n');
  if (header == std::string::npos ||
      std::sscanf(bytes.c_str(), "YUV4MPEG2 W%d H%d ", &pictures.width, &pictures.height) != 2 || pictures.width <= 0 ||
      pictures.height <= 0)
    return pictures;
  const int w = pictures.width, h = pictures.height;
  const size_t frameBytes = size_t(w) * h + 2 * size_t((w + 1) / 2) * ((h + 1) / 2);
  const int cw = corvalinkmac::kVirtualCameraWidth, ch = corvalinkmac::kVirtualCameraHeight;
  std::vector<uint8_t> bgra(size_t(cw) * ch * 4);
  size_t at = header;
  while (at + 7 + frameBytes <= bytes.size() && bytes.compare(at + 1, 6, "FRAME\n") == 0) {
    const uint8_t* luma = reinterpret_cast<const uint8_t*>(bytes.data() + at + 7);
    // The number's band is black and white: its luma alone reads as grey.
    for (int y = 0; y < ch; ++y)
      for (int x = 0; x < cw; ++x) {
        uint8_t* p = &bgra[(size_t(y) * cw + x) * 4];
        p[0] = p[1] = p[2] = luma[size_t(y * h / ch) * w + size_t(x * w / cw)];
      }
    pictures.numbers.push_back(corvalinkmac::ReadFrameNumber(bgra.data(), cw, ch, cw * 4));
    at += 6 + frameBytes;
  }
  pictures.whole = at + 1 == bytes.size();
  return pictures;
}

class DumpReceived : public ::testing::Test {
 protected:
  std::vector<std::string> Command(const std::string& name, const std::vector<std::string>& args) {
    return localmeetingtest::ClientCommand(dir, name, xvfb.display(), args);
  }
  std::vector<std::string> Entered() const {
    return localmeetingtest::EnteredUsers(testsupport::ReadFile(dir / "localmeeting.out"), "801");
  }
  bool WaitEntered(size_t count) const {
    for (int waited = 0; waited < kJoinMs; waited += 200) {
      if (Entered().size() >= count) return true;
      testsupport::WaitForFileText("/dev/null", "never", 200);
    }
    return false;
  }

  testsupport::TempDir dir;
  testsupport::XvfbServer xvfb{"1280x800x24"};
};

TEST_F(DumpReceived, EachWritesTheOthersPicturesAndSpeechAndTheFilesAreWholeAfterALeaveAndASigterm) {
  ASSERT_FALSE(xvfb.display().empty());
  testsupport::ChildProcess servers({"/usr/bin/env", "CORVALINK_HOME=" + (dir / "servers"), LOCALMEETING_PATH,
                                     "--config", dir / "client.conf"},
                                    dir / "localmeeting.out");
  ASSERT_TRUE(testsupport::WaitForFileText(dir / "localmeeting.out", "localmeeting ready ", kStartMs))
      << testsupport::ReadFile(dir / "localmeeting.out");
  // Frank speaks and Erin is silent: Erin's WAV holds Frank's speech alone, and Frank's
  // stays quiet (double talk has its own test).
  testsupport::Shell("espeak-ng -s 150 -w '" + (dir / "Frank.wav") +
                     "' 'The quick brown fox jumps over the lazy dog by the river' >/dev/null 2>&1");
  ASSERT_TRUE(fs::exists(dir / "Frank.wav"));
  {
    corvalinkmac::WavFile silence;
    ASSERT_TRUE(silence.Open(dir / "Erin.wav", 22050, 1));
    const std::vector<int16_t> zeros(22050 * 3, 0);
    silence.Append(zeros.data(), zeros.size());
  }
  const auto join = [&](const std::string& name, std::vector<std::string> more) {
    std::vector<std::string> args = {"--config", dir / "client.conf", "--join", "801", "--name", name,
                                     "--virtual-camera", "--mic-file", dir / (name + ".wav"), "--dump-received", dir / (name + ".dump")};
    args.insert(args.end(), more.begin(), more.end());
    return std::make_unique<testsupport::ChildProcess>(Command(name, args), dir / (name + ".out"));
  };
  auto erin = join("Erin", {});
  ASSERT_TRUE(WaitEntered(1)) << testsupport::ReadFile(dir / "Erin.out");
  auto frank = join("Frank", {"--leave-after", "14"});
  ASSERT_TRUE(WaitEntered(2)) << testsupport::ReadFile(dir / "Frank.out");
  EXPECT_EQ(frank->Wait(kJoinMs), 0) << testsupport::ReadFile(dir / "Frank.out");
  // Ctrl+C or SIGTERM: the meeting is left and the run ends as a quit does.
  ASSERT_TRUE(erin->Signal(SIGTERM));
  EXPECT_EQ(erin->Wait(15000), 0) << testsupport::ReadFile(dir / "Erin.out");
  EXPECT_NE(testsupport::ReadFile(dir / "Erin.out").find("left\n"), std::string::npos)
      << testsupport::ReadFile(dir / "Erin.out");

  const std::vector<std::string> users = Entered();
  ASSERT_EQ(users.size(), 2u);
  struct Member {
    const char* name;
    std::string other, otherName;
  };
  for (const Member& member : {Member{"Erin", users[1], "Frank"}, Member{"Frank", users[0], "Erin"}}) {
    SCOPED_TRACE(member.name);
    const std::string folder = dir / (std::string(member.name) + ".dump");
    // The other's camera only, never the own preview: video-<other>.y4m, then
    // video-<other>-2.y4m and on for each new size.
    std::vector<std::string> videos;
    bool sound = false;
    for (const auto& entry : fs::directory_iterator(folder)) {
      const std::string name = entry.path().filename();
      if (name == "audio.wav") sound = true;
      else videos.push_back(name);
    }
    // "video-<other>.y4m" before "video-<other>-2.y4m": the shorter name first.
    std::sort(videos.begin(), videos.end(), [](const std::string& a, const std::string& b) {
      return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
    EXPECT_TRUE(sound);
    ASSERT_FALSE(videos.empty());
    for (size_t i = 0; i < videos.size(); ++i)
      EXPECT_EQ(videos[i], "video-" + member.other + (i ? "-" + std::to_string(i + 1) : std::string()) + ".y4m");
    std::vector<int> numbers;
    for (const std::string& name : videos) {
      const Pictures pictures = ReadPictures(testsupport::ReadFile(folder + "/" + name));
      EXPECT_TRUE(pictures.whole) << name;
      EXPECT_EQ(testsupport::ShellOutput("ffprobe -v error -count_frames -show_entries "
                                         "stream=codec_name,width,height,nb_read_frames -of compact=p=0 '" +
                                         folder + "/" + name + "'"),
                "codec_name=rawvideo|width=" + std::to_string(pictures.width) + "|height=" +
                    std::to_string(pictures.height) + "|nb_read_frames=" + std::to_string(pictures.numbers.size()) +
                    "\n")
          << name;
      numbers.insert(numbers.end(), pictures.numbers.begin(), pictures.numbers.end());
    }
    // Some ten seconds together at 15 frames a second.
    EXPECT_GE(numbers.size(), 90u);
    size_t read = 0, inOrder = 0;
    int previous = -1;
    for (int number : numbers) {
      if (number < 0) continue;
      ++read;
      inOrder += number > previous;
      previous = std::max(previous, number);
    }
    EXPECT_GE(read, numbers.size() * 9 / 10) << "each picture carries a frame number";
    EXPECT_GE(inOrder, read * 98 / 100) << "in the order the camera made them";
    const auto firstRead = std::find_if(numbers.begin(), numbers.end(), [](int n) { return n >= 0; });
    ASSERT_NE(firstRead, numbers.end());
    EXPECT_GE(read, size_t(previous - *firstRead + 1) * 85 / 100) << "from " << *firstRead << " to " << previous
                                                                  << ", few lost";

    const std::string wav = testsupport::ReadFile(folder + "/audio.wav");
    ASSERT_GE(wav.size(), 44u);
    EXPECT_EQ(Le32At(wav, 4), wav.size() - 8);
    EXPECT_EQ(Le32At(wav, 40), wav.size() - 44);
    EXPECT_EQ(testsupport::ShellOutput("ffprobe -v error -show_entries stream=codec_name,sample_rate,channels "
                                       "-of compact=p=0 '" + folder + "/audio.wav'"),
              "codec_name=pcm_s16le|sample_rate=48000|channels=1\n");
    int playedRate = 0;
    const std::vector<int16_t> samples = WavSamples(wav, &playedRate);
    ASSERT_EQ(playedRate, 48000);
    const std::vector<double> played = Envelope(samples, playedRate);
    EXPECT_GE(played.size(), 10u * 50) << "ten seconds and more";
    if (member.otherName == "Erin") {
      // Erin's silence, not Frank's own words.
      EXPECT_LT(*std::max_element(played.begin(), played.end()), 300) << "quiet";
      continue;
    }
    // Frank's words where he speaks.
    double loudShare = 0;
    int rate = 0;
    const std::vector<int16_t> theirs = WavSamples(testsupport::ReadFile(dir / "Frank.wav"), &rate);
    ASSERT_GT(rate, 0);
    const double correlation = SpeechCorrelation(played, Envelope(theirs, rate), &loudShare);
    EXPECT_GE(correlation, 0.7) << "the other's speech where sound was played";
    EXPECT_GE(loudShare, 0.5) << "played most of the time Frank was there";
    std::printf("%s: the other's speech %.2f, loud %.0f%% of the time\n", member.name, correlation, loudShare * 100);
  }
}

}  // namespace dump_received
