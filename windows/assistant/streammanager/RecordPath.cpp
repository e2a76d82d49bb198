#include "windows/assistant/streammanager/RecordPath.h"

#include <filesystem>
#include <system_error>

namespace streammanager {

bool IsAcceptableRecordPath(const std::string& path) {
  const std::filesystem::path file(path);
  if (path.empty() || !file.is_absolute() || !file.has_filename()) return false;
  for (const auto& part : file) {
    if (part == "..") return false;
  }
  std::error_code error;
  // symlink_status: a link that points nowhere yet still names something.
  const std::filesystem::file_status status = std::filesystem::symlink_status(file, error);
  return status.type() == std::filesystem::file_type::not_found;
}

}  // namespace streammanager
