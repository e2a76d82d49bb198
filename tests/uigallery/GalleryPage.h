#pragma once
// A test of one page of the gallery program, in a home and a folder of its own: the page
// drawn as a headless picture, the page's live window on an Xvfb screen compared with
// that picture, and ImageMagick's reading of a picture's pixels.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/PngPicture.h"
#include "tests/support/TempDir.h"
#include "tests/support/TempHome.h"
#include "tests/support/XvfbServer.h"
#include "tests/uigallery/GalleryCapture.h"

namespace gallerycapture {

// Pixels of the box within 24 per channel of the colour.
inline int CountWithin(const testsupport::PngPicture& picture, const Box& b, uint32_t colour) {
  int n = 0;
  for (int y = b.y; y < b.y + b.h; ++y)
    for (int x = b.x; x < b.x + b.w; ++x) n += testsupport::ChannelDistance(picture.at(x, y), colour) <= 24;
  return n;
}

class GalleryPage : public ::testing::Test {
 protected:
  // Draws the page into png, the extra arguments added; the gallery's output, kept in
  // the folder's file `out`.
  std::string RunPicture(const std::string& page, const std::string& png, const std::string& out,
                         const std::vector<std::string>& extra = {}) {
    std::vector<std::string> argv = {"env", "ASAN_OPTIONS=detect_leaks=0", UIGALLERY, "--page", page, "--png", png};
    argv.insert(argv.end(), extra.begin(), extra.end());
    const std::string path = m_dir / out;
    testsupport::ChildProcess child(argv, path);
    EXPECT_EQ(child.Wait(60000), 0) << testsupport::ReadFile(path);
    return testsupport::ReadFile(path);
  }
  // The gallery showing the page live on the display, its output in out.
  static std::vector<std::string> LiveCommand(const std::string& display, const std::string& page) {
    return {"env", "DISPLAY=" + display, "ASAN_OPTIONS=detect_leaks=0", UIGALLERY, "--page", page, "--live"};
  }
  // The page drawn headless, then shown live on a screen of its own once it names its
  // window: the live window equals the picture within 2 per channel.
  void ExpectTheLiveWindowEqualsItsPicture(const std::string& page) {
    const std::string png = m_dir / (page + ".png");
    const std::string out = RunPicture(page, png, page + ".out");
    testsupport::PngPicture picture(png);
    ASSERT_TRUE(picture.ok()) << out;
    testsupport::XvfbServer xvfb("1280x800x24");
    ASSERT_FALSE(xvfb.display().empty());
    const std::string live = m_dir / "live.out";
    testsupport::ChildProcess gallery(LiveCommand(xvfb.display(), page), live);
    ASSERT_TRUE(testsupport::WaitForFileText(live, "window 0x", 30000)) << testsupport::ReadFile(live);
    const std::string id = WindowId(testsupport::ReadFile(live));
    ASSERT_FALSE(id.empty());
    EXPECT_LE(WorstLiveDistance(xvfb.display(), id, picture, m_dir.path()), 2);
  }

  // ImageMagick's convert with the arguments: what it printed, trailing blanks cut.
  std::string Magick(const std::vector<std::string>& args) {
    const std::string log = m_dir / ("magick-" + std::to_string(++m_reads) + ".txt");
    std::vector<std::string> argv = {"convert"};
    argv.insert(argv.end(), args.begin(), args.end());
    testsupport::ChildProcess convert(argv, log);
    EXPECT_EQ(convert.Wait(30000), 0) << testsupport::ReadFile(log);
    std::string text = testsupport::ReadFile(log);
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
  }
  // The box as ImageMagick's geometry.
  static std::string Crop(const Box& b) {
    return std::to_string(b.w) + "x" + std::to_string(b.h) + "+" + std::to_string(b.x) + "+" + std::to_string(b.y);
  }
  // "RRGGBB" of a pixel.
  std::string Pixel(const std::string& png, int x, int y) {
    return Magick({png, "-format", "%[hex:p{" + std::to_string(x) + "," + std::to_string(y) + "}]", "info:"})
        .substr(0, 6);
  }
  // The count of the box's pixels within 8% of the colour; -1 when it could not be read.
  int Near(const std::string& png, const Box& b, const std::string& colour) {
    // The colour's pixels marked magenta, then the mark alone made white.
    const std::string count =
        Magick({png, "-crop", Crop(b), "+repage", "-alpha", "off", "-fuzz", "8%", "-fill", "#FF00FF", "-opaque",
                "#" + colour, "-fuzz", "0", "-fill", "black", "+opaque", "#FF00FF", "-fill", "white", "-opaque",
                "#FF00FF", "-format", "%[fx:int(mean*w*h+0.5)]", "info:"});
    return count.empty() ? -1 : std::stoi(count);
  }

  testsupport::TempHome m_home;
  testsupport::TempDir m_dir;
  int m_reads = 0;
};

}  // namespace gallerycapture
