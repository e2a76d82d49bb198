// Pictures on screen through both views, read back from the X server: colours, the
// quad of each display mode, the redraw on resize and the software view's pause.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "tests/support/ChildProcess.h"
#include "tests/videorendermac/ViewFixture.h"

namespace viewtest {

namespace {

class VideoView : public ::testing::TestWithParam<const char*>, protected ViewFixture {
 protected:
  void SetUp() override { StartViews(GetParam()); }
  void TearDown() override { StopViews(); }
};

TEST_P(VideoView, ColoursMatchFfmpegInsideEachBar) {
  // The same YUV file goes to the view and to ffmpeg's RGB conversion, so a difference can come
  // only from converting and drawing, not from the source picture.
  const std::string yuv = m_screen->dir() + "/bars.yuv";
  const std::string rgb = m_screen->dir() + "/bars.rgb";
  ASSERT_FALSE(m_screen
                   ->Run({"ffmpeg", "-nostdin", "-loglevel", "error", "-f", "lavfi", "-i", "smptebars=size=640x360",
                          "-frames:v", "1", "-pix_fmt", "yuv420p", "-f", "rawvideo", "-y", yuv})
                   .empty());
  ASSERT_FALSE(m_screen
                   ->Run({"ffmpeg", "-nostdin", "-loglevel", "error", "-f", "rawvideo", "-pix_fmt", "yuv420p", "-s",
                          "640x360", "-i", yuv, "-pix_fmt", "rgb24", "-f", "rawvideo", "-y", rgb})
                   .empty());
  const std::string picture = testsupport::ReadFile(yuv);
  const std::string reference = testsupport::ReadFile(rgb);
  // 345,600 bytes of I420 and 691,200 of RGB. The sizes are checked first because the lambda below
  // indexes the reference without a bounds check.
  ASSERT_EQ(picture.size(), 640u * 360 * 3 / 2);
  ASSERT_EQ(reference.size(), 640u * 360 * 3);

  auto parent = Parent(640, 360);
  ASSERT_TRUE(parent);
  auto render = Render(*parent, 640, 360);
  // Picture and window are both 640 x 360, so stretching maps each pixel onto itself and the
  // screenshot can be compared by position.
  render->SetDisplayMode(1);
  render->Draw(reinterpret_cast<const uint8_t*>(picture.data()), uint32_t(picture.size()));
  const Screenshot shot = m_screen->Capture(parent->window());
  ASSERT_TRUE(shot.ok());
  ASSERT_EQ(shot.width, 640);
  ASSERT_EQ(shot.height, 360);

  // Three bytes per pixel, rows from the top. The cast to uint8_t matters where char is signed, or
  // values above 127 would turn negative.
  auto ref = [&](int x, int y, int c) { return int(uint8_t(reference[(size_t(y) * 640 + size_t(x)) * 3 + size_t(c)])); };
  // Inside a bar: the reference is flat over 4 pixels either way.
  auto inside = [&](int x, int y) {
    // Checks 25 points in a 9 x 9 square. Chroma is stored once for 2 x 2 pixels, so near an edge
    // between bars two correct converters may blend differently, and such pixels are left out.
    for (int dy = -4; dy <= 4; dy += 2) {
      for (int dx = -4; dx <= 4; dx += 2) {
        for (int c = 0; c < 3; ++c) {
          if (std::abs(ref(x + dx, y + dy, c) - ref(x, y, c)) > 2) return false;
        }
      }
    }
    return true;
  };
  int compared = 0;
  int worst = 0;
  // The limits keep the 4-pixel reach inside the picture: the last row is 355, and 355 + 4 = 359.
  // Steps of 3 both ways visit about one pixel in nine.
  for (int y = 4; y < 356; y += 3) {
    for (int x = 4; x < 636; x += 3) {
      if (!inside(x, y)) continue;
      const Rgb got = shot.at(x, y);
      const int diff[3] = {std::abs(got.r - ref(x, y, 0)), std::abs(got.g - ref(x, y, 1)), std::abs(got.b - ref(x, y, 2))};
      for (int d : diff) worst = std::max(worst, d);
      ++compared;
    }
  }
  // About 25,600 points are visited, and more than 12,800 must lie inside a bar. Otherwise a check
  // that skipped nearly everything would pass with worst at 0.
  EXPECT_GT(compared, 640 * 360 / 9 / 2);
  EXPECT_LE(worst, 8);
}

TEST_P(VideoView, EachDisplayModePlacesThePicture) {
  struct Case {
    int mode;
    // Fit takes the smaller of 1280 / 640 = 2 and 1080 / 360 = 3: 1280 x 720, starting at (1080 -
    // 720) / 2 = 180. Native size starts at (1280 - 640) / 2 = 320 and (1080 - 360) / 2 = 360. The
    // right and bottom edges are exclusive.
    Box box;
    // Fit and stretch both double the width, so 160 lands on 320. Fill scales by 3 to 1920 pixels
    // and loses 320 on each side: 160 x 3 - 320 = 160. Native size gives 320 + 160 = 480. This
    // column tells fill from stretch, whose boxes are the same.
    int firstGreen;  // the picture's column 160 on screen
  };
  // A 640 x 360 picture in a 1280 x 1080 window.
  const Case cases[] = {
      {3, {0, 180, 1280, 900}, 320},   // fit: half extents 1.0 and 0.667, bands above and below
      {2, {0, 0, 1280, 1080}, 160},    // fill: 1.5 and 1.0, the sides cropped
      {1, {0, 0, 1280, 1080}, 320},    // stretch
      {0, {320, 360, 960, 720}, 480},  // native size, centred: 0.5 and 0.333
      {7, {320, 360, 960, 720}, 480},
  };
  auto parent = Parent(1280, 1080);
  ASSERT_TRUE(parent);
  const std::vector<uint8_t> picture = SplitPicture(640, 360, 160);
  for (const Case& c : cases) {
    // Each mode gets a render of its own in the shared window, so no case depends on the mode or
    // picture of the one before.
    auto render = Render(*parent, 640, 360);
    render->SetDisplayMode(c.mode);
    render->Draw(picture.data(), uint32_t(picture.size()));
    const Screenshot shot = m_screen->Capture(parent->window());
    ASSERT_TRUE(shot.ok());
    const Box box = LitBox(shot);
    EXPECT_NEAR(box.x0, c.box.x0, 2) << "mode " << c.mode;
    EXPECT_NEAR(box.y0, c.box.y0, 2) << "mode " << c.mode;
    EXPECT_NEAR(box.x1, c.box.x1, 2) << "mode " << c.mode;
    EXPECT_NEAR(box.y1, c.box.y1, 2) << "mode " << c.mode;
    EXPECT_NEAR(FirstGreenColumn(shot, box), c.firstGreen, 3) << "mode " << c.mode;
  }
}

TEST_P(VideoView, ResizeRedrawsTheLastPictureWithoutANewOne) {
  auto parent = Parent(1280, 1080);
  ASSERT_TRUE(parent);
  auto render = Render(*parent, 640, 360);
  render->SetDisplayMode(3);
  const std::vector<uint8_t> picture = PlainPicture(640, 360, 'g');
  render->Draw(picture.data(), uint32_t(picture.size()));
  Box seen{};
  // The picture must be on screen before the resize, so that the second wait tests a redraw and
  // not a late first draw.
  ASSERT_TRUE(WaitForBox(parent->window(), {0, 180, 1280, 900}, &seen));

  char id[32];
  std::snprintf(id, sizeof id, "%lu", static_cast<unsigned long>(parent->window()));
  // In 640 x 540 the fit scale is the smaller of 1 and 1.5, giving 640 x 360 from row 90 to row
  // 450. No Draw call follows, so that box can come only from the picture the view kept.
  ASSERT_FALSE(m_screen->Run({"xdotool", "windowsize", id, "640", "540"}).empty());
  EXPECT_TRUE(WaitForBox(parent->window(), {0, 90, 640, 450}, &seen))
      << seen.x0 << "," << seen.y0 << " " << seen.x1 << "," << seen.y1;
}

TEST_P(VideoView, ALostWindowShowsItsLastPictureWithoutANewOne) {
  // Each way the server drops the window's contents while no new picture comes (a paused
  // or still video): the picture is put back by the view itself.
  enum class Loss { Remapped, MappedAfterThePicture, Uncovered };
  const struct {
    const char* name;
    Loss loss;
  } cases[] = {{"remapped", Loss::Remapped},
               {"mapped after the picture", Loss::MappedAfterThePicture},
               {"uncovered", Loss::Uncovered}};
  const std::vector<uint8_t> picture = PlainPicture(640, 360, 'g');
  // 640 x 360 fitted into 320 x 360 is halved to 320 x 180, with 90 rows left above and below.
  const Box fitted{0, 90, 320, 270};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto parent = Parent(320, 360);
    ASSERT_TRUE(parent);
    char id[32];
    std::snprintf(id, sizeof id, "%lu", static_cast<unsigned long>(parent->window()));
    auto render = Render(*parent, 640, 360);
    render->SetDisplayMode(3);
    Box seen{};
    // Here the picture is drawn while the window is unmapped, so there was nothing on screen to
    // lose. It must appear once the window is mapped.
    if (c.loss == Loss::MappedAfterThePicture) {
      ASSERT_FALSE(m_screen->Run({"xdotool", "windowunmap", "--sync", id}).empty());
      render->Draw(picture.data(), uint32_t(picture.size()));
      ASSERT_FALSE(m_screen->Run({"xdotool", "windowmap", "--sync", id}).empty());
    } else {
      render->Draw(picture.data(), uint32_t(picture.size()));
      // Wait for the picture first, so that what follows removes contents that were really shown.
      ASSERT_TRUE(WaitForBox(parent->window(), fitted, &seen));
      if (c.loss == Loss::Remapped) {
        ASSERT_FALSE(m_screen->Run({"xdotool", "windowunmap", "--sync", id}).empty());
        ASSERT_FALSE(m_screen->Run({"xdotool", "windowmap", "--sync", id}).empty());
      } else {
        // The cover has the parent's size and lives only in this block. Its destruction at the
        // closing brace is what uncovers the parent, so it must not move to an outer scope.
        auto cover = Parent(320, 360);
        ASSERT_TRUE(cover);
        // Wait until the cover hides the picture, then take it away.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < end) {
          const Screenshot shot = m_screen->Capture(parent->window());
          // The picture's own green is far above 64, so a low value in the middle means that the
          // cover hides it.
          if (shot.ok() && shot.at(160, 180).g < 64) break;
        }
      }
    }
    // All three cases end in the same box, without another Draw call.
    EXPECT_TRUE(WaitForBox(parent->window(), fitted, &seen))
        << seen.x0 << "," << seen.y0 << " " << seen.x1 << "," << seen.y1;
  }
}

