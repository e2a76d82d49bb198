#pragma once
// Points and rectangles of the frame buffer: tl inclusive, br exclusive.
#include <algorithm>
#include <cstdint>

namespace rfb {

struct Point {
  Point() : x(0), y(0) {}
  Point(int x_, int y_) : x(x_), y(y_) {}
  Point negate() const { return Point(-x, -y); }
  bool equals(const Point& p) const { return x == p.x && y == p.y; }
  Point translate(const Point& p) const { return Point(x + p.x, y + p.y); }
  Point subtract(const Point& p) const { return Point(x - p.x, y - p.y); }
  int x, y;
};

struct Rect {
  Rect() {}
  Rect(Point tl_, Point br_) : tl(tl_), br(br_) {}
  Rect(int x1, int y1, int x2, int y2) : tl(x1, y1), br(x2, y2) {}
  // x + w and y + h stop at the ends of the int range.
  void setXYWH(int x, int y, int w, int h) {
    tl = Point(x, y);
    br = Point(SaturatedSum(x, w), SaturatedSum(y, h));
  }
  // The common part; an empty result has br == tl on the axis that does not overlap.
  Rect intersect(const Rect& r) const {
    Rect result;
    result.tl.x = std::max(tl.x, r.tl.x);
    result.tl.y = std::max(tl.y, r.tl.y);
    result.br.x = std::max(std::min(br.x, r.br.x), result.tl.x);
    result.br.y = std::max(std::min(br.y, r.br.y), result.tl.y);
    return result;
  }
  Rect union_boundary(const Rect& r) const {
    if (r.is_empty()) return *this;
    if (is_empty()) return r;
    return Rect(std::min(tl.x, r.tl.x), std::min(tl.y, r.tl.y), std::max(br.x, r.br.x), std::max(br.y, r.br.y));
  }
  Rect translate(const Point& p) const { return Rect(tl.translate(p), br.translate(p)); }
  bool equals(const Rect& r) const { return r.tl.equals(tl) && r.br.equals(br); }
  bool is_empty() const { return tl.x >= br.x || tl.y >= br.y; }
  void clear() { tl = br = Point(); }
  bool enclosed_by(const Rect& r) const {
    return tl.x >= r.tl.x && tl.y >= r.tl.y && br.x <= r.br.x && br.y <= r.br.y;
  }
  bool overlaps(const Rect& r) const {
    return tl.x < r.br.x && tl.y < r.br.y && br.x > r.tl.x && br.y > r.tl.y;
  }
  // Only for rectangles whose sides fit in an int; see fitsIntSides.
  int width() const { return br.x - tl.x; }
  int height() const { return br.y - tl.y; }
  bool fitsIntSides() const {
    return int64_t(br.x) - tl.x <= INT32_MAX && int64_t(br.y) - tl.y <= INT32_MAX;
  }
  // 64-bit: a rectangle may span the whole int range.
  int64_t area() const { return is_empty() ? 0 : (int64_t(br.x) - tl.x) * (int64_t(br.y) - tl.y); }
  bool contains(const Point& p) const { return tl.x <= p.x && tl.y <= p.y && br.x > p.x && br.y > p.y; }

  Point tl;
  Point br;

 private:
  static int SaturatedSum(int a, int b) {
    return int(std::clamp<int64_t>(int64_t(a) + b, INT32_MIN, INT32_MAX));
  }
};

}  // namespace rfb
