#pragma once
// The calls the UI foundation makes upwards, to code built above it: the interface
// language code the data-container adaptor keeps, the names of the role permissions,
// and the signed-in user's id. The layers above install their implementations at
// start-up; tests install fakes (tests/support/UiFakes.h). Until one is installed the
// calls answer nothing: no code, no names and no user.
#include <cstdint>
#include <optional>
#include <string>

// The current interface language code of the data-container adaptor
// (str_appLanCodeString): written by the shell and the settings, read by the strings.
class IAppLanguageStore {
 public:
  virtual ~IAppLanguageStore() = default;
  virtual std::string appLanCodeString() const = 0;
  virtual void setAppLanCodeString(const std::string& code) = 0;
};

// The role-permission adaptor's name of a permission type (1-based); nothing when none.
class IRolePermissionNames {
 public:
  virtual ~IRolePermissionNames() = default;
  virtual std::optional<std::string> permissionName(long long type) const = 0;
};

// The signed-in user's record of the front services (KQDataManager's myUserInfo).
class ISignedInUser {
 public:
  virtual ~ISignedInUser() = default;
  virtual int64_t userId() const = 0;
};

class UiServices {
 public:
  static IAppLanguageStore* languageStore();
  static void setLanguageStore(IAppLanguageStore* store);
  static IRolePermissionNames* permissionNames();
  static void setPermissionNames(IRolePermissionNames* names);
  static ISignedInUser* signedInUser();
  static void setSignedInUser(ISignedInUser* user);
};
