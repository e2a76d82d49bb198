#include "platform/winport/KnownFolder.h"

#include <cstdlib>

#include "platform/paths.h"

namespace winport {

namespace {

std::string WithSlash(std::string path) {
  if (path.empty() || path.back() != '/') path += '/';
  return path;
}

}  // namespace

std::string KnownFolderPath(KnownFolder folder) {
  switch (folder) {
    case KnownFolder::kDocuments:
      return WithSlash(platform::DocumentsDir());
    case KnownFolder::kTemporary: {
      const char* tmp = std::getenv("TMPDIR");
      return WithSlash(tmp != nullptr && *tmp != 0 ? tmp : "/tmp");
    }
    case KnownFolder::kDataRoot:
      return WithSlash(platform::DataDir());
  }
  return {};
}

}  // namespace winport
