// The shared desktop on its own Xvfb: pictures against xwd and ImageMagick, damage from
// an Xlib window, input read back with xdotool and xev, and the screen-saver hold.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "Sonvix/WVncMP/desktop/SCustomDesktop.h"
#include "rfb/Region.h"
#include "rfb/VNCServer.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/XvfbServer.h"
#include "tests/wvncdesktop/DesktopXPeers.h"

namespace {

using testsupport::ShellOutput;
using testsupport::XvfbServer;
using wvncdesktoptest::PaintedWindow;

// What the desktop hands to the server, kept for the test to read.
class RecordingServer : public rfb::VNCServer {
 public:
  void setPixelBuffer(rfb::PixelBuffer* pb, rfb::FrameBufferOwner*) override {
    buffer = pb;
    ++buffersSet;
  }
  void AddChanged(const rfb::Region& region) override { changed.assign_union(region); }
  void AddCopied(const rfb::Region&, const rfb::Point&) override {}
  void setColourMapEntries(int, int) override {}
  void sendClipboard(const char*, int) override {}
  void ringBell() override {}
  bool anyClientWaiting() override { return true; }
  void closeAllClients(const char*) override {}
  void updateAllClients() override {}
  void changeCursorShape(int, int, const rfb::Point&, const void*, const void*) override {}
  void moveCursor(const rfb::Point&) override {}