INSTANTIATE_TEST_SUITE_P(Backends, VideoView, ::testing::Values("0", "1"), BackendName);

class SoftwareViewDrawing : public ::testing::Test, protected ViewFixture {
 protected:
  void SetUp() override { StartViews("1"); }
  void TearDown() override { StopViews(); }
};

// Polls the condition for up to 10 s and gives up with false. The condition is tested before the
// clock, so one that already holds returns true at once.
bool WaitFor(const std::function<bool()>& done) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::yield();
  }
  return true;
}

TEST_F(SoftwareViewDrawing, ScreenSaverStopsNewPicturesUntilItEnds) {
  auto parent = Parent(640, 360);
  ASSERT_TRUE(parent);
  auto render = Render(*parent, 640, 360);
  wvideo::MetalRenderer* view = SoftwareView(*render);
  ASSERT_NE(view, nullptr);
  const std::vector<uint8_t> red = PlainPicture(640, 360, 'r');
  const std::vector<uint8_t> green = PlainPicture(640, 360, 'g');
  render->Draw(red.data(), uint32_t(red.size()));
  ASSERT_EQ(view->draws(), 1u);

  ASSERT_FALSE(m_screen->Run({"xset", "s", "activate"}).empty());
  // The view hears of the screen saver from the server some time after the command returns.
  // Drawing before it has paused would count as a normal draw.
  ASSERT_TRUE(WaitFor([&] { return view->paused(); }));
  render->Draw(green.data(), uint32_t(green.size()));
  EXPECT_EQ(view->draws(), 1u);

  ASSERT_FALSE(m_screen->Run({"xset", "s", "reset"}).empty());
  // The second draw comes without a Draw call: the view itself shows the picture it was handed
  // during the pause.
  ASSERT_TRUE(WaitFor([&] { return !view->paused() && view->draws() == 2u; }));
  const Screenshot shot = m_screen->Capture(parent->window());
  ASSERT_TRUE(shot.ok());
  const Rgb middle = shot.at(320, 180);
  // Green in the middle shows that the latest picture was kept, not the red one from before the
  // pause.
  EXPECT_GT(middle.g, middle.r);
  render->Draw(red.data(), uint32_t(red.size()));
  EXPECT_EQ(view->draws(), 3u);
}

