// The vcodec tool end to end, its output checked by ffmpeg.
#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "tests/support/TempDir.h"

namespace {

// Runs the command-line program at VCODEC_PATH through the shell and holds its files and printed
// lines against ffmpeg and ffprobe. A test first lets ffmpeg generate a clip in a temporary
// directory, then passes arguments through Vcodec, and finally checks the exit status and the
// results. Vcodec throws the tool's stderr away, so a failing command shows by its status and not
// by a message.
std::string Vcodec(const std::string& arguments) { return std::string(VCODEC_PATH) + " " + arguments + " 2>/dev/null"; }

TEST(VcodecTool, MainProfileRoundTripMatchesFFmpegToTheLastPicture) {
  testsupport::TempDir dir;
  const std::string in = dir / "in.yuv";
  ASSERT_EQ(testsupport::Shell("timeout 60 ffmpeg -nostdin -v error -f lavfi -i testsrc2=s=640x360:r=15 -frames:v 20 "
                               "-pix_fmt yuv420p -f rawvideo " + in),
            0);
  // Level 4 is the one X264EncoderTest.cpp expects to give the Main profile.
  ASSERT_EQ(testsupport::Shell(Vcodec("enc --codec 3 --size 640x360 --layers 640x360@15:600000 --level 4 " + in + " " +
                                      (dir / "main.h264"))),
            0);
  ASSERT_EQ(testsupport::Shell(Vcodec("dec --size 640x360 " + (dir / "main.h264") + " " + (dir / "back.yuv"))), 0);
  ASSERT_EQ(testsupport::Shell("timeout 60 ffmpeg -nostdin -v error -i " + (dir / "main.h264") +
                               " -f rawvideo -pix_fmt yuv420p " + (dir / "ref.yuv")),
            0);
  const std::string ours = testsupport::ReadFile(dir / "back.yuv");
  // 345,600 bytes a picture times 20 is 6,912,000. A decoder that kept back its last picture would
  // leave 6,566,400, so this check tells a lost picture from a wrong one.
  EXPECT_EQ(ours.size(), size_t(640 * 360 * 3 / 2 * 20));
  EXPECT_TRUE(ours == testsupport::ReadFile(dir / "ref.yuv"));
}

TEST(VcodecTool, WritesOneFilePerSpatialLayerAndRefusesBadArguments) {
  testsupport::TempDir dir;
  const std::string in = dir / "in.yuv";
  ASSERT_EQ(testsupport::Shell("timeout 60 ffmpeg -nostdin -v error -f lavfi -i testsrc2=s=640x360:r=15 -frames:v 5 "
                               "-pix_fmt yuv420p -f rawvideo " + in),
            0);
  // Through the multi-core SVC encoder, whose engines also dump each layer.
  ASSERT_EQ(testsupport::Shell(Vcodec("enc --codec 3 --size 640x360 --layers 320x180@15:200000,640x360@15:600000 "
                                      "--dump-dir " + dir.path() + " " + in + " " + (dir / "out.h264"))),
            0);
  // With two spatial layers nothing may land under the plain output name; the streams go to names
  // with _s0 and _s1 before the extension.
  EXPECT_TRUE(testsupport::ReadFile(dir / "out.h264").empty());
  // The out files come from the output argument and the layer files from --dump-dir; index 0 is
  // the narrow layer in both sets.
  for (const auto& [name, width] : {std::pair{"out_s0.h264", 320}, std::pair{"out_s1.h264", 640},
                                    std::pair{"layer0.h264", 320}, std::pair{"layer1.h264", 640}}) {
    EXPECT_EQ(testsupport::ShellOutput("ffprobe -v error -show_entries stream=width -of csv=p=0 " + (dir / name)),
              std::to_string(width) + "\n");
  }
  // In order: a width of 641, a frame rate of 0, five layers, a missing output path and an unknown
  // command. Exit status 2 stands for refused arguments.
  for (const std::string& bad : {std::string("enc --size 641x360 --layers 640x360@15:1 a b"),
                                 std::string("enc --size 640x360 --layers 640x360@0:1 a b"),
                                 std::string("enc --size 640x360 --layers 1x1@15:1,1x1@15:1,1x1@15:1,1x1@15:1,1x1@15:1 a b"),
                                 std::string("dec --size 640x360 onlyone"), std::string("xyz")}) {
    EXPECT_EQ(testsupport::Shell(Vcodec(bad)), 2) << bad;
  }
}

TEST(VcodecTool, PrintsParsedFramesAndDecodesEveryCodec) {
  testsupport::TempDir dir;
  const std::string h264 = dir / "in.h264";
  // A key frame comes after at most 6 pictures, so at 0, 6 and 12 unless a scene cut adds one.
  // Without B pictures the packets are in display order, which lets the two flag lists be compared
  // line by line.
  ASSERT_EQ(testsupport::Shell("timeout 60 ffmpeg -nostdin -v error -f lavfi -i testsrc2=s=320x240:r=15 -frames:v 15 "
                               "-c:v libx264 -g 6 -bf 0 " + h264),
            0);
  const std::string printed = testsupport::ShellOutput(Vcodec("frames " + h264));
  const std::string keys = testsupport::ShellOutput("ffprobe -v error -show_entries packet=flags -of csv=p=0 " + h264);
  std::string ours;
  for (size_t at = printed.find("key="); at != std::string::npos; at = printed.find("key=", at + 1)) {
    // The digit sits 4 characters on, just behind "key=", and is rewritten in the form of
    // ffprobe's packet flags.
    ours += printed[at + 4] == '1' ? "K_\n" : "__\n";
  }
  EXPECT_EQ(ours, keys);
  // The sizes are printed in units of 8 pixels: 320 / 8 is 40 and 240 / 8 is 30.
  EXPECT_NE(printed.find("frame=0 codec=3 key=1 marker=1 width8=40 height8=30 tick="), std::string::npos) << printed;

  // Codec 9 is H.265, 6 is VP8 and 7 is VP9. All rounds write the same out.yuv and ref.yuv, hence
  // -y on the reference decode.
  for (const auto& [codec, file, encode] :
       {std::tuple{"9", "in.h265", "-c:v libx265 -x265-params log-level=error:bframes=0"},
        std::tuple{"6", "in8.ivf", "-c:v libvpx"}, std::tuple{"7", "in9.ivf", "-c:v libvpx-vp9"}}) {
    const std::string in = dir / file;
    ASSERT_EQ(testsupport::Shell("timeout 60 ffmpeg -nostdin -v error -f lavfi -i testsrc2=s=320x240:r=15 -frames:v 8 " +
                                 std::string(encode) + " " + in),
              0);
    ASSERT_EQ(testsupport::Shell(Vcodec("dec --codec " + std::string(codec) + " --size 320x240 " + in + " " +
                                        (dir / "out.yuv"))),
              0);
    ASSERT_EQ(testsupport::Shell("timeout 60 ffmpeg -nostdin -v error -y -i " + in + " -f rawvideo -pix_fmt yuv420p " +
                                 (dir / "ref.yuv")),
              0);
    // 115,200 bytes a picture times 8 is 921,600.
    EXPECT_EQ(testsupport::ReadFile(dir / "out.yuv").size(), size_t(320 * 240 * 3 / 2 * 8)) << codec;
    EXPECT_TRUE(testsupport::ReadFile(dir / "out.yuv") == testsupport::ReadFile(dir / "ref.yuv")) << codec;
  }
  EXPECT_EQ(testsupport::Shell(Vcodec("dec --codec 2 --size 320x240 a b")), 2);
  // The frames command refuses codec 6, although dec accepts it in the loop above.
  EXPECT_EQ(testsupport::Shell(Vcodec("frames --codec 6 a")), 2);
}

}  // namespace
