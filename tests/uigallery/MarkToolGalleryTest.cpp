// The mark-tool page of the gallery: the palette over a document's board tab with a
// document tool view of each width. Its pictures, read with ImageMagick: the palette's
// "32374A" ground and the pen button's chosen tile, the toolbars 420 and 330 wide with
// their "606576" separators. Live on an Xvfb display of the test's own, the palette's
// window equals its picture.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/ChildProcess.h"
#include "tests/support/PngPicture.h"
#include "tests/support/TempDir.h"
#include "tests/support/TempHome.h"
#include "tests/support/XvfbServer.h"
#include "tests/uigallery/GalleryCapture.h"

namespace marktool_gallery_test {

using gallerycapture::Box;
using gallerycapture::NamedView;

// The pen button: the palette's third row, first column (window pixels from the top).
constexpr int kPenX = 6, kPenY = 28 + 2 * 36, kSide = 32;

class MarkToolGallery : public ::testing::Test {
 protected:
  std::string RunPicture(const std::string& png) {
    return gallerycapture::RunPicture(UIGALLERY, "marktool", png, m_dir / "marktool.out");
  }
  std::string Magick(const std::string& png, int x, int y) {
    const std::string log = m_dir / ("magick-" + std::to_string(x) + "-" + std::to_string(y) + ".txt");
    testsupport::ChildProcess convert({"convert", png, "-format",
                                       "%[hex:p{" + std::to_string(x) + "," + std::to_string(y) + "}]", "info:"},
                                      log);
    EXPECT_EQ(convert.Wait(30000), 0) << testsupport::ReadFile(log);
    std::string text = testsupport::ReadFile(log);
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text.substr(0, 6);
  }
  testsupport::TempHome m_home;
  testsupport::TempDir m_dir;
};

TEST_F(MarkToolGallery, PaletteGroundPenTileToolbarWidthsAndSeparators) {
  const std::string png = m_dir / "marktool.png", palette = m_dir / "marktool-palette.png";
  const std::string out = RunPicture(png);
  const Box toolbar = NamedView(out, "toolbar"), narrow = NamedView(out, "narrow"), line = NamedView(out, "separator");
  EXPECT_EQ(toolbar.w, 420) << out;
  EXPECT_EQ(toolbar.h, 40) << out;
  EXPECT_EQ(narrow.w, 330) << "the stop button hidden\n" << out;
  ASSERT_EQ(line.w, 1) << out;
  EXPECT_EQ(Magick(png, toolbar.x + toolbar.w / 2, toolbar.y + 3), "32374A");
  EXPECT_EQ(Magick(png, narrow.x + narrow.w - 4, narrow.y + 20), "32374A");
  EXPECT_EQ(Magick(png, line.x, line.y + line.h / 2), "606576");
  testsupport::PngPicture picture(palette);
  ASSERT_TRUE(picture.ok()) << out;
  EXPECT_EQ(Magick(palette, 3, 200), "32374A");
  EXPECT_EQ(Magick(palette, kPenX + 4, kPenY + 12), "3C98FE") << "the pen's hot image";
  EXPECT_EQ(Magick(palette, kPenX + 36 + 4, kPenY + 12), "32374A") << "the line button is not chosen";
}

TEST_F(MarkToolGallery, TheLivePaletteEqualsItsPicture) {
  testsupport::XvfbServer xvfb("1280x800x24");
  ASSERT_FALSE(xvfb.display().empty());
  RunPicture(m_dir / "headless.png");
  testsupport::PngPicture headless(m_dir / "headless-palette.png");
  ASSERT_TRUE(headless.ok());
  const std::string out = m_dir / "live.out";
  testsupport::ChildProcess gallery({"env", "DISPLAY=" + xvfb.display(), "ASAN_OPTIONS=detect_leaks=0", UIGALLERY,
                                     "--page", "marktool", "--live"},
                                    out);
  ASSERT_TRUE(testsupport::WaitForFileText(out, "view separator", 30000)) << testsupport::ReadFile(out);
  const std::string text = testsupport::ReadFile(out);
  const auto at = text.find("extra palette 0x");
  ASSERT_NE(at, std::string::npos) << text;
  const std::string id = text.substr(at + 14, text.find('\n', at) - at - 14);
  EXPECT_LE(gallerycapture::WorstLiveDistance(xvfb.display(), id, headless, m_dir.path()), 2);
}

}  // namespace marktool_gallery_test
