#pragma once
// Colours as device RGBA doubles, as the platform's calibrated RGB colours.
// Leaves out: colour spaces, catalog and pattern colours.
#include <memory>

#include "platform/foundation/NSObject.h"

class NSColor final : public NSObject {
 public:
  static std::shared_ptr<NSColor> colorWithRGBA(double r, double g, double b, double a);
  static std::shared_ptr<NSColor> blackColor() { return colorWithRGBA(0, 0, 0, 1); }
  static std::shared_ptr<NSColor> whiteColor() { return colorWithRGBA(1, 1, 1, 1); }
  static std::shared_ptr<NSColor> clearColor() { return colorWithRGBA(0, 0, 0, 0); }
  NSColor(double r, double g, double b, double a) : red(r), green(g), blue(b), alpha(a) {}
  bool isEqual(const NSObject* other) const override;
  std::string description() const override;
  const double red, green, blue, alpha;
};
using NSColorRef = std::shared_ptr<NSColor>;
