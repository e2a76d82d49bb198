/*
 * Routes events and actions to windows and runs the loops that wait for them. sendEvent passes an
 * event through the monitors, then either queues it for a waiting tracking loop or hands it to
 * Dispatch, which picks the window and drops input barred by the innermost modal session. Tracking
 * loops, modal sessions and run wait by running the main run loop, so a handler may re-enter these
 * methods while an outer call is still waiting. NSApplicationMain builds the application and its
 * delegate from registered factories, which must be in place before it is called.
 */
#include "platform/appkit/NSApplication.h"

#include "platform/appkit/NSMenu.h"

#include <cstdio>
#include <map>

#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSRunLoop.h"

namespace {
std::shared_ptr<NSApplication>& Shared() {
  static std::shared_ptr<NSApplication> app;
  return app;
}
}  // namespace

std::shared_ptr<NSApplication> NSApplication::shared() {
  if (!Shared()) Shared() = std::make_shared<NSApplication>();
  return Shared();
}

void NSApplication::setShared(const std::shared_ptr<NSApplication>& app) { Shared() = app; }

void NSApplication::windowBecameKey(const std::shared_ptr<NSWindow>& window) {
  auto previous = m_keyWindow.lock();
  m_keyWindow = window;
  // The weak pointer is already renewed here; a window that was key before gets neither a redraw
  // nor a second delegate call.
  if (previous == window) return;
  // The strip moves to the new key window.
  if (m_mainMenu) {
    if (previous) previous->setViewsNeedDisplay();
    if (window) window->setViewsNeedDisplay();
  }
  // Last: the delegate may hand the key status on at once.
  if (window)
    if (auto delegate = window->delegate()) delegate->windowDidBecomeKey(*window);
}

void NSApplication::setMainMenu(const std::shared_ptr<NSMenu>& menu) {
  m_mainMenu = menu;
  if (auto key = keyWindow()) key->setViewsNeedDisplay();
}

void NSApplication::mainMenuChanged() {
  if (!m_mainMenu) return;
  if (auto key = keyWindow()) key->setViewsNeedDisplay();
}

// A monitor is its own removal token. The removed flag reaches a sendEvent that is walking a copy
// of the list, where erasing from m_monitors would not show.
struct NSApplication::Monitor final : public NSObject {
  uint64_t mask = 0;
  NSEvent::MonitorBlock block;
  bool removed = false;
};

std::vector<std::shared_ptr<NSWindow>> NSApplication::windows() const {
  std::vector<std::shared_ptr<NSWindow>> live;
  for (const auto& weak : m_windows)
    if (auto window = weak.lock()) live.push_back(window);
  return live;
}

namespace {
// Never destroyed: windows may still be made while statics go at exit.
NSApplication::WindowObserver& ProcessWindowObserver() {
  static auto* observer = new NSApplication::WindowObserver;
  return *observer;
}
}  // namespace

void NSApplication::addWindow(const std::shared_ptr<NSWindow>& window) {
  std::erase_if(m_windows, [](const std::weak_ptr<NSWindow>& w) { return w.expired(); });
  m_windows.push_back(window);
  if (auto& observer = ProcessWindowObserver()) observer(window);
}

void NSApplication::setWindowObserver(WindowObserver observer) { ProcessWindowObserver() = std::move(observer); }

Id NSApplication::addLocalMonitor(uint64_t mask, NSEvent::MonitorBlock block) {
  auto monitor = std::make_shared<Monitor>();
  monitor->mask = mask;
  monitor->block = std::move(block);
  m_monitors.push_back(monitor);
  return monitor;
}

void NSApplication::removeMonitor(const Id& token) {
  auto monitor = ns_cast<Monitor>(token);
  if (!monitor) return;
  monitor->removed = true;
  std::erase(m_monitors, monitor);
}

Id NSEvent::addLocalMonitorForEventsMatchingMask(uint64_t mask, MonitorBlock block) {
  return NSApplication::shared()->addLocalMonitor(mask, std::move(block));
}

void NSEvent::removeMonitor(const Id& monitor) { NSApplication::shared()->removeMonitor(monitor); }

const char* NSApplication::currentMode() const {
  return m_trackingMasks.empty() ? "NSDefaultRunLoopMode" : "NSEventTrackingRunLoopMode";
}

