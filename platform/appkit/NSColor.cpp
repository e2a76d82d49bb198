#include "platform/appkit/NSColor.h"

#include <cstdio>

std::shared_ptr<NSColor> NSColor::colorWithRGBA(double r, double g, double b, double a) {
  return std::make_shared<NSColor>(r, g, b, a);
}

bool NSColor::isEqual(const NSObject* other) const {
  auto c = dynamic_cast<const NSColor*>(other);
  return c && c->red == red && c->green == green && c->blue == blue && c->alpha == alpha;
}

std::string NSColor::description() const {
  char text[96];
  std::snprintf(text, sizeof text, "NSColor(%g, %g, %g, %g)", red, green, blue, alpha);
  return text;
}
