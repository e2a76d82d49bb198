// vpipe --processor as a program: timed network and window changes re-plan the stream,
// every plan is printed, and the layers it writes carry the planned sizes (ffprobe).
#include <regex>
#include <set>

#include "tests/videoproc/ProcessorKit.h"

namespace proctest {
namespace {

// The "WxH" of each layer of each printed plan.
std::vector<std::vector<std::string>> Plans(const std::string& out) {
  std::vector<std::vector<std::string>> plans;
  const std::regex line("SetEncoderParam stmid\\[1\\], slnum:(\\d)(.*), maxBr");
  const std::regex layer("\\[(\\d+)x(\\d+):");
  for (auto it = std::sregex_iterator(out.begin(), out.end(), line); it != std::sregex_iterator(); ++it) {
    std::vector<std::string> sizes;
    const std::string rest = (*it)[2];
    for (auto l = std::sregex_iterator(rest.begin(), rest.end(), layer); l != std::sregex_iterator(); ++l) {
      sizes.push_back(std::string((*l)[1]) + "," + std::string((*l)[2]));
    }
    plans.push_back(sizes);
  }
  return plans;
}

TEST(VpipeProcessor, TimedChangesReplanAndTheLayersCarryThePlannedSizes) {
  testsupport::TempDir dir;
  const Bytes pictures = TestPictures(dir, 640, 360, 90);
  ASSERT_FALSE(pictures.empty());
  testsupport::WriteFile(dir / "in.raw", std::string(pictures.begin(), pictures.end()));
  struct Case {
    const char* options;
    size_t lastLayers;
    std::set<std::string> seenInLayer0;  // every size layer 0 must show
  };
  const Case cases[] = {
      // Single layer: 640 x 360, then 384 x 216 at 10 from the network change on.
      {"--net 500:150000 --wnd 2000:160x90", 1, {"640,360", "384,216"}},
      // SVC: two layers; a probe below the current total is refused and changes nothing.
      {"--svc --probe 500:100", 2, {"320,176"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    const std::string prefix = dir / "out";
    for (int i = 0; i < 4; ++i) std::remove((prefix + "_L" + std::to_string(i) + ".h264").c_str());
    const std::string out = testsupport::ShellOutput(std::string("timeout 60 ") + VPIPE_PATH +
                                                     " --processor --in BGRA 640x360 " + (dir / "in.raw") +
                                                     " --bps 800000 --fps 30 " + c.options + " " + prefix +
                                                     " 2>/dev/null");
    const auto plans = Plans(out);
    ASSERT_FALSE(plans.empty()) << out;
    ASSERT_EQ(plans.back().size(), c.lastLayers) << out;
    for (size_t layer = 0; layer < c.lastLayers; ++layer) {
      const std::string name = "out_L" + std::to_string(layer) + ".h264";
      const auto sizes = ProbeSizes(dir, name + ".copy", testsupport::ShellOutput("cat " + (dir / name)));
      ASSERT_FALSE(sizes.empty());
      // Only sizes some plan gave this layer appear in its stream.
      std::set<std::string> planned;
      for (const auto& plan : plans) {
        if (layer < plan.size()) planned.insert(plan[layer]);
      }
      const std::set<std::string> seen(sizes.begin(), sizes.end());
      for (const std::string& size : seen) EXPECT_EQ(planned.count(size), 1u) << size << "\n" << out;
      if (layer == 0) {
        for (const std::string& size : c.seenInLayer0) EXPECT_EQ(seen.count(size), 1u) << size;
      }
    }
  }
}

}  // namespace
}  // namespace proctest