  rfb::PixelBuffer* buffer = nullptr;
  int buffersSet = 0;
  rfb::Region changed;
};

bool WaitFor(const std::function<bool()>& done, int timeoutMs) { return testsupport::WaitUntil(done, timeoutMs, 10); }

// Waits until the capture delivered `count` more pictures.
bool WaitFrames(const rfb::x11::SCustomDesktop& desktop, int count) {
  const uint64_t target = desktop.FramesCaptured() + count;
  return WaitFor([&] { return desktop.FramesCaptured() >= target; }, 5000);
}

// The frame buffer's pixels after a grab, BGRx rows without padding.
std::vector<uint8_t> FramePixels(rfb::PixelBuffer* pb) {
  const rfb::Rect all = pb->getRect();
  pb->grabRegion(rfb::Region(all));
  std::vector<uint8_t> out(static_cast<size_t>(all.width()) * all.height() * 4);
  pb->getImage(out.data(), all);
  return out;
}

// Sets a picture as the root window's background.
void ShowPicture(const std::string& display, const std::string& png) {
  ShellOutput("timeout 20 display -display " + display + " -window root " + png + " 2>/dev/null");
}

// The screen through xwd, converted by ImageMagick (resized first when size is given).
std::vector<uint8_t> XwdPixels(const std::string& display, const std::string& resize) {
  testsupport::TempDir dir;
  const std::string raw = dir / "screen.bgra";
  ShellOutput("timeout 20 xwd -root -silent -display " + display + " | timeout 20 convert xwd:- " +
              (resize.empty() ? "" : "-resize " + resize + "! ") + "-depth 8 BGRA:" + raw);
  const std::string bytes = testsupport::ReadFile(raw);
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// Peak signal-to-noise ratio over the colour bytes of two BGRx pictures.
double Psnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  double sum = 0;
  size_t n = 0;
  for (size_t i = 0; i + 3 < a.size() && i + 3 < b.size(); i += 4) {
    for (int c = 0; c < 3; ++c) {
      const double d = double(a[i + c]) - double(b[i + c]);
      sum += d * d;
      ++n;
    }
  }
  if (n == 0) return 0;
  if (sum == 0) return 99;
  return 10 * std::log10(255.0 * 255.0 / (sum / double(n)));
}

size_t ColourMismatches(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  if (a.size() != b.size()) return a.size() + b.size();
  size_t bad = 0;
  for (size_t i = 0; i < a.size(); i += 4) bad += std::memcmp(&a[i], &b[i], 3) != 0;
  return bad;
}

// A smooth, detailed picture of the screen's size: a small plasma enlarged. Made once a
// size for the whole program.
std::string MakePicture(const testsupport::TempDir&, const std::string& size) {
  static testsupport::TempDir pictures;
  const std::string ppm = pictures / ("picture-" + size + ".ppm");
  if (testsupport::ReadFile(ppm).empty()) {
    ShellOutput("timeout 60 convert -size 480x270 -seed 11 plasma:fractal -resize " + size + "! " + ppm);
  }
  return ppm;
}

TEST(DesktopGrab, AFullHdScreenEqualsXwdPixelForPixel) {
  XvfbServer x("1920x1080x24");
  ASSERT_FALSE(x.display().empty());
  testsupport::TempDir dir;
  ShowPicture(x.display(), MakePicture(dir, "1920x1080"));

  rfb::x11::SCustomDesktop desktop(x.display().c_str());
  RecordingServer server;
  desktop.start(&server);
  ASSERT_NE(server.buffer, nullptr);
  EXPECT_EQ(desktop.FrameBufferSize().x, 1920);
  EXPECT_EQ(desktop.FrameBufferSize().y, 1080);
  ASSERT_TRUE(WaitFrames(desktop, 2));
  const std::vector<uint8_t> grabbed = FramePixels(server.buffer);
  const std::vector<uint8_t> reference = XwdPixels(x.display(), "");
  ASSERT_EQ(reference.size(), grabbed.size());
  EXPECT_EQ(ColourMismatches(grabbed, reference), 0u);
  // Not a blank screen that would match anything.
  EXPECT_NE(std::memcmp(&grabbed[0], &grabbed[grabbed.size() / 2], 3), 0);
  // The host's one-shot copy of the whole screen is the same picture.
  std::vector<uint8_t> image;
  int w = 0, h = 0;
  ASSERT_TRUE(desktop.GetImage(&image, &w, &h));
  EXPECT_EQ(w, 1920);
  EXPECT_EQ(h, 1080);
  EXPECT_EQ(ColourMismatches(image, reference), 0u);
  desktop.stop();
}

TEST(DesktopGrab, AScaledScreenMatchesImageMagicksResize) {
  XvfbServer x("2560x1440x24");
  ASSERT_FALSE(x.display().empty());
  testsupport::TempDir dir;
  ShowPicture(x.display(), MakePicture(dir, "2560x1440"));

  rfb::x11::SCustomDesktop desktop(x.display().c_str());
  RecordingServer server;
  desktop.start(&server);
  ASSERT_NE(server.buffer, nullptr);
  ASSERT_EQ(server.buffer->getRect().width(), 1920);
  ASSERT_EQ(server.buffer->getRect().height(), 1080);
  ASSERT_TRUE(WaitFrames(desktop, 2));
  const std::vector<uint8_t> grabbed = FramePixels(server.buffer);
  const std::vector<uint8_t> reference = XwdPixels(x.display(), "1920x1080");
  ASSERT_EQ(reference.size(), grabbed.size());
  EXPECT_GE(Psnr(grabbed, reference), 40.0);

  // The one-shot frame (the dump) is the same picture.
  std::vector<uint8_t> once;
  int w = 0, h = 0;
  ASSERT_TRUE(desktop.GrabFrame(&once, &w, &h));
  EXPECT_EQ(w, 1920);
  EXPECT_EQ(h, 1080);
  EXPECT_GE(Psnr(once, reference), 40.0);
  desktop.stop();
}

TEST(DesktopGrab, TheSharedRectangleIsCapturedFromItsOwnPartOfTheScreen) {
  XvfbServer x("2560x1440x24");
  ASSERT_FALSE(x.display().empty());
  testsupport::TempDir dir;
  ShowPicture(x.display(), MakePicture(dir, "2560x1440"));

  rfb::x11::SCustomDesktop desktop(x.display().c_str());
  // The lower right quarter of the encoded picture: the screen's 1280,720 to 2560,1440.
  desktop.SetRect(rfb::Rect(960, 540, 1920, 1080));
  RecordingServer server;
  desktop.start(&server);
  ASSERT_NE(server.buffer, nullptr);
  ASSERT_EQ(server.buffer->getRect().width(), 960);
  ASSERT_EQ(server.buffer->getRect().height(), 540);
  ASSERT_TRUE(WaitFrames(desktop, 2));
  const std::vector<uint8_t> grabbed = FramePixels(server.buffer);
  const std::vector<uint8_t> reference = XwdPixels(x.display(), "1920x1080");
  ASSERT_EQ(reference.size(), size_t{1920} * 1080 * 4);
  std::vector<uint8_t> quarter;
  for (int y = 540; y < 1080; ++y) {
    const auto row = reference.begin() + (static_cast<long>(y) * 1920 + 960) * 4;
    quarter.insert(quarter.end(), row, row + 960 * 4);
  }
  EXPECT_GE(Psnr(grabbed, quarter), 38.0);

  // Changing the rectangle while started hands the server a new buffer.
  const int before = server.buffersSet;
  desktop.SetRect(rfb::Rect(0, 0, 1920, 1080));
  EXPECT_EQ(server.buffersSet, before + 1);
  EXPECT_EQ(server.buffer->getRect().width(), 1920);
  desktop.stop();
}

struct DamageCase {
  const char* screen;
  int fillX, fillY, fillW, fillH;  // on the screen (the window covers the whole screen)
  rfb::Rect expected;              // in the frame
};

class DesktopDamage : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DesktopDamage, APaintedAreaIsReportedAsItsFrameArea) {
  const DamageCase& c = GetParam();
  XvfbServer x(c.screen);
  ASSERT_FALSE(x.display().empty());
  int sw = 0, sh = 0;
  ASSERT_EQ(std::sscanf(c.screen, "%dx%d", &sw, &sh), 2);
  PaintedWindow window(x.display(), 0, 0, sw, sh);
  ASSERT_TRUE(window.Ok());

