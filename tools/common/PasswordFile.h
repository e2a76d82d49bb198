#pragma once
// A secret a tool takes from a file rather than its command line, where any user would
// see it in the process list: the file's first line, without its line end.
#include <fstream>
#include <string>

namespace tools {

// Longer first lines are refused: the file might be anything (a device, a log), and is
// read no further than this.
inline constexpr std::streamsize kPasswordFileMaxLine = 4096;

// False when the file cannot be opened, holds no line or its first line is too long.
inline bool ReadPasswordFile(const char* path, std::string* password) {
  std::ifstream file(path, std::ios::binary);
  char line[kPasswordFileMaxLine + 1];
  if (!file || !file.getline(line, sizeof line)) return false;
  // The count takes in the line end when one was read.
  password->assign(line, size_t(file.gcount() - (file.eof() ? 0 : 1)));
  if (!password->empty() && password->back() == '\r') password->pop_back();
  return true;
}

}  // namespace tools
