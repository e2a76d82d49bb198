#pragma once
// Replacing a file whole: the new content goes to a temporary file in the same folder,
// which is flushed to disk and renamed over the old one, so a reader never sees half a
// file and a failed write leaves the old one. The file
// always ends with mode 0600: it may hold the user's secrets.
// Safe from any thread (for different paths).
#include <cstdio>
#include <functional>
#include <string>

namespace platform {

// `write` prints the content into the open temporary file and answers false on a
// failure of its own. False when anything fails; *reason then says what and why.
bool WriteFileAtomic(const std::string& path, const std::function<bool(FILE*)>& write, std::string* reason);

}  // namespace platform
