#pragma once
// What the gallery's picture tests share: the rectangles the gallery prints ("PREFIX X Y
// W H", window pixels, rows from the top), counting pixels of a box, and reading a live
// window back from an Xvfb screen (xwininfo, xwd, ImageMagick) to compare it with its
// headless picture or to wait until it shows a change.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/appkit/NSWindow.h"
#include "platform/appkit/X11Backend.h"
#include "platform/main_loop.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/PngPicture.h"
#include "tests/support/XvfbServer.h"

namespace gallerycapture {

struct Box {
  int x, y, w, h;
};

// Pixels of the box that differ from the colour.
inline int CountOtherThan(const testsupport::PngPicture& picture, const Box& b, uint32_t colour) {
  int n = 0;
  for (int y = b.y; y < b.y + b.h; ++y)
    for (int x = b.x; x < b.x + b.w; ++x) n += picture.at(x, y) != colour;
  return n;
}

// Every "PREFIX X Y W H" line of the output.
inline std::vector<Box> Boxes(const std::string& output, const std::string& prefix) {
  std::vector<Box> boxes;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    Box b{};
    if (line.rfind(prefix + " ", 0) == 0 &&
        std::sscanf(line.c_str() + prefix.size(), " %d %d %d %d", &b.x, &b.y, &b.w, &b.h) == 4)
      boxes.push_back(b);
  }
  return boxes;
}

inline Box NamedView(const std::string& output, const std::string& name) {
  const auto boxes = Boxes(output, "view " + name);
  return boxes.empty() ? Box{} : boxes.front();
}

// The window id the live gallery printed ("window 0x..."), "" before it did.
inline std::string WindowId(const std::string& output) {
  const size_t at = output.find("window ");
  if (at == std::string::npos) return {};
  return output.substr(at + 7, output.find('\n', at) - at - 7);
}

inline int RunQuiet(const std::vector<std::string>& argv, const std::string& log) {
  testsupport::ChildProcess child(argv, log);
  return child.Wait(30000);
}

// The window's place on the screen, from xwininfo.
inline Box ScreenBox(const std::string& display, const std::string& id, const std::string& log) {
  RunQuiet({"xwininfo", "-display", display, "-id", id}, log);
  Box b{0, 0, 0, 0};
  std::istringstream lines(testsupport::ReadFile(log));
  for (std::string line; std::getline(lines, line);) {
    std::sscanf(line.c_str(), " Absolute upper-left X: %d", &b.x);
    std::sscanf(line.c_str(), " Absolute upper-left Y: %d", &b.y);
    std::sscanf(line.c_str(), " Width: %d", &b.w);
    std::sscanf(line.c_str(), " Height: %d", &b.h);
  }
  return b;
}

// The screen where the window lies, as a PNG (xwd of the root, cropped with
// ImageMagick): windows over it, a sheet say, count. False when it could not be read.
inline bool Capture(const std::string& display, const std::string& id, const std::string& png,
                    const std::string& dir) {
  const std::string xwd = dir + "/live.xwd", log = dir + "/capture.log";
  const Box where = ScreenBox(display, id, log);
  return where.w > 0 && RunQuiet({"xwd", "-display", display, "-root", "-silent", "-out", xwd}, log) == 0 &&
         RunQuiet({"convert", "xwd:" + xwd, "-crop",
                   std::to_string(where.w) + "x" + std::to_string(where.h) + "+" + std::to_string(where.x) + "+" +
                       std::to_string(where.y),
                   "+repage", "png:" + png},
                  log) == 0;
}

