#pragma once
// Regions of a PNG for the tests that read a window's layout from its picture: the
// bounding box of one colour, and the runs of tiles along a row or column of it.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "tests/support/PngPicture.h"

namespace testsupport {

// The bounding box of a picture's pixels of one colour (none: width and height <= 0).
struct ColourBounds {
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
  int width() const { return right - left + 1; }
  int height() const { return bottom - top + 1; }
};

// `skipBottomRows`: rows at the picture's bottom left out (a window's status bar).
inline ColourBounds ColourBox(const PngPicture& png, uint32_t colour, int skipBottomRows = 0) {
  ColourBounds box;
  for (int y = 0; y < png.height() - skipBottomRows; ++y)
    for (int x = 0; x < png.width(); ++x)
      if (png.at(x, y) == colour) {
        box.left = std::min(box.left, x);
        box.right = std::max(box.right, x);
        box.top = std::min(box.top, y);
        box.bottom = std::max(box.bottom, y);
      }
  return box;
}

// The lengths of the runs of tile colour along a row (or a column) of the box, in order:
// anything but black is a tile, black between them is a border.
inline std::vector<int> TileRuns(const PngPicture& png, const ColourBounds& box, bool alongRow, int at) {
  std::vector<int> runs;
  int run = 0;
  const int from = alongRow ? box.left : box.top, to = alongRow ? box.right : box.bottom;
  for (int i = from; i <= to; ++i) {
    const uint32_t pixel = alongRow ? png.at(i, at) : png.at(at, i);
    if (pixel != 0) {
      ++run;
    } else if (run > 0) {
      runs.push_back(run);
      run = 0;
    }
  }
  if (run > 0) runs.push_back(run);
  return runs;
}

}  // namespace testsupport
