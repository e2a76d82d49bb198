// The first-generation relay end to end: an ffmpeg-made H.264 stream and numbered audio
// frames from V0 send clients, through one relay, to three V0 receive clients whose
// paths lose 0 %, 5 % and 15 % of their datagrams, over UDP sessions in real time.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"
#include "tests/support/TestFramework.h"
#include "tools/qostool/AnnexB.h"
#include "tools/qostool/RelayLoop.h"
#include "tools/qostool/V0Loop.h"

namespace relayloop_test {

constexpr int kClipSeconds = 10;
// ThreadSanitizer slows every thread several times over: that run looks for races and
// checks only that what arrives is original.
#if defined(__SANITIZE_THREAD__)
constexpr bool kUnderTsan = true;
#else
constexpr bool kUnderTsan = false;
#endif
constexpr int kFps = 25;
constexpr uint32_t kAudioFrames = kClipSeconds * 50;

testsupport::TempDir& MediaDir() {
  static testsupport::TempDir dir;
  return dir;
}

std::string FrameHashes(const std::string& path) {
  std::istringstream all(
      testsupport::ShellOutput("timeout 60 ffmpeg -nostdin -loglevel error -i " + path + " -f framemd5 - 2>&1"));
  std::string line, hashes;
  while (std::getline(all, line))
    if (!line.empty() && line[0] != '#') hashes += line + "\n";
  return hashes;
}

// Each delivered frame is one of the originals, in their order: how many are.
size_t OriginalsInOrder(const std::vector<std::vector<uint8_t>>& delivered,
                        const std::vector<std::vector<uint8_t>>& originals) {
  size_t next = 0, matched = 0;
  for (size_t i = 0; i < delivered.size(); ++i) {
    while (next < originals.size() && originals[next] != delivered[i]) ++next;
    EXPECT_LT(next, originals.size()) << "delivered frame " << i << " is no original, or out of order";
    if (next == originals.size()) break;
    ++next;
    ++matched;
  }
  return matched;
}

class RelayLoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (testsupport::Shell("command -v ffmpeg >/dev/null 2>&1") != 0) GTEST_SKIP() << "ffmpeg is not installed";
    clipPath = MediaDir() / "relay.h264";
    const std::string command = "timeout 60 ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc2=size=320x240:rate=" +
                                std::to_string(kFps) + " -t " + std::to_string(kClipSeconds) +
                                " -c:v libx264 -preset veryfast -pix_fmt yuv420p -g " + std::to_string(2 * kFps) +
                                " -keyint_min " + std::to_string(2 * kFps) +
                                " -sc_threshold 0 -x264-params aud=1 -f h264 " + clipPath;
    ASSERT_EQ(testsupport::Shell(command), 0);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(qostool::ReadFileBytes(clipPath, &bytes));
    frames = qostool::CutAtAccessUnitDelimiters(bytes);
    ASSERT_EQ(frames.size(), size_t(kClipSeconds * kFps));
  }

  std::string clipPath;
  std::vector<qostool::AnnexBFrame> frames;
};

