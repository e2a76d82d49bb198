#include "platform/paths.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace platform {

std::string HomeDir() {
  if (const char* o = getenv("CORVALINK_HOME"); o && *o) return o;
  if (const char* h = getenv("HOME"); h && *h) return h;
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return "/tmp";
}

static std::string WithSlash(std::string p) {
  if (p.empty() || p.back() != '/') p += '/';
  return p;
}

std::string DocumentsDir() { return WithSlash(HomeDir()) + "Documents/"; }
std::string DataDir() { return WithSlash(HomeDir()) + ".local/share/Corvalink/"; }
std::string LogRoot() { return DataDir() + "log/"; }

std::string ResolverConfFile() {
  if (const char* o = getenv("CORVALINK_RESOLV_CONF"); o && *o) return o;
  return "/etc/resolv.conf";
}

bool EnsureDir(const std::string& path) {
  if (path.empty()) return false;
  std::string p;
  p.reserve(path.size());
  for (size_t i = 0; i < path.size(); ++i) {
    p.push_back(path[i]);
    if (path[i] != '/' || i == 0) continue;
    if (mkdir(p.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  if (mkdir(p.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat st{};
  return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace platform
