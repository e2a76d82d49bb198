#include "base/folders.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "platform/paths.h"

namespace WBASELIB {

namespace fs = std::filesystem;

bool CreateDirectoryRecursive(const char* path) {
  if (!path) return false;
  std::string p(path);
  std::replace(p.begin(), p.end(), '\\', '/');
  return platform::EnsureDir(p);
}

namespace {

void RemoveEntries(const fs::path& folder) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return;  // an unreadable folder is still removed below when empty
  for (const fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) break;
    const fs::path entry = it->path();
    std::error_code statEc;
    if (fs::symlink_status(entry, statEc).type() == fs::file_type::directory) {
      RemoveEntries(entry);
    }
    std::error_code removeEc;
    fs::remove(entry, removeEc);
  }
}

}  // namespace

bool RemoveDirectoryRecursive(const char* path) {
  if (!path || !*path) return true;
  // A closing "/" makes lstat look through a link ("link/" is its target), so it goes.
  std::string bare(path);
  while (bare.size() > 1 && bare.back() == '/') bare.pop_back();
  const fs::path folder(bare);
  std::error_code ec;
  // A link to a folder is not descended into: its target's files are not ours.
  if (fs::symlink_status(folder, ec).type() != fs::file_type::directory) return false;
  RemoveEntries(folder);
  return rmdir(bare.c_str()) == 0;
}

const char* GetDocumentsPath() {
  thread_local std::string path;
  path = platform::DocumentsDir();
  return path.c_str();
}

}  // namespace WBASELIB