TEST_F(RelayLoopTest, ThreeReceiversBehindOneRelayGetOriginalsEachWithTheRepairItsPathNeeds) {
  qostool::RelayLoopOptions options;
  options.video = frames;
  options.fps = kFps;
  options.audioFrames = kAudioFrames;
  options.receiverLoss = {0, 0.05, 0.15};
  const qostool::RelayLoopResult result = qostool::RunRelayLoop(testsupport::Framework(), options);
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_EQ(result.sent[0], frames.size());
  EXPECT_EQ(result.sent[1], kAudioFrames);

  std::vector<std::vector<uint8_t>> videoOriginals, audioOriginals;
  for (const auto& frame : frames) videoOriginals.push_back(frame.bytes);
  for (uint32_t n = 0; n < kAudioFrames; ++n) audioOriginals.push_back(qostool::V0LoopAudioFrame(n));

  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE("receiver " + std::to_string(i));
    const auto& video = result.receivers[0][i];
    const auto& audio = result.receivers[1][i];
    const size_t videoMatched = OriginalsInOrder(video.delivered, videoOriginals);
    const size_t audioMatched = OriginalsInOrder(audio.delivered, audioOriginals);
    EXPECT_EQ(videoMatched, video.delivered.size());
    EXPECT_EQ(audioMatched, audio.delivered.size());
    EXPECT_GT(videoMatched, 0u);
    EXPECT_GT(audioMatched, 0u);
    if (kUnderTsan) continue;
    // Most arrive even at 15 % loss (all of them on an idle machine).
    EXPECT_GE(videoMatched, frames.size() * 4 / 10);
    EXPECT_GE(audioMatched, kAudioFrames * 8 / 10);
    std::printf("receiver %zu: video %zu/%zu r %d..%d (max %d) nack %u resent %u; audio %zu/%u r %d..%d (max %d) "
                "nack %u resent %u\n",
                i, video.delivered.size(), frames.size(), video.firstR, video.lastR, video.maxR, video.nackPackets,
                video.resentFrames, audio.delivered.size(), kAudioFrames, audio.firstR, audio.lastR, audio.maxR,
                audio.nackPackets, audio.resentFrames);
  }

  if (kUnderTsan) return;
  // The clean path delivers the stream whole.
  const auto& clean = result.receivers[0][0];
  ASSERT_EQ(clean.delivered.size(), frames.size());
  std::string bytes;
  for (const auto& frame : clean.delivered) bytes.append(frame.begin(), frame.end());
  const std::string out = MediaDir() / "clean.h264";
  testsupport::WriteFile(out, bytes);
  EXPECT_EQ(FrameHashes(out), FrameHashes(clipPath));
  EXPECT_EQ(result.receivers[1][0].delivered.size(), kAudioFrames);

  // The lossiest receiver's video repair rises while the clean one's keeps 1, and the 5 %
  // path's lies between (at 5 % it rises in some runs of ten seconds and not in others);
  // audio starts at a higher share, which the clean path keeps. The lossy receivers'
  // NACKs are answered from the relay's store.
  EXPECT_EQ(result.receivers[0][0].maxR, 1);
  EXPECT_EQ(result.receivers[0][0].lastR, 1);
  EXPECT_GT(result.receivers[0][2].maxR, 1);
  EXPECT_GE(result.receivers[0][1].maxR, 1);
  EXPECT_LE(result.receivers[0][1].maxR, result.receivers[0][2].maxR);
  EXPECT_EQ(result.receivers[1][0].maxR, result.receivers[1][0].firstR);
  for (size_t i = 1; i < 3; ++i) {
    EXPECT_GT(result.receivers[0][i].nackPackets + result.receivers[1][i].nackPackets, 0u);
    EXPECT_GT(result.receivers[0][i].resentFrames + result.receivers[1][i].resentFrames, 0u);
  }

  // Each upstream State sums up the receivers that reported since the step before.
  for (int s = 0; s < 2; ++s) {
    SCOPED_TRACE(s == 0 ? "video" : "audio");
    ASSERT_GE(result.upstream[s].size(), size_t(kClipSeconds - 1));
    size_t full = 0;
    for (const auto& up : result.upstream[s]) {
      const uint32_t bc = uint32_t(up.fresh.size());
      EXPECT_EQ(up.state.bc, bc);
      if (bc == 0) continue;
      uint32_t bad = 0, loss = 0;
      for (const auto& state : up.fresh) {
        bad += state.flags & 1;
        loss += state.lossRate;
      }
      EXPECT_EQ(up.state.bovr, bad * 100 / bc);
      EXPECT_EQ(up.state.bplr, loss / bc);
      full += bc == 3;
    }
    EXPECT_GE(full, 3u);
  }
}

}  // namespace relayloop_test
