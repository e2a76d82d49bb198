#include "platform/winport/FreeBytes.h"

#include <sys/statvfs.h>

namespace winport {

std::optional<uint64_t> FreeBytes(const std::string& folder) {
  struct statvfs volume {};
  if (folder.empty() || ::statvfs(folder.c_str(), &volume) != 0) return std::nullopt;
  return uint64_t(volume.f_bavail) * uint64_t(volume.f_frsize);
}

}  // namespace winport
