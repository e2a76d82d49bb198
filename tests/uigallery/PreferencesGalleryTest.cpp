// The gallery's audio pane (uigallery --page preferences --tab audio) as pictures in
// both languages: the labels, the two pop-ups beside them, the slider below and the
// reset button where the layout puts them; the hidden check boxes leave no pixels. The
// whole window (no --tab) at steps 1 and 3: the column in "F7F8F9", the selected tab's
// title in "3C98FE", Audio and Video 0 high outside a meeting. At step 3 the Video tab
// lists the gallery's virtual cameras and previews the first: past its loading picture
// headless, red on an Xvfb of the test's own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/PngPicture.h"
#include "tests/support/TempDir.h"
#include "tests/support/TempHome.h"
#include "tests/support/XvfbServer.h"
#include "tests/uigallery/GalleryCapture.h"

namespace {

using gallerycapture::Box;

class PreferencesGallery : public ::testing::TestWithParam<const char*> {};

TEST_P(PreferencesGallery, TheAudioPaneShowsItsControlsAndLeavesTheHiddenBoxesWhite) {
  testsupport::TempDir dir;
  const std::string png = dir.path() + "/pane.png";
  testsupport::ChildProcess child({"env", "ASAN_OPTIONS=detect_leaks=0", UIGALLERY, "--page", "preferences", "--tab",
                                   "audio", "--lang", GetParam(), "--png", png},
                                  dir.path() + "/out");
  ASSERT_EQ(child.Wait(60000), 0) << testsupport::ReadFile(dir.path() + "/out");
  const std::string out = testsupport::ReadFile(dir.path() + "/out");
  testsupport::PngPicture picture(png);
  ASSERT_TRUE(picture.ok());
  const std::vector<Box> labels = gallerycapture::Boxes(out, "text");
  ASSERT_EQ(labels.size(), 2u) << out;
  const Box speaker = gallerycapture::NamedView(out, "speaker"), microphone = gallerycapture::NamedView(out, "microphone");
  const Box slider = gallerycapture::NamedView(out, "slider"), reset = gallerycapture::NamedView(out, "reset");
  // The labels 30 from the left, the first 35 from the top, the second 15 below it.
  EXPECT_EQ(labels[0].x, 30);
  EXPECT_EQ(labels[0].y, 35);
  EXPECT_EQ(labels[1].y, labels[0].y + labels[0].h + 15);
  // Each pop-up 9 right of the labels, centred on its label; the slider 9 below.
  EXPECT_EQ(speaker.x, labels[0].x + labels[0].w + 9);
  EXPECT_EQ(microphone.x, speaker.x);
  EXPECT_NEAR(speaker.y + speaker.h / 2.0, labels[0].y + labels[0].h / 2.0, 1);
  EXPECT_NEAR(microphone.y + microphone.h / 2.0, labels[1].y + labels[1].h / 2.0, 1);
  EXPECT_EQ(slider.x, speaker.x);
  EXPECT_EQ(slider.w, speaker.w);
  EXPECT_EQ(slider.y, microphone.y + microphone.h + 9);
  // The reset button 30 from the left and from the bottom.
  EXPECT_EQ(reset.x, 30);
  EXPECT_EQ(picture.height() - (reset.y + reset.h), 30);
  for (const Box& drawn : {labels[0], labels[1], speaker, microphone, slider, reset})
    EXPECT_GT(gallerycapture::CountOtherThan(picture, drawn, 0xFFFFFF), 20);
  for (const char* hidden : {"ans", "agc", "vad"})
    EXPECT_EQ(gallerycapture::CountOtherThan(picture, gallerycapture::NamedView(out, hidden), 0xFFFFFF), 0) << hidden;
}

// Pixels of the box within 24 of the colour in every channel.
int WindowPixelsNear(const testsupport::PngPicture& picture, const Box& box, uint32_t colour) {
  int near = 0;
  for (int y = box.y; y < box.y + box.h; ++y)
    for (int x = box.x; x < box.x + box.w; ++x) {
      const uint32_t seen = picture.at(x, y);
      bool close = true;
      for (int shift : {16, 8, 0})
        close = close && std::abs(int(seen >> shift & 0xFF) - int(colour >> shift & 0xFF)) <= 24;
      near += close;
    }
  return near;
}

// Pixels of the box far bluer than red, as "3C98FE" over white is.
int BluePixels(const testsupport::PngPicture& picture, const Box& box) {
  int blue = 0;
  for (int y = box.y; y < box.y + box.h; ++y)
    for (int x = box.x; x < box.x + box.w; ++x) {
      const uint32_t seen = picture.at(x, y);
      blue += int(seen & 0xFF) - int(seen >> 16 & 0xFF) > 80;
    }
  return blue;
}

TEST_P(PreferencesGallery, TheWindowShowsItsColumnAndTheSelectedTabInBlue) {
  struct Step {
    const char* step;
    size_t selected;  // title of the selected tab among the four
    int audioHeight;
  };
  for (const Step& c : {Step{"1", 0, 0}, Step{"3", 2, 40}}) {
    SCOPED_TRACE(std::string("step ") + c.step);
    testsupport::TempDir dir;
    const std::string png = dir.path() + "/window.png";
    testsupport::ChildProcess child({"env", "ASAN_OPTIONS=detect_leaks=0", UIGALLERY, "--page", "preferences", "--step",
                                     c.step, "--lang", GetParam(), "--png", png},
                                    dir.path() + "/out");
    ASSERT_EQ(child.Wait(60000), 0) << testsupport::ReadFile(dir.path() + "/out");
    const std::string out = testsupport::ReadFile(dir.path() + "/out");
    testsupport::PngPicture picture(png);
    ASSERT_TRUE(picture.ok());
    const Box master = gallerycapture::NamedView(out, "master");
    ASSERT_GT(master.w, 0) << out;
    EXPECT_GT(WindowPixelsNear(picture, master, 0xF7F8F9), master.w * master.h / 2) << "the column";
    EXPECT_EQ(gallerycapture::NamedView(out, "audio").h, c.audioHeight);
    EXPECT_EQ(gallerycapture::NamedView(out, "video").h, c.audioHeight);
    const std::vector<Box> titles = gallerycapture::Boxes(out, "text");
    ASSERT_EQ(titles.size(), 4u) << out;
    // Thin strokes are blended with the white behind them: blue is what stays.
    EXPECT_GT(BluePixels(picture, titles[c.selected]), 5) << "the selected title";
    EXPECT_EQ(BluePixels(picture, titles[3]), 0) << "General's title is 42424A";
  }
}

// Pixels of the box darker than 0x60 in every channel: text on a light pop-up.
int DarkPixels(const testsupport::PngPicture& picture, const Box& box) {
  int dark = 0;
  for (int y = box.y; y < box.y + box.h; ++y)
    for (int x = box.x; x < box.x + box.w; ++x) {
      const uint32_t seen = picture.at(x, y);
      dark += (seen >> 16 & 0xFF) < 0x60 && (seen >> 8 & 0xFF) < 0x60 && (seen & 0xFF) < 0x60;
    }
  return dark;
}

// Headless the camera's picture goes to the preview's own window, not into the PNG: a
// playing preview is its plain picture view, the loading one a logo on a lighter ground.
TEST(PreferencesGalleryCameras, AtStep3TheVideoTabListsACameraAndItsPreviewLeavesTheLoadingPicture) {
  testsupport::TempHome home;
  testsupport::TempDir dir;
  const std::string png = dir.path() + "/window.png";
  testsupport::ChildProcess child({"env", "ASAN_OPTIONS=detect_leaks=0", UIGALLERY, "--page", "preferences", "--step",
                                   "3", "--png", png},
                                  dir.path() + "/out");
  ASSERT_EQ(child.Wait(60000), 0) << testsupport::ReadFile(dir.path() + "/out");
  const std::string out = testsupport::ReadFile(dir.path() + "/out");
  testsupport::PngPicture picture(png);
  ASSERT_TRUE(picture.ok());
  const Box camera = gallerycapture::NamedView(out, "camera"), preview = gallerycapture::NamedView(out, "preview");
  ASSERT_GT(camera.w, 0) << out;
  ASSERT_GT(preview.w, 0) << out;
  EXPECT_GT(DarkPixels(picture, camera), 20) << "a camera's name in the pop-up";
  const uint32_t ground = picture.at(preview.x + preview.w / 2, preview.y + preview.h / 2);
  EXPECT_EQ(gallerycapture::CountOtherThan(picture, preview, ground), 0) << "the preview's one picture view";
  EXPECT_EQ(ground & 0xFFFFFF, 0u) << std::hex << ground;
}

TEST(PreferencesGalleryCameras, LiveTheStep3PreviewShowsTheRedCamera) {
  testsupport::TempHome home;
  testsupport::TempDir dir;
  testsupport::XvfbServer xvfb("1280x800x24");
  ASSERT_FALSE(xvfb.display().empty());
  const std::string out = dir.path() + "/live.out";
  testsupport::ChildProcess gallery({"env", "DISPLAY=" + xvfb.display(), "ASAN_OPTIONS=detect_leaks=0", UIGALLERY,
                                     "--page", "preferences", "--step", "3", "--live"},
                                    out);
  ASSERT_TRUE(testsupport::WaitForFileText(out, "view preview", 30000)) << testsupport::ReadFile(out);
  const std::string output = testsupport::ReadFile(out);
  const std::string id = gallerycapture::WindowId(output);
  const Box preview = gallerycapture::NamedView(output, "preview");
  ASSERT_FALSE(id.empty()) << output;
  ASSERT_GT(preview.w, 0) << output;
  // The first camera serves (220, 40, 40).
  const auto red = [](uint32_t c) { return (c >> 16 & 0xFF) > 180 && (c >> 8 & 0xFF) < 80 && (c & 0xFF) < 80; };
  uint32_t seen = 0;
  // The preview draws from a thread of its own: read until it shows, bounded in time.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < deadline) {
    const std::string png = dir.path() + "/live.png";
    if (gallerycapture::Capture(xvfb.display(), id, png, dir.path())) {
      testsupport::PngPicture picture(png);
      if (picture.ok() && red(seen = picture.at(preview.x + preview.w / 2, preview.y + preview.h / 2))) break;
    }
    usleep(200 * 1000);
  }
  EXPECT_TRUE(red(seen)) << std::hex << seen;
}

INSTANTIATE_TEST_SUITE_P(Languages, PreferencesGallery, ::testing::Values("en", "zh-Hans"),
                         [](const ::testing::TestParamInfo<const char*>& p) {
                           return std::string(p.param) == "en" ? std::string("en") : std::string("zh_Hans");
                         });

}  // namespace
