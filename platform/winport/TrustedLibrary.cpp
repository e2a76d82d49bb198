#include "platform/winport/TrustedLibrary.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

namespace winport {
namespace {

bool OwnedHere(const struct stat& info) { return info.st_uid == 0 || info.st_uid == geteuid(); }

bool OthersMayWrite(const struct stat& info) { return (info.st_mode & (S_IWGRP | S_IWOTH)) != 0; }

}  // namespace

std::string TrustedLibraryPath(const std::string& path) {
  if (path.empty() || path.front() != '/') return {};
  char resolved[PATH_MAX];
  if (realpath(path.c_str(), resolved) == nullptr) return {};
  const std::string real(resolved);
  struct stat info {};
  if (stat(real.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return {};
  if (!OwnedHere(info) || OthersMayWrite(info)) return {};
  for (size_t slash = real.rfind('/'); slash != std::string::npos;
       slash = slash == 0 ? std::string::npos : real.rfind('/', slash - 1)) {
    const std::string folder = slash == 0 ? std::string("/") : real.substr(0, slash);
    if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return {};
    if (!OwnedHere(info)) return {};
    if (OthersMayWrite(info) && (info.st_mode & S_ISVTX) == 0) return {};
  }
  return real;
}

}  // namespace winport
