#include "platform/system_texts.h"

#include <fstream>
#include <iterator>

namespace platform {
namespace {

std::string TrimBlanks(const std::string& text) {
  const char* blanks = " \t\r\n";
  const size_t begin = text.find_first_not_of(blanks);
  if (begin == std::string::npos) return {};
  return text.substr(begin, text.find_last_not_of(blanks) - begin + 1);
}

// Shell-like value: double quotes allow \", \\, \$ and \`; single quotes keep all.
std::string Unquote(const std::string& raw) {
  std::string value = TrimBlanks(raw);
  if (value.size() < 2) return value;
  const char quote = value.front();
  if ((quote != '"' && quote != '\'') || value.back() != quote) return value;
  const std::string inner = value.substr(1, value.size() - 2);
  if (quote == '\'') return inner;
  std::string out;
  for (size_t i = 0; i < inner.size(); ++i) {
    if (inner[i] == '\\' && i + 1 < inner.size()) {
      const char next = inner[i + 1];
      if (next == '"' || next == '\\' || next == '$' || next == '`') {
        out += next;
        ++i;
        continue;
      }
    }
    out += inner[i];
  }
  return out;
}

template <class Visit>
void ForEachLine(const std::string& text, Visit visit) {
  size_t begin = 0;
  while (begin <= text.size()) {
    size_t end = text.find('\n', begin);
    if (end == std::string::npos) end = text.size();
    if (visit(text.substr(begin, end - begin))) return;
    begin = end + 1;
  }
}

}  // namespace

std::string OsReleaseValue(const std::string& text, const std::string& key) {
  std::string found;
  if (key.empty()) return found;
  ForEachLine(text, [&](const std::string& line) {
    if (line.compare(0, key.size() + 1, key + "=") != 0) return false;
    found = Unquote(line.substr(key.size() + 1));
    return true;
  });
  return found;
}

std::string ColonValue(const std::string& text, const std::string& key) {
  std::string found;
  if (key.empty()) return found;
  ForEachLine(text, [&](const std::string& line) {
    const size_t colon = line.find(':');
    if (colon == std::string::npos || TrimBlanks(line.substr(0, colon)) != key) return false;
    found = TrimBlanks(line.substr(colon + 1));
    return true;
  });
  return found;
}

std::vector<uint32_t> LeadingNumbers(const std::string& text, size_t count) {
  std::vector<uint32_t> numbers;
  size_t at = 0;
  while (numbers.size() < count && at < text.size()) {
    if (text[at] < '0' || text[at] > '9') {
      ++at;
      continue;
    }
    uint64_t value = 0;
    bool tooLong = false;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
      value = value * 10 + uint64_t(text[at] - '0');
      if (value > UINT32_MAX) {
        tooLong = true;
        value = 0;
      }
    }
    numbers.push_back(tooLong ? 0 : uint32_t(value));
  }
  return numbers;
}

std::string ReadSystemText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::string text;
  char buffer[4096];
  while (text.size() < (1u << 20) && in.read(buffer, sizeof(buffer)).gcount() > 0)
    text.append(buffer, size_t(in.gcount()));
  if (text.size() > (1u << 20)) text.resize(1u << 20);
  return text;
}

}  // namespace platform
