#pragma once
// A text as a JSON string literal, for the fake servers' replies: quotes, backslashes
// and control bytes escaped, everything else as it is.
#include <cstdio>
#include <string>

namespace testsupport {

inline std::string JsonQuoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (static_cast<unsigned char>(c) < 0x20) {
      char escaped[7];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned char>(c));
      out += escaped;
      continue;
    }
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

}  // namespace testsupport
