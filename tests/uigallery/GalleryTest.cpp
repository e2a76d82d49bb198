// The gallery's labels page as pictures, headless and on an Xvfb display of the test's
// own, read back with xwd and ImageMagick.
#include <gtest/gtest.h>

#include <cstdio>

#include <cairo.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <sstream>

#include "tests/support/ChildProcess.h"
#include "tests/support/PngPicture.h"
#include "tests/support/TempDir.h"
#include "tests/support/WindowManager.h"
#include "tests/support/XvfbServer.h"
#include "ui/foundation/support/KQTools.h"

namespace {

struct Rect {
  int x, y, w, h;
  bool contains(int px, int py) const { return px >= x && px < x + w && py >= y && py < y + h; }
};

using Picture = testsupport::PngPicture;
using testsupport::ChannelDistance;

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
    m_xvfb = std::make_unique<testsupport::XvfbServer>(m_screen);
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

  // Starts a live page with further arguments; answers its X window id ("" when it
  // never showed).
  std::string StartPage(const std::string& page, const std::vector<std::string>& args) {
    m_out = m_dir.path() + "/live-" + page + ".out";
    std::vector<std::string> argv{"env", "DISPLAY=" + m_display, "ASAN_OPTIONS=detect_leaks=0", UIGALLERY,
                                  "--page", page, "--live"};
    argv.insert(argv.end(), args.begin(), args.end());
    m_gallery = std::make_unique<testsupport::ChildProcess>(argv, m_out);
    if (!testsupport::WaitForFileText(m_out, "view ", 30000)) return "";
    return Field("window ");
  }

  // The word after `prefix` on its first line of the output.
  std::string Field(const std::string& prefix) {
    const std::string text = testsupport::ReadFile(m_out);
    const size_t at = text.find("\n" + prefix) == std::string::npos ? text.find(prefix) : text.find("\n" + prefix) + 1;
    if (at == std::string::npos) return "";
    const size_t start = at + prefix.size();
    return text.substr(start, text.find_first_of(" \n", start) - start);
  }

  // The rectangle printed as "view NAME X Y W H" (the index-th of that name).
  Rect ViewRect(const std::string& name, int index = 0) {
    std::istringstream lines(testsupport::ReadFile(m_out));
    for (std::string line; std::getline(lines, line);) {
      Rect r{};
      char seen[64] = {};
      if (std::sscanf(line.c_str(), "view %63s %d %d %d %d", seen, &r.x, &r.y, &r.w, &r.h) == 5 && name == seen &&
          index-- == 0)
        return r;
    }
    ADD_FAILURE() << "no view " << name;
    return {};
  }

  // openbox on the display; nil when it did not come up.
  std::unique_ptr<testsupport::ChildProcess> StartWindowManager() {
    return testsupport::StartOpenbox(m_display, m_dir.path() + "/openbox.log");
  }

