// A 320 x 240 two-colour pattern painted on an X display's root window, its blocks placed so
// that a picture read upside down or mirrored would not match it.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace testsupport {

constexpr int kRootPatternWidth = 320, kRootPatternHeight = 240;

// Writes the pattern as an XBM file in `dir` and sets it as the root background; true when
// xsetroot took it. The pointer goes to the top-right corner, where little of it shows:
// a share's pictures carry the sharer's pointer, which xwd's do not.
inline bool PaintRootPattern(const std::string& display, const std::filesystem::path& dir) {
  const std::filesystem::path path = dir / "pattern.xbm";
  {
    std::ofstream xbm(path);
    xbm << "#define p_width 320\n#define p_height 240\nstatic unsigned char p_bits[] = {\n";
    for (int y = 0; y < kRootPatternHeight; ++y)
      for (int b = 0; b < kRootPatternWidth / 8; ++b) {
        int byte = 0;
        for (int bit = 0; bit < 8; ++bit) {
          const int x = b * 8 + bit;
          if ((y < 96 && x < 192) || (y >= 160 && x >= 240 && x < 304)) byte |= 1 << bit;
        }
        char hex[8];
        std::snprintf(hex, sizeof hex, "%s0x%02x", y || b ? "," : "", byte);
        xbm << hex;
      }
    xbm << "};\n";
  }
  const std::string command =
      "DISPLAY=" + display + " xsetroot -bitmap " + path.string() + " -fg '#3070b0' -bg '#e0c040'";
  if (std::system(command.c_str()) != 0) return false;
  const std::string corner = "DISPLAY=" + display + " xdotool mousemove " + std::to_string(kRootPatternWidth - 1) + " 0";
  return std::system(corner.c_str()) == 0;
}

}  // namespace testsupport
