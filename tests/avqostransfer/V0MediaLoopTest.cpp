// The V0 clients end to end with real media: an H.264 stream made by ffmpeg (a key
// frame every 2 s, access-unit delimiters) and numbered 20 ms audio frames, each stream
// over a UDP session of the session manager through the impairment relay, in real time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <regex>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"
#include "tests/support/TestFramework.h"
#include "tools/qostool/AnnexB.h"
#include "tools/qostool/V0Loop.h"

namespace {

// Long enough for three key-frame periods, short enough to keep the suite quick.
constexpr int kClipSeconds = 6;
// Used for making the clip and for sending it: 6 s give 150 frames, with key frames at 0, 50 and
// 100.
constexpr int kFps = 25;
// At 20 ms a frame, 50 fill a second, so 300 last as long as the video.
constexpr uint32_t kAudioFrames = kClipSeconds * 50;

struct Clip {
  std::string path;
  std::vector<qostool::AnnexBFrame> frames;
};

// Made on first use and kept until the program ends, so the cached clips' paths stay usable from
// test to test.
testsupport::TempDir& MediaDir() {
  static testsupport::TempDir dir;
  return dir;
}

bool HaveFfmpeg() { return testsupport::Shell("command -v ffmpeg >/dev/null 2>&1") == 0; }

// ffmpeg's clip of that many seconds, made once per program; null when it failed.
const Clip* MakeClip(int seconds) {
  static std::map<int, std::unique_ptr<Clip>> clips;
  // A failed attempt leaves this entry null, so the next call tries again instead of returning a
  // half-made clip.
  auto& clip = clips[seconds];
  if (clip) return clip.get();
  const std::string path = MediaDir() / ("clip" + std::to_string(seconds) + ".h264");
  // Equal -g and -keyint_min with scene-cut detection off put the key frames exactly two seconds
  // apart, and aud=1 writes the delimiters at which the stream is cut into frames below.
  const std::string command = "timeout 60 ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc2=size=320x240:rate=" +
                              std::to_string(kFps) + " -t " + std::to_string(seconds) +
                              " -c:v libx264 -preset veryfast -pix_fmt yuv420p -g " + std::to_string(2 * kFps) +
                              " -keyint_min " + std::to_string(2 * kFps) +
                              " -sc_threshold 0 -x264-params aud=1 -f h264 " + path;
  if (testsupport::Shell(command) != 0) return nullptr;
  auto made = std::make_unique<Clip>();
  made->path = path;
  std::vector<uint8_t> bytes;
  if (!qostool::ReadFileBytes(path, &bytes)) return nullptr;
  made->frames = qostool::CutAtAccessUnitDelimiters(bytes);
  clip = std::move(made);
  return clip.get();
}

// ffmpeg's hash of every decoded frame, its own comment lines left out.
std::string FrameHashes(const std::string& path) {
  // Error output is merged in, so a complaint from the decoder becomes part of the text and shows
  // up as a difference when two results are compared.
  std::istringstream all(
      testsupport::ShellOutput("timeout 60 ffmpeg -nostdin -loglevel error -i " + path + " -f framemd5 - 2>&1"));
  std::string line, hashes;
  while (std::getline(all, line))
    if (!line.empty() && line[0] != '#') hashes += line + "\n";
  return hashes;
}

// Nothing is put between the frames, so they must carry their own start codes for the file to
// decode.
void WriteFrames(const std::string& path, const std::vector<std::vector<uint8_t>>& frames) {
  std::string bytes;
  for (const auto& frame : frames) bytes.append(frame.begin(), frame.end());
  testsupport::WriteFile(path, bytes);
}

// Each delivered frame is one of the originals, in their order: how many are.
size_t OriginalsInOrder(const std::vector<std::vector<uint8_t>>& delivered,
                        const std::vector<qostool::AnnexBFrame>& originals) {
  // Both lists are walked forward once. With originals A B C D, delivered A C gives 2, the lost B
  // being skipped; delivered C B gives 1 and a failure, because the search for B starts after C.
  size_t next = 0;
  size_t matched = 0;
  for (size_t i = 0; i < delivered.size(); ++i) {
    while (next < originals.size() && originals[next].bytes != delivered[i]) ++next;
    EXPECT_LT(next, originals.size()) << "delivered frame " << i << " (" << delivered[i].size()
                                      << " bytes) is no original, or out of order";
    // After a miss the search has used up the originals, so going on would only repeat the failure
    // for the remaining frames.
    if (next == originals.size()) break;
    // Stepping past the match keeps a frame delivered twice from being counted twice, unless a
    // later original has the same bytes.
    ++next;
    ++matched;
  }
  return matched;
}

// Each delivered audio frame is an original, numbers rising: how many.
size_t AudioInOrder(const std::vector<std::vector<uint8_t>>& delivered) {
  // Starts below zero so that frame 0 counts as rising; the signed 64-bit type makes that
  // comparison work for any 32-bit number.
  int64_t previous = -1;
  size_t matched = 0;
  for (const auto& frame : delivered) {
    uint32_t number = 0;
    // A frame too short to hold a number is compared with audio frame 0.
    if (frame.size() >= 4) std::memcpy(&number, frame.data(), 4);
    EXPECT_EQ(frame, qostool::V0LoopAudioFrame(number)) << "audio frame " << number;
    EXPECT_GT(int64_t(number), previous) << "audio frame " << number << " twice or out of order";
    // A bad frame does not move the mark, so one damaged number cannot make the good frames after
    // it look out of order.
    if (frame != qostool::V0LoopAudioFrame(number) || int64_t(number) <= previous) continue;
    previous = number;
    ++matched;
  }
  return matched;
}

// The mean loss rate of the States the receiver sent, in percent.
double ReportedLoss(const qostool::V0LoopStreamResult& stream) {
  double sum = 0;
  for (const QosState& state : stream.states) sum += state.lossRate;
  // -1 means that no State was sent, which a true loss of 0 could not be told from.
  return stream.states.empty() ? -1 : sum / double(stream.states.size());
}

// Measured from what the relay really dropped, not from the configured rate: 30 of 150 packets
// give 20. A relay that saw nothing gives 0 instead of dividing by zero.
double RelayLoss(const qostool::V0LoopStreamResult& stream) {
  return stream.forward.seen ? 100.0 * double(stream.forward.dropped) / double(stream.forward.seen) : 0;
}

class V0MediaLoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip or a failed ASSERT in SetUp keeps the test body from running, so the bodies can use
    // the clip without a null check.
    if (!HaveFfmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
    clip = MakeClip(kClipSeconds);
    ASSERT_NE(clip, nullptr) << "ffmpeg could not make the clip";
    // The later counts and thresholds rest on one entry per picture, 150 in all; a wrong cut is
    // caught here before any streaming.
    ASSERT_EQ(clip->frames.size(), size_t(kClipSeconds * kFps));
    ASSERT_TRUE(clip->frames[0].key);
  }

