// The login window with its login-server sheet open, as the gallery's picture and as a
// live window on an Xvfb display of the test's own (read back with xwd and ImageMagick);
// the account pane and the two join panes as live windows read back the same way.
#include <gtest/gtest.h>

#include <cairo.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/appkit/NSImage.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/PngPicture.h"
#include "tests/support/TempDir.h"
#include "tests/support/TempHome.h"
#include "tests/support/XvfbServer.h"
#include "tests/uigallery/GalleryCapture.h"

namespace {

using gallerycapture::Box;
using gallerycapture::Boxes;
using gallerycapture::CountOtherThan;
using gallerycapture::NamedView;

constexpr uint32_t kPane = 0xFBFBFB;

class LoginGallery : public ::testing::Test {
 protected:
  std::string RunPicture(const std::string& png, const std::string& page = "login-settings") {
    return gallerycapture::RunPicture(UIGALLERY, page, png, m_dir / "picture.out");
  }
  testsupport::TempHome m_home;  // the gallery's defaults and folders, the same for both runs
  testsupport::TempDir m_dir;
};

TEST_F(LoginGallery, TheSheetPictureShowsThePaneTheSettingsButtonAndItsTexts) {
  const std::string png = m_dir / "login.png";
  const std::string out = RunPicture(png);
  testsupport::PngPicture picture(png);
  ASSERT_TRUE(picture.ok()) << out;
  const Box pane = NamedView(out, "pane"), settings = NamedView(out, "settings");
  ASSERT_GT(pane.w, 0) << out;
  // The pane's colour where neither the sheet nor a control covers it.
  EXPECT_EQ(picture.at(pane.x + pane.w - 20, pane.y + pane.h - 20), kPane);
  EXPECT_EQ(picture.at(pane.x + pane.w - 5, pane.y + 50), kPane);
  // The settings button draws its picture on the bar; back and help are hidden, so the
  // bar left of it is the pane's colour.
  EXPECT_GT(CountOtherThan(picture, settings, kPane), 20) << "settings button";
  EXPECT_EQ(CountOtherThan(picture, {settings.x - 40, settings.y, 30, settings.h}, kPane), 0) << "help button";
  // The sheet's check box, labels, fields and buttons show text.
  const auto texts = Boxes(out, "sheettext");
  ASSERT_EQ(texts.size(), 7u) << out;
  for (const Box& t : texts) {
    EXPECT_GT(CountOtherThan(picture, t, 0xFFFFFF), 10) << t.x << "," << t.y;
    EXPECT_GT(t.w, 0);
  }
}

// The window's title bar is hidden over the picture and the pane: they reach the top
// edge, and the band a title bar would take shows the artwork and the pane's colour.
TEST_F(LoginGallery, ThePictureAndThePaneFillTheWindowUpToItsTopEdge) {
  const std::string png = m_dir / "login.png";
  const std::string out = RunPicture(png, "login");
  testsupport::PngPicture picture(png);
  ASSERT_TRUE(picture.ok()) << out;
  EXPECT_EQ(picture.width(), 640);
  EXPECT_EQ(picture.height(), 370);
  const Box image = NamedView(out, "picture"), pane = NamedView(out, "pane");
  EXPECT_EQ(std::vector<int>({image.x, image.y, image.w, image.h}), std::vector<int>({0, 0, 260, 370})) << out;
  EXPECT_EQ(std::vector<int>({pane.x, pane.y, pane.w, pane.h}), std::vector<int>({260, 0, 380, 370})) << out;
  // The left picture's artwork as it is drawn at its own size.
  auto artwork = NSImage::imageWithContentsOfSVGFile(std::string(CORVA_UI_RESOURCES_DIR) + "/images/login_left_picture.svg");
  ASSERT_TRUE(artwork);
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 260, 370);
  cairo_t* cr = cairo_create(surface);
  artwork->drawInRect(cr, NSMakeRect(0, 0, 260, 370));
  cairo_destroy(cr);
  const std::string drawn = m_dir / "artwork.png";
  ASSERT_EQ(cairo_surface_write_to_png(surface, drawn.c_str()), CAIRO_STATUS_SUCCESS);
  cairo_surface_destroy(surface);
  testsupport::PngPicture expected(drawn);
  ASSERT_TRUE(expected.ok());
  // The band, right of the standard buttons and away from the rounded corners; the pane
  // left of the settings button.
  int worstPicture = 0, otherPane = 0;
  for (int y = 0; y < 28; ++y) {
    for (int x = 70; x < 250; ++x)
      worstPicture = std::max(worstPicture, testsupport::ChannelDistance(picture.at(x, y), expected.at(x, y)));
    for (int x = 270; x < 590; ++x) otherPane += picture.at(x, y) != kPane;
  }
  EXPECT_LE(worstPicture, 2) << "the picture's top rows";
  EXPECT_EQ(otherPane, 0) << "the pane's colour";
}

