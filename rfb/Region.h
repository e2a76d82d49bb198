#pragma once
// A set of pixels held as non-overlapping boxes in Y-X banded order: sorted by top,
// then left; boxes of a band share top and bottom and neither overlap nor touch; two
// bands that meet with the same x-spans are one band. Coordinates are 32-bit and a
// translation saturates instead of wrapping. A region belongs to one thread.
#include <vector>

#include "rfb/Rect.h"

namespace rfb {

class Region {
 public:
  Region() = default;
  // Empty for a degenerate rectangle.
  explicit Region(const Rect& r);
  Region(const Region&) = default;
  Region& operator=(const Region&) = default;
  ~Region() = default;

  void clear();
  void reset(const Rect& r);
  void translate(const Point& delta);
  // The union of the rectangles.
  void assignRects(const std::vector<Rect>& rects);

  void assign_intersect(const Region& r);
  void assign_union(const Region& r);
  void assign_subtract(const Region& r);

  Region intersect(const Region& r) const;
  Region unite(const Region& r) const;
  Region subtract(const Region& r) const;

  bool equals(const Region& r) const;
  int numRects() const { return int(boxes.size()); }
  bool isEmpty() const { return boxes.empty(); }
  Rect boundingRect() const { return extents; }

  // The boxes as rectangles, bands from the top (topdown) or bottom, boxes of a band
  // from the left (left2right) or right. A box at most maxArea pixels wide is cut into
  // strips of maxArea / width rows (0: never cut). True when any rectangle results.
  bool listRects(std::vector<Rect>* rects, bool left2right = true, bool topdown = true, int maxArea = 0) const;

 private:
  struct Box {
    int x1, x2, y1, y2;
  };
  enum class Op { Union, Intersect, Subtract };

  void combine(const Region& other, Op op);
  void setExtents();

  std::vector<Box> boxes;
  Rect extents;
};

}  // namespace rfb