  rfb::x11::SCustomDesktop desktop(x.display().c_str());
  RecordingServer server;
  desktop.start(&server);
  ASSERT_TRUE(WaitFrames(desktop, 3));
  desktop.PollChanges();
  server.changed.clear();
  // An unchanged screen reports nothing.
  ASSERT_TRUE(WaitFrames(desktop, 3));
  desktop.PollChanges();
  EXPECT_TRUE(server.changed.isEmpty());

  window.Fill(c.fillX, c.fillY, c.fillW, c.fillH, 0xff8040);
  ASSERT_TRUE(WaitFor(
      [&] {
        desktop.PollChanges();
        return server.changed.equals(rfb::Region(c.expected));
      },
      5000))
      << "reported bounds " << server.changed.boundingRect().tl.x << ","
      << server.changed.boundingRect().tl.y << "," << server.changed.boundingRect().br.x << ","
      << server.changed.boundingRect().br.y;
  // The painted pixels are in the frame the damage came with.
  const std::vector<uint8_t> pixels = FramePixels(server.buffer);
  const int fw = server.buffer->getRect().width();
  const rfb::Point mid((c.expected.tl.x + c.expected.br.x) / 2, (c.expected.tl.y + c.expected.br.y) / 2);
  const uint8_t* p = &pixels[(static_cast<size_t>(mid.y) * fw + mid.x) * 4];
  // The scaler's box filter may round a flat colour by a step or two.
  EXPECT_NEAR(p[0], 0x40, 3);
  EXPECT_NEAR(p[1], 0x80, 3);
  EXPECT_NEAR(p[2], 0xff, 3);
  desktop.stop();
}

INSTANTIATE_TEST_SUITE_P(
    Screens, DesktopDamage,
    ::testing::Values(DamageCase{"1920x1080x24", 100, 200, 300, 150, rfb::Rect(100, 200, 400, 350)},
                      // Scaled by three quarters, with the filter's margin of a pixel.
                      DamageCase{"2560x1440x24", 400, 400, 400, 200, rfb::Rect(299, 299, 601, 451)},
                      // At the corner: clamped at the frame's real edges, not beyond them.
                      DamageCase{"2560x1440x24", 2400, 1300, 160, 140, rfb::Rect(1799, 974, 1920, 1080)},
                      DamageCase{"1280x800x24", 1200, 700, 80, 100, rfb::Rect(1200, 700, 1280, 800)}));

