#pragma once
// The application object: its windows, the key window, the routing of events to the
// window they belong to, and actions sent to a target or along the key window's
// responder chain (then the window, then the application).
// The program's entry, NSApplicationMain, makes the application object and its delegate
// by the class names of the main bundle's information dictionary and runs the main run
// loop until terminate:.
// The windows list holds every window made, in the order made, while it lives.
// Events: sendEvent runs the local monitors, then dispatches to the event's window;
// while a tracking loop waits in nextEventMatchingMask, the events its mask names are
// queued for it instead, and those it left when it ended go to their windows after it.
// The loop keeps draining the main queue meanwhile.
// Modal sessions: runModalForWindow shows the window and runs a nested loop of the main
// run loop until stopModal or until the window closes (on the virtual clock, until the
// queue is idle as well). Sessions nest; while one runs, mouse and key events meant for
// the windows that were on screen when the innermost began (the modal window, its sheet
// and what it opens later excepted) are dropped.
// The main menu: one item per top-level menu, each with its submenu, addressed by index.
// The key window draws it as a strip along its top (MenuBarStrip) and offers it the key
// equivalents its views did not take.
// Leaves out: the dock, activation, the standard hide and arrange actions.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/NSWindow.h"

class NSApplication;
class NSMenu;
class NSNotification;

// What the application tells and asks its delegate; the defaults do nothing, let the
// application terminate at once and leave a reopen to the application.
class NSApplicationDelegate : public NSObject {
 public:
  enum class TerminateReply { kTerminateCancel = 0, kTerminateNow = 1, kTerminateLater = 2 };
  virtual void applicationWillFinishLaunching(const std::shared_ptr<NSNotification>& notification);
  virtual void applicationDidFinishLaunching(const std::shared_ptr<NSNotification>& notification);
  virtual TerminateReply applicationShouldTerminate(const std::shared_ptr<NSApplication>& sender);
  virtual void applicationWillTerminate(const std::shared_ptr<NSNotification>& notification);
  // A second start asked for the application (the Dock click of the platform).
  virtual bool applicationShouldHandleReopen(const std::shared_ptr<NSApplication>& sender, bool hasVisibleWindows);
  // The last of the responder chain, after the application itself.
  virtual bool performAction(const std::string& action, const Id& sender);
};

class NSApplication : public NSResponder {
 public:
  // The application object; a subclass installs itself with setShared before first use.
  static std::shared_ptr<NSApplication> shared();
  static void setShared(const std::shared_ptr<NSApplication>& app);

  std::shared_ptr<NSWindow> keyWindow() const { return m_keyWindow.lock(); }
  std::shared_ptr<NSMenu> mainMenu() const { return m_mainMenu; }
  void setMainMenu(const std::shared_ptr<NSMenu>& menu);
  // Something the menu bar shows changed: the key window draws again.
  void mainMenuChanged();
  void windowBecameKey(const std::shared_ptr<NSWindow>& window);
  // The live windows, oldest first.
  std::vector<std::shared_ptr<NSWindow>> windows() const;
  void addWindow(const std::shared_ptr<NSWindow>& window);
  // Told of each window added from now on to whichever application object is shared
  // (one observer for the process; nil removes it): a display backend attaches windows
  // as they come instead of looking for them on a period.
  using WindowObserver = std::function<void(const std::shared_ptr<NSWindow>&)>;
  static void setWindowObserver(WindowObserver observer);
  virtual void sendEvent(const NSEvent& event);
  // The event its window is handling now; nil outside a dispatch (an action sent from
  // code, as performClick does).
  const NSEvent* currentEvent() const { return m_currentEvent; }

  // Takes the next event of the mask off the queue, running the main queue (the
  // tracking run-loop mode) until one comes or timeoutMs passes; nil then. On the
  // virtual clock it returns nil once the queue is idle instead of waiting.
  static constexpr uint32_t kDistantFuture = UINT32_MAX;
  std::shared_ptr<NSEvent> nextEventMatchingMask(uint64_t mask, uint32_t timeoutMs);
  // The run-loop mode: "NSDefaultRunLoopMode", or "NSEventTrackingRunLoopMode" while a
  // tracking loop waits.
  const char* currentMode() const;

