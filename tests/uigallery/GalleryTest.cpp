// The gallery's labels page as pictures, headless and on an Xvfb display of the test's
// own, read back with xwd and ImageMagick.
#include <gtest/gtest.h>

#include <cairo.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>

#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"
#include "tests/support/XvfbServer.h"

namespace {

struct Rect {
  int x, y, w, h;
  bool contains(int px, int py) const { return px >= x && px < x + w && py >= y && py < y + h; }
};

class Picture {
 public:
  explicit Picture(const std::string& path) : m_surface(cairo_image_surface_create_from_png(path.c_str())) {}
  ~Picture() { cairo_surface_destroy(m_surface); }
  bool ok() const { return cairo_surface_status(m_surface) == CAIRO_STATUS_SUCCESS; }
  int width() const { return cairo_image_surface_get_width(m_surface); }
  int height() const { return cairo_image_surface_get_height(m_surface); }
  uint32_t at(int x, int y) const {
    cairo_surface_flush(m_surface);
    const unsigned char* row = cairo_image_surface_get_data(m_surface) + y * cairo_image_surface_get_stride(m_surface);
    return *reinterpret_cast<const uint32_t*>(row + x * 4) & 0xFFFFFF;
  }

 private:
  cairo_surface_t* m_surface;
};

int ChannelDistance(uint32_t a, uint32_t b) {
  int worst = 0;
  for (int shift : {0, 8, 16}) worst = std::max(worst, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
  return worst;
}

std::vector<Rect> TextRects(const std::string& output) {
  std::vector<Rect> rects;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    Rect r{};
    if (std::sscanf(line.c_str(), "text %d %d %d %d", &r.x, &r.y, &r.w, &r.h) == 4) rects.push_back(r);
  }
  return rects;
}

// The gallery, run to the end; its standard output.
std::string RunGallery(const testsupport::TempDir& dir, const std::vector<std::string>& args) {
  std::vector<std::string> argv = {"env", "ASAN_OPTIONS=detect_leaks=0", UIGALLERY};
  argv.insert(argv.end(), args.begin(), args.end());
  const std::string out = dir.path() + "/gallery" + std::to_string(std::rand()) + ".out";
  testsupport::ChildProcess gallery(argv, out);
  EXPECT_EQ(gallery.Wait(60000), 0) << testsupport::ReadFile(out);
  return testsupport::ReadFile(out);
}

int RunQuiet(const std::vector<std::string>& argv, const std::string& log) {
  testsupport::ChildProcess child(argv, log);
  return child.Wait(30000);
}

}  // namespace

TEST(GalleryTest, LanguagesDifferOnlyInsideTheLabelRectangles) {
  testsupport::TempDir dir;
  std::vector<Rect> rects = TextRects(RunGallery(dir, {"--page", "labels", "--lang", "en", "--png", dir.path() + "/en.png"}));
  const auto zh = TextRects(RunGallery(dir, {"--page", "labels", "--lang", "zh-Hans", "--png", dir.path() + "/zh.png"}));
  ASSERT_EQ(rects.size(), 5u);
  rects.insert(rects.end(), zh.begin(), zh.end());
  Picture en(dir.path() + "/en.png"), cn(dir.path() + "/zh.png");
  ASSERT_TRUE(en.ok() && cn.ok());
  ASSERT_EQ(en.width(), cn.width());
  EXPECT_EQ(en.at(2, 2), 0x32374Au);
  int differing = 0, outside = 0;
  for (int y = 0; y < en.height(); ++y)
    for (int x = 0; x < en.width(); ++x) {
      if (en.at(x, y) == cn.at(x, y)) continue;
      ++differing;
      bool inside = false;
      for (const auto& r : rects) inside = inside || r.contains(x, y);
      if (!inside && ++outside < 5) ADD_FAILURE() << "pixel " << x << "," << y << " differs outside every label";
    }
  EXPECT_GT(differing, 500);
  EXPECT_EQ(outside, 0);
}

class LiveGalleryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_xvfb = std::make_unique<testsupport::XvfbServer>("640x480x24");
    m_display = m_xvfb->display();
    ASSERT_FALSE(m_display.empty()) << "Xvfb gave no display number";
  }

  // Starts the live page; answers its X window id ("" when it never showed).
  std::string StartLive(const std::string& lang) {
    m_out = m_dir.path() + "/live-" + lang + ".out";
    m_gallery = std::make_unique<testsupport::ChildProcess>(
        std::vector<std::string>{"env", "DISPLAY=" + m_display, "ASAN_OPTIONS=detect_leaks=0", UIGALLERY, "--page",
                                 "labels", "--lang", lang, "--live"},
        m_out);
    if (!testsupport::WaitForFileText(m_out, "window 0x", 30000)) return "";
    const std::string text = testsupport::ReadFile(m_out);
    const size_t at = text.find("window ");
    return text.substr(at + 7, text.find('\n', at) - at - 7);
  }

  // Reads the window into a PNG through xwd and ImageMagick.
  bool Capture(const std::string& id, const std::string& png) {
    const std::string xwd = m_dir.path() + "/capture.xwd";
    return RunQuiet({"xwd", "-display", m_display, "-id", id, "-silent", "-out", xwd}, m_dir.path() + "/xwd.log") == 0 &&
           RunQuiet({"convert", "xwd:" + xwd, "png:" + png}, m_dir.path() + "/convert.log") == 0;
  }

  testsupport::TempDir m_dir;
  std::unique_ptr<testsupport::XvfbServer> m_xvfb;
  std::unique_ptr<testsupport::ChildProcess> m_gallery;
  std::string m_display;
  std::string m_out;
};

TEST_F(LiveGalleryTest, LiveWindowEqualsItsHeadlessPicture) {
  RunGallery(m_dir, {"--page", "labels", "--lang", "en", "--png", m_dir.path() + "/headless.png"});
  Picture headless(m_dir.path() + "/headless.png");
  ASSERT_TRUE(headless.ok());
  const std::string id = StartLive("en");
  ASSERT_FALSE(id.empty()) << testsupport::ReadFile(m_out);
  // The first paint may race the mapping of the window: read until it settles.
  int worst = 256;
  for (int attempt = 0; attempt < 50 && worst > 2; ++attempt) {
    if (attempt) usleep(100 * 1000);
    const std::string png = m_dir.path() + "/live.png";
    if (!Capture(id, png)) continue;
    Picture live(png);
    if (!live.ok() || live.width() != headless.width() || live.height() != headless.height()) continue;
    worst = 0;
    for (int y = 0; y < live.height(); ++y) {
      for (int x = 0; x < live.width(); ++x) worst = std::max(worst, ChannelDistance(live.at(x, y), headless.at(x, y)));
    }
    if (worst <= 2) {
      EXPECT_EQ(live.at(2, 2), 0x32374Au);
    }
  }
  EXPECT_LE(worst, 2);
}

TEST_F(LiveGalleryTest, ToolTipComesUpOverTheCutLabel) {
  const std::string id = StartLive("en");
  ASSERT_FALSE(id.empty()) << testsupport::ReadFile(m_out);
  const auto rects = TextRects(testsupport::ReadFile(m_out));
  ASSERT_EQ(rects.size(), 5u);
  const Rect cut = rects.back();
  // Move twice: the first move may arrive before the window takes pointer events.
  for (int dx : {10, 12}) {
    EXPECT_EQ(RunQuiet({"env", "DISPLAY=" + m_display, "xdotool", "mousemove", "--window", id,
                        std::to_string(cut.x + dx), std::to_string(cut.y + cut.h / 2)},
                       m_dir.path() + "/xdotool.log"),
              0);
    usleep(50 * 1000);
  }
  EXPECT_TRUE(testsupport::WaitForFileText(m_out, "tooltip This description is far too long to fit in its label", 15000))
      << testsupport::ReadFile(m_out);
  // Away from the label the tip goes.
  RunQuiet({"env", "DISPLAY=" + m_display, "xdotool", "mousemove", "--window", id, "5", "5"}, m_dir.path() + "/xdotool.log");
  EXPECT_TRUE(testsupport::WaitForFileText(m_out, "tooltip\n", 15000)) << testsupport::ReadFile(m_out);
}
