/*
 * Both public functions turn the wide path into a UTF-8 one with forward slashes and work on that;
 * a path that converts to nothing counts as failure. Creation goes on to the overload for narrow
 * paths, while removal empties the tree from the bottom up and lets the last rmdir decide the
 * answer.
 */
#include "windows/client/base/WinFolders.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "base/folders.h"
#include "windows/client/base/WinText.h"

namespace WBASELIB {

namespace {

namespace fs = std::filesystem;

std::string NativePath(const wchar_t* path) {
  std::string narrow(std::char_traits<wchar_t>::length(path) * 4 + 1, '\0');
  if (win::WideToUtf8(path, narrow.data(), uint32_t(narrow.size())) == 0) return {};
  narrow.resize(std::char_traits<char>::length(narrow.c_str()));
  std::replace(narrow.begin(), narrow.end(), '\\', '/');
  return narrow;
}

void RemoveVisibleEntries(const fs::path& folder) {
  std::error_code error;
  fs::directory_iterator it(folder, error);
  if (error) return;
  for (const fs::directory_iterator end; it != end; it.increment(error)) {
    if (error) break;
    const fs::path entry = it->path();
    // Skipping a hidden entry also keeps its parents, since rmdir refuses a folder that is not
    // empty.
    if (entry.filename().string().front() == '.') continue;
    std::error_code statError;
    // symlink_status looks at the link itself, so a link to a folder is unlinked below and its
    // target's contents stay.
    const fs::file_type type = fs::symlink_status(entry, statError).type();
    if (type == fs::file_type::directory) {
      RemoveVisibleEntries(entry);
      // The result is ignored on purpose of the walk: a folder that still holds a kept entry
      // stays, and the rmdir of the top folder then fails too.
      rmdir(entry.c_str());
    } else if (type == fs::file_type::regular || type == fs::file_type::symlink) {
      unlink(entry.c_str());
    }
  }
}

}  // namespace

bool CreateDirectoryRecursive(const wchar_t* path) {
  if (path == nullptr) return false;
  const std::string native = NativePath(path);
  return !native.empty() && CreateDirectoryRecursive(native.c_str());
}

bool RemoveDirectoryRecursive(const wchar_t* path) {
  if (path == nullptr || *path == 0) return true;
  const std::string native = NativePath(path);
  if (native.empty()) return false;
  std::error_code error;
  // A link in the folder's place is not descended into, and not removed as a folder.
  if (fs::symlink_status(native, error).type() != fs::file_type::directory) return false;
  RemoveVisibleEntries(native);
  return rmdir(native.c_str()) == 0;
}

}  // namespace WBASELIB
