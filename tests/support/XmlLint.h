#pragma once
// xmllint's answer to an XPath expression over a file, without its line end: how the
// tests read back the XML files the code writes, with a parser that is not the code's.
#include <cstdio>
#include <string>

namespace testsupport {

inline std::string XmlLintXPath(const std::string& file, const std::string& expression) {
  FILE* pipe = ::popen(("xmllint --xpath '" + expression + "' '" + file + "' 2>&1").c_str(), "r");
  if (!pipe) return "<no xmllint>";
  std::string out;
  char buffer[512];
  while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
  ::pclose(pipe);
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

}  // namespace testsupport
