/*
 * Runs the planner program through the shell and compares its standard output, or its exit status
 * for bad requests. Diagnostics on standard error are discarded in both cases.
 */
#include <gtest/gtest.h>

#include <string>

#include "tests/support/TempDir.h"

namespace {

// The command-line planner prints the plans the library makes, and refuses bad requests.
TEST(VplanTool, PrintsTheLayerPlanAndEachScalingStep) {
  const std::string tool = VPLAN_PATH;
  // The rates in brackets belong to the temporal layers and add up to the layer's own: 360000 +
  // 180000 + 180000 = 720000. Both layers together need 945000, well within the budget.
  EXPECT_EQ(testsupport::ShellOutput(tool + " svc --codec 3 --cap 1280x720 --fps 30 --wnd 1920x1080 --wnd 640x360"
                                            " --budget 10000000 2>/dev/null"),
            "layers 2\n"
            "layer 0 320x176 fps 15 temporal 2 bitrate 225000 [112500 112500]\n"
            "layer 1 640x360 fps 30 temporal 3 bitrate 720000 [360000 180000 180000]\n");
  // These are the same steps and results as the profile 1 example in the scaler's table test.
  EXPECT_EQ(testsupport::ShellOutput(tool + " avc --profile 1 --codec 3 --user 1280x720@30:1500000 --wnd 1280x720"
                                            " --net 600000 --net 300000 2>/dev/null"),
            "user: 1280x720@30 1400000\n"
            "wnd: 1280x720@30 1400000\n"
            "net: 1280x720@10 600000\n"
            "net: 768x432@10 300000\n");

  const std::string refused[] = {
      " svc --codec 3 --cap 1280x720 --fps 30",  // no budget
      " svc --codec 3 --cap 1280 --fps 30 --budget 1",
      " svc --codec 3 --cap 4x4 --fps 30 --budget 1000000",  // no layer fits
      " avc --profile 1 --codec 3 --user 1280x720@30",
      " avc --profile 1 --codec 3 --user 1280x720@30:15 --net -1",
      " plan",
  };
  // Any non-zero exit status counts as a refusal; the printed text is not compared.
  for (const std::string& args : refused) EXPECT_NE(testsupport::Shell(tool + args + " 2>/dev/null >/dev/null"), 0) << args;
}

}  // namespace
