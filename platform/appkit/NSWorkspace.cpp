/*
 * Lists running bundled programs, and raises or starts one on request. launchApplication resolves
 * the path first, compares it with a fresh list from runningApplications, and spawns a process
 * only when nothing matches. No list is kept between calls, so each launch judges by the processes
 * of that moment.
 */
#include "platform/appkit/NSWorkspace.h"

#include <sys/stat.h>

#include <climits>
#include <cstdlib>

#include "platform/appkit/WindowActivation.h"
#include "platform/foundation/NSBundle.h"
#include "platform/process_list.h"
#include "platform/spawn_detached.h"

namespace {

bool IsFolder(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Links resolved, as /proc gives a running program's path; as it stands when it does
// not exist.
std::string Canonical(const std::string& path) {
  char resolved[PATH_MAX];
  if (realpath(path.c_str(), resolved)) return resolved;
  // realpath fails for a missing path; the text is then kept without its trailing slashes, so
  // "/a/b//" becomes "/a/b" while "/" stays.
  std::string trimmed = path;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  return trimmed;
}

// The program a bundle folder starts.
std::string ExecutableOfBundle(const std::string& bundlePath) {
  auto bundle = NSBundle::bundleWithPath(bundlePath);
  std::string name = bundle ? bundle->infoValue("CFBundleExecutable") : "";
  // A missing name, or one with a slash that could lead out of Contents/MacOS, gives way to the
  // folder's: "/opt/Foo.app" yields "/opt/Foo.app/Contents/MacOS/Foo".
  if (name.empty() || name.find('/') != std::string::npos) {
    const size_t slash = bundlePath.find_last_of('/');
    name = slash == std::string::npos ? bundlePath : bundlePath.substr(slash + 1);
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".app") == 0) name.resize(name.size() - 4);
  }
  return bundlePath + "/Contents/MacOS/" + name;
}

}  // namespace

std::shared_ptr<NSWorkspace> NSWorkspace::sharedWorkspace() {
  static const auto workspace = std::make_shared<NSWorkspace>();
  return workspace;
}

std::vector<std::shared_ptr<NSRunningApplication>> NSWorkspace::runningApplications() const {
  std::vector<std::shared_ptr<NSRunningApplication>> applications;
  for (const auto& process : platform::ListOwnProcesses()) {
    const std::string bundlePath = NSBundle::bundlePathOfExecutable(process.executable);
    // Programs outside a bundle are dropped here, so launchApplication finds no match for them and
    // starts another copy.
    if (bundlePath.empty()) continue;
    auto bundle = NSBundle::bundleWithPath(bundlePath);
    applications.push_back(std::make_shared<NSRunningApplication>(
        process.pid, bundle ? bundle->infoValue("CFBundleIdentifier") : "", bundlePath, process.executable));
  }
  return applications;
}

bool NSWorkspace::launchApplication(const std::string& path, std::string* reason) const {
  const std::string target = Canonical(path);
  const bool isBundle = IsFolder(target);
  for (const auto& running : runningApplications()) {
    if (isBundle ? running->bundleURL() != target : running->executableURL() != target) continue;
    if (platform::ActivateWindowsOfProcess(running->processIdentifier(), reason) > 0) return true;
    *reason = "could not bring " + target + " forward: " + *reason;
    // The first match decides: when its windows cannot be raised, the call fails rather than
    // starting a second copy.
    return false;
  }
  const std::string executable = isBundle ? ExecutableOfBundle(target) : target;
  return platform::SpawnDetached(executable, reason) != 0;
}