// The login window's first pane is the entry view: 380 x 340 on "fbfbfb" under the bar,
// the join and account choices as picture buttons and the sign-up text in "1989E8".
TEST_F(LoginGallery, TheEntryViewShowsTwoPictureButtonsAndTheSignUpText) {
  const std::string png = m_dir / "entry.png";
  const std::string out = RunPicture(png, "login");
  testsupport::PngPicture picture(png);
  ASSERT_TRUE(picture.ok()) << out;
  const Box pane = NamedView(out, "pane"), join = NamedView(out, "join"), account = NamedView(out, "account"),
            signUp = NamedView(out, "signup");
  ASSERT_GT(join.w, 0) << out;
  // The entry view fills the pane below its 30-point bar.
  const Box entry{pane.x, pane.y + 30, 380, 340};
  EXPECT_EQ(pane.w, entry.w);
  EXPECT_EQ(pane.h - 30, entry.h);
  EXPECT_EQ(std::vector<int>({join.x - entry.x, join.y - entry.y, join.w, join.h}), std::vector<int>({80, 50, 220, 80}));
  EXPECT_EQ(std::vector<int>({account.x - entry.x, account.y - entry.y, account.w, account.h}),
            std::vector<int>({80, 135, 220, 80}));
  EXPECT_EQ(std::vector<int>({signUp.x - entry.x, signUp.y - entry.y, signUp.w, signUp.h}),
            std::vector<int>({100, 240, 180, 25}));
  for (const auto& [x, y] : {std::pair{entry.x + 5, entry.y + 5}, std::pair{entry.x + 370, entry.y + 330},
                             std::pair{entry.x + 40, entry.y + 200}})
    EXPECT_EQ(picture.at(x, y), kPane) << x << "," << y;
  // Each choice is its picture: the button's face covers most of its box.
  for (const Box& b : {join, account}) EXPECT_GT(CountOtherThan(picture, b, kPane), b.w * b.h * 3 / 4) << b.x << "," << b.y;
  EXPECT_NE(picture.at(join.x + 110, join.y + 5), picture.at(account.x + 110, account.y + 5)) << "two pictures";
  int signUpInk = 0, otherInk = 0;
  for (int y = signUp.y; y < signUp.y + signUp.h; ++y)
    for (int x = signUp.x; x < signUp.x + signUp.w; ++x) {
      const uint32_t pixel = picture.at(x, y);
      if (pixel == kPane) continue;
      (testsupport::ChannelDistance(pixel, 0x1989E8) <= 8 ? signUpInk : otherInk) += 1;
    }
  EXPECT_GT(signUpInk, 40) << "the sign-up text in 1989E8";
  // Anti-aliased edges blend the text colour with the pane's and nothing else.
  for (int y = signUp.y; y < signUp.y + signUp.h; ++y)
    for (int x = signUp.x; x < signUp.x + signUp.w; ++x) {
      const uint32_t pixel = picture.at(x, y);
      const int r = int(pixel >> 16 & 0xFF), b = int(pixel & 0xFF);
      EXPECT_GE(b, r) << "a text pixel that is no blend of 1989E8 and fbfbfb at " << x << "," << y;
      if (b < r) return;
    }
}