class DesktopInput : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(m_x.display().empty());
    m_desktop.start(&m_server);
    ASSERT_EQ(m_desktop.FrameBufferSize().x, 1920);
  }
  void TearDown() override { m_desktop.stop(); }

  // xdotool's idea of the pointer: "x:N y:N screen:0 window:N".
  rfb::Point PointerOnScreen() {
    const std::string out = ShellOutput("DISPLAY=" + m_x.display() + " timeout 10 xdotool getmouselocation");
    int px = -1, py = -1;
    std::sscanf(out.c_str(), "x:%d y:%d", &px, &py);
    return rfb::Point(px, py);
  }

  // Starts xev on the root window and waits until it reads what is injected.
  void StartXev() {
    m_xev = std::make_unique<testsupport::ChildProcess>(
        std::vector<std::string>{"stdbuf", "-oL", "xev", "-display", m_x.display(), "-root", "-event", "keyboard",
                                 "-event", "button"},
        m_dir / "xev.txt");
    ASSERT_TRUE(WaitFor(
        [&] {
          m_desktop.KeyEvent(kProbe, true);
          m_desktop.KeyEvent(kProbe, false);
          std::this_thread::sleep_for(std::chrono::milliseconds(50));
          return testsupport::ReadFile(m_dir / "xev.txt").find("KeyPress") != std::string::npos;
        },
        10000));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    m_seen = testsupport::ReadFile(m_dir / "xev.txt").size();
  }

  // The values after `field` in every `event` xev printed since the last call; a probe
  // key ends the wait.
  std::vector<unsigned> XevSince(const char* event, const char* field, int base) {
    m_desktop.KeyEvent(kProbe, true);
    m_desktop.KeyEvent(kProbe, false);
    std::string text;
    WaitFor(
        [&] {
          text = testsupport::ReadFile(m_dir / "xev.txt");
          return text.find("keysym 0x60", m_seen) != std::string::npos &&
                 text.find("KeyRelease", text.find("keysym 0x60", m_seen)) != std::string::npos;
        },
        5000);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    text = testsupport::ReadFile(m_dir / "xev.txt");
    std::vector<unsigned> values;
    for (size_t at = text.find(event, m_seen); at != std::string::npos; at = text.find(event, at + 1)) {
      const size_t f = text.find(field, at);
      if (f == std::string::npos) break;
      values.push_back(static_cast<unsigned>(std::stoul(text.substr(f + std::strlen(field)), nullptr, base)));
    }
    m_seen = text.size();
    // The probe itself.
    if (!values.empty() && values.back() == kProbe) values.pop_back();
    return values;
  }

  static constexpr unsigned kProbe = 0x60;  // grave, a key of its own
  testsupport::TempDir m_dir;
  XvfbServer m_x{"2560x1440x24"};
  rfb::x11::SCustomDesktop m_desktop{m_x.display().c_str()};
  RecordingServer m_server;
  std::unique_ptr<testsupport::ChildProcess> m_xev;
  size_t m_seen = 0;
};

TEST_F(DesktopInput, PointerPositionsLandWhereTheFrameShowsThem) {
  const struct {
    rfb::Point frame, screen;
  } cases[] = {
      {{0, 0}, {0, 0}},         {{1919, 1079}, {2558, 1438}}, {{1919, 0}, {2558, 0}},
      {{0, 1079}, {0, 1438}},   {{960, 540}, {1280, 720}},    {{3, 6}, {4, 8}},
  };
  for (const auto& c : cases) {
    m_desktop.PointerEvent(c.frame, 0);
    const rfb::Point at = PointerOnScreen();
    EXPECT_EQ(at.x, c.screen.x) << "frame " << c.frame.x << "," << c.frame.y;
    EXPECT_EQ(at.y, c.screen.y) << "frame " << c.frame.x << "," << c.frame.y;
  }
}

