// Where a picture object's file lies: the whiteboard folder, a folder named after the
// file's GUID, and the last component of its name.
#include <cstdio>
#include <vector>

#include "ui/app/GlobalMethods.h"
#include "ui/bridges/conversions/GuidText.h"
#include "ui/whiteboard/objects/WBGraphics.h"

namespace {

std::vector<std::string> SplitAtCommas(const std::string& text) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (true) {
    const size_t comma = text.find(',', start);
    parts.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) return parts;
    start = comma + 1;
  }
}

// The name after the last "/"; empty when that is not a plain name.
std::string PlainLastComponent(const std::string& name) {
  const size_t slash = name.find_last_of('/');
  const std::string last = slash == std::string::npos ? name : name.substr(slash + 1);
  if (last.empty() || last == "." || last == "..") return {};
  if (last.find('\0') != std::string::npos) return {};
  return last;
}

}  // namespace

std::shared_ptr<NSString> WBPictureGraphics::formatGuidString(const NSString* guidText) {
  if (guidText == nullptr) return nullptr;
  const std::vector<std::string> f = SplitAtCommas(guidText->utf8());
  if (f.size() <= 10) return nullptr;
  return NSString::from("{" + f[0] + "-" + f[1] + "-" + f[2] + "-" + f[3] + f[4] + "-" + f[5] + f[6] + f[7] + f[8] +
                        f[9] + f[10] + "}");
}

std::string WBPictureGraphics::picturePath() const {
  // The folder is named from the parsed GUID, never from the text as it came: a text
  // from another participant cannot name a folder outside the whiteboard's.
  GUID guid{};
  if (!m_file_guid || !NSStringToGuid(m_file_guid.get(), guid)) return {};
  const std::string name = m_file_name ? PlainLastComponent(m_file_name->utf8()) : std::string();
  if (name.empty()) return {};
  char folder[48];
  std::snprintf(folder, sizeof folder, "{%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x}",
                static_cast<unsigned>(guid.Data1), guid.Data2, guid.Data3, guid.Data4[0], guid.Data4[1],
                guid.Data4[2], guid.Data4[3], guid.Data4[4], guid.Data4[5], guid.Data4[6], guid.Data4[7]);
  return GlobalMethods::wbFolderName() + "/" + folder + "/" + name;
}