  int Xdotool(const std::vector<std::string>& args) {
    std::vector<std::string> argv{"env", "DISPLAY=" + m_display, "xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunQuiet(argv, m_dir.path() + "/xdotool.log");
  }

  // The window's position on the screen, from xdotool.
  std::pair<int, int> Position(const std::string& id) {
    const std::string log = m_dir.path() + "/geometry.log";
    testsupport::ChildProcess child({"env", "DISPLAY=" + m_display, "xdotool", "getwindowgeometry", id}, log);
    child.Wait(30000);
    int x = -1, y = -1;
    const std::string text = testsupport::ReadFile(log);
    const size_t at = text.rfind("Position: ");  // the log gathers every run
    if (at != std::string::npos) std::sscanf(text.c_str() + at, "Position: %d,%d", &x, &y);
    return {x, y};
  }

  // Captures the window until the check holds (the paint follows the event a little
  // later); false when it never did.
  bool CaptureUntil(const std::string& id, const std::function<bool(const Picture&)>& check) {
    const std::string png = m_dir.path() + "/poll.png";
    for (int attempt = 0; attempt < 50; ++attempt) {
      if (attempt) usleep(100 * 1000);
      if (!Capture(id, png)) continue;
      Picture picture(png);
      if (picture.ok() && check(picture)) return true;
    }
    return false;
  }

  // Reads the window into a PNG through xwd and ImageMagick.
  bool Capture(const std::string& id, const std::string& png) {
    const std::string xwd = m_dir.path() + "/capture.xwd";
    return RunQuiet({"xwd", "-display", m_display, "-id", id, "-silent", "-out", xwd}, m_dir.path() + "/xwd.log") == 0 &&
           RunQuiet({"convert", "xwd:" + xwd, "png:" + png}, m_dir.path() + "/convert.log") == 0;
  }

  // A drag on the screen with the button held: a press at (x, y), then five steps of
  // (stepX, stepY) after a first nudge of 2 to the right. The window's position once it
  // has left `before` (5 s at most).
  std::pair<int, int> DragFrom(const std::string& id, int x, int y, int stepX, int stepY,
                               std::pair<int, int> before) {
    for (int dx : {0, 2}) {  // twice: the first may come before the window takes the pointer
      Xdotool({"mousemove", std::to_string(x + dx), std::to_string(y)});
      usleep(50 * 1000);
    }
    EXPECT_EQ(Xdotool({"mousedown", "1"}), 0);
    for (int step = 1; step <= 5; ++step) {
      EXPECT_EQ(Xdotool({"mousemove", std::to_string(x + 2 + stepX * step), std::to_string(y + stepY * step)}), 0);
      usleep(30 * 1000);
    }
    Xdotool({"mouseup", "1"});
    std::pair<int, int> after;
    for (int attempt = 0; attempt < 50; ++attempt) {
      after = Position(id);
      if (after != before) break;
      usleep(100 * 1000);
    }
    return after;
  }

  // Drags the titlebars page's bar by (40, 30) and checks that the window followed.
  void DragTheTitleBarView(bool movedElsewhereFirst = false);

  // Counts the lines of the output that read `line`.
  int CountLines(const std::string& line) {
    std::istringstream lines(testsupport::ReadFile(m_out));
    int n = 0;
    for (std::string l; std::getline(lines, l);) n += l == line;
    return n;
  }

  std::string m_screen = "640x480x24";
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
  // The text rectangles are printed just after the window's id.
  std::vector<Rect> rects = TextRects(testsupport::ReadFile(m_out));
  for (int i = 0; i < 200 && rects.size() < 5; ++i) {
    usleep(50 * 1000);
    rects = TextRects(testsupport::ReadFile(m_out));
  }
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

TEST_F(LiveGalleryTest, DraggingTheTitleBarViewMovesTheWindow) { DragTheTitleBarView(); }

TEST_F(LiveGalleryTest, ADragCountsFromWhereAnotherProgramMovedTheWindow) { DragTheTitleBarView(true); }

TEST_F(LiveGalleryTest, UnderAWindowManagerTheDragMovesTheWindowFromWhereItWas) {
  // openbox places the window elsewhere than its frame asked: the drag counts from there.
  auto wm = StartWindowManager();
  ASSERT_TRUE(wm) << "openbox did not start";
  DragTheTitleBarView();
}

void LiveGalleryTest::DragTheTitleBarView(bool movedElsewhereFirst) {
  const std::string id = StartPage("titlebars", {});
  ASSERT_FALSE(id.empty()) << testsupport::ReadFile(m_out);
  const Rect bar = ViewRect("dragbar");
  auto before = Position(id);
  ASSERT_GE(before.first, 0);
  if (movedElsewhereFirst) {
    // Another program moves the window; the gallery learns it only from the display.
    const auto placed = before;
    ASSERT_EQ(Xdotool({"windowmove", id, std::to_string(placed.first + 60), std::to_string(placed.second + 50)}), 0);
    for (int attempt = 0; attempt < 50 && before == placed; ++attempt) {
      usleep(100 * 1000);
      before = Position(id);
    }
    ASSERT_NE(before, placed);
    usleep(200 * 1000);
  }
  // On the screen: a point of the bar, then five steps of (8, 6) with the button held.
  const int x = before.first + bar.x + bar.w / 2, y = before.second + bar.y + bar.h / 2;
  const std::pair<int, int> after = DragFrom(id, x, y, 8, 6, before);
  EXPECT_EQ(after.first, before.first + 40);
  EXPECT_EQ(after.second, before.second + 30) << testsupport::ReadFile(m_out);
}

namespace {

constexpr uint32_t kBar = 0x32374A, kTitle = 0xFFFEFE;

int Channel(uint32_t rgb, int shift) { return int((rgb >> shift) & 0xFF); }

// Pixels of the title: in the bar right of the standard buttons, not bar-coloured.
std::vector<uint32_t> TitlePixels(const Picture& p) {
  std::vector<uint32_t> pixels;
  for (int y = 0; y < 28; ++y)
    for (int x = 70; x < p.width(); ++x)
      if (p.at(x, y) != kBar) pixels.push_back(p.at(x, y));
  return pixels;
}

// Antialiased text mixes its colour with the bar's: each pixel lies on the line from
// the bar colour to the title colour (within rounding), as far as its coverage.
bool OnTitleBlendLine(uint32_t pixel) {
  const double a = double(Channel(pixel, 16) - Channel(kBar, 16)) / (Channel(kTitle, 16) - Channel(kBar, 16));
  if (a < 0 || a > 1.01) return false;
  for (int shift : {8, 0}) {
    const double expected = Channel(kBar, shift) + a * (Channel(kTitle, shift) - Channel(kBar, shift));
    if (std::abs(Channel(pixel, shift) - expected) > 2.5) return false;
  }
  return true;
}

}  // namespace

TEST_F(LiveGalleryTest, TheDefaultWindowsBarIsDarkWithItsButtonsAndTitleOnTop) {
  const std::string id = StartPage("titlebars", {"--lang", "en", "--switch-lang", "zh-Hans"});
  ASSERT_FALSE(id.empty()) << testsupport::ReadFile(m_out);
  std::vector<uint32_t> english;
  EXPECT_TRUE(CaptureUntil(id, [&](const Picture& p) {
    english = TitlePixels(p);
    return p.at(180, 1) == kBar && !english.empty();
  }));
  // Typing "l" in the window switches the language.
  EXPECT_EQ(Xdotool({"key", "--window", id, "l"}), 0);
  ASSERT_TRUE(testsupport::WaitForFileText(m_out, "lang zh-Hans", 15000)) << testsupport::ReadFile(m_out);
  const std::string png = m_dir.path() + "/bar.png";
  EXPECT_TRUE(CaptureUntil(id, [&](const Picture& p) { return TitlePixels(p) != english; }));
  ASSERT_TRUE(Capture(id, png));
  Picture p(png);
  ASSERT_TRUE(p.ok());
  EXPECT_EQ(p.at(180, 1), kBar);
  EXPECT_EQ(p.at(p.width() - 1, 27), kBar);  // square below
  EXPECT_NE(p.at(0, 0), kBar);               // rounded above
  EXPECT_NE(p.at(p.width() - 1, 0), kBar);
  EXPECT_EQ(p.at(14, 14), 0xFF5F57u);
  EXPECT_EQ(p.at(34, 14), 0xFEBC2Eu);
  EXPECT_EQ(p.at(54, 14), 0x28C840u);
  const auto title = TitlePixels(p);
  ASSERT_GT(title.size(), 20u);
  int brightest = 0, offLine = 0, left = 0, right = 0;
  for (int y = 0; y < 28; ++y)
    for (int x = 70; x < p.width(); ++x) {
      const uint32_t pixel = p.at(x, y);
      if (pixel == kBar) continue;
      offLine += !OnTitleBlendLine(pixel);
      brightest = std::max(brightest, Channel(pixel, 16));
      (x < p.width() / 2 ? left : right) += 1;
    }
  EXPECT_EQ(offLine, 0);
  EXPECT_GT(brightest, 0xE0);
  // Centred: about as much of it on each side of the middle.
  EXPECT_NEAR(double(left) / (left + right), 0.5, 0.15);
}

TEST_F(LiveGalleryTest, APictureButtonShowsItsHoverAndPressedPicturesAndFiresOnRelease) {
  const std::string id = StartPage("imagebuttons", {});
  ASSERT_FALSE(id.empty()) << testsupport::ReadFile(m_out);
  const Rect join = ViewRect("join");
  const int cx = join.x + 6, cy = join.y + 6;  // beside the title
  EXPECT_TRUE(CaptureUntil(id, [&](const Picture& p) { return p.at(cx, cy) == 0x1E6FD9; }));
  for (int dx : {0, 1}) {
    Xdotool({"mousemove", "--window", id, std::to_string(cx + dx), std::to_string(cy)});
    usleep(50 * 1000);
  }
  EXPECT_TRUE(CaptureUntil(id, [&](const Picture& p) { return p.at(cx, cy) == 0x3D8AF7; }));
  Xdotool({"mousedown", "1"});
  EXPECT_TRUE(CaptureUntil(id, [&](const Picture& p) { return p.at(cx, cy) == 0x174EA6; }));
  Xdotool({"mouseup", "1"});
  EXPECT_TRUE(testsupport::WaitForFileText(m_out, "clicked\n", 15000)) << testsupport::ReadFile(m_out);
  EXPECT_TRUE(CaptureUntil(id, [&](const Picture& p) { return p.at(cx, cy) == 0x3D8AF7; }));
}

TEST_F(LiveGalleryTest, AMenuRowTurnsBlueUnderThePointerAndAClickElsewhereClosesTheMenu) {
  const std::string id = StartPage("menus", {});
  ASSERT_FALSE(id.empty()) << testsupport::ReadFile(m_out);
  const std::string menu = Field("extra menu ");
  ASSERT_FALSE(menu.empty()) << testsupport::ReadFile(m_out);
  const Rect row = ViewRect("row", 1);
  const int x = row.x + 5, y = row.y + row.h / 2;
  EXPECT_TRUE(CaptureUntil(menu, [&](const Picture& p) { return p.at(x, y) == 0xFFFFFF; }));
  for (int dx : {0, 1}) {
    Xdotool({"mousemove", "--window", menu, std::to_string(x + dx), std::to_string(y)});
    usleep(50 * 1000);
  }
  EXPECT_TRUE(CaptureUntil(menu, [&](const Picture& p) { return p.at(x, y) == 0x2391E5; }));
  Xdotool({"mousemove", "--window", id, "150", "100"});
  EXPECT_TRUE(CaptureUntil(menu, [&](const Picture& p) { return p.at(x, y) == 0xFFFFFF; }));
  Xdotool({"click", "1"});
  EXPECT_TRUE(testsupport::WaitForFileText(m_out, "menu hidden", 15000)) << testsupport::ReadFile(m_out);
  EXPECT_TRUE(testsupport::WaitForFileText(m_out, "main pressed", 15000)) << testsupport::ReadFile(m_out);
}

TEST_F(LiveGalleryTest, AClickReachesTheButtonWhereTheWindowManagerPutTheWindow) {
  // openbox frames the window and places it where it likes, not where its frame says.
  auto wm = StartWindowManager();
  ASSERT_TRUE(wm) << "openbox did not start";
  const std::string id = StartPage("imagebuttons", {});
  ASSERT_FALSE(id.empty()) << testsupport::ReadFile(m_out);
  const Rect join = ViewRect("join");
  const int cx = join.x + 6, cy = join.y + 6;
  EXPECT_TRUE(CaptureUntil(id, [&](const Picture& p) { return p.at(cx, cy) == 0x1E6FD9; }));
  for (int dx : {0, 1}) {
    Xdotool({"mousemove", "--window", id, std::to_string(cx + dx), std::to_string(cy)});
    usleep(50 * 1000);
  }
  Xdotool({"click", "1"});
  EXPECT_TRUE(testsupport::WaitForFileText(m_out, "clicked\n", 15000)) << testsupport::ReadFile(m_out);
}

TEST_F(LiveGalleryTest, AButtonSendsOneOfTwoClicksWithin300MsAndBothOfTwoFurtherApart) {
  const std::string id = StartPage("buttons", {});
  ASSERT_FALSE(id.empty()) << testsupport::ReadFile(m_out);
  const Rect accept = ViewRect("accept");
  for (int dx : {0, 1}) {
    Xdotool({"mousemove", "--window", id, std::to_string(accept.x + accept.w / 2 + dx), std::to_string(accept.y + accept.h / 2)});
    usleep(50 * 1000);
  }
  // The guard runs on the page's main queue, so each pair is judged by the gap between
  // its two mouse-ups as the page dispatched them ("mouse up MS"). A loaded machine can
  // stretch or squeeze that gap: a pair that lands near 300 ms is not judged, and one
  // that lands on the other side is judged by the rule for its gap and tried again.
  long lastUp = 0;  // the previous pair's second mouse-up
  auto clickPair = [&](int delayMs) -> std::pair<long, int> {
    const int handled = CountLines("mouse up handled");
    const int sent = CountLines("clicked accept");
    if (Xdotool({"click", "--repeat", "2", "--delay", std::to_string(delayMs), "1"}) != 0) return {-1, 0};
    for (int attempt = 0; attempt < 300 && CountLines("mouse up handled") < handled + 2; ++attempt) usleep(50 * 1000);
    std::vector<long> ups;
    std::istringstream lines(testsupport::ReadFile(m_out));
    for (std::string l; std::getline(lines, l);)
      if (l.rfind("mouse up ", 0) == 0 && l != "mouse up handled") ups.push_back(std::stol(l.substr(9)));
    if (ups.size() < size_t(handled) + 2) return {-1, 0};
    const long first = ups[handled], second = ups[handled + 1];
    // The previous guard must have ended before this pair's first click.
    const bool clear = lastUp == 0 || first - lastUp > 450;
    lastUp = second;
    usleep(450 * 1000);  // past this pair's guard, and time for a report that must not come
    return {clear ? second - first : -1, CountLines("clicked accept") - sent};
  };
  bool within = false, apart = false;
  for (int attempt = 0; attempt < 6 && !(within && apart); ++attempt) {
    const int delay = within ? 400 : 100;
    const auto [gap, sent] = clickPair(delay);
    if (gap < 0 || (gap > 270 && gap < 330)) continue;
    EXPECT_EQ(sent, gap < 300 ? 1 : 2) << "clicks " << gap << " ms apart\n" << testsupport::ReadFile(m_out);
    (delay == 100 ? within : apart) |= (delay == 100) == (gap < 300);
  }
  EXPECT_TRUE(within) << "no pair of clicks 100 ms apart reached the page within 300 ms\n" << testsupport::ReadFile(m_out);
  EXPECT_TRUE(apart) << "no pair of clicks 400 ms apart reached the page 300 ms apart\n" << testsupport::ReadFile(m_out);
}

// The toolbar page is 1000 wide: a screen that holds it.
class LiveWideGalleryTest : public LiveGalleryTest {
 protected:
  LiveWideGalleryTest() { m_screen = "1280x720x24"; }
};

TEST_F(LiveWideGalleryTest, TheLiveToolbarEqualsItsHeadlessPictureAndShowsTheHotPictureUnderThePointer) {
  RunGallery(m_dir, {"--page", "toolbar", "--png", m_dir.path() + "/headless.png"});
  Picture headless(m_dir.path() + "/headless.png");
  ASSERT_TRUE(headless.ok());
  const std::string id = StartPage("toolbar", {});
  ASSERT_FALSE(id.empty()) << testsupport::ReadFile(m_out);
  int worst = 256;
  EXPECT_TRUE(CaptureUntil(id, [&](const Picture& live) {
    if (live.width() != headless.width() || live.height() != headless.height()) return false;
    worst = 0;
    for (int y = 0; y < live.height(); ++y)
      for (int x = 0; x < live.width(); ++x) worst = std::max(worst, ChannelDistance(live.at(x, y), headless.at(x, y)));
    return worst <= 2;
  })) << "worst channel distance " << worst;
  // The camera item: its normal picture, then the hot one under the pointer.
  const Rect camera = ViewRect("camera");
  const int cx = camera.x + 3, cy = camera.y + 3;
  EXPECT_EQ(headless.at(cx, cy), 0x2A3140u);
  for (int dx : {0, 1}) {
    Xdotool({"mousemove", "--window", id, std::to_string(cx + dx), std::to_string(cy)});
    usleep(50 * 1000);
  }
  EXPECT_TRUE(CaptureUntil(id, [&](const Picture& p) { return p.at(cx, cy) == 0x3A4458; }));
  // Away again: normal.
  Xdotool({"mousemove", "--window", id, std::to_string(camera.x + camera.w + 40), std::to_string(cy)});
  EXPECT_TRUE(CaptureUntil(id, [&](const Picture& p) { return p.at(cx, cy) == 0x2A3140; }));
  // A click on the disabled recording item is reported; the item stays disabled.
  const Rect record = ViewRect("record");
  for (int dx : {0, 1}) {
    Xdotool({"mousemove", "--window", id, std::to_string(record.x + 10 + dx), std::to_string(record.y + 10)});
    usleep(50 * 1000);
  }
  Xdotool({"click", "1"});
  EXPECT_TRUE(testsupport::WaitForFileText(m_out, "toolbar record disabled", 15000)) << testsupport::ReadFile(m_out);
}

class LiveDesktopGalleryTest : public LiveGalleryTest {
 protected:
  LiveDesktopGalleryTest() { m_screen = "1280x800x24"; }
};

TEST_F(LiveDesktopGalleryTest, TheBaseWindowIsCentredDarkBarredAndEqualsItsHeadlessPicture) {
  RunGallery(m_dir, {"--page", "window", "--lang", "zh-Hans", "--png", m_dir.path() + "/headless.png"});
  Picture headless(m_dir.path() + "/headless.png");
  ASSERT_TRUE(headless.ok());
  EXPECT_EQ(headless.width(), 960);
  const std::string id = StartPage("window", {"--lang", "zh-Hans"});
  ASSERT_FALSE(id.empty()) << testsupport::ReadFile(m_out);
  const Rect ok = ViewRect("ok");
  const Rect bar = ViewRect("titlebar");
  EXPECT_EQ(headless.at(bar.x + 200, bar.y + 5), 0x32374Au);
  EXPECT_EQ(headless.at(ok.x + 5, ok.y + 5), 0x0F87E4u);
  int worst = 256;
  EXPECT_TRUE(CaptureUntil(id, [&](const Picture& live) {
    if (live.width() != headless.width() || live.height() != headless.height()) return false;
    worst = 0;
    for (int y = 0; y < live.height(); ++y)
      for (int x = 0; x < live.width(); ++x) worst = std::max(worst, ChannelDistance(live.at(x, y), headless.at(x, y)));
    return worst <= 2;
  })) << "worst channel distance " << worst;
  // The 960 x 625 content rectangle is centred on the 1280 x 800 screen; the window
  // adds its 28-point bar above it.
  const auto [x, y] = Position(id);
  EXPECT_EQ(x, 160);
  EXPECT_NEAR(y, 800 - 87.5 - 625 - 28, 1);
  const std::string log = m_dir.path() + "/geometry.log";
  EXPECT_NE(testsupport::ReadFile(log).rfind("Geometry: 960x653"), std::string::npos) << testsupport::ReadFile(log);
}

TEST(GalleryTest, RedrawingTheListsPageLeavesTrackingAreasAndMonitorsAsTheyWere) {
  testsupport::TempDir dir;
  const std::string out =
      RunGallery(dir, {"--page", "lists", "--redraws", "10000", "--png", dir.path() + "/lists.png"});
  long times = 0;
  size_t areasBefore = 0, areasAfter = 0, monitorsBefore = 0, monitorsAfter = 0;
  const size_t at = out.find("redraws ");
  ASSERT_NE(at, std::string::npos) << out;
  ASSERT_EQ(std::sscanf(out.c_str() + at, "redraws %ld tracking %zu %zu monitors %zu %zu", &times, &areasBefore,
                        &areasAfter, &monitorsBefore, &monitorsAfter),
            5)
      << out;
  EXPECT_EQ(times, 10000);
  EXPECT_GT(areasBefore, 0u);
  EXPECT_EQ(areasAfter, areasBefore);
  EXPECT_GT(monitorsBefore, 0u);
  EXPECT_EQ(monitorsAfter, monitorsBefore);
}

namespace {

uint32_t Blend(uint32_t over, uint32_t under, double alpha) {
  uint32_t out = 0;
  for (int shift : {0, 8, 16}) {
    const double a = (over >> shift) & 0xFF, b = (under >> shift) & 0xFF;
    out |= uint32_t(std::lround(a * alpha + b * (1 - alpha))) << shift;
  }
  return out;
}

}  // namespace

class LiveListsGalleryTest : public LiveGalleryTest {
 protected:
  // Moves the pointer to a point of the window, twice (the first may come before the
  // window takes the pointer).
  void PointAt(const std::string& id, int x, int y) {
    for (int dx : {0, 1}) {
      Xdotool({"mousemove", "--window", id, std::to_string(x + dx), std::to_string(y)});
      usleep(50 * 1000);
    }
  }
};

TEST_F(LiveListsGalleryTest, DraggingTheScrollerToTheEndLoadsMoreRowsOnceAndKeepsTheOldLastRowsInSight) {
  const std::string id = StartPage("lists", {});
  ASSERT_FALSE(id.empty()) << testsupport::ReadFile(m_out);
  const Rect scroller = ViewRect("scroller");
  PointAt(id, scroller.x + scroller.w / 2, scroller.y + 5);
  // One move past the end: a drag that went on after the new rows came would rightly
  // ask for more again.
  EXPECT_EQ(Xdotool({"mousedown", "1"}), 0);
  Xdotool({"mousemove", "--window", id, std::to_string(scroller.x + scroller.w / 2),
           std::to_string(scroller.y + scroller.h + 20)});
  Xdotool({"mouseup", "1"});
  // The old last row (9999) at the bottom, the first new one just below it.
  EXPECT_TRUE(testsupport::WaitForFileText(m_out, "loaded rows 10020 bottom 9999 next 10000", 15000))
      << testsupport::ReadFile(m_out);
  usleep(500 * 1000);
  EXPECT_EQ(CountLines("loadmore 10000"), 1) << testsupport::ReadFile(m_out);
  EXPECT_EQ(testsupport::ReadFile(m_out).find("loadmore 10020"), std::string::npos);
}

TEST_F(LiveListsGalleryTest, HoveredRowTakesItsTintOnlyInTheKeyWindow) {
  const std::string id = StartPage("lists", {});
  ASSERT_FALSE(id.empty()) << testsupport::ReadFile(m_out);
  const Rect list = ViewRect("list");
  // A point of the second row (55 high) clear of its texts.
  const int x = list.x + list.w / 2, secondRow = list.y + 55 + 45, thirdRow = list.y + 110 + 45;
  const uint32_t tint = Blend(0xEBF0F5, 0xFFFFFF, 0.5);  // over the white list
  PointAt(id, x, secondRow);
  uint32_t seen = 0;
  EXPECT_TRUE(CaptureUntil(id, [&](const Picture& p) {
    seen = p.at(x, secondRow);
    return ChannelDistance(seen, tint) <= 2;
  })) << "the hovered row of the key window is not tinted: " << std::hex << seen << " against " << tint;
  EXPECT_EQ(Xdotool({"key", "--window", id, "k"}), 0);
  ASSERT_TRUE(testsupport::WaitForFileText(m_out, "other key", 10000)) << testsupport::ReadFile(m_out);
  PointAt(id, x, thirdRow);
  usleep(300 * 1000);
  const std::string png = m_dir.path() + "/notkey.png";
  ASSERT_TRUE(Capture(id, png));
  Picture picture(png);
  ASSERT_TRUE(picture.ok());
  EXPECT_EQ(picture.at(x, thirdRow), 0xFFFFFFu) << "a row of a window that is not key was tinted";
  EXPECT_EQ(picture.at(x, secondRow), 0xFFFFFFu) << "the row left was not restored";
}

TEST_F(LiveListsGalleryTest, RightClicksReachTheListsDelegatesAndNoMenuShows) {
  const std::string id = StartPage("lists", {});
  ASSERT_FALSE(id.empty()) << testsupport::ReadFile(m_out);
  const Rect table = ViewRect("table"), outline = ViewRect("outline");
  PointAt(id, table.x + 40, table.y + 24 * 2 + 12);
  Xdotool({"click", "3"});
  EXPECT_TRUE(testsupport::WaitForFileText(m_out, "table menu 2", 10000)) << testsupport::ReadFile(m_out);
  PointAt(id, outline.x + 40, outline.y + 24 + 12);
  Xdotool({"click", "1"});
  EXPECT_TRUE(testsupport::WaitForFileText(m_out, "outline left 1", 10000)) << testsupport::ReadFile(m_out);
  Xdotool({"click", "3"});
  EXPECT_TRUE(testsupport::WaitForFileText(m_out, "outline menu 1", 10000)) << testsupport::ReadFile(m_out);
  // Below the last row (seven of 24 points) nothing reaches a delegate.
  PointAt(id, table.x + 40, table.y + 7 * 24 + 10);
  Xdotool({"click", "3"});
  PointAt(id, outline.x + 40, outline.y + 7 * 24 + 10);
  Xdotool({"click", "3"});
  usleep(300 * 1000);
  const std::string out = testsupport::ReadFile(m_out);
  EXPECT_EQ(out.find("table menu 7"), std::string::npos) << out;
  EXPECT_EQ(out.find("outline menu 7"), std::string::npos) << out;
  EXPECT_EQ(CountLines("table menu 2") + CountLines("outline menu 1"), 2) << out;
}

TEST_F(LiveListsGalleryTest, WheelNotchesScrollTheListTenPointsEach) {
  const std::string id = StartPage("lists", {});
  ASSERT_FALSE(id.empty()) << testsupport::ReadFile(m_out);
  ASSERT_TRUE(testsupport::WaitForFileText(m_out, "list offset 0", 10000)) << testsupport::ReadFile(m_out);
  const Rect list = ViewRect("list");
  PointAt(id, list.x + list.w / 2, list.y + list.h / 2);
  Xdotool({"click", "--repeat", "3", "5"});
  EXPECT_TRUE(testsupport::WaitForFileText(m_out, "list offset 30", 10000)) << testsupport::ReadFile(m_out);
  Xdotool({"click", "4"});
  EXPECT_TRUE(testsupport::WaitForFileText(m_out, "list offset 20", 10000)) << testsupport::ReadFile(m_out);
}
namespace {

TEST_F(LiveGalleryTest, TheLoadingOverlayTakesAClickOnTheCoveredButtonUntilItIsRemoved) {
  const std::string id = StartPage("loading", {});
  ASSERT_FALSE(id.empty()) << testsupport::ReadFile(m_out);
  ASSERT_TRUE(testsupport::WaitForFileText(m_out, "loading shown", 15000)) << testsupport::ReadFile(m_out);
  const Rect covered = ViewRect("covered");
  const std::string cx = std::to_string(covered.x + covered.w / 2), cy = std::to_string(covered.y + covered.h / 2);
  Xdotool({"mousemove", "--window", id, cx, cy});
  Xdotool({"click", "1"});
  ASSERT_TRUE(testsupport::WaitForFileText(m_out, "loading mouse up", 15000)) << testsupport::ReadFile(m_out);
  Xdotool({"key", "--window", id, "r"});
  ASSERT_TRUE(testsupport::WaitForFileText(m_out, "loading removed", 15000)) << testsupport::ReadFile(m_out);
  // The first click had been handled before the key came: nothing reported it.
  EXPECT_EQ(CountLines("clicked covered"), 0) << testsupport::ReadFile(m_out);
  Xdotool({"mousemove", "--window", id, cx, cy});
  Xdotool({"click", "1"});
  ASSERT_TRUE(testsupport::WaitForFileText(m_out, "clicked covered", 15000)) << testsupport::ReadFile(m_out);
  EXPECT_EQ(CountLines("clicked covered"), 1);
  EXPECT_EQ(CountLines("loading mouse up"), 2);
}

// xdpyinfo's "dimensions: WxH pixels (WxH millimeters)" and "resolution: XxY dots per inch".
TEST_F(LiveGalleryTest, ScreenDpiAndResolutionMatchXdpyinfo) {
  const std::string log = m_dir.path() + "/xdpyinfo.out";
  testsupport::ChildProcess child({"xdpyinfo", "-display", m_display}, log);
  child.Wait(30000);
  const std::string text = testsupport::ReadFile(log);
  int px = 0, py = 0, mx = 0, my = 0, rx = 0, ry = 0;
  const size_t dims = text.find("dimensions:");
  const size_t res = text.find("resolution:");
  ASSERT_NE(dims, std::string::npos) << text;
  ASSERT_NE(res, std::string::npos) << text;
  ASSERT_EQ(std::sscanf(text.c_str() + dims, "dimensions: %dx%d pixels (%dx%d millimeters)", &px, &py, &mx, &my), 4);
  ASSERT_EQ(std::sscanf(text.c_str() + res, "resolution: %dx%d dots per inch", &rx, &ry), 2);
  const char* old = getenv("DISPLAY");
  const std::string saved = old ? old : "";
  setenv("DISPLAY", m_display.c_str(), 1);
  const double dpi = KQTools::shared().screenDPI();
  const double resolution = KQTools::shared().resolution();
  if (old) setenv("DISPLAY", saved.c_str(), 1); else unsetenv("DISPLAY");
  EXPECT_NEAR(dpi, px * 25.399999618530273 / mx, 1e-6);
  EXPECT_NEAR(resolution, rx, 0.5);  // xdpyinfo rounds to whole dots per inch
  // Cached: the first value stays.
  EXPECT_EQ(KQTools::shared().screenDPI(), dpi);
}

}  // namespace

class LiveFormsGalleryTest : public LiveGalleryTest {
 protected:
  // Puts the text on the display's CLIPBOARD through xclip, which serves it in the
  // foreground until the next fill or the end of the test; true once it answers.
  bool FillClipboard(const std::string& text) {
    const std::string file = m_dir.path() + "/clip.txt";
    testsupport::WriteFile(file, text);
    m_clip.reset();
    m_clip = std::make_unique<testsupport::ChildProcess>(
        std::vector<std::string>{"env", "DISPLAY=" + m_display, "xclip", "-quiet", "-selection", "clipboard", "-i", file},
        m_dir.path() + "/xclip.log");
    for (int i = 0; i < 100; ++i) {
      if (ReadClipboard() == text) return true;
      usleep(20 * 1000);
    }
    return false;
  }
  std::unique_ptr<testsupport::ChildProcess> m_clip;
  // What another program reads from the CLIPBOARD now.
  std::string ReadClipboard() {
    const std::string out = m_dir.path() + "/xclip-out.txt";
    std::remove(out.c_str());  // the output file gathers every run
    RunQuiet({"env", "DISPLAY=" + m_display, "xclip", "-selection", "clipboard", "-target", "UTF8_STRING", "-o"}, out);
    return testsupport::ReadFile(out);
  }
};

TEST_F(LiveFormsGalleryTest, PastingIntoTheHistoryFieldKeepsSixUnitsAndWholeCharacters) {
  const std::string id = StartPage("forms", {});
  ASSERT_FALSE(id.empty()) << testsupport::ReadFile(m_out);
  const Rect field = ViewRect("history");
  // A click before the window takes the pointer is lost: click and paste until the
  // field hears the paste.
  bool heard = false;
  for (int attempt = 0; attempt < 10 && !heard; ++attempt) {
    Xdotool({"mousemove", "--window", id, std::to_string(field.x + 20), std::to_string(field.y + field.h / 2)});
    Xdotool({"click", "1"});
    ASSERT_TRUE(FillClipboard("12345678"));
    EXPECT_EQ(Xdotool({"key", "ctrl+v"}), 0);
    heard = testsupport::WaitForFileText(m_out, "history 123456\n", 1500);
  }
  EXPECT_TRUE(heard) << testsupport::ReadFile(m_out);
  EXPECT_EQ(testsupport::ReadFile(m_out).find("history 1234567"), std::string::npos);

  // An emoji across the limit goes whole; what was before it stays.
  ASSERT_TRUE(FillClipboard("12345\xF0\x9F\x98\x80"));
  Xdotool({"key", "ctrl+a"});
  Xdotool({"key", "ctrl+v"});
  EXPECT_TRUE(testsupport::WaitForFileText(m_out, "history 12345\n", 15000)) << testsupport::ReadFile(m_out);
  EXPECT_EQ(testsupport::ReadFile(m_out).find("history 12345\xF0"), std::string::npos);

  // Copied here, read by another program.
  m_clip.reset();
  Xdotool({"key", "ctrl+a"});
  Xdotool({"key", "ctrl+c"});
  std::string copied;
  for (int i = 0; i < 50 && copied != "12345"; ++i) {
    usleep(100 * 1000);
    copied = ReadClipboard();
  }
  EXPECT_EQ(copied, "12345");
}

namespace {

// Pressing the colour pop-over's fill button shows the shared colour panel; crayons picked
// there reach the fill colour in device RGB, a grey one as grey in all three.
TEST_F(LiveGalleryTest, ACrayonPickedAfterTheFillButtonReachesTheFillColourInDeviceRGB) {
  const std::string id = StartPage("wbchoosers", {});
  ASSERT_FALSE(id.empty()) << testsupport::ReadFile(m_out);
  const std::string panel = Field("extra colorpanel ");
  ASSERT_FALSE(panel.empty()) << testsupport::ReadFile(m_out);
  const Rect colour = ViewRect("colour");
  // The fill button: 10 from the pop-over's left and bottom, 120 x 24.
  ASSERT_EQ(Xdotool({"mousemove", "--window", id, std::to_string(colour.x + 70), std::to_string(colour.y + colour.h - 22),
                     "click", "1"}),
            0);
  ASSERT_TRUE(testsupport::WaitForFileText(m_out, "closed colour", 30000)) << testsupport::ReadFile(m_out);
  // The panel's crayons: 24-point squares 28 apart from (4, 4) under its 28-point title bar.
  auto pick = [&](int column, int row) {
    return Xdotool({"mousemove", "--sync", "--window", panel, std::to_string(4 + 28 * column + 12),
                    std::to_string(28 + 4 + 28 * row + 12), "click", "1"});
  };
  for (int attempt = 0; attempt < 50 && CountLines("chose fillcolor 1.000 0.000 0.000 1.000 Device RGB") == 0; ++attempt) {
    pick(0, 1);
    testsupport::WaitForFileText(m_out, "chose fillcolor", 200);
  }
  EXPECT_EQ(CountLines("chose fillcolor 1.000 0.000 0.000 1.000 Device RGB"), 1) << testsupport::ReadFile(m_out);
  ASSERT_EQ(pick(3, 0), 0);
  EXPECT_TRUE(testsupport::WaitForFileText(m_out, "chose fillcolor 0.580 0.580 0.580 1.000 Device RGB", 30000))
      << testsupport::ReadFile(m_out);
  EXPECT_EQ(testsupport::ReadFile(m_out).find("chose stroke"), std::string::npos);
}

// The periphery page's caption window, live: a drag that starts on the caption text moves
// the window (the text lets presses through to the background), and the window shows the
// white caption.
TEST_F(LiveDesktopGalleryTest, ADragOnTheCaptionMovesTheCaptionWindowAndItShowsTheWhiteText) {
  ASSERT_FALSE(StartPage("periphery", {}).empty()) << testsupport::ReadFile(m_out);
  const std::string id = Field("extra caption ");
  ASSERT_FALSE(id.empty()) << testsupport::ReadFile(m_out);
  const Rect text = ViewRect("caption");
  ASSERT_GT(text.w, 100);
  // Not opaque: Xvfb offers an ARGB visual, and the window has it.
  const std::string info = m_dir.path() + "/caption-info.log";
  RunQuiet({"xwininfo", "-display", m_display, "-id", id}, info);
  EXPECT_NE(testsupport::ReadFile(info).find("Depth: 32"), std::string::npos) << testsupport::ReadFile(info);
  EXPECT_TRUE(CaptureUntil(id, [&](const Picture& p) {
    int white = 0;
    for (int y = text.y; y < text.y + text.h; ++y)
      for (int x = text.x; x < text.x + text.w; ++x) white += p.at(x, y) == 0xFFFFFF;
    return white > 300;
  })) << "the white caption";
  const auto before = Position(id);
  ASSERT_GE(before.first, 0);
  const int x = before.first + text.x + text.w / 2, y = before.second + text.y + text.h / 2;
  const std::pair<int, int> after = DragFrom(id, x, y, 12, 8, before);
  EXPECT_EQ(after.first, before.first + 60);
  EXPECT_EQ(after.second, before.second + 40) << testsupport::ReadFile(m_out);
}

}  // namespace