TEST_F(DesktopInput, ButtonMasksPressTheirButtonsAndTheWheelDoesNotMove) {
  ASSERT_NO_FATAL_FAILURE(StartXev());
  const struct {
    int mask;
    std::vector<unsigned> buttons;
  } cases[] = {{1, {1}}, {2, {2}}, {4, {3}}, {8, {4}}, {16, {5}}, {5, {1, 3}}};
  for (const auto& c : cases) {
    m_desktop.PointerEvent(rfb::Point(960, 540), 0);
    if (c.mask & 0x18) {
      // The wheel step names a far-off place; the pointer stays.
      m_desktop.PointerEvent(rfb::Point(10, 10), c.mask);
      const rfb::Point at = PointerOnScreen();
      EXPECT_EQ(at.x, 1280) << "mask " << c.mask;
      EXPECT_EQ(at.y, 720) << "mask " << c.mask;
    } else {
      m_desktop.PointerEvent(rfb::Point(960, 540), c.mask);
    }
    m_desktop.PointerEvent(rfb::Point(960, 540), 0);
    EXPECT_EQ(XevSince("ButtonPress event", "button ", 10), c.buttons) << "mask " << c.mask;
  }
}

TEST_F(DesktopInput, KeysArriveAsTheirKeysyms) {
  ASSERT_NO_FATAL_FAILURE(StartXev());
  constexpr unsigned kShift = 0xffe1;
  const struct {
    const char* name;
    unsigned keysym;
    bool shifted;
  } cases[] = {
      {"a", 0x61, false},         {"Z", 0x5a, true},           {"q", 0x71, false},        {"M", 0x4d, true},
      {"exclam", 0x21, true},     {"at", 0x40, true},          {"parenleft", 0x28, true}, {"asterisk", 0x2a, true},
      {"minus", 0x2d, false},     {"underscore", 0x5f, true},  {"slash", 0x2f, false},    {"question", 0x3f, true},
      {"bracketleft", 0x5b, false}, {"braceright", 0x7d, true}, {"period", 0x2e, false}, {"space", 0x20, false},
      {"F1", 0xffbe, false},      {"F6", 0xffc3, false},       {"F12", 0xffc9, false},    {"KP_Enter", 0xff8d, false},
      {"KP_Add", 0xffab, false},  {"KP_Subtract", 0xffad, false}, {"KP_Multiply", 0xffaa, false},
      {"KP_Divide", 0xffaf, false}, {"Return", 0xff0d, false}, {"Escape", 0xff1b, false}, {"Left", 0xff51, false},
      {"Control_L", 0xffe3, false}, {"Control_R", 0xffe4, false}, {"Alt_L", 0xffe9, false},
      {"Shift_R", 0xffe2, false},
  };
  for (const auto& c : cases) {
    std::vector<unsigned> expected;
    if (c.shifted) {
      m_desktop.KeyEvent(kShift, true);
      expected.push_back(kShift);
    }
    m_desktop.KeyEvent(c.keysym, true);
    m_desktop.KeyEvent(c.keysym, false);
    expected.push_back(c.keysym);
    if (c.shifted) m_desktop.KeyEvent(kShift, false);
    EXPECT_EQ(XevSince("KeyPress event", "keysym 0x", 16), expected) << c.name;
  }
  // A keysym without a key is dropped, and what follows still arrives.
  m_desktop.KeyEvent(0x1001234, true);
  m_desktop.KeyEvent(0x1001234, false);
  m_desktop.KeyEvent(0x62, true);
  m_desktop.KeyEvent(0x62, false);
  EXPECT_EQ(XevSince("KeyPress event", "keysym 0x", 16), std::vector<unsigned>{0x62});
}

