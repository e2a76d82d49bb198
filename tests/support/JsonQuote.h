#pragma once
// A text as a JSON string literal, for the fake servers' replies: quotes and
// backslashes escaped, everything else as it is.
#include <string>

namespace testsupport {

inline std::string JsonQuoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

}  // namespace testsupport
