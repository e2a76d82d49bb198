#pragma once
// The application object: its windows, the key window, the routing of events to the
// window they belong to, and actions sent to a target or along the key window's
// responder chain (then the window, then the application).
// The program's entry, NSApplicationMain, makes the application object and its delegate
// by the class names of the main bundle's information dictionary and runs the main run
// loop until terminate:.
// Leaves out: menus, the dock, activation, modal sessions.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/NSWindow.h"

class NSNotification;

// What the application tells its delegate; both default to doing nothing.
class NSApplicationDelegate : public NSObject {
 public:
  virtual void applicationDidFinishLaunching(const std::shared_ptr<NSNotification>& notification);
  virtual void applicationWillTerminate(const std::shared_ptr<NSNotification>& notification);
};

class NSApplication : public NSResponder {
 public:
  // The application object; a subclass installs itself with setShared before first use.
  static std::shared_ptr<NSApplication> shared();
  static void setShared(const std::shared_ptr<NSApplication>& app);

  std::shared_ptr<NSWindow> keyWindow() const { return m_keyWindow.lock(); }
  void windowBecameKey(const std::shared_ptr<NSWindow>& window);
  virtual void sendEvent(const NSEvent& event);
  // A nil target means the responder chain; true when someone performed it.
  bool sendAction(const std::string& action, const std::shared_ptr<NSResponder>& target, const Id& sender);

  // Held strongly here (the platform's main interface keeps its delegate alive).
  void setDelegate(std::shared_ptr<NSApplicationDelegate> delegate) { m_delegate = std::move(delegate); }
  const std::shared_ptr<NSApplicationDelegate>& delegate() const { return m_delegate; }
  // Tells the delegate, then ends run; the platform's process then exits with 0, the
  // stand-in's NSApplicationMain returns the termination status.
  void terminate(const Id& sender);
  bool isTerminated() const { return m_terminated; }
  // What NSApplicationMain returns after terminate:; 0 unless set.
  void setTerminationStatus(int status) { m_terminationStatus = status; }
  int terminationStatus() const { return m_terminationStatus; }
  // Tells the delegate launching finished, then runs the main run loop until terminate:.
  void run();

 private:
  std::weak_ptr<NSWindow> m_keyWindow;
  std::shared_ptr<NSApplicationDelegate> m_delegate;
  bool m_terminated = false;
  int m_terminationStatus = 0;
};

// The classes NSApplicationMain may make, by name: the platform finds them by reflection,
// the stand-in by this registry, which the program fills before calling it.
void NSRegisterApplicationClass(const std::string& name, std::function<std::shared_ptr<NSApplication>()> make);
void NSRegisterDelegateClass(const std::string& name, std::function<std::shared_ptr<NSApplicationDelegate>()> make);

// The main bundle's "NSPrincipalClass" (default NSApplication) becomes the application
// object and "NSApplicationDelegateClass" its delegate; then run. Returns the termination
// status, or 1 when a named class is not registered.
int NSApplicationMain(int argc, char** argv);
