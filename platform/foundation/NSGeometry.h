#pragma once
// Points, sizes and rectangles in doubles, as the platform's geometry types. Pure values.

struct NSPoint {
  double x = 0, y = 0;
  bool operator==(const NSPoint&) const = default;
};
struct NSSize {
  double width = 0, height = 0;
  bool operator==(const NSSize&) const = default;
};
struct NSRect {
  NSPoint origin;
  NSSize size;
  bool operator==(const NSRect&) const = default;
  double minX() const { return origin.x; }
  double minY() const { return origin.y; }
  double maxX() const { return origin.x + size.width; }
  double maxY() const { return origin.y + size.height; }
  // Half-open, as the platform's point-in-rect test of an unflipped view.
  bool contains(NSPoint p) const { return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY(); }
};
struct NSEdgeInsets {
  double top = 0, left = 0, bottom = 0, right = 0;
  bool operator==(const NSEdgeInsets&) const = default;
};
struct NSRange {
  unsigned long location = 0, length = 0;
  bool operator==(const NSRange&) const = default;
};

inline NSRect NSMakeRect(double x, double y, double w, double h) { return NSRect{{x, y}, {w, h}}; }