  // Local monitors (NSEvent::addLocalMonitorForEventsMatchingMask).
  Id addLocalMonitor(uint64_t mask, NSEvent::MonitorBlock block);
  void removeMonitor(const Id& monitor);
  size_t monitorCount() const { return m_monitors.size(); }
  // A nil target means the responder chain; true when someone performed it.
  bool sendAction(const std::string& action, const std::shared_ptr<NSResponder>& target, const Id& sender);

  // Held strongly here (the platform's main interface keeps its delegate alive).
  void setDelegate(std::shared_ptr<NSApplicationDelegate> delegate) { m_delegate = std::move(delegate); }
  const std::shared_ptr<NSApplicationDelegate>& delegate() const { return m_delegate; }
  // Asks the delegate; unless it cancels, tells it, then ends run; the platform's process
  // then exits with 0, the stand-in's NSApplicationMain returns the termination status.
  // A later reply (kTerminateLater) ends it only through replyToApplicationShouldTerminate.
  void terminate(const Id& sender);
  void replyToApplicationShouldTerminate(bool shouldTerminate);

  // The get-URL event ('GURL'): a handler the delegate installs (the Apple event manager's
  // part), given the URL text. Events that come while none is installed wait for one.
  using URLEventHandler = std::function<void(const std::string& url)>;
  void setURLEventHandler(URLEventHandler handler);
  void deliverURLEvent(const std::string& url);
  // A reopen request: asks the delegate, answering whether a window is visible.
  void deliverReopen();
  bool isTerminated() const { return m_terminated; }
  // What NSApplicationMain returns after terminate:; 0 unless set.
  void setTerminationStatus(int status) { m_terminationStatus = status; }
  int terminationStatus() const { return m_terminationStatus; }
  // Modal sessions, innermost last. Answers the code given to stopModalWithCode
  // (kModalResponseStop from stopModal, kModalResponseAbort when the window closed or
  // the loop gave up). A window that already runs a session is refused at once (abort).
  static constexpr long kModalResponseStop = -1000;
  static constexpr long kModalResponseAbort = -1001;
  long runModalForWindow(const std::shared_ptr<NSWindow>& window);
  // Stops the innermost session.
  void stopModal() { stopModalWithCode(kModalResponseStop); }
  void stopModalWithCode(long code);
  // Stops the session of that window, innermost or not (its loop returns once the
  // loops nested in it have returned); nothing when it runs none.
  void stopModalForWindow(const NSWindow& window, long code);
  std::shared_ptr<NSWindow> modalWindow() const;
  bool runsModalSession(const NSWindow& window) const;

  // Tells the delegate launching will finish and has finished, then runs the main run
  // loop until terminate:.
  void run();

 private:
  struct Monitor;
  // To the event's window (keys without one to the key window); no monitors.
  void Dispatch(const NSEvent& event);
  void DrainTrackedEvents();
  std::weak_ptr<NSWindow> m_keyWindow;
  std::shared_ptr<NSMenu> m_mainMenu;
  std::vector<std::weak_ptr<NSWindow>> m_windows;
  std::vector<std::shared_ptr<Monitor>> m_monitors;
  std::vector<uint64_t> m_trackingMasks;  // one per waiting loop, innermost last
  std::vector<std::shared_ptr<NSEvent>> m_trackedEvents;
  const NSEvent* m_currentEvent = nullptr;
  bool m_drainPosted = false;
  std::shared_ptr<NSApplicationDelegate> m_delegate;
  struct ModalSession {
    std::weak_ptr<NSWindow> window;
    std::vector<std::weak_ptr<NSWindow>> behind;  // on screen when it began
    bool stopped = false;
    long code = 0;
  };
  std::vector<std::shared_ptr<ModalSession>> m_modalSessions;
  bool m_terminated = false;
  int m_terminationStatus = 0;
  URLEventHandler m_urlHandler;
  std::vector<std::string> m_waitingUrls;
  void FinishTermination();
};

// The classes NSApplicationMain may make, by name: the platform finds them by reflection,
// the stand-in by this registry, which the program fills before calling it.
void NSRegisterApplicationClass(const std::string& name, std::function<std::shared_ptr<NSApplication>()> make);
void NSRegisterDelegateClass(const std::string& name, std::function<std::shared_ptr<NSApplicationDelegate>()> make);

// The main bundle's "NSPrincipalClass" (default NSApplication) becomes the application
// object and "NSApplicationDelegateClass" its delegate; then run. Returns the termination
// status, or 1 when a named class is not registered.
int NSApplicationMain(int argc, char** argv);
