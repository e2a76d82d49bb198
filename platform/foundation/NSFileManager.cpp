/*
 * Hands out one shared manager that asks stat whether a path exists; an empty path never does.
 */
#include "platform/foundation/NSFileManager.h"

#include <sys/stat.h>

std::shared_ptr<NSFileManager> NSFileManager::defaultManager() {
  static const auto manager = std::make_shared<NSFileManager>();
  return manager;
}

bool NSFileManager::fileExistsAtPath(const std::string& path) const {
  struct stat info {};
  return !path.empty() && stat(path.c_str(), &info) == 0;
}