TEST_F(LoginGallery, TheLiveWindowEqualsItsPicture) {
  const std::string png = m_dir / "headless.png";
  RunPicture(png);
  testsupport::PngPicture headless(png);
  ASSERT_TRUE(headless.ok());
  testsupport::XvfbServer xvfb("1024x768x24");
  ASSERT_FALSE(xvfb.display().empty());
  const std::string out = m_dir / "live.out";
  testsupport::ChildProcess gallery({"env", "DISPLAY=" + xvfb.display(), "ASAN_OPTIONS=detect_leaks=0", UIGALLERY,
                                     "--page", "login-settings", "--live"},
                                    out);
  ASSERT_TRUE(testsupport::WaitForFileText(out, "view ", 30000)) << testsupport::ReadFile(out);
  const std::string text = testsupport::ReadFile(out);
  const std::string id = gallerycapture::WindowId(text);
  ASSERT_FALSE(id.empty());
  // The sheet is a window of its own over the login window: the screen is read where
  // the login window lies.
  const int worst = gallerycapture::WorstLiveDistance(xvfb.display(), id, headless, m_dir.path());
  EXPECT_LE(worst, 2);
}

// The account pane (both tabs) and the join panes, live on Xvfb: the pane's colour, the
// fields drawn, and the login or join button drawn with its disabled picture.
TEST_F(LoginGallery, TheAccountAndJoinPanesDrawnLive) {
  testsupport::XvfbServer xvfb("1024x768x24");
  ASSERT_FALSE(xvfb.display().empty());
  constexpr uint32_t kWhite = 0xFFFFFF, kDisabledButton = 0xA7CFF2;
  const struct {
    const char* page;
    uint32_t paneColour;
    size_t fields;
    const char* button;
  } pages[] = {
      {"account", kPane, 4, "login"},
      {"join-login", kPane, 3, "join"},
      {"join-home", kWhite, 2, "join"},
  };
  for (const auto& p : pages) {
    SCOPED_TRACE(p.page);
    const std::string out = m_dir / (std::string(p.page) + ".out");
    testsupport::ChildProcess gallery({"env", "DISPLAY=" + xvfb.display(), "ASAN_OPTIONS=detect_leaks=0", UIGALLERY,
                                       "--page", p.page, "--live"},
                                      out);
    ASSERT_TRUE(testsupport::WaitForFileText(out, "view ", 30000)) << testsupport::ReadFile(out);
    const std::string text = testsupport::ReadFile(out);
    const std::string id = gallerycapture::WindowId(text);
    ASSERT_FALSE(id.empty());
    const auto panes = Boxes(text, "view pane"), fields = Boxes(text, "view field");
    const auto buttons = Boxes(text, std::string("view ") + p.button);
    ASSERT_FALSE(panes.empty());
    EXPECT_EQ(fields.size(), p.fields);
    ASSERT_FALSE(buttons.empty());
    // Read until the first paint has landed, bounded in time.
    const std::string live = m_dir / (std::string(p.page) + ".png");
    bool drawn = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!drawn && std::chrono::steady_clock::now() < deadline) {
      if (gallerycapture::Capture(xvfb.display(), id, live, m_dir.path())) {
        testsupport::PngPicture picture(live);
        drawn = picture.ok() && picture.at(panes[0].x + panes[0].w - 5, panes[0].y + panes[0].h - 5) == p.paneColour &&
                picture.at(buttons[0].x + 5, buttons[0].y + buttons[0].h / 2) == kDisabledButton;
      }
      if (!drawn) usleep(100 * 1000);
    }
    EXPECT_TRUE(drawn) << "pane colour and disabled button";
    testsupport::PngPicture picture(live);
    ASSERT_TRUE(picture.ok());
    for (const auto& pane : panes) EXPECT_EQ(picture.at(pane.x + pane.w - 5, pane.y + pane.h - 5), p.paneColour);
    for (const Box& f : fields) EXPECT_GT(CountOtherThan(picture, f, p.paneColour), 200) << f.x << "," << f.y;
    for (const Box& b : buttons) EXPECT_EQ(picture.at(b.x + 5, b.y + b.h / 2), kDisabledButton);
  }
}

}  // namespace