TEST_F(DesktopInput, KeysAndButtonsHeldWhenTheLastViewerLeavesAreLetGo) {
  ASSERT_EQ(wvncdesktoptest::QueryHeldInput(m_x.display()).keys, 0);
  // Control, Shift and a letter down, buttons 1 and 3 pressed, and the viewers gone.
  m_desktop.KeyEvent(0xffe3, true);
  m_desktop.KeyEvent(0xffe1, true);
  m_desktop.KeyEvent(0x61, true);
  m_desktop.PointerEvent(rfb::Point(100, 100), 1 | 4);
  const wvncdesktoptest::HeldInput held = wvncdesktoptest::WaitForHeldInput(
      m_x.display(), [](const wvncdesktoptest::HeldInput& h) { return h.keys == 3 && h.buttons != 0; });
  ASSERT_EQ(held.keys, 3);
  ASSERT_NE(held.buttons, 0u);
  m_desktop.stop();
  const wvncdesktoptest::HeldInput after = wvncdesktoptest::WaitForHeldInput(
      m_x.display(), [](const wvncdesktoptest::HeldInput& h) { return h.keys == 0 && h.buttons == 0; });
  EXPECT_EQ(after.keys, 0);
  EXPECT_EQ(after.buttons, 0u);
}

TEST_F(DesktopInput, APointerOfASharedRectangleStaysInIt) {
  // The upper left quarter of the encoded picture: the screen's 0,0 to 1280,720.
  m_desktop.SetRect(rfb::Rect(0, 0, 960, 540));
  ASSERT_EQ(m_desktop.FrameBufferSize().x, 960);
  const struct {
    rfb::Point frame, screen;
  } cases[] = {{{0, 0}, {0, 0}}, {{959, 539}, {1278, 718}}, {{1919, 1079}, {1278, 718}}, {{65535, 300}, {1278, 400}}};
  for (const auto& c : cases) {
    m_desktop.PointerEvent(c.frame, 0);
    const rfb::Point at = PointerOnScreen();
    EXPECT_EQ(at.x, c.screen.x) << "frame " << c.frame.x << "," << c.frame.y;
    EXPECT_EQ(at.y, c.screen.y) << "frame " << c.frame.x << "," << c.frame.y;
  }
}

TEST(DesktopScreenSaver, StaysOffWhileStartedAndComesOnAfterStop) {
  // Without -noreset the server would forget xset's setting when xset disconnects.
  XvfbServer x("640x480x24", {"-noreset"});
  ASSERT_FALSE(x.display().empty());
  ShellOutput("timeout 10 xset -display " + x.display() + " s 1 1");
  // The saver works on this server: it comes on by itself.
  ASSERT_TRUE(WaitFor([&] { return wvncdesktoptest::QueryScreenSaver(x.display()) == wvncdesktoptest::SaverState::On; },
                      5000));
  rfb::x11::SCustomDesktop desktop(x.display().c_str());
  RecordingServer server;
  desktop.start(&server);
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));
  EXPECT_NE(wvncdesktoptest::QueryScreenSaver(x.display()), wvncdesktoptest::SaverState::On);
  desktop.stop();
  EXPECT_TRUE(WaitFor([&] { return wvncdesktoptest::QueryScreenSaver(x.display()) == wvncdesktoptest::SaverState::On; },
                      5000));
}

TEST(DesktopScreenSaver, ComesOnAfterADesktopDestroyedWhileStarted) {
  // Without -noreset the server would forget xset's setting when xset disconnects.
  XvfbServer x("640x480x24", {"-noreset"});
  ASSERT_FALSE(x.display().empty());
  ShellOutput("timeout 10 xset -display " + x.display() + " s 1 1");
  ASSERT_TRUE(WaitFor([&] { return wvncdesktoptest::QueryScreenSaver(x.display()) == wvncdesktoptest::SaverState::On; },
                      5000));
  RecordingServer server;
  {
    rfb::x11::SCustomDesktop desktop(x.display().c_str());
    desktop.start(&server);
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    EXPECT_NE(wvncdesktoptest::QueryScreenSaver(x.display()), wvncdesktoptest::SaverState::On);
  }
  EXPECT_TRUE(WaitFor([&] { return wvncdesktoptest::QueryScreenSaver(x.display()) == wvncdesktoptest::SaverState::On; },
                      5000));
}

