#pragma once
// The free space of the volume a folder lies on, as an unprivileged user may fill it
// (statvfs: available blocks times the fragment size).
//
// Threads: any.
#include <cstdint>
#include <optional>
#include <string>

namespace winport {

// None when the folder's volume cannot be read (no such folder, no access).
std::optional<uint64_t> FreeBytes(const std::string& folder);

}  // namespace winport