TEST_F(SoftwareViewDrawing, TextureIsRebuiltOnlyWhenThePictureSizeChanges) {
  auto parent = Parent(640, 360);
  ASSERT_TRUE(parent);
  auto render = Render(*parent, 640, 360);
  wvideo::MetalRenderer* view = SoftwareView(*render);
  ASSERT_NE(view, nullptr);
  // Builds are expected at the first 640, at the first 320 and at the return to 640, three in all.
  // The two repeats reuse the texture, while all five pictures are drawn.
  const int widths[] = {640, 640, 320, 320, 640};
  for (int width : widths) {
    const int height = width * 9 / 16;
    const BITMAPINFOHEADER format = I420Format(width, height);
    ASSERT_TRUE(render->SetFormat(&format));
    const std::vector<uint8_t> picture = PlainPicture(width, height, 'g');
    render->Draw(picture.data(), uint32_t(picture.size()));
  }
  EXPECT_EQ(view->textureBuilds(), 3u);
  EXPECT_EQ(view->draws(), 5u);
}

// Peak resident memory in bytes since the last reset (Linux's VmHWM).
long long PeakResidentBytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    // The text after the label is blanks, a number and "kB". stoll skips the blanks and stops at
    // the unit, and the factor 1024 gives bytes.
    if (line.rfind("VmHWM:", 0) == 0) return std::stoll(line.substr(6)) * 1024;
  }
  // Without such a line the result is -1, which the caller's check for a positive start value
  // turns into a failure.
  return -1;
}

