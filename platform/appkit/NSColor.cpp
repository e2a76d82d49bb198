/*
 * Makes colour spaces and colours, reads their components back, and converts, compares and prints
 * them. A null space marks a pattern: the component, conversion and printing methods test for it
 * first. The channels are const, so a conversion makes a new object. A grey holds its white in
 * red, green and blue alike, which lets callers read the channels without asking for the model.
 */
#include "platform/appkit/NSColor.h"

#include <algorithm>
#include <cstdio>

namespace {
NSColorSpaceRef Space(NSColorSpaceModel model, const char* name) { return std::make_shared<NSColorSpace>(model, name); }
}  // namespace

NSColorSpaceRef NSColorSpace::deviceRGBColorSpace() {
  // Built on the first call and shared from then on, so later calls answer the same object.
  static const NSColorSpaceRef space = Space(NSColorSpaceModel::kRGB, "Device RGB");
  return space;
}

NSColorSpaceRef NSColorSpace::genericRGBColorSpace() {
  static const NSColorSpaceRef space = Space(NSColorSpaceModel::kRGB, "Generic RGB");
  return space;
}

NSColorSpaceRef NSColorSpace::deviceGrayColorSpace() {
  static const NSColorSpaceRef space = Space(NSColorSpaceModel::kGray, "Device Gray");
  return space;
}

NSColorSpaceRef NSColorSpace::genericGrayColorSpace() {
  static const NSColorSpaceRef space = Space(NSColorSpaceModel::kGray, "Generic Gray");
  return space;
}

std::shared_ptr<NSColor> NSColor::colorWithRGBA(double r, double g, double b, double a) {
  return std::make_shared<NSColor>(r, g, b, a);
}

std::shared_ptr<NSColor> NSColor::colorWithDeviceRed(double r, double g, double b, double a) {
  return std::make_shared<NSColor>(NSColorSpace::deviceRGBColorSpace(), r, g, b, a);
}

std::shared_ptr<NSColor> NSColor::colorWithCalibratedWhite(double white, double a) {
  return std::make_shared<NSColor>(NSColorSpace::genericGrayColorSpace(), white, white, white, a);
}

std::shared_ptr<NSColor> NSColor::colorWithDeviceWhite(double white, double a) {
  return std::make_shared<NSColor>(NSColorSpace::deviceGrayColorSpace(), white, white, white, a);
}

std::shared_ptr<NSColor> NSColor::colorWithPatternImageNamed(const std::string& imageName) {
  auto color = std::make_shared<NSColor>(nullptr, 0.5, 0.5, 0.5, 1);
  color->m_pattern = imageName;
  return color;
}

std::shared_ptr<NSColor> NSColor::colorWithColorSpace(const NSColorSpaceRef& space, const double* components,
                                                      size_t count) {
  // An RGB space takes 4 values and a grey one 2, alpha last; a wrong count is refused before the
  // array is read.
  if (!space || !components || count != size_t(space->numberOfColorComponents() + 1)) return nullptr;
  if (space->colorSpaceModel() == NSColorSpaceModel::kGray)
    return std::make_shared<NSColor>(space, components[0], components[0], components[0], components[1]);
  return std::make_shared<NSColor>(space, components[0], components[1], components[2], components[3]);
}

const std::shared_ptr<NSColor>& NSColor::textColor() {
  // A black of the grey model: isEqual against blackColor() answers false, since that one is RGB.
  static const std::shared_ptr<NSColor> color = colorWithCalibratedWhite(0, 1);
  return color;
}

long NSColor::numberOfComponents() const { return m_space ? m_space->numberOfColorComponents() + 1 : 0; }

size_t NSColor::getComponents(double* components, size_t capacity) const {
  if (!m_space || !components) return 0;
  const bool gray = m_space->colorSpaceModel() == NSColorSpaceModel::kGray;
  const double rgba[] = {red, green, blue, alpha}, wa[] = {red, alpha};
  const double* from = gray ? wa : rgba;
  // A short buffer gets the leading components: capacity 3 on an RGB colour writes red, green and
  // blue, and returns 3.
  const size_t n = std::min(capacity, size_t(numberOfComponents()));
  std::copy(from, from + n, components);
  return n;
}

std::shared_ptr<NSColor> NSColor::colorUsingColorSpace(const NSColorSpaceRef& space) const {
  if (!m_space || !space) return nullptr;
  if (space->colorSpaceModel() == NSColorSpaceModel::kRGB) return std::make_shared<NSColor>(space, red, green, blue, alpha);
  // Rec. 601 luma, as a grey display would show the colour.
  const double white = 0.299 * red + 0.587 * green + 0.114 * blue;
  // Pure red (1, 0, 0) gives white 0.299. The weights add up to 1, so a grey keeps its white up to
  // rounding.
  return std::make_shared<NSColor>(space, white, white, white, alpha);
}

bool NSColor::isEqual(const NSObject* other) const {
  auto c = dynamic_cast<const NSColor*>(other);
  if (!c || c->m_pattern != m_pattern) return false;
  // Spaces compare by model: device and generic RGB with the same channels are equal, while grey
  // 0.5 and RGB (0.5, 0.5, 0.5) are not. Channels must match exactly, without a tolerance.
  const auto model = [](const NSColorSpaceRef& s) { return s ? s->colorSpaceModel() : NSColorSpaceModel::kPattern; };
  return model(c->m_space) == model(m_space) && c->red == red && c->green == green && c->blue == blue && c->alpha == alpha;
}

std::string NSColor::description() const {
  // snprintf stops at 127 characters, so a long picture name is cut short.
  char text[128];
  if (!m_space) {
    std::snprintf(text, sizeof text, "NSColor(pattern %s)", m_pattern.c_str());
    return text;
  }
  std::snprintf(text, sizeof text, "NSColor(%g, %g, %g, %g)", red, green, blue, alpha);
  return text;
}
