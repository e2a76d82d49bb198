#include "platform/appkit/NSApplication.h"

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

void NSApplication::windowBecameKey(const std::shared_ptr<NSWindow>& window) { m_keyWindow = window; }

void NSApplication::sendEvent(const NSEvent& event) {
  auto window = event.window();
  if (!window && (event.type() == NSEventType::kKeyDown || event.type() == NSEventType::kKeyUp)) window = keyWindow();
  if (window) window->sendEvent(event);
}

bool NSApplication::sendAction(const std::string& action, const std::shared_ptr<NSResponder>& target, const Id& sender) {
  if (target) return target->performAction(action, sender);
  if (auto window = keyWindow()) {
    if (window->firstResponder()->tryToPerform(action, sender)) return true;
    if (window->performAction(action, sender)) return true;
  }
  return performAction(action, sender);
}

void NSApplicationDelegate::applicationDidFinishLaunching(const std::shared_ptr<NSNotification>&) {}
void NSApplicationDelegate::applicationWillTerminate(const std::shared_ptr<NSNotification>&) {}

void NSApplication::terminate(const Id&) {
  if (m_terminated) return;
  if (m_delegate)
    m_delegate->applicationWillTerminate(
        std::make_shared<NSNotification>("NSApplicationWillTerminateNotification", shared_from_this(), nullptr));
  m_terminated = true;
}

void NSApplication::run() {
  auto self = std::static_pointer_cast<NSApplication>(shared_from_this());
  NSRunLoop::post([self] {
    if (self->m_delegate)
      self->m_delegate->applicationDidFinishLaunching(
          std::make_shared<NSNotification>("NSApplicationDidFinishLaunchingNotification", self, nullptr));
  });
  while (!m_terminated) NSRunLoop::runUntil([this] { return m_terminated; }, 60 * 60 * 1000);
}

namespace {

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