  // Sends the whole clip and its audio once. It can only EXPECT because it returns a value, so
  // callers assert result.ok themselves before they look at the streams.
  qostool::V0LoopResult Run(const testsupport::ImpairmentConfig& impairment, bool nack) {
    qostool::V0LoopOptions options;
    options.video = clip->frames;
    options.fps = kFps;
    options.audioFrames = kAudioFrames;
    options.nack = nack;
    options.impairment = impairment;
    // Replaces whatever the caller set: 240 s, far beyond the 6 s the clip plays.
    options.impairment.lifetimeMs = 240000;
    qostool::V0LoopResult result = qostool::RunV0Loop(testsupport::Framework(), options, nullptr);
    EXPECT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.video.sent, clip->frames.size());
    EXPECT_EQ(result.audio.sent, kAudioFrames);
    return result;
  }

  // Owned by the cache in MakeClip, not by the fixture.
  const Clip* clip = nullptr;
};

TEST_F(V0MediaLoopTest, WithoutImpairmentTheDecodedVideoIsTheInputAndAudioArrivesOnceInOrder) {
  const qostool::V0LoopResult result = Run({}, false);
  ASSERT_TRUE(result.ok);
  EXPECT_EQ(result.video.sendFailures + result.audio.sendFailures, 0u);
  ASSERT_EQ(result.video.delivered.size(), clip->frames.size());
  EXPECT_EQ(OriginalsInOrder(result.video.delivered, clip->frames), clip->frames.size());
  const std::string out = MediaDir() / "undisturbed.h264";
  WriteFrames(out, result.video.delivered);
  const std::string expected = FrameHashes(clip->path);
  // Without this count, two decodes that both failed with no output would compare as equal.
  EXPECT_EQ(std::count(expected.begin(), expected.end(), '\n'), kClipSeconds * kFps);
  EXPECT_EQ(FrameHashes(out), expected);
  ASSERT_EQ(result.audio.delivered.size(), kAudioFrames);
  EXPECT_EQ(AudioInOrder(result.audio.delivered), kAudioFrames);
}

