#include "tools/vnctool/Options.h"

#include <algorithm>

namespace vnctool {

bool ReadOptions(int argc, char** argv, std::initializer_list<std::string_view> known,
                 std::map<std::string, std::string>& out) {
  if (argc % 2 != 1) return false;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string_view key = argv[i];
    if (key.rfind("--", 0) != 0) return false;
    const std::string_view name = key.substr(2);
    if (std::find(known.begin(), known.end(), name) == known.end()) return false;
    out[std::string(name)] = argv[i + 1];
  }
  return true;
}

}  // namespace vnctool