// Returns a queued match at once; otherwise it registers its mask, which makes sendEvent queue
// matching events, and runs the main run loop until one arrives or the time is up. Loops may nest,
// each with its own mask on the stack.
std::shared_ptr<NSEvent> NSApplication::nextEventMatchingMask(uint64_t mask, uint32_t timeoutMs) {
  auto take = [this, mask]() -> std::shared_ptr<NSEvent> {
    for (auto it = m_trackedEvents.begin(); it != m_trackedEvents.end(); ++it) {
      if (!(mask & NSEventMaskFromType((*it)->type()))) continue;
      auto event = *it;
      m_trackedEvents.erase(it);
      return event;
    }
    return nullptr;
  };
  if (auto event = take()) return event;
  m_trackingMasks.push_back(mask);
  std::shared_ptr<NSEvent> event;
  // The predicate runs more than once: it takes one event at most.
  NSRunLoop::runNestedUntil(
      [&] {
        if (!event) event = take();
        return static_cast<bool>(event);
      },
      timeoutMs);
  m_trackingMasks.pop_back();
  // Only the outermost loop posts the drain, and the flag keeps a second one from being posted
  // while the first is pending.
  if (m_trackingMasks.empty() && !m_trackedEvents.empty() && !m_drainPosted) {
    // What came after the event that ended the loop goes to its windows once no loop
    // waits any more (a loop that calls again at once takes it first).
    m_drainPosted = true;
    std::weak_ptr<NSApplication> weak = std::static_pointer_cast<NSApplication>(shared_from_this());
    NSRunLoop::post([weak] {
      if (auto app = weak.lock()) app->DrainTrackedEvents();
    });
  }
  return event;
}

void NSApplication::DrainTrackedEvents() {
  m_drainPosted = false;
  // One at a time: a press dispatched here may start a loop that takes the rest.
  while (m_trackingMasks.empty() && !m_trackedEvents.empty()) {
    auto event = m_trackedEvents.front();
    // Off the queue before the dispatch, since a handler may enter nextEventMatchingMask and
    // change the queue.
    m_trackedEvents.erase(m_trackedEvents.begin());
    Dispatch(*event);
  }
}

void NSApplication::sendEvent(const NSEvent& in) {
  // Monitors and the tracking queue need shared ownership, so an event not held by a shared_ptr
  // leaves this null, skips both and goes on to Dispatch.
  auto held = std::const_pointer_cast<NSEvent>(std::static_pointer_cast<const NSEvent>(in.weak_from_this().lock()));
  if (held && !m_monitors.empty()) {
    // Walks a copy, because a block may add or remove monitors. A block receives what the one
    // before it returned; a null result swallows the event before the mouse location is updated or
    // the event dispatched.
    for (const auto& monitor : std::vector(m_monitors)) {
      if (monitor->removed || !(monitor->mask & NSEventMaskFromType(held->type()))) continue;
      held = monitor->block(held);
      if (!held) return;
    }
  }
  const NSEvent& event = held ? *held : in;
  if (NSEventMaskFromType(event.type()) &
      (NSEventMaskFromType(NSEventType::kLeftMouseDown) | NSEventMaskFromType(NSEventType::kRightMouseDown) |
       NSEventMaskFromType(NSEventType::kLeftMouseUp) | NSEventMaskFromType(NSEventType::kRightMouseUp) |
       NSEventMaskFromType(NSEventType::kMouseMoved)))
    NSEvent::setMouseLocation(event.locationOnScreen());
  // Only the innermost loop's mask counts: an event named just by an outer loop is dispatched to
  // its window.
  if (held && !m_trackingMasks.empty() && (m_trackingMasks.back() & NSEventMaskFromType(event.type()))) {
    m_trackedEvents.push_back(held);
    return;
  }
  Dispatch(event);
}

// Key events without a window go to the key window; other events without one are dropped.
// kMouseExited passes the modal check, so a window behind can still learn that the mouse left it.
void NSApplication::Dispatch(const NSEvent& event) {
  auto window = event.window();
  if (!window && (event.type() == NSEventType::kKeyDown || event.type() == NSEventType::kKeyUp)) window = keyWindow();
  if (!window) return;
  // A modal window keeps the user's input from the windows behind it.
  if (!m_modalSessions.empty() && event.type() != NSEventType::kMouseExited)
    for (const auto& behind : m_modalSessions.back()->behind)
      if (behind.lock() == window) return;
  // Nested: a modal session run from a handler dispatches events of its own.
  const NSEvent* outer = m_currentEvent;
  m_currentEvent = &event;
  window->sendEvent(event);
  m_currentEvent = outer;
}