TEST(DesktopScreenSaver, AKilledProcessLeavesNothingSuspended) {
  // Without -noreset the server would forget xset's setting when xset disconnects.
  XvfbServer x("640x480x24", {"-noreset"});
  ASSERT_FALSE(x.display().empty());
  ShellOutput("timeout 10 xset -display " + x.display() + " s 1 1");
  // The saver works on this server: it comes on by itself.
  ASSERT_TRUE(WaitFor([&] { return wvncdesktoptest::QueryScreenSaver(x.display()) == wvncdesktoptest::SaverState::On; },
                      5000));
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    rfb::x11::SCustomDesktop desktop(x.display().c_str());
    RecordingServer server;
    desktop.start(&server);
    const char byte = 1;
    (void)!write(ready[1], &byte, 1);
    for (;;) pause();
  }
  close(ready[1]);
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  close(ready[0]);
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));
  EXPECT_NE(wvncdesktoptest::QueryScreenSaver(x.display()), wvncdesktoptest::SaverState::On);
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WaitFor([&] { return wvncdesktoptest::QueryScreenSaver(x.display()) == wvncdesktoptest::SaverState::On; },
                      5000));
}

TEST(DesktopResize, AScreenThatChangesSizeWhileCapturedIsFollowed) {
  XvfbServer host("1920x1080x24");
  ASSERT_FALSE(host.display().empty());
  wvncdesktoptest::NestedXServer x(host.display(), "1600x900");
  ASSERT_FALSE(x.display().empty());

  rfb::x11::SCustomDesktop desktop(x.display().c_str());
  RecordingServer server;
  desktop.start(&server);
  ASSERT_EQ(desktop.FrameBufferSize().x, 1600);
  ASSERT_EQ(desktop.FrameBufferSize().y, 896);
  ASSERT_TRUE(WaitFrames(desktop, 2));
  // Shrinking leaves the capture reading an area the screen no longer has; growing only
  // reports the new size.
  const struct {
    int width, height;
    rfb::Point frame;
  } steps[] = {{1024, 768, {1024, 768}}, {1600, 1200, {1600, 1200}}, {640, 480, {640, 480}}};
  for (const auto& step : steps) {
    ASSERT_TRUE(x.Resize(step.width, step.height)) << step.width << "x" << step.height;
    EXPECT_TRUE(WaitFor(
        [&] {
          desktop.PollChanges();
          return desktop.FrameBufferSize().equals(step.frame) && server.buffer &&
                 server.buffer->getRect().equals(rfb::Rect(0, 0, step.frame.x, step.frame.y));
        },
        5000))
        << "to " << step.width << "x" << step.height << " the frame is " << desktop.FrameBufferSize().x << "x"
        << desktop.FrameBufferSize().y;
    // Pictures keep coming at the new size.
    EXPECT_TRUE(WaitFrames(desktop, 2)) << step.width << "x" << step.height;
    EXPECT_EQ(FramePixels(server.buffer).size(), size_t(step.frame.x) * step.frame.y * 4);
  }
  desktop.stop();
}

