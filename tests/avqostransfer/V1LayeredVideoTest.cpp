// Layered video from a real encoder through packers, FEC shaped for the channel's loss,
// a lossy, duplicating and reordering channel, the FEC decoder and the sample buffer.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

#include "tests/support/LayeredVideoSource.h"
#include "tests/support/TempDir.h"
#include "tools/qostool/V1Sim.h"

namespace {

// What ffmpeg says, at level error, about an Annex-B file it decodes.
std::string FfmpegErrors(const std::string& path) {
  // The decoded output is discarded and stderr is folded into the pipe, so an empty result means
  // that ffmpeg ran and reported no errors.
  const std::string command = "ffmpeg -nostdin -v error -i '" + path + "' -f null - 2>&1";
  std::string text;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[256];
    while (std::fgets(buffer, sizeof(buffer), pipe)) text += buffer;
    const int status = pclose(pipe);
    // This catches a failure that printed nothing. The number is the raw wait status, so on Linux
    // an exit code of 1 reads as 256.
    if (status != 0) text += "exit status " + std::to_string(status);
  } else {
    // Reached only when the pipe or shell cannot be started. A missing ffmpeg shows up above,
    // through the shell's message and exit status.
    text = "ffmpeg did not start";
  }
  return text;
}

TEST(LayeredVideoSourceTest, GivesTwoSpatialAndThreeTemporalLayersWithKeyFramesEveryTwoSeconds) {
  corvatest::LayeredVideoSource source;
  ASSERT_TRUE(source.Open({})) << source.Error();
  std::set<std::pair<int, int>> layers;
  std::vector<uint32_t> keyPictures;
  std::vector<corvatest::LayerFrame> frames;
  // 130 pictures reach past the third key picture, at 120.
  for (int picture = 0; picture < 130; ++picture) {
    ASSERT_TRUE(source.Next(&frames));
    ASSERT_EQ(frames.size(), 2u);
    for (const auto& frame : frames) {
      layers.insert({frame.sid, frame.tid});
      EXPECT_FALSE(frame.bytes.empty());
      // Both spatial layers turn key together, so counting only the lower one lists each key
      // picture once.
      if (frame.key && frame.sid == 0) keyPictures.push_back(frame.picture);
      EXPECT_EQ(frame.key, frames[0].key);
    }
  }
  EXPECT_EQ(layers, (std::set<std::pair<int, int>>{{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}, {1, 2}}));
  EXPECT_EQ(keyPictures, (std::vector<uint32_t>{0, 60, 120}));

  ASSERT_TRUE(source.SetTopLayer(false));
  ASSERT_TRUE(source.Next(&frames));
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].sid, 0);
  // Key frames are otherwise due at multiples of 60, and this is picture 130, so the key comes
  // from the layer switch.
  EXPECT_TRUE(frames[0].key) << "the encoder restarts";
  ASSERT_TRUE(source.SetTopLayer(true));
  ASSERT_TRUE(source.Next(&frames));
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_TRUE(frames[1].key);
}

struct LossCase {
  double loss;
  double minBaseArrived;  // share of base-layer frames that arrive whole
};

class V1LayeredVideoTest : public ::testing::TestWithParam<LossCase> {};

TEST_P(V1LayeredVideoTest, DeliversWrittenFramesInReferenceOrderThroughLoss) {
  testsupport::TempDir dir;
  qostool::V1SimOptions options;
  options.seconds = 30;
  options.loss = GetParam().loss;
  options.dup = 0.02;
  options.reorder = 30;
  options.baseAnnexB = dir / "base.h264";
  const qostool::V1SimResult result = qostool::RunV1Sim(options);
  ASSERT_TRUE(result.ok) << result.error;
  // The table is attached to the checks that follow, so a failure prints the per-second figures
  // with it.
  std::string table;
  qostool::PrintV1Sim(result, [&](const std::string& line) { table += line + "\n"; });
  SCOPED_TRACE(table);

  EXPECT_EQ(result.mismatches, 0) << "every delivered frame is the frame written";
  EXPECT_EQ(result.beforeReference, 0);
  for (const auto& layer : result.total) {
    // 30 seconds at 30 pictures a second, for each layer.
    EXPECT_EQ(layer.written, 900);
    EXPECT_GT(layer.delivered, 0);
  }
  // At 5 % loss this asks for 0.97 x 900 = 873 whole frames. At 15 % the bound is 0, leaving the
  // delivered count above as the check on quantity.
  EXPECT_GE(result.total[0].arrived, GetParam().minBaseArrived * result.total[0].written);
  // Duplicates and reordering stay on without loss, and they alone must not cost a top-layer
  // frame.
  if (GetParam().loss == 0) {
    EXPECT_EQ(result.total[1].arrived, result.total[1].written);
  }
  EXPECT_EQ(FfmpegErrors(options.baseAnnexB), "");
}

INSTANTIATE_TEST_SUITE_P(Loss, V1LayeredVideoTest,
                         ::testing::Values(LossCase{0, 1.0}, LossCase{0.05, 0.97}, LossCase{0.15, 0.0}),
                         [](const ::testing::TestParamInfo<LossCase>& param) {
                           // The cast cuts off fractions, so loss values that share a whole
                           // percentage would collide, and test names in a suite must be unique.
                           return "Loss" + std::to_string(static_cast<int>(param.param.loss * 100));
                         });

}  // namespace

namespace {

TEST(QosToolV1Sim, PrintsOneLinePerSecondAndTheTotals) {
  const std::string out = testsupport::ShellOutput(std::string("timeout 60 ") + QOSTOOL_PATH +
                                                   " v1sim --seconds 3 --loss 10 --dup 2 --reorder 5 2>&1");
  std::vector<std::string> lines;
  for (size_t at = 0, next; at < out.size(); at = next + 1) {
    next = out.find('\n', at);
    // A last line without a newline is kept: next becomes the size, and the step past it ends the
    // loop.
    if (next == std::string::npos) next = out.size();
    lines.push_back(out.substr(at, next - at));
  }
  // Three seconds and the totals. Since stderr is captured too, a stray warning would also break
  // this count.
  ASSERT_EQ(lines.size(), 4u) << out;
  EXPECT_EQ(lines[0].rfind("second  0 | L0 written  30 arrived ", 0), 0u) << lines[0];
  EXPECT_NE(lines[2].find("| shape L0 k"), std::string::npos) << lines[2];
  EXPECT_EQ(lines[3].rfind("total | L0 written  90 ", 0), 0u) << lines[3];
  EXPECT_NE(lines[3].find("mismatches 0 | before reference 0"), std::string::npos);
  // FEC off: nothing rebuilt.
  const std::string off = testsupport::ShellOutput(std::string("timeout 60 ") + QOSTOOL_PATH +
                                                   " v1sim --seconds 1 --loss 10 --dup 0 --reorder 0 --fec off");
  EXPECT_NE(off.find("fec rebuilt 0 |"), std::string::npos) << off;
  EXPECT_NE(off.find("shape L0 k0 r0"), std::string::npos) << off;
  // 200 % is out of range, and the tool must exit with status 2 instead of running.
  EXPECT_EQ(testsupport::Shell(std::string(QOSTOOL_PATH) + " v1sim --loss 200 >/dev/null 2>&1"), 2);
}

}  // namespace
