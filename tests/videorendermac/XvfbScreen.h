#pragma once
// An Xvfb server of the test's own (1920 x 1080 x 24 at 96 dpi), made the process's
// display (DISPLAY, and LIBGL_ALWAYS_SOFTWARE=1 for Mesa), with window dumps read back
// through xwd and ImageMagick, and the X tools the tests drive.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"
#include "tests/support/XvfbServer.h"

namespace viewtest {

struct Rgb {
  int r, g, b;
};

struct Screenshot {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;
  // -1s outside the picture.
  Rgb at(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return {-1, -1, -1};
    const size_t i = (size_t(y) * size_t(width) + size_t(x)) * 3;
    return {rgb[i], rgb[i + 1], rgb[i + 2]};
  }
  bool ok() const { return width > 0; }
};

class XvfbScreen {
 public:
  XvfbScreen();
  ~XvfbScreen();
  bool Started() const { return !m_display.empty(); }
  const std::string& display() const { return m_display; }
  const std::string& dir() const { return m_dir.path(); }

  // The window's pixels now (empty when the dump fails).
  Screenshot Capture(uintptr_t window);
  // Runs an X tool to its end (10 s at most); its output, "" on failure.
  std::string Run(const std::vector<std::string>& argv);

 private:
  testsupport::TempDir m_dir;
  testsupport::XvfbServer m_xvfb;
  std::string m_display;
  int m_runs = 0;
};

}  // namespace viewtest
