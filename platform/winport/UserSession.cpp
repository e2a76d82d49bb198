#include "platform/winport/UserSession.h"

#include <pwd.h>
#include <sys/stat.h>
#include <systemd/sd-login.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace winport {

bool IsRootOutsideSession() {
  if (geteuid() != 0) return false;
  char* session = nullptr;
  const int rc = sd_pid_get_session(0, &session);
  std::free(session);
  return rc < 0;
}

std::string ActiveUserDocumentsFolder() {
  uid_t uid = 0;
  char* session = nullptr;
  if (sd_seat_get_active("seat0", &session, &uid) < 0) return {};
  std::free(session);
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
      found->pw_dir == nullptr || found->pw_dir[0] != '/')
    return {};
  std::string folder = std::string(found->pw_dir) + "/Documents/";
  struct stat st {};
  if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return {};
  return folder;
}

}  // namespace winport
