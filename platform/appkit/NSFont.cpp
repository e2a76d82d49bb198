/*
 * Makes fonts as plain values of name, size and bold, without checking the name; only
 * hasFamilyNamed and familyName consult the program's font configuration.
 */
#include "platform/appkit/NSFont.h"

#include "platform/appkit/ApplicationFonts.h"

std::shared_ptr<NSFont> NSFont::systemFontOfSize(double size) { return std::make_shared<NSFont>(".SystemFont", size, false); }

std::shared_ptr<NSFont> NSFont::boldSystemFontOfSize(double size) {
  return std::make_shared<NSFont>(".SystemFont", size, true);
}

std::shared_ptr<NSFont> NSFont::fontWithName(const std::string& name, double size) {
  return std::make_shared<NSFont>(name, size, false);
}

bool NSFont::hasFamilyNamed(const std::string& name) { return appkit::ApplicationFamilyExists(name); }

std::string NSFont::familyName() const { return appkit::ApplicationFontFamily(m_name); }

bool NSFont::isEqual(const NSObject* other) const {
  auto f = dynamic_cast<const NSFont*>(other);
  // Null or another class fails the cast and is unequal; the bold test separates the two system
  // fonts, which share a name.
  return f && f->m_name == m_name && f->m_size == m_size && f->m_bold == m_bold;
}
