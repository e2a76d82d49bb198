// The gallery's documents page read with ImageMagick: the member panel's tree shows a
// row per visible node with its icon (a folder's unlike a PDF's or a picture's) and its
// name in "3a4554" on the list's colour, the root named by "wbDoc", and the "DEE4E9" line
// along the panel's bottom; the share window's picker lists the same rows.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/PngPicture.h"
#include "tests/support/XvfbServer.h"
#include "tests/uigallery/GalleryCapture.h"
#include "tests/uigallery/GalleryPage.h"

namespace documents_gallery_test {

using gallerycapture::Box;
using gallerycapture::NamedView;

class DocumentsGallery : public gallerycapture::GalleryPage {
 protected:
  std::string RunPicture(const std::string& png, const std::string& lang = "en") {
    return GalleryPage::RunPicture("documents", png, "documents-" + lang + ".out", {"--lang", lang});
  }
  // The count of pixels that differ by more than 10% between two boxes of one size.
  int Differing(const std::string& png, const Box& a, const Box& b) {
    const std::string count =
        Magick({png, "-alpha", "off", "(", "+clone", "-crop", Crop(a), "+repage", ")", "(", "-clone", "0", "-crop",
                Crop(b), "+repage", ")", "-delete", "0", "-compose", "difference", "-composite", "-colorspace", "gray",
                "-threshold", "10%", "-format", "%[fx:int(mean*w*h+0.5)]", "info:"});
    return count.empty() ? -1 : std::stoi(count);
  }
};

TEST_F(DocumentsGallery, RowsShowIconsAndNamesOverTheBottomLine) {
  const std::string png = m_dir / "documents.png";
  const std::string out = RunPicture(png);
  testsupport::PngPicture picture(png);
  ASSERT_TRUE(picture.ok()) << out;
  EXPECT_EQ(picture.width(), 240);
  // The root, the folder unfolded over its PDF and picture, and the text file.
  std::vector<Box> rows, icons, names;
  for (int i = 0; i < 5; ++i) {
    const std::string n = std::to_string(i);
    rows.push_back(NamedView(out, "row" + n));
    icons.push_back(NamedView(out, "icon" + n));
    names.push_back(NamedView(out, "name" + n));
    ASSERT_GT(rows.back().w, 0) << "row " << i << "\n" << out;
    ASSERT_GT(icons.back().w, 0) << out;
  }
  EXPECT_EQ(NamedView(out, "row5").w, 0) << "five rows only\n" << out;
  for (int i = 1; i < 5; ++i) EXPECT_GE(rows[i].y, rows[i - 1].y + rows[i - 1].h) << "row " << i << " below the last";
  // The list's own colour, right of the names.
  const std::string ground = Pixel(png, 230, rows[2].y + 20);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(Pixel(png, 230, rows[i].y + 20), ground);
    EXPECT_GT(Near(png, names[i], "3a4554"), 15) << "the name of row " << i;
    const int blank = Near(png, icons[i], ground);
    EXPECT_LT(blank, icons[i].w * icons[i].h - 40) << "the icon of row " << i << " is drawn";
  }
  // The folders share their icon; a PDF, a picture and a text file each have another.
  EXPECT_LE(Differing(png, icons[0], icons[1]), 4);
  EXPECT_GT(Differing(png, icons[1], icons[2]), 20);
  EXPECT_GT(Near(png, icons[2], "E5484D"), 40) << "the red PDF icon for the extension \"PDF\"";
  EXPECT_GT(Differing(png, icons[2], icons[3]), 20);
  EXPECT_GT(Differing(png, icons[3], icons[4]), 20);
  // The root's name is the word, not the key; the texts fit in their rows.
  EXPECT_EQ(out.find("wbDoc"), std::string::npos);
  const Box line = NamedView(out, "line"), tree = NamedView(out, "tree");
  ASSERT_EQ(line.h, 1) << out;
  EXPECT_EQ(line.y, tree.y + tree.h - 1) << "along the bottom";
  EXPECT_EQ(line.w, tree.w);
  for (int x : {2, line.w / 2, line.w - 3}) EXPECT_EQ(Pixel(png, line.x + x, line.y), "DEE4E9");
  EXPECT_EQ(Pixel(png, 120, line.y - 3), ground) << "the empty list above it";
  // The share window's picker over the same files, on its online tab.
  EXPECT_GT(NamedView(out, "picker").w, 0) << out;
  for (int i = 0; i < 3; ++i) EXPECT_GT(NamedView(out, "pickrow" + std::to_string(i)).w, 0) << out;
}

