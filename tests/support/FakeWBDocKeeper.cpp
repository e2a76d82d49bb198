/*
 * Keeps a whiteboard document as an XML tree and changes it from binary frames. Apply decodes a
 * frame with FrameReader, locates the element it addresses with Find, and inserts, replaces or
 * removes there. Document writes the tree out as text, and Chunks cuts that text into frames for
 * sending. All of them work on the one tree under m_root, so the text reflects the frames applied
 * since the last Clear.
 */
#include "tests/support/FakeWBDocKeeper.h"

#include <algorithm>
#include <sstream>

namespace testsupport {

namespace {

// Little-endian cursor over a frame. Once ok turns false it stays false and Text returns empty, so
// a caller can do several reads and test ok once at the end.
struct FrameReader {
  const std::vector<uint8_t>& f;
  size_t at = 0;
  bool ok = true;
  uint16_t U16() {
    if (at + 2 > f.size()) {
      ok = false;
      return 0;
    }
    const uint16_t v = static_cast<uint16_t>(f[at] | (f[at + 1] << 8));
    at += 2;
    return v;
  }
  // The length prefix counts a terminating byte, so a length of 6 yields 5 characters; the result
  // is then cut at the first NUL.
  std::string Text() {
    const uint16_t n = U16();
    if (!ok || n == 0) return {};
    if (at + n > f.size()) {
      ok = false;
      return {};
    }
    std::string s(reinterpret_cast<const char*>(&f[at]), n - 1);
    at += n;
    return s.substr(0, s.find('\0'));
  }
};

void Put16(std::vector<uint8_t>* out, uint32_t v) {
  out->push_back(static_cast<uint8_t>(v));
  out->push_back(static_cast<uint8_t>(v >> 8));
}

// Every element of the text, in order; false when it does not parse.
bool ParseElements(const std::string& xml, TiXmlDocument* doc) {
  std::string padded = xml;
  padded.append(8, '\0');
  doc->Parse(padded.c_str());
  return !doc->Error() && doc->FirstChildElement() != nullptr;
}

}  // namespace

FakeWBDocKeeper::FakeWBDocKeeper() : m_root("WBDoc") {}

void FakeWBDocKeeper::Clear() { m_root.Clear(); }

// Walks one level per '/' segment, taking the first child that matches. "Page id=3/Line" picks the
// first Page whose id is "3", then its first Line. An empty path returns the root itself.
TiXmlElement* FakeWBDocKeeper::Find(const std::string& path) {
  TiXmlElement* at = &m_root;
  std::stringstream segments(path);
  std::string segment;
  while (std::getline(segments, segment, '/')) {
    std::string name = segment, attribute, value;
    if (const size_t blank = segment.find(' '); blank != std::string::npos) {
      name = segment.substr(0, blank);
      const std::string rest = segment.substr(segment.find_first_not_of(' ', blank));
      const size_t eq = rest.find('=');
      if (eq == std::string::npos) return nullptr;
      attribute = rest.substr(0, eq);
      value = rest.substr(eq + 1);
    }
    TiXmlElement* next = nullptr;
    for (TiXmlElement* e = at->FirstChildElement(name.c_str()); e != nullptr; e = e->NextSiblingElement(name.c_str())) {
      const char* v = attribute.empty() ? nullptr : e->Attribute(attribute.c_str());
      if (attribute.empty() || (v != nullptr && value == v)) {
        next = e;
        break;
      }
    }
    if (next == nullptr) return nullptr;
    at = next;
  }
  return at;
}

FakeWBDocKeeper::Outcome FakeWBDocKeeper::Apply(const std::vector<uint8_t>& frame) {
  FrameReader r{frame};
  const uint16_t id = r.U16();
  if (!r.ok) return Outcome::Refused;
  if (id == 5381) {
    // Skips the two bytes after the id; the text read between path and XML is only stepped over.
    r.at = 4;
    const std::string path = r.Text();
    r.Text();
    const std::string xml = r.Text();
    TiXmlElement* parent = r.ok ? Find(path) : nullptr;
    TiXmlDocument doc;
    // Checked before the tree is touched, so a refused frame changes nothing.
    if (parent == nullptr || !ParseElements(xml, &doc)) return Outcome::Refused;
    for (const TiXmlElement* e = doc.FirstChildElement(); e != nullptr; e = e->NextSiblingElement()) {
      // One selection at the root: a second insert replaces it.
      if (parent == &m_root && std::string(e->Value()) == "WBSel") {
        if (TiXmlElement* old = m_root.FirstChildElement("WBSel")) m_root.RemoveChild(old);
      }
      parent->InsertEndChild(*e);
    }
    return Outcome::Applied;
  }
  if (id == 5382) {
    const std::string path = r.Text();
    const std::string xml = r.Text();
    // The empty path is refused here and for 5383, because it would resolve to the root, which has
    // no parent to replace or remove it through.
    TiXmlElement* target = r.ok && !path.empty() ? Find(path) : nullptr;
    TiXmlDocument doc;
    if (!r.ok || !ParseElements(xml, &doc)) return Outcome::Refused;
    // The selection is made on its first change when no client inserted it yet.
    if (target == nullptr && path == "WBSel") {
      m_root.InsertEndChild(*doc.FirstChildElement());
      return Outcome::Applied;
    }
    if (target == nullptr) return Outcome::Refused;
    // Only the first element of the XML is used, unlike an insert, which takes them all.
    target->Parent()->ReplaceChild(target, *doc.FirstChildElement());
    return Outcome::Applied;
  }
  if (id == 5383) {
    const std::string path = r.Text();
    TiXmlElement* target = r.ok && !path.empty() ? Find(path) : nullptr;
    if (target == nullptr) return Outcome::Refused;
    target->Parent()->RemoveChild(target);
    return Outcome::Applied;
  }
  return Outcome::Ignored;
}

std::string FakeWBDocKeeper::Document() const {
  std::ostringstream os;
  os << m_root;
  return os.str();
}

// chunkSize must be from 1 to 65535: the loop advances by it and the length field has 16 bits.
// With 1000, a text of 2500 bytes gives chunks of 1000, 1000 and 500.
std::vector<std::vector<uint8_t>> FakeWBDocKeeper::Chunks(size_t chunkSize) const {
  const std::string doc = Document();
  std::vector<std::vector<uint8_t>> out;
  for (size_t at = 0; at < doc.size(); at += chunkSize) {
    const size_t n = std::min(chunkSize, doc.size() - at);
    std::vector<uint8_t> f;
    Put16(&f, 5395);
    // The total size goes low half first: 70000 is written as 4464, then 1.
    Put16(&f, static_cast<uint32_t>(doc.size()));
    Put16(&f, static_cast<uint32_t>(doc.size() >> 16));
    Put16(&f, at == 0 ? 0 : 1);
    Put16(&f, static_cast<uint32_t>(n));
    f.insert(f.end(), doc.begin() + static_cast<ptrdiff_t>(at), doc.begin() + static_cast<ptrdiff_t>(at + n));
    out.push_back(std::move(f));
  }
  return out;
}

}  // namespace testsupport
