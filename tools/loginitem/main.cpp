// Turns the login item of a bundle on or off by hand, or says whether it is on:
//   loginitem enable|disable|status --bundle-id ID [--launcher PATH]
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/login_item.h"

namespace {

int Usage() {
  std::fprintf(stderr, "usage: loginitem enable|disable|status --bundle-id ID [--launcher PATH]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  const std::string command = argv[1];
  std::string bundleId, launcher;
  for (int i = 2; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--bundle-id") == 0) bundleId = argv[i + 1];
    else if (std::strcmp(argv[i], "--launcher") == 0) launcher = argv[i + 1];
    else return Usage();
  }
  // A complete call has an even argc: the program name, the command, then pairs. "loginitem status
  // --bundle-id X" gives 4. With a dangling option, as in "status --bundle-id X --launcher", argc
  // is 5; the loop stops before the lone word, and this parity test turns it away.
  if (argc % 2 != 0 || bundleId.empty()) return Usage();
  if (command == "status") {
    const std::string entry = platform::LoginItem::EntryPath(bundleId);
    // An id that yields no entry path is answered as a usage error, with exit code 2, not as
    // "disabled".
    if (entry.empty()) return Usage();
    std::printf("%s %s\n", platform::LoginItem::IsEnabled(bundleId) ? "enabled" : "disabled", entry.c_str());
    return 0;
  }
  if (command != "enable" && command != "disable") return Usage();
  // The launcher is required for enable alone; disable passes on whatever was given, which may be
  // the empty string.
  if (command == "enable" && launcher.empty()) return Usage();
  std::string reason;
  if (!platform::LoginItem::SetEnabled(bundleId, launcher, command == "enable", &reason)) {
    std::fprintf(stderr, "loginitem: %s\n", reason.c_str());
    return 1;
  }
  std::printf("%s %s\n", command == "enable" ? "enabled" : "disabled", platform::LoginItem::EntryPath(bundleId).c_str());
  return 0;
}
