#pragma once
// The launcher's delegate: when launching finished, reads which application to start
// from the bundle's "WakerlyCfg.plist", brings a running instance of it forward or starts
// it from the enclosing bundle, and ends the launcher.
#include <memory>
#include <string>

#include "platform/appkit/NSApplication.h"

class NSWindow;

class AppDelegate final : public NSApplicationDelegate {
 public:
  void applicationDidFinishLaunching(const std::shared_ptr<NSNotification>& notification) override;
  // Starts or activates the application, then terminates the launcher: with status 0
  // when that worked, 1 when it did not.
  void runMainApp(const std::string& appID, const std::string& appName);
  void applicationWillTerminate(const std::shared_ptr<NSNotification>& notification) override;

  // The main interface's window; the launcher's logic does not use it.
  std::weak_ptr<NSWindow> window;
};
