/*
 * Turns a property list in the launcher's bundle into one launch request, then ends the launcher.
 * applicationDidFinishLaunching checks the configuration step by step; the first failed check
 * leaves through EndWithFailure, and only a complete configuration reaches runMainApp. That method
 * prefers a running instance to the program in the client's own folder, and calls terminate on
 * success and failure alike. A failure status is set before terminate is called.
 */
#include "mac/launcher/AppDelegate.h"

#include <cstdio>

#include "platform/appkit/NSWorkspace.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSValue.h"

namespace {

void Log(const std::string& line) { std::fprintf(stderr, "Wakerly: %s\n", line.c_str()); }

// A launcher that can do nothing ends at once, with status 1 and a line saying why.
void EndWithFailure(const std::string& line) {
  Log(line);
  auto app = NSApplication::shared();
  app->setTerminationStatus(1);
  app->terminate(app);
}

// A value that does not come back as a string gives an empty text, so the caller's one test for
// empty covers it too.
std::string TextValue(const NSDictionary& dict, const char* key) {
  auto value = ns_cast<NSString>(dict.objectForKey(key));
  return value ? value->utf8() : "";
}

}  // namespace

void AppDelegate::applicationDidFinishLaunching(const std::shared_ptr<NSNotification>&) {
  const std::string path = NSBundle::mainBundle()->pathForResource("WakerlyCfg", "plist");
  if (!NSFileManager::defaultManager()->fileExistsAtPath(path))
    return EndWithFailure("no configuration WakerlyCfg.plist in " + NSBundle::mainBundle()->bundlePath());
  auto config = NSDictionary::dictionaryWithContentsOfFile(path);
  if (!config) return EndWithFailure(path + " is not an XML property list holding a dictionary");
  const std::string appID = TextValue(*config, "appID");
  const std::string appName = TextValue(*config, "appName");
  if (appID.empty() || appName.empty()) return EndWithFailure(path + " lacks \"appID\" or \"appName\"");
  // A program of the client's MacOS folder, never a path that leads out of it.
  if (appName == "." || appName == ".." || appName.find('/') != std::string::npos)
    return EndWithFailure(path + ": \"appName\" is not a file name: " + appName);
  runMainApp(appID, appName);
}

void AppDelegate::runMainApp(const std::string& appID, const std::string& appName) {
  auto workspace = NSWorkspace::sharedWorkspace();
  std::string reason;
  bool done = false;
  bool found = false;
  for (const auto& running : workspace->runningApplications()) {
    if (running->bundleIdentifier().empty() || running->bundleIdentifier() != appID) continue;
    // Set whether or not the launch below works: when a running instance cannot be brought
    // forward, that failure is reported and the client's own folder is not tried.
    found = true;
    done = workspace->launchApplication(running->bundleURL(), &reason);
    break;
  }
  if (!found) {
    // The launcher lies at <client>/Contents/Library/LoginItems/Wakerly.app: three
    // components up is the client's Contents folder.
    std::string path = NSBundle::mainBundle()->bundlePath();
    // For /A/C.app/Contents/Library/LoginItems/Wakerly.app the cuts leave .../LoginItems,
    // .../Library and then /A/C.app/Contents.
    for (int i = 0; i < 3; ++i) path = path.substr(0, path.find_last_of('/'));
    path += "/MacOS/" + appName;
    done = workspace->launchApplication(path, &reason);
  }
  auto app = NSApplication::shared();
  if (!done) {
    Log("could not start or bring forward " + appID + ": " + reason);
    app->setTerminationStatus(1);
  }
  app->terminate(app);
}

void AppDelegate::applicationWillTerminate(const std::shared_ptr<NSNotification>&) {}
