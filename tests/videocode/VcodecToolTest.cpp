// The vcodec tool end to end, its output checked by ffmpeg.
#include <gtest/gtest.h>

#include "tests/support/TempDir.h"

namespace {

std::string Vcodec(const std::string& arguments) { return std::string(VCODEC_PATH) + " " + arguments + " 2>/dev/null"; }

TEST(VcodecTool, MainProfileRoundTripMatchesFFmpegToTheLastPicture) {
  testsupport::TempDir dir;
  const std::string in = dir / "in.yuv";
  ASSERT_EQ(testsupport::Shell("timeout 60 ffmpeg -nostdin -v error -f lavfi -i testsrc2=s=640x360:r=15 -frames:v 20 "
                               "-pix_fmt yuv420p -f rawvideo " + in),
            0);
  ASSERT_EQ(testsupport::Shell(Vcodec("enc --codec 3 --size 640x360 --layers 640x360@15:600000 --level 4 " + in + " " +
                                      (dir / "main.h264"))),
            0);
  ASSERT_EQ(testsupport::Shell(Vcodec("dec --size 640x360 " + (dir / "main.h264") + " " + (dir / "back.yuv"))), 0);
  ASSERT_EQ(testsupport::Shell("timeout 60 ffmpeg -nostdin -v error -i " + (dir / "main.h264") +
                               " -f rawvideo -pix_fmt yuv420p " + (dir / "ref.yuv")),
            0);
  const std::string ours = testsupport::ReadFile(dir / "back.yuv");
  EXPECT_EQ(ours.size(), size_t(640 * 360 * 3 / 2 * 20));
  EXPECT_TRUE(ours == testsupport::ReadFile(dir / "ref.yuv"));
}

TEST(VcodecTool, WritesOneFilePerSpatialLayerAndRefusesBadArguments) {
  testsupport::TempDir dir;
  const std::string in = dir / "in.yuv";
  ASSERT_EQ(testsupport::Shell("timeout 60 ffmpeg -nostdin -v error -f lavfi -i testsrc2=s=640x360:r=15 -frames:v 5 "
                               "-pix_fmt yuv420p -f rawvideo " + in),
            0);
  ASSERT_EQ(testsupport::Shell(Vcodec("enc --codec 3 --size 640x360 --layers 320x180@15:200000,640x360@15:600000 " +
                                      in + " " + (dir / "out.h264"))),
            0);
  EXPECT_TRUE(testsupport::ReadFile(dir / "out.h264").empty());
  for (const auto& [name, width] : {std::pair{"out_s0.h264", 320}, std::pair{"out_s1.h264", 640}}) {
    EXPECT_EQ(testsupport::ShellOutput("ffprobe -v error -show_entries stream=width -of csv=p=0 " + (dir / name)),
              std::to_string(width) + "\n");
  }
  for (const std::string& bad : {std::string("enc --size 641x360 --layers 640x360@15:1 a b"),
                                 std::string("enc --size 640x360 --layers 640x360@0:1 a b"),
                                 std::string("enc --size 640x360 --layers 1x1@15:1,1x1@15:1,1x1@15:1,1x1@15:1,1x1@15:1 a b"),
                                 std::string("dec --size 640x360 onlyone"), std::string("xyz")}) {
    EXPECT_EQ(testsupport::Shell(Vcodec(bad)), 2) << bad;
  }
}

}  // namespace
