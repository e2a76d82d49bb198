// vnctool desktop [--display :N] --dump out.ppm
//
// Grabs one picture of the display's main screen at the size the shared desktop encodes it
// at, and writes it as a binary PPM. Prints "WIDTHxHEIGHT". Exit code 0 on success, 1 on
// a failure, 2 on bad arguments.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Sonvix/WVncMP/desktop/SCustomDesktop.h"
#include "tools/vnctool/Commands.h"

namespace {

int DesktopUsage() {
  std::fprintf(stderr, "usage: %s\n", vnctool::kDesktopUsage);
  return 2;
}

bool WritePpm(const std::string& path, const std::vector<uint8_t>& bgra, int width, int height) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  std::fprintf(f, "P6\n%d %d\n255\n", width, height);
  std::vector<uint8_t> row(static_cast<size_t>(width) * 3);
  bool ok = true;
  for (int y = 0; y < height && ok; ++y) {
    const uint8_t* src = bgra.data() + static_cast<size_t>(y) * width * 4;
    for (int x = 0; x < width; ++x) {
      row[x * 3] = src[x * 4 + 2];
      row[x * 3 + 1] = src[x * 4 + 1];
      row[x * 3 + 2] = src[x * 4];
    }
    ok = std::fwrite(row.data(), 1, row.size(), f) == row.size();
  }
  return std::fclose(f) == 0 && ok;
}

}  // namespace

namespace vnctool {

int DesktopCommand(int argc, char** argv) {
  std::string display;
  std::string dump;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--display") == 0 && i + 1 < argc) {
      display = argv[++i];
    } else if (std::strcmp(argv[i], "--dump") == 0 && i + 1 < argc) {
      dump = argv[++i];
    } else {
      return DesktopUsage();
    }
  }
  if (dump.empty()) return DesktopUsage();
  rfb::x11::SCustomDesktop desktop(display.c_str());
  std::vector<uint8_t> pixels;
  int width = 0, height = 0;
  if (!desktop.GrabFrame(&pixels, &width, &height)) {
    std::fprintf(stderr, "vnctool: cannot grab the screen of %s\n", display.empty() ? "$DISPLAY" : display.c_str());
    return 1;
  }
  if (!WritePpm(dump, pixels, width, height)) {
    std::fprintf(stderr, "vnctool: cannot write %s\n", dump.c_str());
    return 1;
  }
  std::printf("%dx%d\n", width, height);
  return 0;
}

}  // namespace vnctool