// The largest channel difference between the live window (read from the screen where
// it lies, so windows over it count) and the headless picture. The first paint may race
// the mapping of the windows: reads until it settles, bounded in time rather than in
// tries, as a loaded machine paints late. `pump`, when given, runs before each read (a
// window of this process draws only while its events are handled). 256 when no read
// matched the picture's size.
inline int WorstLiveDistance(const std::string& display, const std::string& id,
                             const testsupport::PngPicture& headless, const std::string& dir,
                             const std::function<void()>& pump = {}) {
  int worst = 256;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  for (bool first = true; worst > 2 && std::chrono::steady_clock::now() < deadline; first = false) {
    if (!first) usleep(100 * 1000);
    if (pump) pump();
    const std::string live = dir + "/live.png";
    if (!Capture(display, id, live, dir)) continue;
    testsupport::PngPicture picture(live);
    if (!picture.ok() || picture.width() != headless.width() || picture.height() != headless.height()) continue;
    worst = 0;
    for (int y = 0; y < picture.height(); ++y)
      for (int x = 0; x < picture.width(); ++x)
        worst = std::max(worst, testsupport::ChannelDistance(picture.at(x, y), headless.at(x, y)));
  }
  return worst;
}

// A window of this process shown on an Xvfb screen of its own (`screen`, as "1280x768x24")
// and read back against its headless picture, the display's events and the main loop run
// between reads: the worst channel distance, as WorstLiveDistance gives it. `whileShown`
// runs after the reads with the display still open. 256 when no screen could be started.
inline int WorstOwnWindowDistance(const std::string& screen, const std::shared_ptr<NSWindow>& window,
                                  const testsupport::PngPicture& headless, const std::string& dir,
                                  const std::function<void()>& whileShown = {}) {
  testsupport::XvfbServer xvfb(screen);
  auto display = xvfb.display().empty() ? nullptr : X11Display::open(xvfb.display());
  if (!display) {
    ADD_FAILURE() << "no Xvfb screen";
    return 256;
  }
  display->attach(window);
  window->makeKeyAndOrderFront();
  char id[32];
  std::snprintf(id, sizeof id, "0x%lx", display->windowId(*window));
  const int worst = WorstLiveDistance(xvfb.display(), id, headless, dir, [&] {
    display->pumpEvents();
    platform::ProcessMainLoop().RunUntilIdle();
    window->displayIfNeeded();
  });
  if (whileShown) whileShown();
  return worst;
}

// A window of this process as the screen shows it (windows over it count), attached to
// the display on its first read: read into png until `shows` holds of a read whose size
// `sized` takes for the window's. Between reads the display's events and the main loop
// run and the window draws. A loaded machine paints late, so the reads are bounded in
// time (20 s). The last read of an accepted size when none showed; nil when none was.
// `dir` holds the reads' scratch files.
inline std::unique_ptr<testsupport::PngPicture> ReadLiveWindow(
    X11Display& display, const std::string& screen, const std::shared_ptr<NSWindow>& window,
    const std::string& png, const std::string& dir,
    const std::function<bool(const testsupport::PngPicture&)>& sized,
    const std::function<bool(const testsupport::PngPicture&)>& shows) {
  if (display.windowId(*window) == 0) display.attach(window);
  char id[32];
  std::snprintf(id, sizeof id, "0x%lx", display.windowId(*window));
  std::unique_ptr<testsupport::PngPicture> last;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    display.pumpEvents();
    platform::ProcessMainLoop().RunUntilIdle();
    window->displayIfNeeded();
    if (Capture(screen, id, png, dir)) {
      auto read = std::make_unique<testsupport::PngPicture>(png);
      if (read->ok() && sized(*read)) {
        last = std::move(read);
        if (shows(*last)) return last;
      }
    }
    usleep(50 * 1000);
  }
  return last;
}

// Draws the page of the gallery program at `gallery` as a picture into png (no leak
// report: the page's singletons live for the process); its output ("text" and "view"
// lines) is kept in out.
inline std::string RunPicture(const std::string& gallery, const std::string& page, const std::string& png,
                              const std::string& out) {
  testsupport::ChildProcess child({"env", "ASAN_OPTIONS=detect_leaks=0", gallery, "--page", page, "--png", png},
                                  out);
  EXPECT_EQ(child.Wait(60000), 0) << testsupport::ReadFile(out);
  return testsupport::ReadFile(out);
}

}  // namespace gallerycapture
