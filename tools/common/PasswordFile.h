#pragma once
// A secret a tool takes from a file rather than its command line, where any user would
// see it in the process list: the file's first line, without its line end.
#include <fstream>
#include <string>

namespace tools {

// False when the file cannot be opened or holds no line.
inline bool ReadPasswordFile(const char* path, std::string* password) {
  std::ifstream file(path);
  if (!file || !std::getline(file, *password)) return false;
  if (!password->empty() && password->back() == '\r') password->pop_back();
  return true;
}

}  // namespace tools
