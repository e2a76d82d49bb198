#pragma once
// Fonts by name and point size. The program's font configuration (ApplicationFonts.h)
// says which face a name stands for: the system font (".SystemFont") is DejaVu Sans;
// "Helvetica" and "ArialMT" are Liberation Sans, "Times" Liberation Serif, "华文楷体"
// AR PL UKai CN and "宋体" Noto Serif CJK SC; Chinese falls back to Noto CJK. familyName() is that face's family,
// what text layout asks fontconfig for.
// Leaves out: font descriptors, traits other than bold, font panels.
#include <memory>
#include <string>

#include "platform/foundation/NSObject.h"

class NSFont final : public NSObject {
 public:
  // The point size of the platform's standard system font: 13.
  static double systemFontSize() { return 13; }
  static std::shared_ptr<NSFont> systemFontOfSize(double size);
  static std::shared_ptr<NSFont> boldSystemFontOfSize(double size);
  static std::shared_ptr<NSFont> fontWithName(const std::string& name, double size);
  // Whether a family goes by exactly this name: installed under it, or one of the
  // program's own names for a face that is installed. No near match counts.
  static bool hasFamilyNamed(const std::string& name);
  NSFont(std::string name, double size, bool bold) : m_name(std::move(name)), m_size(size), m_bold(bold) {}
  const std::string& fontName() const { return m_name; }
  double pointSize() const { return m_size; }
  bool isBold() const { return m_bold; }
  std::string familyName() const;
  bool isEqual(const NSObject* other) const override;

 private:
  std::string m_name;
  double m_size;
  bool m_bold;
};
using NSFontRef = std::shared_ptr<NSFont>;
