/*
 * Splits and checks path text by its "/" and "." characters alone, without looking at the file
 * system. The splitting functions search from the end of the text, while IsWBPathWithin first
 * brings both of its paths into one form through Normalised and then compares them as prefixes.
 */
#include "multiwhiteboard/WBFilePath.h"

#include <algorithm>
#include <cctype>

namespace multiwhiteboard {

namespace {

// The path with every run of "/" made one; false when a segment is "." or "..".
bool Normalised(std::string_view path, std::string* out) {
  out->clear();
  size_t start = 0;
  while (start <= path.size()) {
    const size_t end = std::min(path.find('/', start), path.size());
    const std::string_view segment = path.substr(start, end - start);
    if (segment == "." || segment == "..") return false;
    out->append(segment);
    // An empty segment adds no second "/": "a//b" becomes "a/b". A leading "/" is kept.
    if (end < path.size() && (out->empty() || out->back() != '/')) out->push_back('/');
    start = end + 1;
  }
  return true;
}

}  // namespace

bool GetFilePathInfo(std::string_view path, std::string* folder, std::string* name, std::string* extension) {
  const size_t dot = path.rfind('.');
  if (dot == std::string_view::npos) return false;
  const size_t slash = path.rfind('/');
  const size_t start = slash == std::string_view::npos ? 0 : slash + 1;
  folder->assign(path.substr(0, start));
  // For "a.b/c" the last "." lies in the folder: the name is "c" and the extension "b/c".
  name->assign(dot >= start ? path.substr(start, dot - start) : path.substr(start));
  extension->assign(path.substr(dot + 1));
  return true;
}

bool IsWBPictureFile(std::string_view pathOrExtension) {
  const size_t dot = pathOrExtension.rfind('.');
  std::string ext(dot == std::string_view::npos ? pathOrExtension : pathOrExtension.substr(dot + 1));
  // tolower is undefined for negative values, which bytes above 0x7F can be as plain char.
  for (auto& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const char* type : {"bmp", "jpg", "jpeg", "png", "ico", "gif", "cur", "emf", "wmf"}) {
    if (ext == type) return true;
  }
  return false;
}

std::string WBFileFilterText(uint32_t flags) {
  std::string out;
  if ((flags & 0x2u) != 0) {
    for (const char* type : {"bmp", "cur", "emf", "gif", "ico", "jpeg", "jpg", "png", "wmf"}) {
      out += type;
      out += ';';
    }
  }
  return out;
}

std::string WBFileLeafName(std::string_view name) {
  const size_t slash = name.rfind('/');
  const std::string_view leaf = slash == std::string_view::npos ? name : name.substr(slash + 1);
  if (leaf == "." || leaf == "..") return {};
  return std::string(leaf);
}

bool IsWBPathWithin(std::string_view path, std::string_view folder) {
  std::string p, f;
  if (!Normalised(path, &p) || !Normalised(folder, &f)) return false;
  // The closing "/" keeps "/a/bc" from passing as inside "/a/b".
  if (!f.empty() && f.back() != '/') f.push_back('/');
  // Strictly longer, so the folder itself does not count as inside.
  return p.size() > f.size() && p.compare(0, f.size(), f) == 0;
}

}  // namespace multiwhiteboard
