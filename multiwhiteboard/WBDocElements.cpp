#include "multiwhiteboard/WBDocElements.h"

#include <vector>

namespace multiwhiteboard {

namespace {

bool At(std::string_view text, size_t i, std::string_view what) { return text.substr(i, what.size()) == what; }

// The end of a markup construct that starts at i and is no element ("<!--", "<?", CDATA,
// a declaration), past its closing text; npos when it is none or is not closed.
size_t SkipSpecial(std::string_view text, size_t i, bool* special) {
  *special = true;
  size_t end = std::string_view::npos;
  if (At(text, i, "<!--")) {
    end = text.find("-->", i + 4);
    return end == std::string_view::npos ? end : end + 3;
  }
  if (At(text, i, "<![CDATA[")) {
    end = text.find("]]>", i + 9);
    return end == std::string_view::npos ? end : end + 3;
  }
  if (At(text, i, "<?")) {
    end = text.find("?>", i + 2);
    return end == std::string_view::npos ? end : end + 2;
  }
  if (At(text, i, "<!")) {
    end = text.find('>', i + 2);
    return end == std::string_view::npos ? end : end + 1;
  }
  *special = false;
  return std::string_view::npos;
}

// A start or end tag at i ('<'): its end past '>', honouring quoted attribute values;
// npos when the text ends inside it.
size_t TagEnd(std::string_view text, size_t i) {
  char quote = 0;
  for (size_t k = i + 1; k < text.size(); ++k) {
    const char c = text[k];
    if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '>') {
      return k + 1;
    }
  }
  return std::string_view::npos;
}

std::string_view TagName(std::string_view text, size_t i) {
  size_t k = i + 1;
  if (k < text.size() && text[k] == '/') ++k;
  const size_t start = k;
  while (k < text.size() && text[k] != ' ' && text[k] != '>' && text[k] != '/' && text[k] != '\t' &&
         text[k] != '\n' && text[k] != '\r')
    ++k;
  return text.substr(start, k - start);
}

}  // namespace

size_t ForEachWBDocElement(std::string_view text, const std::function<void(const std::string&)>& each) {
  size_t skipped = 0;
  std::vector<std::string_view> open;  // names of the open elements, the root first
  size_t childStart = 0;
  size_t copyFrom = 0;
  std::string child;
  // An element being taken out: the depth at which it opened, 0 when none.
  size_t pruneDepth = 0;
  size_t i = 0;
  while (i < text.size()) {
    const size_t lt = text.find('<', i);
    if (lt == std::string_view::npos) break;
    bool special = false;
    const size_t specialEnd = SkipSpecial(text, lt, &special);
    if (special) {
      if (specialEnd == std::string_view::npos) break;
      i = specialEnd;
      continue;
    }
    const size_t end = TagEnd(text, lt);
    if (end == std::string_view::npos) break;
    const std::string_view name = TagName(text, lt);
    const bool closing = lt + 1 < text.size() && text[lt + 1] == '/';
    const bool selfClosing = !closing && end >= 2 && text[end - 2] == '/';
    i = end;
    if (closing) {
      // An end tag of no open element is passed over; one of an element further out
      // closes what it skips (that child then fails to read, its siblings do not).
      size_t match = open.size();
      while (match > 0 && open[match - 1] != name) --match;
      if (match == 0) continue;
      open.resize(match - 1);
      if (pruneDepth != 0 && open.size() < pruneDepth) {
        pruneDepth = 0;
        copyFrom = end;
      }
      if (open.size() == 1 && pruneDepth == 0) {
        child.append(text.substr(copyFrom, end - copyFrom));
        each(child);
        child.clear();
      }
      if (open.empty()) return skipped;
      continue;
    }
    if (open.empty()) {
      // The root.
      if (selfClosing) return skipped;
      open.push_back(name);
      continue;
    }
    if (open.size() == 1) {
      childStart = lt;
      copyFrom = lt;
      child.clear();
    }
    if (pruneDepth == 0 && open.size() > size_t(kWBDocElementMaxDepth)) {
      ++skipped;
      child.append(text.substr(copyFrom, lt - copyFrom));
      if (selfClosing) {
        copyFrom = end;
        continue;
      }
      pruneDepth = open.size() + 1;
    }
    if (selfClosing) {
      if (open.size() == 1) {
        each(std::string(text.substr(childStart, end - childStart)));
      }
      continue;
    }
    open.push_back(name);
  }
  // The text ended inside a child: it is not read.
  if (open.size() >= 2) ++skipped;
  return skipped;
}

}  // namespace multiwhiteboard
