#pragma once
// An XML settings file over TinyXML: the document element "Root", one child element
// per section and, in each section, one child element per key holding the value as
// its text. A key written by older files as an attribute of its section is read too.
// Saves replace the file atomically (mode 0600); a file that does not parse is kept
// beside it as "<name>.bad" before a fresh document replaces it.
//
// Threads: no lock; one object is used by one thread at a time.
#include <tinyxml.h>

#include <cstdint>
#include <string>

class CXmlPersist {
 public:
  // Longest section or key name accepted; longer ones are refused, never cut. The
  // file's path has no limit of its own: the user's data folder may lie deep.
  static constexpr size_t kMaxNameLength = 255;

  CXmlPersist() = default;
  virtual ~CXmlPersist();
  CXmlPersist(const CXmlPersist&) = delete;
  CXmlPersist& operator=(const CXmlPersist&) = delete;

  // Closes what was open, loads the file; a missing or unparsable one starts a new
  // document with the declaration. A missing "Root" is created and saved at once.
  // True when a root is available (also when that first save failed).
  bool Open(const char* path);
  // Saves when changed, leaves the section and empties the document.
  void Close();

  // Saves when changed, leaves the current section and opens `name`, creating it.
  bool OpenSection(const char* name);
  // As OpenSection, but never creates: false when the section is missing.
  bool FindSection(const char* name);
  // Saves when changed and leaves the section; false when that save failed.
  bool CloseSection();

  // The whole value of a key of the open section; false when it is missing.
  bool ReadString(const char* key, std::string* out);
  bool GetString(const char* key, std::string* out) { return ReadString(key, out); }
  // At most length - 1 bytes of the value, always ending with a zero byte.
  bool ReadValue(const char* key, char* buffer, uint32_t length);
  // The value with atoi semantics into *out (untouched when the key is missing).
  bool ReadInt(const char* key, int* out);

  // Sets the key's text in the open section (marking the document changed); nothing
  // without an open section or with a key name over the limit.
  bool WriteString(const char* key, const char* value);
  bool SetString(const char* key, const char* value) { return WriteString(key, value); }
  bool WriteInt(const char* key, int value);

  // Between BeginBatch and EndBatch no section change saves; EndBatch saves once when
  // changed and answers whether that save (if any) succeeded.
  void BeginBatch() { m_batch = true; }
  bool EndBatch();

  bool IsOpen() const { return m_root != nullptr; }
  const std::string& Path() const { return m_path; }

 private:
  // The key's text: null when the key is missing, "" for an empty element.
  const char* KeyText(const char* key);
  bool SaveIfDirty();
  bool Save();

  std::string m_path;
  TiXmlDocument m_doc;
  TiXmlElement* m_root = nullptr;
  TiXmlElement* m_section = nullptr;
  bool m_dirty = false;
  bool m_batch = false;
};
