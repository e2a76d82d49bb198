#pragma once
// Which recording file the link may name. The assistant writes with its user's rights
// whatever path the request gives, so only an absolute path without ".." components
// that names nothing yet is taken: a relative one would land wherever the process
// happens to run, and an existing file (or link) would be overwritten.
#include <string>

namespace streammanager {

bool IsAcceptableRecordPath(const std::string& path);

}  // namespace streammanager
