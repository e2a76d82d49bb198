#pragma once
// The workspace: the running applications of this user and launching or bringing one
// forward. A running application is a process of the same real uid whose executable
// lies in a bundle-shaped folder ("<bundle>/Contents/MacOS/<program>" beside
// "<bundle>/Contents/Info.plist"); its bundle identifier is that list's
// CFBundleIdentifier ("" when it has none, which never matches an identifier).
// Leaves out: notifications, hiding, icons, URLs other than file paths.
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

#include "platform/foundation/NSObject.h"

class NSRunningApplication final : public NSObject {
 public:
  NSRunningApplication(pid_t pid, std::string bundleIdentifier, std::string bundlePath, std::string executable)
      : m_pid(pid), m_bundleIdentifier(std::move(bundleIdentifier)), m_bundlePath(std::move(bundlePath)),
        m_executable(std::move(executable)) {}
  pid_t processIdentifier() const { return m_pid; }
  const std::string& bundleIdentifier() const { return m_bundleIdentifier; }
  // The bundle's folder (the platform gives a file URL; its path is what callers use).
  const std::string& bundleURL() const { return m_bundlePath; }
  const std::string& executableURL() const { return m_executable; }

 private:
  pid_t m_pid;
  std::string m_bundleIdentifier;
  std::string m_bundlePath;
  std::string m_executable;
};

class NSWorkspace final : public NSObject {
 public:
  static std::shared_ptr<NSWorkspace> sharedWorkspace();
  // In ascending pid order, so that "the first one listed" is the oldest process.
  std::vector<std::shared_ptr<NSRunningApplication>> runningApplications() const;
  // A bundle folder or an executable. When a running application is that bundle or runs
  // that executable, its windows are brought forward (the lowest pid's); otherwise the
  // program is started on its own (the bundle's CFBundleExecutable, or the bundle's name
  // without ".app"). False, with *reason, when neither could be done.
  bool launchApplication(const std::string& path, std::string* reason) const;
};
