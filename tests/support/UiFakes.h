#pragma once
// Settable stand-ins for what the UI foundation asks of the layers above it, and a
// driver that replays the language steps of the application shell and the settings:
// the launch choice, the shell's first observer of kAppLanguageChanged, and a pick in
// the settings. Main thread only.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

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
  int64_t userId() const override { return id; }
  int64_t id = 0;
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
