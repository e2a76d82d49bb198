#include "platform/foundation/PropertyList.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Deeper lists than any configuration needs are refused rather than walked.
constexpr int kMaxDepth = 64;
constexpr off_t kMaxFileSize = 1 << 20;

bool IsElement(const xmlNode* node, const char* name) {
  return node->type == XML_ELEMENT_NODE && xmlStrcmp(node->name, reinterpret_cast<const xmlChar*>(name)) == 0;
}

// The element's text, or false when it holds anything but text (an element, an
// unexpanded entity).
bool TextOf(const xmlNode* element, std::string* text) {
  text->clear();
  for (const xmlNode* child = element->children; child; child = child->next) {
    if (child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE) {
      if (child->content) text->append(reinterpret_cast<const char*>(child->content));
    } else if (child->type != XML_COMMENT_NODE) {
      return false;
    }
  }
  return true;
}

// The child elements of a container, false when it holds anything else than elements,
// blank text and comments.
bool ChildElements(const xmlNode* parent, std::vector<const xmlNode*>* elements) {
  for (const xmlNode* node = parent->children; node; node = node->next) {
    if (node->type == XML_ELEMENT_NODE) {
      elements->push_back(node);
    } else if (node->type == XML_TEXT_NODE) {
      if (!xmlIsBlankNode(const_cast<xmlNode*>(node))) return false;
    } else if (node->type != XML_COMMENT_NODE) {
      return false;
    }
  }
  return true;
}

Id ReadValue(const xmlNode* node, int depth);

Id ReadDict(const xmlNode* element, int depth) {
  std::vector<const xmlNode*> children;
  if (!ChildElements(element, &children) || children.size() % 2) return nullptr;
  auto dict = NSMutableDictionary::make();
  for (size_t i = 0; i < children.size(); i += 2) {
    std::string key;
    if (!IsElement(children[i], "key") || !TextOf(children[i], &key)) return nullptr;
    Id value = ReadValue(children[i + 1], depth + 1);
    if (!value) return nullptr;
    dict->setObject(std::move(value), NSString::from(key));
  }
  return dict;
}

Id ReadArray(const xmlNode* element, int depth) {
  std::vector<const xmlNode*> children;
  if (!ChildElements(element, &children)) return nullptr;
  auto array = NSMutableArray::make();
  for (const xmlNode* child : children) {
    Id value = ReadValue(child, depth + 1);
    if (!value) return nullptr;
    array->addObject(std::move(value));
  }
  return array;
}

Id ReadValue(const xmlNode* node, int depth) {
  if (depth > kMaxDepth) return nullptr;
  if (IsElement(node, "dict")) return ReadDict(node, depth);
  if (IsElement(node, "array")) return ReadArray(node, depth);
  if (IsElement(node, "true") || IsElement(node, "false")) {
    std::vector<const xmlNode*> children;
    if (!ChildElements(node, &children) || !children.empty()) return nullptr;
    return NSNumber::numberWithBool(IsElement(node, "true"));
  }
  std::string text;
  if (!TextOf(node, &text)) return nullptr;
  if (IsElement(node, "string")) return NSString::from(text);
  if (IsElement(node, "integer")) {
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(begin, &end, 10);
    if (end == begin || *end || errno == ERANGE) return nullptr;
    return NSNumber::numberWithInteger(value);
  }
  if (IsElement(node, "real")) {
    const char* begin = text.c_str();
    char* end = nullptr;
    const double value = std::strtod(begin, &end);
    if (end == begin || *end) return nullptr;
    return NSNumber::numberWithDouble(value);
  }
  return nullptr;
}

}  // namespace

Id PropertyListFromXml(std::string_view xml) {
  if (xml.size() > static_cast<size_t>(INT32_MAX)) return nullptr;
  // No network, no document type loaded, no entity expansion, no messages on stderr.
  const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
  xmlDoc* doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "plist.xml", nullptr, options);
  if (!doc) return nullptr;
  Id result;
  const xmlNode* root = xmlDocGetRootElement(doc);
  std::vector<const xmlNode*> children;
  if (root && IsElement(root, "plist") && ChildElements(root, &children) && children.size() == 1)
    result = ReadValue(children[0], 1);
  xmlFreeDoc(doc);
  return result;
}

std::shared_ptr<NSDictionary> NSDictionary::dictionaryWithContentsOfFile(const std::string& path) {
  // Regular files only, checked on what was opened (without blocking: opening a pipe
  // would wait for a writer), and no larger than any list a bundle holds, as the file is
  // read whole before it is parsed.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return nullptr;
  struct stat info {};
  std::string text;
  bool whole = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= kMaxFileSize;
  if (whole) {
    // One byte more than the size seen, to tell a file that grew since.
    text.resize(static_cast<size_t>(info.st_size) + 1);
    size_t length = 0;
    while (length < text.size()) {
      const ssize_t got = read(fd, text.data() + length, text.size() - length);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) {
        whole = got == 0;
        break;
      }
      length += size_t(got);
    }
    whole = whole && length <= static_cast<size_t>(info.st_size);
    text.resize(length);
  }
  close(fd);
  return whole ? ns_cast<NSDictionary>(PropertyListFromXml(text)) : nullptr;
}
