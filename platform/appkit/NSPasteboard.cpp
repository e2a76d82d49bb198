/*
 * Keeps the latest text locally and passes writes on to a backend when one is set; reads then come
 * from the backend alone.
 */
#include "platform/appkit/NSPasteboard.h"

NSPasteboard& NSPasteboard::generalPasteboard() {
  static NSPasteboard board;
  return board;
}

void NSPasteboard::clearContents() {
  m_local.reset();
  if (m_backend) m_backend->writeString("");
}

void NSPasteboard::setString(const std::string& text) {
  m_local = text;
  if (m_backend) m_backend->writeString(text);
}

std::optional<std::string> NSPasteboard::stringForType() const {
  if (m_backend) return m_backend->readString();
  return m_local;
}