TEST_F(DocumentsGallery, TheRootIsNamedInTheChosenLanguage) {
  const std::string en = m_dir / "en.png", zh = m_dir / "zh.png";
  const std::string outEn = RunPicture(en, "en"), outZh = RunPicture(zh, "zh-Hans");
  const Box nameEn = NamedView(outEn, "name0"), nameZh = NamedView(outZh, "name0");
  ASSERT_GT(nameEn.w, 0) << outEn;
  ASSERT_EQ(nameZh.x, nameEn.x) << outZh;
  EXPECT_GT(Near(zh, nameZh, "3a4554"), 0);
  // The same rows, the root's word changed with the language, the file names not.
  testsupport::PngPicture a(en), b(zh);
  ASSERT_TRUE(a.ok() && b.ok());
  const std::string crop = Crop(nameEn);
  const std::string diff = Magick({en, "-crop", crop, "+repage", "(", zh, "-crop", crop, "+repage", ")", "-compose",
                                   "difference", "-composite", "-colorspace", "gray", "-threshold", "10%", "-format",
                                   "%[fx:int(mean*w*h+0.5)]", "info:"});
  EXPECT_GT(std::stoi(diff.empty() ? "0" : diff), 20) << "the root's name is translated";
  const Box fileEn = NamedView(outEn, "name2");
  const std::string same = Magick({en, "-crop", Crop(fileEn), "+repage", "(", zh, "-crop", Crop(fileEn), "+repage", ")",
                                   "-compose", "difference", "-composite", "-colorspace", "gray", "-threshold", "10%",
                                   "-format", "%[fx:int(mean*w*h+0.5)]", "info:"});
  EXPECT_EQ(same, "0") << "a file's name is its own";
}

// Live on an Xvfb display of the test's own: the panel's window equals its headless
// picture, and the share window shows its picker's rows.
TEST_F(DocumentsGallery, TheLiveWindowsShowTheTreeAndThePicker) {
  const std::string png = m_dir / "headless.png";
  RunPicture(png);
  testsupport::PngPicture headless(png);
  ASSERT_TRUE(headless.ok());
  testsupport::XvfbServer xvfb("1280x800x24");
  ASSERT_FALSE(xvfb.display().empty());
  const std::string out = m_dir / "live.out";
  testsupport::ChildProcess gallery(LiveCommand(xvfb.display(), "documents"), out);
  ASSERT_TRUE(testsupport::WaitForFileText(out, "view pickrow2", 30000)) << testsupport::ReadFile(out);
  const std::string text = testsupport::ReadFile(out);
  const std::string id = gallerycapture::WindowId(text);
  ASSERT_FALSE(id.empty()) << text;
  EXPECT_LE(gallerycapture::WorstLiveDistance(xvfb.display(), id, headless, m_dir.path()), 2);
  const auto at = text.find("extra share 0x");
  ASSERT_NE(at, std::string::npos) << text;
  const std::string share = text.substr(at + 12, text.find('\n', at) - at - 12);
  const std::string shot = m_dir / "share.png";
  const Box row = NamedView(text, "pickrow1");
  bool shown = false;
  for (int i = 0; i < 100 && !shown; ++i) {
    shown = gallerycapture::Capture(xvfb.display(), share, shot, m_dir.path()) && testsupport::PngPicture(shot).ok() &&
            Near(shot, {38, row.y + 12, 150, 18}, "3a4554") > 15;
    if (!shown) usleep(100 * 1000);
  }
  EXPECT_TRUE(shown) << "the picker's folder row in the share window";
}

}  // namespace documents_gallery_test
