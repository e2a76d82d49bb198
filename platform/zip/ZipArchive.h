#pragma once
// Packs a folder's contents into a zip archive (minizip). Entries are named relative to
// the folder ("log/2026-01-02/a.log"); symbolic links are never followed nor stored,
// and other special files are skipped. The archive is written mode 0600, replacing
// what was at its path (a link there is removed, not followed).
// Threads: any; one call per archive path at a time.
#include <cstdint>
#include <optional>
#include <string>

namespace platform {

struct ZipOptions {
  int level = 6;                              // deflate level, 0 (store) to 9
  std::optional<int64_t> modificationTime;    // every entry's time (seconds); each file's own when empty
};

// False on any failure (the partial archive is removed); *error then says what.
bool ZipFolder(const std::string& folder, const std::string& zipPath, const ZipOptions& options, std::string* error);

}  // namespace platform