TEST_F(V0MediaLoopTest, FivePercentLossWithReorderDelayAndNackDeliversAlmostEverythingUnchanged) {
  testsupport::ImpairmentConfig impairment;
  impairment.loss = 0.05;
  impairment.reorder = 0.05;
  impairment.delayMs = 20;
  impairment.seed = 7;
  const qostool::V0LoopResult result = Run(impairment, true);
  ASSERT_TRUE(result.ok);
  // Shows that the relay did drop packets; otherwise the shares below would say nothing about
  // recovery.
  EXPECT_GT(result.video.forward.dropped + result.audio.forward.dropped, 0u);
  const size_t video = OriginalsInOrder(result.video.delivered, clip->frames);
  const size_t audio = AudioInOrder(result.audio.delivered);
  // Of 150 video frames at least 143 must come through, of 300 audio frames at least 297.
  EXPECT_GE(100.0 * double(video) / double(clip->frames.size()), 95.0) << video << " video frames";
  EXPECT_GE(100.0 * double(audio) / double(kAudioFrames), 99.0) << audio << " audio frames";
  EXPECT_GT(result.video.nackPackets + result.audio.nackPackets, 0u);
}

TEST_F(V0MediaLoopTest, TwentyPercentBurstyLossDeliversOnlyOriginalsAndTheStateReportsTheLoss) {
  testsupport::ImpairmentConfig impairment;
  impairment.loss = 0.20;
  impairment.burst = 4;
  impairment.delayMs = 20;
  impairment.seed = 11;
  // With NACK most frames still come, so there is much to compare; without it hardly a
  // key frame arrives whole.
  const qostool::V0LoopResult result = Run(impairment, true);
  ASSERT_TRUE(result.ok);
  // More than 37 of the 150 video frames, and below more than 150 of the 300 audio frames.
  EXPECT_GT(OriginalsInOrder(result.video.delivered, clip->frames), clip->frames.size() / 4);
  EXPECT_GT(AudioInOrder(result.audio.delivered), kAudioFrames / 2);
  for (const auto* stream : {&result.video, &result.audio}) {
    SCOPED_TRACE(stream == &result.video ? "video" : "audio");
    // At least 4 States per stream, so the mean is over several reports and cannot be the -1 for
    // none.
    ASSERT_GE(stream->states.size(), size_t(kClipSeconds - 2));
    // Within 5 percentage points of the relay's own count, since bursts over a short run can drift
    // away from the configured 20 percent.
    EXPECT_NEAR(ReportedLoss(*stream), RelayLoss(*stream), 5.0);
  }
}

// The command line: a line per stream and second, the totals, and the delivered video
// written whole.
TEST_F(V0MediaLoopTest, TheToolPrintsEachSecondAndWritesTheVideo) {
  // A clip of its own length, cached beside the 6 s one: 50 video frames, matched by 100 audio
  // frames.
  const Clip* shortClip = MakeClip(2);
  ASSERT_NE(shortClip, nullptr);
  const std::string out = MediaDir() / "tool.h264";
  // The shell appends the exit status as a last line, so it can be checked from the same captured
  // text.
  const std::string output = testsupport::ShellOutput(std::string("timeout 60 ") + QOSTOOL_PATH + " v0loop --video " +
                                                      shortClip->path + " --audio-frames 100 --loss 0 --delay 10" +
                                                      " --nack --out " + out + "; echo exit=$?");
  const std::regex second(R"(^[0-9]+s (video|audio) (loss=[0-9]+ burst=[0-9]+ fecloss=[0-9]+ rtt=[0-9]+|no state))"
                          R"( nack=[0-9]+ frames=[0-9]+/[0-9]+$)");
  std::istringstream lines(output);
  std::string line;
  int seconds = 0;
  std::vector<std::string> rest;
  while (std::getline(lines, line)) {
    // The pattern must fit the whole line. Lines that are neither this nor a total or the exit
    // status are passed over.
    if (std::regex_match(line, second))
      ++seconds;
    else if (line.rfind("video: ", 0) == 0 || line.rfind("audio: ", 0) == 0 || line.rfind("exit=", 0) == 0)
      rest.push_back(line);
  }
  EXPECT_GE(seconds, 4) << output;  // two streams, at least two seconds
  // Exactly the video total, the audio total and the status, in that order, which the indexes
  // below rely on.
  ASSERT_EQ(rest.size(), 3u) << output;
  // Only the beginning is compared, because the number of packets the relay saw follows it and is
  // not fixed here.
  EXPECT_EQ(rest[0].rfind("video: sent 50 delivered 50 nack=0 relay dropped 0 of ", 0), 0u) << output;
  EXPECT_EQ(rest[1].rfind("audio: sent 100 delivered 100 nack=0 relay dropped 0 of ", 0), 0u) << output;
  EXPECT_EQ(rest[2], "exit=0");
  EXPECT_EQ(FrameHashes(out), FrameHashes(shortClip->path));
}

}  // namespace
