#pragma once
// Settable stand-ins for what the UI foundation asks of the layers above it, and a
// driver that replays the language steps of the application shell and the settings:
// the launch choice, the shell's first observer of kAppLanguageChanged, and a pick in
// the settings. The fakes of the services a join from a list calls record each call,
// in order, into one shared list. Main thread only.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/appkit/NSApplication.h"
#include "platform/appkit/NSWindow.h"
#include "platform/foundation/NSObject.h"
#include "ui/foundation/support/UiServices.h"

namespace testsupport {

class FakeLanguageStore final : public IAppLanguageStore {
 public:
  std::string appLanCodeString() const override { return code; }
  void setAppLanCodeString(const std::string& c) override { code = c; }
  std::string code;
  unsigned short storedLanguageId = 0;  // the system parameters' wLanguage
};

class FakePermissionNames final : public IRolePermissionNames {
 public:
  std::optional<std::string> permissionName(long long type) const override {
    auto found = names.find(type);
    if (found == names.end()) return std::nullopt;
    return found->second;
  }
  std::map<long long, std::string> names;
};

// The signed-in user; installs itself for its lifetime.
class FakeSignedInUser final : public ISignedInUser {
 public:
  FakeSignedInUser() { UiServices::setSignedInUser(this); }
  ~FakeSignedInUser() override { UiServices::setSignedInUser(nullptr); }
  FakeSignedInUser(const FakeSignedInUser&) = delete;
  FakeSignedInUser& operator=(const FakeSignedInUser&) = delete;
  int64_t userId() const override {
    if (calls) calls->push_back("userId");
    return id;
  }
  std::string userName() const override { return name; }
  std::string displayName() const override { return nickname; }
  int64_t id = 0;
  std::string name;
  std::string nickname;
  std::vector<std::string>* calls = nullptr;  // records "userId" when set
};

// The front services with a scriptable network state; installs itself for its lifetime.
class FakeFrontServices final : public IFrontServices {
 public:
  explicit FakeFrontServices(std::vector<std::string>* log = nullptr) : calls(log) {
    UiServices::setFrontServices(this);
  }
  ~FakeFrontServices() override { UiServices::setFrontServices(nullptr); }
  FakeFrontServices(const FakeFrontServices&) = delete;
  FakeFrontServices& operator=(const FakeFrontServices&) = delete;
  bool isEnableNetwork() override {
    Record("network");
    return network;
  }
  void saveLoginParam2Cache(const Id& loginParam) override {
    Record("cache");
    cached.push_back(loginParam);
  }
  bool isSupportOnline() override { return supportOnline; }
  int kq_JWPNetworkFeatureType() override { return featureType; }
  void releaseMeetingFrontManager() override { Record("releaseFrontManager"); }
  bool isSupportSVCServer() override { return svcServer; }
  uint32_t svc2MaxWidth() override { return svcMaxWidth; }
  uint32_t svc2MaxHeight() override { return svcMaxHeight; }
  uint32_t svc2Maxfr() override { return svcMaxFrameRate; }

  bool network = true;
  bool svcServer = false;
  uint32_t svcMaxWidth = 0, svcMaxHeight = 0, svcMaxFrameRate = 0;
  bool supportOnline = false;
  int featureType = 0;
  std::vector<Id> cached;
  std::vector<std::string>* calls;

 private:
  void Record(const char* call) {
    if (calls) calls->push_back(call);
  }
};

// The start-up room window; installs itself for its lifetime.
class FakeStartupRoomWindow final : public IStartupRoomWindow {
 public:
  explicit FakeStartupRoomWindow(std::vector<std::string>* log) : calls(log) { UiServices::setStartupRoomWindow(this); }
  ~FakeStartupRoomWindow() override { UiServices::setStartupRoomWindow(nullptr); }
  FakeStartupRoomWindow(const FakeStartupRoomWindow&) = delete;
  FakeStartupRoomWindow& operator=(const FakeStartupRoomWindow&) = delete;
  void setIsReconnectModel(bool reconnect) override {
    calls->push_back(reconnect ? "reconnect YES" : "reconnect NO");
  }
  void showKQWindow() override { calls->push_back("startup shown"); }
  // Records the call, then runs the room entry the test set (the front service's
  // kq_startupMeetingRoom: with the window's join completion).
  void startupMeetingRoom() override {
    calls->push_back("startup started");
    if (drive) drive();
  }
  std::vector<std::string>* calls;
  std::function<void()> drive;
};

// A new application object for its lifetime (a quit stays in it), then the old one again.
class FreshApplication {
 public:
  FreshApplication() : m_old(NSApplication::shared()) { NSApplication::setShared(std::make_shared<NSApplication>()); }
  ~FreshApplication() { NSApplication::setShared(m_old); }
  FreshApplication(const FreshApplication&) = delete;
  FreshApplication& operator=(const FreshApplication&) = delete;

 private:
  std::shared_ptr<NSApplication> m_old;
};

// The home window and the application step; installs itself for its lifetime.
class FakeHomeWindow final : public IHomeWindow {
 public:
  explicit FakeHomeWindow(std::vector<std::string>* log) : calls(log) { UiServices::setHomeWindow(this); }
  ~FakeHomeWindow() override { UiServices::setHomeWindow(nullptr); }
  FakeHomeWindow(const FakeHomeWindow&) = delete;
  FakeHomeWindow& operator=(const FakeHomeWindow&) = delete;
  int applicationStep() const override { return step; }
  void hideHomeWindow() override {
    calls->push_back("home hidden");
    hidden = true;
  }
  void setApplicationStep(int s) override {
    calls->push_back("step " + std::to_string(s));
    step = s;
  }
  void showHomeWindow() override { calls->push_back("home shown"); }
  void back2Login() override { calls->push_back("back to login"); }
  std::shared_ptr<NSWindow> homeWindow() const override { return window; }
  int step = 2;
  std::shared_ptr<NSWindow> window;  // nil unless the test gives the home window one
  bool hidden = false;
  std::vector<std::string>* calls;
};

// Installs the fakes for its lifetime and replays the shell's and the settings' steps.
class LanguageFlowDriver {
 public:
  LanguageFlowDriver();
  ~LanguageFlowDriver();
  // Launch: the stored id's code when the list has it, else the default language; then
  // the strings service re-reads its language.
  void initLanguage();
  // The shell's observer, registered before any window exists.
  void registerShellObserver();
  // Settings: maps the id through the language list; when its code differs, stores it,
  // sets the code and posts kAppLanguageChanged. False when nothing changed.
  bool pickLanguage(long long id);
  // The code of an id in the strings service's list, "" when none.
  static std::string codeForId(long long id);

  FakeLanguageStore store;
  FakePermissionNames permissions;

 private:
  std::shared_ptr<NSObject> m_shell;
};

}  // namespace testsupport
