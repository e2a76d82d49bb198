/*
 * Scans a process's memory map line by line, gathering matching paths in order of first
 * appearance.
 */
#include "tests/support/MappedFiles.h"

#include <fstream>
#include <set>

namespace testsupport {

std::string MappedFilesNamed(int pid, const std::vector<std::string>& names) {
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  std::set<std::string> seen;
  std::string found;
  for (std::string line; std::getline(maps, line);) {
    // Anonymous regions and ones like [heap] have no slash.
    const size_t slash = line.find('/');
    if (slash == std::string::npos) continue;
    const std::string path = line.substr(slash);
    // A library usually spans several mappings, and one path can match two names; `seen` admits it
    // once.
    for (const auto& name : names)
      if (path.find(name) != std::string::npos && seen.insert(path).second) found += path + "\n";
  }
  return found;
}

}  // namespace testsupport
