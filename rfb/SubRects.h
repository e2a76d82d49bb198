#pragma once
// The subrectangle search shared by the RRE and Hextile encoders: every pixel that is
// not the background starts a subrectangle of its colour, the wider of a horizontal and
// a vertical candidate, whose lower rows are then painted with the background.
namespace rfb {

// data: w x h pixels, modified. emit(x, y, width, height, pixel) returns false to give
// up; ForEachSubRect then returns false.
template <class T, class Emit>
bool ForEachSubRect(T* data, int w, int h, T bg, Emit emit) {
  for (int y = 0; y < h; ++y) {
    T* row = data + y * w;
    int x = 0;
    while (x < w) {
      const T colour = row[x];
      if (colour == bg) {
        ++x;
        continue;
      }
      // Horizontal candidate: the run in this row, as many rows down as it holds.
      int sw = 1;
      while (x + sw < w && row[x + sw] == colour) ++sw;
      int sh = 1;
      for (; y + sh < h; ++sh) {
        const T* r = data + (y + sh) * w + x;
        int i = 0;
        while (i < sw && r[i] == colour) ++i;
        if (i < sw) break;
      }
      // Vertical candidate: the column down, as many columns right as it holds.
      int vh = sh;
      while (y + vh < h && data[(y + vh) * w + x] == colour) ++vh;
      int vw = sw;
      if (vh != sh) {
        vw = 1;
        for (; vw < sw; ++vw) {
          int j = 0;
          while (j < vh && data[(y + j) * w + x + vw] == colour) ++j;
          if (j < vh) break;
        }
      }
      int rw = sw, rh = sh;
      if (sw * sh < vw * vh) {
        rw = vw;
        rh = vh;
      }
      if (!emit(x, y, rw, rh, colour)) return false;
      for (int j = 1; j < rh; ++j) {
        T* r = data + (y + j) * w + x;
        for (int i = 0; i < rw; ++i) r[i] = bg;
      }
      x += rw;
    }
  }
  return true;
}

}  // namespace rfb
