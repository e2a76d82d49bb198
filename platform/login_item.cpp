#include "platform/login_item.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/atomic_file.h"
#include "platform/paths.h"

namespace platform {
namespace {

std::string AutostartDir() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  // The variable counts only when it is an absolute path.
  if (config && config[0] == '/') return std::string(config) + "/autostart";
  return HomeDir() + "/.config/autostart";
}

bool IsFolder(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string ProgramOf(std::string launcher) {
  while (launcher.size() > 1 && launcher.back() == '/') launcher.pop_back();
  if (!IsFolder(launcher)) return launcher;
  const size_t slash = launcher.find_last_of('/');
  std::string name = slash == std::string::npos ? launcher : launcher.substr(slash + 1);
  if (name.size() > 4 && name.compare(name.size() - 4, 4, ".app") == 0) name.resize(name.size() - 4);
  return launcher + "/Contents/MacOS/" + name;
}

// The program's file name as a string value of the file (a backslash written "\\").
std::string NameOf(const std::string& program) {
  const size_t slash = program.find_last_of('/');
  std::string value;
  for (char c : slash == std::string::npos ? program : program.substr(slash + 1)) {
    if (c == '\\') value += '\\';
    value += c;
  }
  return value;
}

}  // namespace

std::string LoginItem::EntryPath(const std::string& bundleId) {
  if (bundleId.empty() || bundleId[0] == '.') return "";
  for (char c : bundleId)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_')) return "";
  return AutostartDir() + "/" + bundleId + ".desktop";
}

std::string LoginItem::ExecValue(const std::string& program) {
  // Inside double quotes, '"', '`', '$' and '\' take a backslash. A '%' would be written
  // "%%", which GLib's and dex's runners both take as two characters: refused, like
  // control characters, rather than written into an entry that would start nothing.
  std::string quoted = "\"";
  for (char c : program) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f || c == '%') return "";
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    quoted += c;
  }
  quoted += '"';
  // The value is then a string value of the file, in which a backslash is written "\\".
  std::string value;
  for (char c : quoted) {
    if (c == '\\') value += '\\';
    value += c;
  }
  return value;
}

bool LoginItem::SetEnabled(const std::string& bundleId, const std::string& launcher, bool on, std::string* reason) {
  const std::string entry = EntryPath(bundleId);
  if (entry.empty()) {
    *reason = "not a bundle identifier: \"" + bundleId + "\"";
    return false;
  }
  if (!on) {
    if (unlink(entry.c_str()) == 0 || errno == ENOENT) return true;
    *reason = entry + ": " + std::strerror(errno);
    return false;
  }
  const std::string program = ProgramOf(launcher);
  const std::string exec = ExecValue(program);
  if (program.empty() || program[0] != '/' || exec.empty()) {
    *reason = "the launcher must be an absolute path without control characters or '%'";
    return false;
  }
  if (access(program.c_str(), X_OK) != 0) {
    *reason = program + ": " + std::strerror(errno);
    return false;
  }
  if (!EnsureDir(AutostartDir())) {
    *reason = AutostartDir() + ": " + std::strerror(errno);
    return false;
  }
  const std::string text = "[Desktop Entry]\nType=Application\nName=" + NameOf(program) + "\nExec=" + exec +
                           "\nX-GNOME-Autostart-enabled=true\nNoDisplay=true\n";
  return WriteFileAtomic(
      entry, [&](FILE* file) { return std::fwrite(text.data(), 1, text.size(), file) == text.size(); }, reason);
}

bool LoginItem::IsEnabled(const std::string& bundleId) {
  const std::string entry = EntryPath(bundleId);
  return !entry.empty() && access(entry.c_str(), F_OK) == 0;
}

}  // namespace platform
