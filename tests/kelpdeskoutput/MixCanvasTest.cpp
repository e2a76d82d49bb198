// The mixer's drawing: how each crop mode fits a picture into its rectangle, the bars
// and the border, and which picture an input shows by its play clock.
#include <gtest/gtest.h>

#include <vector>

#include "Sonvix/WAVDevice/AVPlaySyncTime.h"
#include "windows/assistant/videomix/MixCanvas.h"
#include "windows/assistant/videomix/MixInput.h"

namespace {

using videomix::MixCanvas;
using videomix::MixRect;
using videomix::YuvColour;

constexpr uint32_t kRed[3] = {255, 0, 0};
constexpr uint32_t kGreen[3] = {0, 255, 0};
constexpr uint32_t kBlue[3] = {0, 0, 255};
constexpr uint32_t kWhite[3] = {255, 255, 255};
constexpr uint32_t kBars[3] = {20, 22, 24};
constexpr uint32_t kBorder[3] = {57, 62, 68};

// A picture of equal vertical stripes, left to right.
std::vector<uint8_t> Stripes(int width, int height, std::vector<const uint32_t*> colours) {
  std::vector<uint8_t> planes(size_t(width) * height * 3 / 2);
  uint8_t* y = planes.data();
  uint8_t* u = y + width * height;
  uint8_t* v = u + (width / 2) * (height / 2);
  for (int row = 0; row < height; ++row) {
    for (int x = 0; x < width; ++x) {
      const YuvColour c = videomix::YuvFromRgb(colours[size_t(x) * colours.size() / width]);
      y[row * width + x] = c.y;
      if (row % 2 == 0 && x % 2 == 0) {
        u[(row / 2) * (width / 2) + x / 2] = c.u;
        v[(row / 2) * (width / 2) + x / 2] = c.v;
      }
    }
  }
  return planes;
}

// The colour at (x, y) of the canvas.
YuvColour At(const MixCanvas& canvas, int x, int y) {
  const uint8_t* planes = canvas.Data();
  const int w = canvas.Width(), h = canvas.Height();
  const uint8_t* u = planes + w * h;
  const uint8_t* v = u + (w / 2) * (h / 2);
  return YuvColour{planes[y * w + x], u[(y / 2) * (w / 2) + x / 2], v[(y / 2) * (w / 2) + x / 2]};
}

void ExpectColour(const MixCanvas& canvas, int x, int y, const uint32_t* rgb, const char* what) {
  const YuvColour want = videomix::YuvFromRgb(rgb);
  const YuvColour got = At(canvas, x, y);
  EXPECT_NEAR(got.y, want.y, 6) << what << " at " << x << "," << y;
  EXPECT_NEAR(got.u, want.u, 6) << what << " at " << x << "," << y;
  EXPECT_NEAR(got.v, want.v, 6) << what << " at " << x << "," << y;
}

struct Probe {
  int x, y;
  const uint32_t* rgb;
  const char* what;
};

struct CropCase {
  const char* name;
  int pictureWidth, pictureHeight;
  uint32_t cropMode;
  std::vector<Probe> probes;  // in a 160 x 90 rectangle at (80, 60)
};

class CropModes : public ::testing::TestWithParam<CropCase> {};

TEST_P(CropModes, FitThePictureIntoItsRectangle) {
  const CropCase& c = GetParam();
  MixCanvas canvas;
  ASSERT_TRUE(canvas.Resize(320, 240));
  canvas.Fill(videomix::YuvFromRgb(kWhite));
  const std::vector<uint8_t> picture =
      Stripes(c.pictureWidth, c.pictureHeight, {kRed, kGreen, kGreen, kBlue});
  canvas.DrawPicture(videomix::PackedI420(picture.data(), c.pictureWidth, c.pictureHeight), MixRect{80, 60, 160, 90},
                     c.cropMode, videomix::YuvFromRgb(kBars));
  for (const Probe& p : c.probes) ExpectColour(canvas, 80 + p.x, 60 + p.y, p.rgb, p.what);
  ExpectColour(canvas, 78, 100, kWhite, "outside the rectangle");
  ExpectColour(canvas, 241, 100, kWhite, "outside the rectangle");
}

INSTANTIATE_TEST_SUITE_P(
    Modes, CropModes,
    ::testing::Values(
        // 32:9 stripes in a 16:9 rectangle.
        CropCase{"StretchShowsTheWholePicture", 640, 180, 1, {{2, 45, kRed, "left stripe"}, {157, 45, kBlue, "right"}}},
        CropCase{"FillCutsTheSidesOfAWiderPicture", 640, 180, 2,
                 {{2, 45, kGreen, "left edge"}, {157, 45, kGreen, "right edge"}, {80, 2, kGreen, "top"}}},
        CropCase{"FitLeavesBarsAboveAndBelow", 640, 180, 3,
                 {{80, 4, kBars, "top bar"}, {80, 86, kBars, "bottom bar"}, {2, 45, kRed, "left stripe"}}},
        // A 4:3 share in a 16:9 rectangle.
        CropCase{"FitLeavesBarsLeftAndRight", 640, 480, 3,
                 {{4, 45, kBars, "left bar"}, {156, 45, kBars, "right bar"}, {24, 45, kRed, "left stripe"},
                  {135, 45, kBlue, "right stripe"}}},
        CropCase{"FillCutsTopAndBottomOfATallerPicture", 480, 640, 2,
                 {{2, 45, kRed, "left stripe"}, {157, 45, kBlue, "right stripe"}}}),
    [](const ::testing::TestParamInfo<CropCase>& p) { return std::string(p.param.name); });

TEST(MixCanvas, DrawsTheBorderInsideTheRectangle) {
  MixCanvas canvas;
  ASSERT_TRUE(canvas.Resize(320, 240));
  canvas.Fill(videomix::YuvFromRgb(kWhite));
  const MixRect rect{80, 60, 160, 90};
  canvas.FillRect(rect, videomix::YuvFromRgb(kGreen));
  canvas.DrawBorder(rect, 6, videomix::YuvFromRgb(kBorder));
  for (const Probe& p : {Probe{1, 45, kBorder, "left"}, Probe{158, 45, kBorder, "right"}, Probe{80, 0, kBorder, "top"},
                         Probe{80, 89, kBorder, "bottom"}, Probe{7, 45, kGreen, "inside"}})
    ExpectColour(canvas, rect.x + p.x, rect.y + p.y, p.rgb, p.what);
  ExpectColour(canvas, 79, 100, kWhite, "outside");
}

TEST(MixCanvas, ClipsRectanglesToTheCanvasOnEvenPixels) {
  MixCanvas canvas;
  ASSERT_TRUE(canvas.Resize(320, 240));
  EXPECT_FALSE(canvas.Resize(321, 240));
  const MixRect clipped = canvas.Clip(MixRect{-9, 231, 100, 100});
  EXPECT_EQ(clipped.x, 0);
  EXPECT_EQ(clipped.y, 230);
  EXPECT_EQ(clipped.width, 90);
  EXPECT_EQ(clipped.height, 10);
  EXPECT_EQ(canvas.Clip(MixRect{400, 0, 10, 10}).width, 0);
}

uint32_t g_tick = 5000;
uint32_t TestTick() { return g_tick; }

TEST(MixInput, ShowsAFrameOnceItsPlayClockReachesItsTimeStamp) {
  videomix::MixInput input;
  MixerInputParam param;
  param.kind = 1;
  param.width = 320;
  param.height = 240;
  param.backgroundColour = kBars;
  input.look = videomix::LookOf(param);
  const std::vector<uint8_t> red = Stripes(64, 48, {kRed});
  MixerFrameInfo info;
  info.format = kMixFourccI420;
  info.width = 64;
  info.height = 48;
  info.timeStamp = 1500;

  MixCanvas canvas;
  ASSERT_TRUE(canvas.Resize(320, 240));
  CAVPlaySyncTime clock(&TestTick);
  clock.SetTime(1000);
  input.SetClock(&clock);
  ASSERT_TRUE(input.Write(red.data(), uint32_t(red.size()), info));
  input.Draw(&canvas);
  ExpectColour(canvas, 160, 120, kBars, "before its time");
  g_tick += 499;
  input.Draw(&canvas);
  ExpectColour(canvas, 160, 120, kBars, "a millisecond early");
  g_tick += 1;
  input.Draw(&canvas);
  ExpectColour(canvas, 160, 120, kRed, "at its time");

  // Without a clock a frame shows at once.
  input.SetClock(nullptr);
  const std::vector<uint8_t> green = Stripes(64, 48, {kGreen});
  info.timeStamp = 999999;
  ASSERT_TRUE(input.Write(green.data(), uint32_t(green.size()), info));
  input.Draw(&canvas);
  ExpectColour(canvas, 160, 120, kGreen, "untimed");
}

TEST(MixInput, RefusesFramesThatDoNotHoldTheirPicture) {
  videomix::MixInput input;
  std::vector<uint8_t> planes(64 * 48 * 3 / 2, 0);
  MixerFrameInfo info;
  info.format = kMixFourccI420;
  for (auto [width, height, length] : {std::tuple<uint32_t, uint32_t, size_t>{64, 48, planes.size() - 1},
                                       {63, 48, planes.size()}, {64, 0, planes.size()}, {8192, 2, planes.size()}}) {
    info.width = width;
    info.height = height;
    EXPECT_FALSE(input.Write(planes.data(), uint32_t(length), info)) << width << "x" << height << " " << length;
  }
}

}  // namespace
