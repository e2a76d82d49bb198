#include "platform/winport/SingleInstance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/paths.h"
#include "platform/winport/UserShm.h"

namespace winport {

namespace {

std::mutex g_claimLock;
std::map<std::wstring, int> g_claims;  // name -> held descriptor, never closed; g_claimLock

bool IsPrivateFolderOfMine(const char* path) {
  struct stat st {};
  return path != nullptr && path[0] == '/' && stat(path, &st) == 0 && S_ISDIR(st.st_mode) &&
         st.st_uid == geteuid() && (st.st_mode & 077) == 0;
}

}  // namespace

std::string SingleInstance::RuntimeFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (IsPrivateFolderOfMine(runtime)) {
    std::string folder = runtime;
    if (folder.back() != '/') folder += '/';
    return folder;
  }
  const std::string data = platform::DataDir();
  platform::EnsureDir(data);
  return data;
}

SingleInstance::Claim SingleInstance::Take(const std::wstring& name, std::string* error) {
  const std::string file = WideToUtf8(name);
  if (file.empty() || file.find('/') != std::string::npos || file.size() > 250 || file[0] == '.') {
    *error = "no valid name";
    return Claim::kFailed;
  }
  std::lock_guard<std::mutex> hold(g_claimLock);
  if (g_claims.count(name) != 0) return Claim::kFirst;
  const std::string path = RuntimeFolder() + file + ".lock";
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    *error = path + ": " + std::strerror(errno);
    return Claim::kFailed;
  }
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid()) {
    *error = path + ": not a file of this user";
    close(fd);
    return Claim::kFailed;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int code = errno;
    close(fd);
    if (code == EWOULDBLOCK) return Claim::kOtherRuns;
    *error = path + ": flock: " + std::strerror(code);
    return Claim::kFailed;
  }
  g_claims[name] = fd;
  return Claim::kFirst;
}

}  // namespace winport
