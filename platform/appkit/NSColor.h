#pragma once
// Colours in a colour space: RGB (device or calibrated, the same numbers here: no
// colour management), grey (white and alpha) or a pattern of a picture, which has no
// components. red, green, blue and alpha are what drawing uses: a grey's white in all
// three, a pattern's picture as mid grey. A colour converts to another space of
// components (colorUsingColorSpace), which a pattern cannot.
// Leaves out: catalog colours (textColor is a fixed black), CMYK, colour profiles.
#include <cstddef>
#include <memory>
#include <string>

#include "platform/foundation/NSObject.h"

enum class NSColorSpaceModel { kGray = 0, kRGB = 1, kPattern = 10 };

class NSColorSpace final : public NSObject {
 public:
  static std::shared_ptr<NSColorSpace> deviceRGBColorSpace();
  static std::shared_ptr<NSColorSpace> genericRGBColorSpace();
  static std::shared_ptr<NSColorSpace> deviceGrayColorSpace();
  static std::shared_ptr<NSColorSpace> genericGrayColorSpace();
  NSColorSpace(NSColorSpaceModel model, std::string name) : m_model(model), m_name(std::move(name)) {}
  NSColorSpaceModel colorSpaceModel() const { return m_model; }
  // Components without alpha.
  long numberOfColorComponents() const { return m_model == NSColorSpaceModel::kRGB ? 3 : 1; }
  const std::string& localizedName() const { return m_name; }
  std::string description() const override { return m_name; }

 private:
  NSColorSpaceModel m_model;
  std::string m_name;
};
using NSColorSpaceRef = std::shared_ptr<NSColorSpace>;

class NSColor final : public NSObject {
 public:
  // Calibrated (generic) RGB.
  static std::shared_ptr<NSColor> colorWithRGBA(double r, double g, double b, double a);
  static std::shared_ptr<NSColor> colorWithDeviceRed(double r, double g, double b, double a);
  static std::shared_ptr<NSColor> colorWithCalibratedWhite(double white, double a);
  static std::shared_ptr<NSColor> colorWithDeviceWhite(double white, double a);
  static std::shared_ptr<NSColor> colorWithPatternImageNamed(const std::string& imageName);
  // count must be the space's components plus alpha; nil otherwise.
  static std::shared_ptr<NSColor> colorWithColorSpace(const NSColorSpaceRef& space, const double* components,
                                                      size_t count);
  static std::shared_ptr<NSColor> blackColor() { return colorWithRGBA(0, 0, 0, 1); }
  static std::shared_ptr<NSColor> whiteColor() { return colorWithRGBA(1, 1, 1, 1); }
  static std::shared_ptr<NSColor> clearColor() { return colorWithRGBA(0, 0, 0, 0); }
  static std::shared_ptr<NSColor> greenColor() { return colorWithRGBA(0, 1, 0, 1); }
  // The text colour: one object for the process, so that it can be told apart.
  static const std::shared_ptr<NSColor>& textColor();

  NSColor(double r, double g, double b, double a) : NSColor(NSColorSpace::genericRGBColorSpace(), r, g, b, a) {}
  NSColor(NSColorSpaceRef space, double r, double g, double b, double a)
      : red(r), green(g), blue(b), alpha(a), m_space(std::move(space)) {}

  // Nil for a pattern.
  const NSColorSpaceRef& colorSpace() const { return m_space; }
  // With alpha; 0 for a pattern.
  long numberOfComponents() const;
  // Writes at most `capacity` of the components (grey: white, alpha; RGB: red, green,
  // blue, alpha); answers how many it wrote.
  size_t getComponents(double* components, size_t capacity) const;
  // The same colour in the space; nil when it has no components to convert.
  std::shared_ptr<NSColor> colorUsingColorSpace(const NSColorSpaceRef& space) const;
  const std::string& patternImageName() const { return m_pattern; }

  bool isEqual(const NSObject* other) const override;
  std::string description() const override;
  const double red, green, blue, alpha;

 private:
  NSColorSpaceRef m_space;
  std::string m_pattern;
};
using NSColorRef = std::shared_ptr<NSColor>;
