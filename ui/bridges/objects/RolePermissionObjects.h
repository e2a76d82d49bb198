#pragma once
// The role-permission engine's records as the user interface holds them: a role with
// its permission names, one node of the permission tree, and one grant or withdrawal.
// Every text and set starts empty. Main thread only.
#include <cstdint>
#include <memory>

#include "platform/foundation/NSString.h"
#include "platform/foundation/NSValue.h"

class RoleInfoObj final : public NSObject {
 public:
  std::shared_ptr<NSMutableString> code = NSMutableString::make();
  std::shared_ptr<NSMutableSet> permissions = NSMutableSet::make();
};

class RolePermissionInfoObj final : public NSObject {
 public:
  RolePermissionInfoObj() = default;
  // Keeps the given string objects themselves, not copies.
  RolePermissionInfoObj(int64_t type, std::shared_ptr<NSMutableString> codeText,
                        std::shared_ptr<NSMutableString> parentText);

  int64_t rolePermissionType = 0;
  std::shared_ptr<NSMutableString> code = NSMutableString::make();
  std::shared_ptr<NSMutableString> parent = NSMutableString::make();
  std::shared_ptr<NSMutableSet> sub = NSMutableSet::make();
};

class RolePermissionDataObj final : public NSObject {
 public:
  int64_t rolePermissionType = 0;
  bool status = false;  // true grants, false withdraws
};
