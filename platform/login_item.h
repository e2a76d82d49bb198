#pragma once
// Starting a program at login, the freedesktop way: an autostart entry
// "$XDG_CONFIG_HOME/autostart/<bundle id>.desktop" ($XDG_CONFIG_HOME defaults to
// "<home>/.config") that the session runs when the user logs in.
// Safe from any thread (for different bundle identifiers).
#include <string>

namespace platform {

class LoginItem {
 public:
  // The entry's path; "" when the bundle identifier is not a plain file name
  // (letters, digits, '.', '-', '_', not starting with '.').
  static std::string EntryPath(const std::string& bundleId);
  // On: writes the entry that runs the launcher (a bundle folder, whose program is
  // "Contents/MacOS/<name without .app>", or a program), replacing any old one whole.
  // Off: removes the entry; one that is not there is not a failure.
  // False, with *reason, when it could not be done.
  static bool SetEnabled(const std::string& bundleId, const std::string& launcher, bool on, std::string* reason);
  static bool IsEnabled(const std::string& bundleId);
  // The Exec value that runs the program: quoted as the Desktop Entry rules ask and
  // escaped as one of their string values; "" when the path cannot be written there
  // (a control character, or a '%', which the sessions' runners do not read back).
  static std::string ExecValue(const std::string& program);
};

}  // namespace platform
