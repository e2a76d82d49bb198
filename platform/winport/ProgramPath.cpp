#include "platform/winport/ProgramPath.h"

#include <unistd.h>

#include <climits>

namespace winport {

std::string ProgramPath() {
  char path[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path);
  if (length <= 0 || size_t(length) >= sizeof path) return {};
  return std::string(path, size_t(length));
}

std::string ProgramFolder() {
  const std::string program = ProgramPath();
  const size_t slash = program.rfind('/');
  return slash == std::string::npos ? std::string() : program.substr(0, slash + 1);
}

}  // namespace winport
