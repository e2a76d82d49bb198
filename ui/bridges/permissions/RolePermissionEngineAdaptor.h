#pragma once
// The user interface's questions to the room's role-permission engine. The engine is
// the container's current one, looked up at every call (a room change replaces it), so
// the adaptor never holds a pointer that outlived its room; without one every answer is
// false or nil. Also the permission names the foundation's observers ask for.
//
// Threads: main thread only, like the engine.
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/foundation/NSString.h"
#include "platform/foundation/NSValue.h"
#include "ui/foundation/support/UiServices.h"

class IRolePermissionEngine;

class RolePermissionEngineAdaptor final : public NSObject, public IRolePermissionNames {
 public:
  // type: the 1-based permission type; user 0 is the local user.
  bool checkUserPermissionWithType(long long type, uint32_t user) const;
  // A new string with the name, nil when the engine has none for the type.
  std::shared_ptr<NSMutableString> getRolePermissionStringWithType(long long type) const;
  std::optional<std::string> permissionName(long long type) const override;

  // The role codes in array order; elements that are no string are skipped.
  static std::vector<std::string> roleNames(const NSArray* roles);
  // The permission names as a set; elements that are no string are skipped.
  static std::set<std::string> permissionNames(const NSArray* permissions);

 private:
  static IRolePermissionEngine* Engine();
};
