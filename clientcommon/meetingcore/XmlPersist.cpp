/*
 * Keeps a settings document in memory and rewrites the whole file when it has changed. A section
 * has to be selected with OpenSection or FindSection before the read and write calls work. Writes
 * only change the tree and set m_dirty; switching or leaving a section, ending a batch or closing
 * brings them to disk. m_root and m_section point into m_doc, so they are dropped whenever it is
 * emptied.
 */
#include "clientcommon/meetingcore/XmlPersist.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "base/XmlChild.h"
#include "clientcommon/meetingcore/CoreLog.h"
#include "platform/atomic_file.h"
#include "base/XmlFile.h"

namespace {

bool NameFits(const char* name) { return name && std::strlen(name) <= CXmlPersist::kMaxNameLength; }

}  // namespace

CXmlPersist::~CXmlPersist() { Close(); }

bool CXmlPersist::Open(const char* path) {
  // Pending changes must go out while m_path still names the old file.
  Close();
  if (!path || !*path) {
    meetingcore::CoreLog("CXmlPersist::Open refused an empty path.\n");
    return false;
  }
  std::error_code typeError;
  // The error_code overload does not throw. A missing file passes, since it will be created; a
  // status that cannot be determined is refused like a folder.
  const auto type = std::filesystem::status(path, typeError).type();
  if (type != std::filesystem::file_type::not_found && type != std::filesystem::file_type::regular) {
    // A folder (or device) would be read as a file of absurd size.
    meetingcore::CoreLog("CXmlPersist::Open %s is not a regular file.\n", path);
    return false;
  }
  m_path = path;
  if (!LoadXmlFile(&m_doc, path, TIXML_ENCODING_UTF8)) {
    std::error_code ec;
    const bool exists = std::filesystem::exists(m_path, ec);
    if (exists && m_doc.ErrorId() == TiXmlBase::TIXML_ERROR_OPENING_FILE) {
      // A file that is there but cannot be read is left alone, not replaced.
      meetingcore::CoreLog("CXmlPersist::Open cannot read %s.\n", path);
      m_doc.Clear();
      m_path.clear();
      return false;
    }
    // A missing file skips this step; "a.xml" that does not parse becomes "a.xml.bad".
    if (exists) {
      // Keep what the user had; only one earlier generation is kept.
      const std::string kept = m_path + ".bad";
      std::filesystem::rename(m_path, kept, ec);
      if (ec) {
        meetingcore::CoreLog("CXmlPersist::Open %s does not parse (%s) and could not be kept as %s: %s.\n", path,
                             m_doc.ErrorDesc(), kept.c_str(), ec.message().c_str());
      } else {
        meetingcore::CoreLog("CXmlPersist::Open %s does not parse (%s); kept as %s, starting a new document.\n", path,
                             m_doc.ErrorDesc(), kept.c_str());
      }
    }
    m_doc.Clear();
    m_doc.LinkEndChild(new TiXmlDeclaration("1.0", "UTF-8", ""));
    m_dirty = true;
  }
  m_root = m_doc.FirstChildElement("Root");
  if (!m_root) {
    m_root = m_doc.LinkEndChild(new TiXmlElement("Root"))->ToElement();
    m_dirty = true;
  }
  // The result is ignored because m_dirty stays set after a failure, so a later section change
  // tries again.
  if (m_dirty) Save();
  return m_root != nullptr;
}

void CXmlPersist::Close() {
  // Has to run before m_root is cleared, as Save refuses without a root. An open batch does not
  // hold this save back.
  SaveIfDirty();
  m_section = nullptr;
  m_root = nullptr;
  m_doc.Clear();
  m_dirty = false;
}

bool CXmlPersist::OpenSection(const char* name) {
  if (!m_root || !NameFits(name)) return false;
  if (!m_batch) SaveIfDirty();
  m_section = m_root->FirstChildElement(name);
  if (!m_section) {
    m_section = m_root->LinkEndChild(new TiXmlElement(name))->ToElement();
    m_dirty = true;
  }
  return m_section != nullptr;
}

bool CXmlPersist::FindSection(const char* name) {
  if (!m_root || !NameFits(name)) return false;
  if (!m_batch) SaveIfDirty();
  // A miss leaves no section selected, so reads and writes fail until another is opened. A refused
  // name returns earlier and keeps the current section.
  m_section = m_root->FirstChildElement(name);
  return m_section != nullptr;
}

bool CXmlPersist::CloseSection() {
  // Inside a batch this is true without any save being tried; EndBatch gives the real result.
  const bool saved = m_batch || SaveIfDirty();
  m_section = nullptr;
  return saved;
}

const char* CXmlPersist::KeyText(const char* key) {
  if (!m_section || !NameFits(key)) return nullptr;
  // The child element wins over an attribute of the same name, so a newly written value hides the
  // older form. The pointer belongs to the document and must be copied before the next change.
  if (TiXmlElement* child = m_section->FirstChildElement(key)) {
    const char* text = child->GetText();
    return text ? text : "";
  }
  return m_section->Attribute(key);
}

bool CXmlPersist::ReadString(const char* key, std::string* out) {
  const char* text = KeyText(key);
  if (!text || !out) return false;
  *out = text;
  return true;
}

bool CXmlPersist::ReadValue(const char* key, char* buffer, uint32_t length) {
  const char* text = KeyText(key);
  if (!text || !buffer || length == 0) return false;
  // With length 4, "hello" becomes "hel" plus the zero byte, and the result is still true.
  std::strncpy(buffer, text, length - 1);
  buffer[length - 1] = '\0';
  return true;
}

bool CXmlPersist::ReadInt(const char* key, int* out) {
  const char* text = KeyText(key);
  if (!text || !out) return false;
  *out = static_cast<int>(std::strtol(text, nullptr, 10));
  return true;
}

bool CXmlPersist::WriteString(const char* key, const char* value) {
  if (!m_section || !NameFits(key) || !value) return false;
  WBASELIB::XmlSetChildText(m_section, key, value);
  m_dirty = true;
  return true;
}

bool CXmlPersist::WriteInt(const char* key, int value) {
  if (!m_section || !NameFits(key)) return false;
  WBASELIB::XmlSetChildInt(m_section, key, value);
  m_dirty = true;
  return true;
}

bool CXmlPersist::EndBatch() {
  m_batch = false;
  return SaveIfDirty();
}

bool CXmlPersist::SaveIfDirty() { return !m_dirty || Save(); }

bool CXmlPersist::Save() {
  if (!m_root) return false;
  std::string reason;
  const bool saved =
      platform::WriteFileAtomic(m_path, [this](FILE* file) { return m_doc.SaveFile(file); }, &reason);
  if (!saved) {
    meetingcore::CoreLog("CXmlPersist::Save %s failed: %s.\n", m_path.c_str(), reason.c_str());
    return false;
  }
  // Cleared only after a successful write, so failed changes stay pending.
  m_dirty = false;
  return true;
}
