#include "base/XmlFile.h"

#include <fstream>
#include <iterator>

#include "base/WXmlParser.h"

namespace {
constexpr std::streamoff kMaxXmlFileBytes = 64ll << 20;
constexpr int kMaxFileNesting = 256;
// Zeros behind the text: more than the longest UTF-8 sequence TinyXML steps over.
constexpr size_t kFilePadding = 8;
}  // namespace

bool LoadXmlFile(TiXmlDocument* document, const std::string& path, TiXmlEncoding encoding) {
  if (!document) return false;
  document->Clear();
  document->SetValue(path);
  // As LoadFile, a file that cannot be read is an opening error, which callers tell from
  // one that does not parse; a file too large to hold is left alone the same way.
  const auto fail = [document](int error) {
    document->SetError(error, nullptr, nullptr, TIXML_ENCODING_UNKNOWN);
    return false;
  };
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return fail(TiXmlBase::TIXML_ERROR_OPENING_FILE);
  const std::streamoff size = in.tellg();
  if (size < 0 || size > kMaxXmlFileBytes) return fail(TiXmlBase::TIXML_ERROR_OPENING_FILE);
  in.seekg(0);
  std::string raw(static_cast<size_t>(size), '\0');
  if (size > 0 && !in.read(raw.data(), size)) return fail(TiXmlBase::TIXML_ERROR_OPENING_FILE);
  // As LoadFile: CR LF and a lone CR become LF.
  std::string text;
  text.reserve(raw.size() + kFilePadding);
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] != '\r') {
      text.push_back(raw[i]);
      continue;
    }
    text.push_back('\n');
    if (i + 1 < raw.size() && raw[i + 1] == '\n') ++i;
  }
  // The parse reads up to the first zero byte, as LoadFile's does.
  text.resize(text.find('\0') == std::string::npos ? text.size() : text.find('\0'));
  if (text.empty()) return fail(TiXmlBase::TIXML_ERROR_DOCUMENT_EMPTY);
  if (!WXmlParser_NestingWithin(text.c_str(), kMaxFileNesting) ||
      WXmlParser_EndsInOpenTag(text.c_str(), static_cast<uint32_t>(text.size())))
    return fail(TiXmlBase::TIXML_ERROR);
  text.append(kFilePadding, '\0');
  document->Parse(text.c_str(), nullptr, encoding);
  return !document->Error();
}