TEST(DesktopLifecycle, CaptureRunsOnlyBetweenStartAndStop) {
  XvfbServer x("640x480x24");
  ASSERT_FALSE(x.display().empty());
  rfb::x11::SCustomDesktop desktop(x.display().c_str());
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(desktop.CaptureRunning());
  EXPECT_EQ(desktop.FramesCaptured(), 0u);
  EXPECT_EQ(desktop.FrameBufferSize().x, 0);

  RecordingServer server;
  desktop.start(&server);
  EXPECT_TRUE(desktop.CaptureRunning());
  EXPECT_EQ(desktop.FrameBufferSize().x, 640);
  EXPECT_EQ(desktop.FrameBufferSize().y, 480);
  ASSERT_TRUE(WaitFrames(desktop, 2));
  desktop.stop();
  EXPECT_FALSE(desktop.CaptureRunning());
  EXPECT_EQ(server.buffer, nullptr);
  const uint64_t frames = desktop.FramesCaptured();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(desktop.FramesCaptured(), frames);
  desktop.stop();
  EXPECT_FALSE(desktop.CaptureRunning());

  // Started again for the next first client.
  desktop.start(&server);
  EXPECT_TRUE(desktop.CaptureRunning());
  EXPECT_NE(server.buffer, nullptr);
  desktop.stop();
}

// Pictures a frame tap counts, with the size of the last.
struct TapCount {
  static int32_t On(void* owner, const VncShareFrame* frame) {
    auto* self = static_cast<TapCount*>(owner);
    self->width.store(frame->width);
    self->height.store(frame->height);
    self->frames.fetch_add(1);
    return 0;
  }
  bool WaitMore(int count) {
    const int target = frames.load() + count;
    return WaitFor([&] { return frames.load() >= target; }, 5000);
  }
  std::atomic<int> frames{0}, width{0}, height{0};
};

// The meeting's push of the shared desktop takes its pictures through the tap, whether or
// not anyone views the share: with no client the screen is grabbed for the tap alone, by
// the served capture once one comes, and for the tap again once the last goes.
TEST(DesktopLifecycle, AFrameTapIsFedWithoutAndWithClients) {
  XvfbServer x("640x480x24");
  ASSERT_FALSE(x.display().empty());
  rfb::x11::SCustomDesktop desktop(x.display().c_str());
  TapCount tap;
  desktop.SetPictureTap(&tap, &TapCount::On);
  EXPECT_TRUE(tap.WaitMore(3)) << "no pictures with no client";
  EXPECT_EQ(tap.width.load(), 640);
  EXPECT_EQ(tap.height.load(), 480);
  EXPECT_FALSE(desktop.CaptureRunning());

  RecordingServer server;
  desktop.start(&server);
  EXPECT_FALSE(desktop.TapGrabRunning()) << "the served capture feeds the tap";
  EXPECT_TRUE(tap.WaitMore(3));
  desktop.stop();
  EXPECT_TRUE(desktop.TapGrabRunning());
  EXPECT_TRUE(tap.WaitMore(3)) << "no pictures after the last client";

  desktop.SetPictureTap(nullptr, nullptr);
  EXPECT_FALSE(desktop.TapGrabRunning());
  const int frames = tap.frames.load();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(tap.frames.load(), frames);
}

}  // namespace

namespace {

TEST(VncToolDesktop, DumpsOneFrameAtTheEncodingSize) {
  XvfbServer x("2560x1440x24");
  ASSERT_FALSE(x.display().empty());
  testsupport::TempDir dir;
  ShowPicture(x.display(), MakePicture(dir, "2560x1440"));
  const std::string out = dir / "frame.ppm";
  const std::string printed =
      ShellOutput(std::string("timeout 30 ") + VNCTOOL_PATH + " desktop --display " + x.display() + " --dump " + out);
  EXPECT_EQ(printed, "1920x1080\n");
  // ImageMagick reads it as the same picture as its own resize of the screen.
  const std::string raw = dir / "frame.bgra";
  ShellOutput("timeout 20 convert " + out + " -depth 8 BGRA:" + raw);
  const std::string bytes = testsupport::ReadFile(raw);
  const std::vector<uint8_t> dumped(bytes.begin(), bytes.end());
  const std::vector<uint8_t> reference = XwdPixels(x.display(), "1920x1080");
  ASSERT_EQ(dumped.size(), reference.size());
  EXPECT_GE(Psnr(dumped, reference), 40.0);
  EXPECT_NE(testsupport::Shell(std::string("timeout 30 ") + VNCTOOL_PATH + " desktop --dump"), 0);
}

}  // namespace