// An explicit target has the final say, even when it answers false. Without one the order is first
// responder, key window, application, delegate, ending at the first that answers true; with no key
// window the search starts at the application.
bool NSApplication::sendAction(const std::string& action, const std::shared_ptr<NSResponder>& target, const Id& sender) {
  if (target) return target->performAction(action, sender);
  if (auto window = keyWindow()) {
    if (window->firstResponder()->tryToPerform(action, sender)) return true;
    if (window->performAction(action, sender)) return true;
  }
  if (performAction(action, sender)) return true;
  return m_delegate && m_delegate->performAction(action, sender);
}

void NSApplicationDelegate::applicationWillFinishLaunching(const std::shared_ptr<NSNotification>&) {}
void NSApplicationDelegate::applicationDidFinishLaunching(const std::shared_ptr<NSNotification>&) {}
NSApplicationDelegate::TerminateReply NSApplicationDelegate::applicationShouldTerminate(
    const std::shared_ptr<NSApplication>&) {
  return TerminateReply::kTerminateNow;
}
void NSApplicationDelegate::applicationWillTerminate(const std::shared_ptr<NSNotification>&) {}
bool NSApplicationDelegate::applicationShouldHandleReopen(const std::shared_ptr<NSApplication>&, bool) { return true; }
bool NSApplicationDelegate::performAction(const std::string&, const Id&) { return false; }

// kTerminateLater and kTerminateCancel both leave m_terminated false, so run goes on; after the
// former, replyToApplicationShouldTerminate(true) completes the end. Once terminated, further
// calls do not ask the delegate again.
void NSApplication::terminate(const Id&) {
  if (m_terminated) return;
  using Reply = NSApplicationDelegate::TerminateReply;
  const Reply reply = m_delegate ? m_delegate->applicationShouldTerminate(
                                       std::static_pointer_cast<NSApplication>(shared_from_this()))
                                 : Reply::kTerminateNow;
  if (reply == Reply::kTerminateNow) FinishTermination();
}

void NSApplication::replyToApplicationShouldTerminate(bool shouldTerminate) {
  if (shouldTerminate && !m_terminated) FinishTermination();
}

// The delegate hears of the end before the flag is set, because the flag is what ends run and the
// modal loops.
void NSApplication::FinishTermination() {
  if (m_delegate)
    m_delegate->applicationWillTerminate(
        std::make_shared<NSNotification>("NSApplicationWillTerminateNotification", shared_from_this(), nullptr));
  m_terminated = true;
}

void NSApplication::setURLEventHandler(URLEventHandler handler) {
  m_urlHandler = std::move(handler);
  if (!m_urlHandler) return;
  std::vector<std::string> waiting;
  // Emptied before delivery, so a waiting URL is handed over once, in arrival order, even if a
  // handler is installed again later.
  waiting.swap(m_waitingUrls);
  for (const std::string& url : waiting) m_urlHandler(url);
}

void NSApplication::deliverURLEvent(const std::string& url) {
  if (m_urlHandler)
    m_urlHandler(url);
  else
    m_waitingUrls.push_back(url);
}

void NSApplication::deliverReopen() {
  bool visible = false;
  for (const auto& window : windows()) visible = visible || window->isVisible();
  if (m_delegate)
    m_delegate->applicationShouldHandleReopen(std::static_pointer_cast<NSApplication>(shared_from_this()), visible);
}

// applicationWillFinishLaunching is called before the loop starts, while
// applicationDidFinishLaunching is posted and so runs from the loop. One runUntil call is given an
// hour at most, hence the surrounding while.
void NSApplication::run() {
  auto self = std::static_pointer_cast<NSApplication>(shared_from_this());
  if (m_delegate)
    m_delegate->applicationWillFinishLaunching(
        std::make_shared<NSNotification>("NSApplicationWillFinishLaunchingNotification", self, nullptr));
  NSRunLoop::post([self] {
    if (self->m_delegate)
      self->m_delegate->applicationDidFinishLaunching(
          std::make_shared<NSNotification>("NSApplicationDidFinishLaunchingNotification", self, nullptr));
  });
  while (!m_terminated) NSRunLoop::runUntil([this] { return m_terminated; }, 60 * 60 * 1000);
}

