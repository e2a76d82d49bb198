#include "platform/appkit/NSFont.h"

std::shared_ptr<NSFont> NSFont::systemFontOfSize(double size) { return std::make_shared<NSFont>(".SystemFont", size, false); }

std::shared_ptr<NSFont> NSFont::boldSystemFontOfSize(double size) {
  return std::make_shared<NSFont>(".SystemFont", size, true);
}

std::shared_ptr<NSFont> NSFont::fontWithName(const std::string& name, double size) {
  return std::make_shared<NSFont>(name, size, false);
}

std::string NSFont::familyName() const {
  if (m_name == ".SystemFont") return "DejaVu Sans";
  if (m_name == "Helvetica" || m_name == "ArialMT") return "Liberation Sans";
  // The whiteboard's text faces: its default, and its fallback for text without a font.
  if (m_name == "Times") return "Liberation Serif";
  if (m_name == "华文楷体") return "AR PL UKai CN";
  return m_name;
}

bool NSFont::isEqual(const NSObject* other) const {
  auto f = dynamic_cast<const NSFont*>(other);
  return f && f->m_name == m_name && f->m_size == m_size && f->m_bold == m_bold;
}
