#pragma once
// The file manager: what the stand-in's callers ask of the file system.
// Leaves out: everything but existence checks.
#include <memory>
#include <string>

#include "platform/foundation/NSObject.h"

class NSFileManager final : public NSObject {
 public:
  static std::shared_ptr<NSFileManager> defaultManager();
  // A file or folder (links followed) exists at the path.
  bool fileExistsAtPath(const std::string& path) const;
};