namespace {

// One table per class type, built on first use, so registration works even during static
// initialisation.
template <class T>
std::map<std::string, std::function<std::shared_ptr<T>()>>& Registry() {
  static std::map<std::string, std::function<std::shared_ptr<T>()>> classes;
  return classes;
}

}  // namespace

void NSRegisterApplicationClass(const std::string& name, std::function<std::shared_ptr<NSApplication>()> make) {
  Registry<NSApplication>()[name] = std::move(make);
}

void NSRegisterDelegateClass(const std::string& name, std::function<std::shared_ptr<NSApplicationDelegate>()> make) {
  Registry<NSApplicationDelegate>()[name] = std::move(make);
}

// An empty NSPrincipalClass selects plain NSApplication without the registry. A factory that
// yields null ends with 1, like an unknown name. setShared comes before the delegate is made, so a
// delegate factory calling shared() gets this application.
int NSApplicationMain(int, char**) {
  auto bundle = NSBundle::mainBundle();
  std::string appClass = bundle->infoValue("NSPrincipalClass");
  if (appClass.empty()) appClass = "NSApplication";
  std::shared_ptr<NSApplication> app;
  if (appClass == "NSApplication") {
    app = std::make_shared<NSApplication>();
  } else if (auto found = Registry<NSApplication>().find(appClass); found != Registry<NSApplication>().end()) {
    app = found->second();
  }
  if (!app) {
    std::fprintf(stderr, "NSApplicationMain: no application class %s\n", appClass.c_str());
    return 1;
  }
  NSApplication::setShared(app);
  const std::string delegateClass = bundle->infoValue("NSApplicationDelegateClass");
  if (!delegateClass.empty()) {
    auto found = Registry<NSApplicationDelegate>().find(delegateClass);
    if (found == Registry<NSApplicationDelegate>().end()) {
      std::fprintf(stderr, "NSApplicationMain: no delegate class %s\n", delegateClass.c_str());
      return 1;
    }
    app->setDelegate(found->second());
  }
  app->run();
  return app->terminationStatus();
}

// Blocks the caller in a nested loop while the session is on the stack. A stop only sets the
// session's flag and code; the session leaves the stack here, once the loop has returned.
long NSApplication::runModalForWindow(const std::shared_ptr<NSWindow>& window) {
  if (!window) return kModalResponseAbort;
  if (runsModalSession(*window)) return kModalResponseAbort;
  auto session = std::make_shared<ModalSession>();
  session->window = window;
  // Fixed once at the start, so a window opened later stays usable. With windows A, B and a sheet
  // on B visible, a session on B bars only A.
  for (const auto& other : windows())
    if (other != window && other->isVisible() && other->sheetParent() != window) session->behind.push_back(other);
  // Stands when no stop call comes, for example when the application terminates first.
  session->code = kModalResponseAbort;
  m_modalSessions.push_back(session);
  window->makeKeyAndOrderFront();
  NSRunLoop::runNestedUntil([&] { return session->stopped || m_terminated; }, kDistantFuture);
  std::erase(m_modalSessions, session);
  return session->code;
}

void NSApplication::stopModalWithCode(long code) {
  if (m_modalSessions.empty()) return;
  auto& session = m_modalSessions.back();
  // The first stop wins: a later code does not replace it while the loop has yet to return.
  if (session->stopped) return;
  session->stopped = true;
  session->code = code;
}

void NSApplication::stopModalForWindow(const NSWindow& window, long code) {
  for (const auto& session : m_modalSessions) {
    if (session->stopped || session->window.lock().get() != &window) continue;
    session->stopped = true;
    session->code = code;
  }
}

// A stopped session still counts until its loop has returned, so runModalForWindow refuses the
// window until then.
bool NSApplication::runsModalSession(const NSWindow& window) const {
  for (const auto& session : m_modalSessions)
    if (session->window.lock().get() == &window) return true;
  return false;
}

// Also nil when the innermost session's window has been released.
std::shared_ptr<NSWindow> NSApplication::modalWindow() const {
  return m_modalSessions.empty() ? nullptr : m_modalSessions.back()->window.lock();
}
