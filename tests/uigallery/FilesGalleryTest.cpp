// The file tab's page and the own user information window of the gallery, read with
// ImageMagick: the tiles' grey picture, the title in "414149" and the time in "999DA3"
// under it, the chosen list's title in "378DEE" and the other's in "727787" on the
// "F4F5F6" master, and the first tile's play and share buttons under the pointer only;
// the own information window's blue band, its titles and blue OK button. Live on an
// Xvfb display of the test's own: the pointer moved onto the first tile with xdotool
// brings its buttons, and the window then equals the headless picture of that state.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/PngPicture.h"
#include "tests/support/XvfbServer.h"
#include "tests/uigallery/GalleryCapture.h"
#include "tests/uigallery/GalleryPage.h"

namespace files_gallery_test {

using gallerycapture::Box;
using gallerycapture::NamedView;

class FilesGallery : public gallerycapture::GalleryPage {
 protected:
  std::string RunPicture(const std::string& page, const std::string& png, bool hover = false) {
    std::vector<std::string> extra;
    if (hover) extra.push_back("--hover");
    return GalleryPage::RunPicture(page, png, page + ".out", extra);
  }
};

TEST_F(FilesGallery, TilesShowTitleAndTimeTheChosenListIsBlueAndThePointersTileShowsPlayAndShare) {
  const std::string png = m_dir / "files.png";
  const std::string out = RunPicture("files", png, true);
  const Box tile0 = NamedView(out, "tile0"), tile1 = NamedView(out, "tile1"), title0 = NamedView(out, "title0"),
            time0 = NamedView(out, "time0"), play0 = NamedView(out, "play0"), share0 = NamedView(out, "share0"),
            play1 = NamedView(out, "play1"), mine = NamedView(out, "myfile"), shared = NamedView(out, "sharefile");
  ASSERT_EQ(tile0.w, 160) << out;
  ASSERT_EQ(tile0.h, 140) << out;
  ASSERT_GT(tile1.x, tile0.x + tile0.w) << out;
  ASSERT_EQ(mine.w, 140) << out;
  // The master's background below the buttons, and a tile's grey picture at its corner.
  EXPECT_EQ(Pixel(png, 70, shared.y + shared.h + 200), "F4F5F6");
  EXPECT_EQ(Pixel(png, tile1.x + 8, tile1.y + 45), "DDE3EA");
  EXPECT_GT(Near(png, title0, "414149"), 20) << "the title";
  EXPECT_GT(Near(png, time0, "999DA3"), 20) << "the time";
  // Below the title's descenders, the time is lighter than any title pixel.
  EXPECT_EQ(Near(png, {time0.x, time0.y + 4, time0.w, time0.h - 4}, "414149"), 0) << "the time is lighter";
  EXPECT_GT(Near(png, mine, "378DEE"), 20) << "my files is chosen";
  EXPECT_EQ(Near(png, shared, "378DEE"), 0);
  EXPECT_GT(Near(png, shared, "727787"), 20);
  // The overlay's dark round buttons on the first tile only.
  EXPECT_EQ(Pixel(png, play0.x + 4, play0.y + play0.h / 2).substr(0, 2) < "80", true) << Pixel(png, play0.x + 4, play0.y + 18);
  EXPECT_GT(Near(png, play0, "FFFFFF"), 20) << "the play triangle";
  EXPECT_GT(Near(png, share0, "FFFFFF"), 20) << "the share arrow";
  EXPECT_EQ(Near(png, play1, "FFFFFF"), 0) << "no buttons off the pointer";
  EXPECT_EQ(Pixel(png, play1.x + 4, play1.y + play1.h / 2), "DDE3EA");
}

TEST_F(FilesGallery, TheOwnInformationWindowShowsItsBandTitlesFieldsAndOk) {
  const std::string png = m_dir / "me.png";
  const std::string out = RunPicture("me", png);
  testsupport::PngPicture picture(png);
  ASSERT_TRUE(picture.ok()) << out;
  EXPECT_EQ(picture.width(), 360);
  const Box form = NamedView(out, "form"), ok = NamedView(out, "ok");
  ASSERT_GT(form.w, 0) << out;
  EXPECT_EQ(form.x, 50);
  EXPECT_EQ(form.w, 260);
  EXPECT_GT(Near(png, {0, 40, 360, 60}, "3A8BEA"), 2000) << "the blue band";
  EXPECT_EQ(Pixel(png, ok.x + 5, ok.y + ok.h / 2), "0F87E4");
  EXPECT_GT(Near(png, ok, "FFFFFF"), 10) << "OK's title";
  for (const Box& title : gallerycapture::Boxes(out, "text")) EXPECT_GT(Near(png, title, "333333") + Near(png, title, "000000") + Near(png, title, "42424A"), 5);
  EXPECT_GT(Near(png, {form.x + 80, form.y, form.w - 80, form.h}, "000000"), 100) << "the values";
}

TEST_F(FilesGallery, ThePointerMovedOntoATileBringsItsButtonsAndTheWindowEqualsItsPicture) {
  const std::string png = m_dir / "hover.png";
  const std::string printed = RunPicture("files", png, true);
  testsupport::PngPicture headless(png);
  ASSERT_TRUE(headless.ok());
  testsupport::XvfbServer xvfb("1280x800x24");
  ASSERT_FALSE(xvfb.display().empty());
  const std::string out = m_dir / "live.out";
  testsupport::ChildProcess gallery(LiveCommand(xvfb.display(), "files"), out);
  ASSERT_TRUE(testsupport::WaitForFileText(out, "view share1", 30000)) << testsupport::ReadFile(out);
  const std::string text = testsupport::ReadFile(out);
  const std::string id = gallerycapture::WindowId(text);
  ASSERT_FALSE(id.empty()) << text;
  const Box tile0 = NamedView(text, "tile0"), play0 = NamedView(text, "play0");
  const Box where = gallerycapture::ScreenBox(xvfb.display(), id, m_dir / "xwininfo.log");
  ASSERT_GT(where.w, 0);
  // Before the pointer comes, the tile shows no buttons.
  const std::string before = m_dir / "before.png";
  bool read = false;
  for (int i = 0; i < 100 && !read; ++i) {
    read = gallerycapture::Capture(xvfb.display(), id, before, m_dir.path()) && testsupport::PngPicture(before).ok() &&
           Pixel(before, tile0.x + 8, tile0.y + 45) == "DDE3EA";
    if (!read) usleep(100 * 1000);
  }
  ASSERT_TRUE(read) << "the live window shows its tiles";
  EXPECT_EQ(Near(before, play0, "FFFFFF"), 0);
  EXPECT_EQ(gallerycapture::RunQuiet({"env", "DISPLAY=" + xvfb.display(), "xdotool", "mousemove",
                                      std::to_string(where.x + tile0.x + tile0.w / 2),
                                      std::to_string(where.y + tile0.y + 30)},
                                     m_dir / "xdotool.log"),
            0);
  EXPECT_LE(gallerycapture::WorstLiveDistance(xvfb.display(), id, headless, m_dir.path()), 2);
  (void)printed;
}

}  // namespace files_gallery_test