// Writing 5 lowers the recorded peak to the memory in use now. The temporary stream closes at the
// end of the statement, so the value is written before the function returns.
void ResetPeakResident() { std::ofstream("/proc/self/clear_refs") << "5"; }

TEST_F(SoftwareViewDrawing, AFarCroppedPictureCostsNoMoreThanItsWindow) {
  auto parent = Parent(640, 360);
  ASSERT_TRUE(parent);
  // Mode 2 scales 16 x 2048 by 40: a quad of 640 x 81,920 pixels, 210 MB, of which the
  // window shows 360 rows.
  auto render = Render(*parent, 16, 2048);
  wvideo::MetalRenderer* view = SoftwareView(*render);
  ASSERT_NE(view, nullptr);
  const std::vector<uint8_t> picture = SplitPicture(16, 2048, 8);
  // Reset after the view and the picture exist, so that the difference measures the draw alone.
  ResetPeakResident();
  const long long before = PeakResidentBytes();
  ASSERT_GT(before, 0);
  render->Draw(picture.data(), uint32_t(picture.size()));
  ASSERT_EQ(view->draws(), 1u);
  // The limit is 67,108,864 bytes. The whole scaled quad at 4 bytes a pixel would take
  // 209,715,200, so only drawing limited to the visible part stays below it.
  EXPECT_LT(PeakResidentBytes() - before, 64ll << 20);
  const Screenshot shot = m_screen->Capture(parent->window());
  ASSERT_TRUE(shot.ok());
  const Box box = LitBox(shot);
  EXPECT_EQ(box.x0, 0);
  EXPECT_EQ(box.y0, 0);
  EXPECT_EQ(box.x1, 640);
  EXPECT_EQ(box.y1, 360);
  // The split at column 8 lands on 8 x 40 = 320. A picture column is 40 pixels wide on screen, so
  // blending between the two colours can move the first green pixel by a good part of that.
  EXPECT_NEAR(FirstGreenColumn(shot, box), 320, 24);
}

}  // namespace

}  // namespace viewtest
