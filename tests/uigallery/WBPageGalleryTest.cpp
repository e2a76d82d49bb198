// The whiteboard page live on an Xvfb display of the test's own: a pencil drag made with
// xdotool shows in the window (read back with xwd) and is reported once. Headless, a
// replayed events file reports what each tool makes.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/PngPicture.h"
#include "tests/support/TempDir.h"
#include "tests/support/XvfbServer.h"

namespace {

// Runs a command to its end, within the limit given to Wait, and returns its status. The name
// differs from the whiteboard objects test's RunChild because sources compiled together share one
// unnamed namespace.
int RunPageChild(const std::vector<std::string>& argv, const std::string& log) {
  testsupport::ChildProcess child(argv, log);
  return child.Wait(60000);
}

// rfind from position 0 can match only at the line's start, so "add 3 1" counts for "add " but the
// same words further along a line do not.
int CountPageLines(const std::string& text, const std::string& prefix) {
  std::istringstream lines(text);
  int n = 0;
  for (std::string line; std::getline(lines, line);) n += line.rfind(prefix, 0) == 0;
  return n;
}

TEST(WBPageGallery, ReplayedEventsReportEachToolsObject) {
  testsupport::TempDir dir;
  const std::string events = dir.path() + "/events.txt";
  {
    std::FILE* f = std::fopen(events.c_str(), "w");
    // The pencil stroke becomes object 1 and the tool 5 shape object 2. Tool 14 then presses at
    // 90,100, ten left of the stroke's first point, and is still expected to hit it.
    std::fputs("tool 3\ndown 100 100\ndrag 150 120\nup 150 120\nzoom 2\ntool 5\ndown 300 300\ndrag 400 380\nup 400 380\n"
               "tool 14\ndown 90 100\nup 90 100\n", f);
    std::fclose(f);
  }
  const std::string out = dir.path() + "/gallery.out";
  ASSERT_EQ(RunPageChild({"env", "ASAN_OPTIONS=detect_leaks=0", UIGALLERY, "--page", "wbpage", "--events", events, "--export",
                      dir.path() + "/page.png", "--png", dir.path() + "/window.png"},
                     out),
            0)
      << testsupport::ReadFile(out);
  const std::string text = testsupport::ReadFile(out);
  // The closing newline rules out further points: the drag and the release at 150,120 must give
  // one point, not two.
  EXPECT_NE(text.find("add 3 1 100,100 150,120\n"), std::string::npos) << text;
  // Corners and edge middles, clockwise from the top left: 350 is halfway from 300 to 400, and 340
  // halfway from 300 to 380. They equal the event's coordinates although the zoom is 2 by then.
  EXPECT_NE(text.find("add 5 2 300,300 350,300 400,300 400,340 400,380 350,380 300,380 300,340\n"), std::string::npos) << text;
  EXPECT_NE(text.find("delete 1\n"), std::string::npos) << text;
  EXPECT_EQ(RunPageChild({"pngcheck", "-q", dir.path() + "/page.png"}, dir.path() + "/pngcheck.log"), 0);
  testsupport::PngPicture exported(dir.path() + "/page.png");
  ASSERT_TRUE(exported.ok());
  // The exported page keeps this size with the zoom still at 2.
  EXPECT_EQ(exported.width(), 800);
  EXPECT_EQ(exported.height(), 1024);
}

TEST(WBPageGallery, ALivePencilDragShowsInTheWindowAndIsReportedOnce) {
  testsupport::TempDir dir;
  testsupport::XvfbServer xvfb("1280x800x24");
  const std::string display = xvfb.display();
  ASSERT_FALSE(display.empty());
  const std::string out = dir.path() + "/live.out";
  testsupport::ChildProcess gallery({"env", "DISPLAY=" + display, "ASAN_OPTIONS=detect_leaks=0", UIGALLERY, "--page", "wbpage",
                                     "--live"},
                                    out);
  ASSERT_TRUE(testsupport::WaitForFileText(out, "view page ", 30000)) << testsupport::ReadFile(out);
  const std::string text = testsupport::ReadFile(out);
  const size_t at = text.find("window ");
  // The id runs from after "window ", 7 characters, to the line's end: for "window 123" at 0 the
  // newline is at 10, and 10 - 0 - 7 gives 3 characters.
  const std::string id = text.substr(at + 7, text.find('\n', at) - at - 7);
  int x = 0, y = 0, w = 0, h = 0;
  // The page's corner within the window, x and y, is added to each page point below, for the
  // pointer and for the pixels read back.
  ASSERT_EQ(std::sscanf(text.c_str() + text.find("view page "), "view page %d %d %d %d", &x, &y, &w, &h), 4);
  // A drag from (100, 100) to (300, 200) of the page, in window pixels.
  auto xdotool = [&](std::vector<std::string> args) {
    // Each command is a process of its own, so each needs the test's display in its environment;
    // otherwise it would act on the caller's.
    std::vector<std::string> argv{"env", "DISPLAY=" + display, "xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunPageChild(argv, dir.path() + "/xdotool.log");
  };
  for (int i = 0; i < 2; ++i) xdotool({"mousemove", "--window", id, std::to_string(x + 100), std::to_string(y + 100)});
  usleep(100 * 1000);
  ASSERT_EQ(xdotool({"mousedown", "1"}), 0);
  // Ten moves of 20 across and 10 down: the last ends at 100 + 200, 100 + 100, the drag's end at
  // (300, 200).
  for (int step = 1; step <= 10; ++step) {
    xdotool({"mousemove", "--window", id, std::to_string(x + 100 + step * 20), std::to_string(y + 100 + step * 10)});
    usleep(20 * 1000);
  }
  ASSERT_EQ(xdotool({"mouseup", "1"}), 0);
  ASSERT_TRUE(testsupport::WaitForFileText(out, "add 3 1 ", 15000)) << testsupport::ReadFile(out);
  // A second report could follow the first, so the count waits a little; counting at once might
  // miss it.
  usleep(300 * 1000);
  EXPECT_EQ(CountPageLines(testsupport::ReadFile(out), "add "), 1) << testsupport::ReadFile(out);
  // The stroke is red (the gallery's pencil) along the drag.
  int red = 0;
  // The report can come before the stroke is on screen, so the window is read up to 50 times, with
  // a pause before each try but the first.
  for (int attempt = 0; attempt < 50 && red < 50; ++attempt) {
    if (attempt) usleep(100 * 1000);
    const std::string xwd = dir.path() + "/capture.xwd", png = dir.path() + "/capture.png";
    if (RunPageChild({"xwd", "-display", display, "-id", id, "-silent", "-out", xwd}, dir.path() + "/xwd.log") != 0 ||
        RunPageChild({"convert", "xwd:" + xwd, "png:" + png}, dir.path() + "/convert.log") != 0)
      continue;
    testsupport::PngPicture picture(png);
    if (!picture.ok()) continue;
    // Counts one picture only; adding up over tries would let a few red pixels reach 50.
    red = 0;
    // The drag's rectangle with 10 pixels around it, cut at the picture's edge. Only pure red
    // counts, so pixels blended with the page at the stroke's edges do not.
    for (int py = y + 90; py < y + 210 && py < picture.height(); ++py)
      for (int px = x + 90; px < x + 310 && px < picture.width(); ++px) red += picture.at(px, py) == 0xFF0000u;
  }
  EXPECT_GE(red, 50);
}

}  // namespace
