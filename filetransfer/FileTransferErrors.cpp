/*
 * Holds stateless helpers: one maps server results to transfer errors, one creates folders, and
 * one vets sub-file names by their text alone, without touching the disk.
 */
#include "filetransfer/FileTransferErrors.h"

#include <cerrno>

#include "base/folders.h"
#include "filetransfer/FileMPLog.h"

namespace filetransfer {

uint32_t ErrorFromServerResult(uint16_t result) {
  switch (result) {
    case 0:
      return 0;
    case 4099:
      return 9;
    case 4100:
    case 4104:
    case 8194:
    case 8195:
    case 8196:
    case 8197:
      return 12;
    case 4101:
      return 11;
    case 4102:
      return 10;
    case 4103:
      return 8;
    case 8193:
      return 13;
    case 8198:
      return 7;
    default:
      return 1;
  }
}

int CreateDir(const std::string& path) {
  std::string p;
  p.reserve(path.size() + 1);
  for (char c : path) {
    if (c == '/' && !p.empty() && p.back() == '/') continue;
    p.push_back(c);
  }
  if (p.empty()) return -1;
  if (p.back() != '/') p.push_back('/');
  // Cleared first so that the log line below cannot show a stale code from an earlier call.
  errno = 0;
  if (!WBASELIB::CreateDirectoryRecursive(p.c_str())) {
    FileMPLog("CreateDir mkdir:%d.\n", errno);
    return -1;
  }
  return 0;
}

bool IsSafeSubFileName(const std::string& name) {
  if (name.empty() || name[0] == '/') return false;
  size_t start = 0;
  // The <= gives a trailing slash one more pass: for "a/" start becomes 2, equal to the size, and
  // the empty part is refused. For "a/b" start ends at 4 and the loop stops.
  while (start <= name.size()) {
    size_t end = name.find('/', start);
    if (end == std::string::npos) end = name.size();
    const std::string part = name.substr(start, end - start);
    if (part.empty() || part == "." || part == "..") return false;
    start = end + 1;
  }
  return true;
}

}  // namespace filetransfer
