/*
 * Puts the process on a private X server and turns windows into RGB pixels that tests can compare.
 * The constructor sets the environment only once the server has a display; otherwise m_display
 * stays empty and Started() is false. External tools go through Run, where an empty result means
 * failure. Capture chains two runs, xwd to dump the window and convert to make a PPM, then parses
 * that file.
 */
#include "tests/videorendermac/XvfbScreen.h"

#include <cstdio>
#include <cstdlib>
#include <cctype>

namespace viewtest {

XvfbScreen::XvfbScreen() : m_xvfb("1920x1080x24", {"-dpi", "96"}) {
  if (m_xvfb.display().empty()) return;
  m_display = m_xvfb.display();
  setenv("DISPLAY", m_display.c_str(), 1);
  setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
}

XvfbScreen::~XvfbScreen() = default;

std::string XvfbScreen::Run(const std::vector<std::string>& argv) {
  // The counter gives each run its own output file.
  const std::string out = m_dir.path() + "/run" + std::to_string(++m_runs) + ".out";
  testsupport::ChildProcess child(argv, out);
  if (!child.Started() || child.Wait(10000) != 0) return "";
  const std::string text = testsupport::ReadFile(out);
  // A tool that succeeds silently yields a space, keeping it apart from failure.
  return text.empty() ? std::string(" ") : text;
}

Screenshot XvfbScreen::Capture(uintptr_t window) {
  Screenshot shot;
  char id[32];
  std::snprintf(id, sizeof id, "0x%lx", static_cast<unsigned long>(window));
  const std::string xwd = m_dir.path() + "/shot.xwd";
  const std::string ppm = m_dir.path() + "/shot.ppm";
  if (Run({"xwd", "-silent", "-id", id, "-out", xwd}).empty()) return shot;
  if (Run({"convert", xwd, ppm}).empty()) return shot;
  const std::string data = testsupport::ReadFile(ppm);
  // The header: "P6", width, height, maximum, each after blanks and "#" comment lines.
  size_t pos = 0;
  auto token = [&]() {
    for (;;) {
      while (pos < data.size() && std::isspace(static_cast<unsigned char>(data[pos]))) ++pos;
      if (pos < data.size() && data[pos] == '#') {
        while (pos < data.size() && data[pos] != '\n') ++pos;
        // More blanks or another comment may follow, so both checks start over.
        continue;
      }
      break;
    }
    const size_t start = pos;
    while (pos < data.size() && !std::isspace(static_cast<unsigned char>(data[pos]))) ++pos;
    return data.substr(start, pos - start);
  };
  const std::string magic = token();
  const int width = std::atoi(token().c_str());
  const int height = std::atoi(token().c_str());
  const int maximum = std::atoi(token().c_str());
  ++pos;  // the one blank before the pixels
  if (magic != "P6" || maximum != 255 || width <= 0 || height <= 0) return shot;
  const size_t offset = pos;
  // Three bytes per pixel: 320 x 180 needs 172,800 after the header.
  if (data.size() < offset + size_t(width) * size_t(height) * 3) return shot;
  shot.rgb.assign(data.begin() + long(offset), data.begin() + long(offset + size_t(width) * size_t(height) * 3));
  // The size is set last, so ok() stays false on every early return.
  shot.width = width;
  shot.height = height;
  return shot;
}

}  // namespace viewtest
