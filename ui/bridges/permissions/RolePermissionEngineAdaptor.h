#pragma once
// The user interface's questions to the room's role-permission engine, and its updates
// of the engine's tables. Unless one is set, the engine is the container's current one,
// looked up at every call (a room change replaces it), so the adaptor never holds a
// pointer that outlived its room; without an engine every answer is NO, nil, 0 or an
// empty container. Also the permission names the foundation's observers ask for.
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
#include "ui/bridges/objects/RolePermissionObjects.h"
#include "ui/foundation/models/RoomUserObjects.h"
#include "ui/foundation/support/UiServices.h"

class RolePermissionEngine;

class RolePermissionEngineAdaptor final : public NSObject, public IRolePermissionNames {
 public:
  // The engine has the server's role tables.
  bool isRolePermissionEngineCompleted() const;
  // A new string with the name, nil when the engine has none for the type.
  std::shared_ptr<NSMutableString> getRolePermissionStringWithType(long long type) const;
  std::optional<std::string> permissionName(long long type) const override;

  // type: the 1-based permission type; user 0 is the local user.
  bool checkUserPermissionWithType(long long type, uint32_t user) const;
  bool checkUserPermissionWithType(long long type, const RoomUserInfoObj* user) const;
  // role nil: the local user's role.
  bool checkRolePermissionWithType(long long type, const NSString* role) const;
  // Fill `results` with one number (0 or 1) per requested type, in order; answer the
  // engine's result (results emptied and left so when it fails).
  bool checkUserPermissionWithRet(NSMutableArray* results, const NSArray* permissions, uint32_t user) const;
  bool checkUserPermissionWithRet(NSMutableArray* results, const NSArray* permissions,
                                  const RoomUserInfoObj* user) const;
  bool checkRolePermissionWithRet(NSMutableArray* results, const NSArray* permissions, const NSString* role) const;

  // New arrays of new strings: the manager roles, the other roles.
  std::shared_ptr<NSMutableArray> getSystemRoleSet() const;
  std::shared_ptr<NSMutableArray> getMeetingRoleSet() const;
  // The engine's roles as RoleInfoObj, in order; its permission tree, name to RolePermissionInfoObj.
  std::shared_ptr<NSMutableArray> getRoleInfoList() const;
  std::shared_ptr<NSMutableDictionary> getRolePermissionInfoMap() const;

  void updateInitCompletedWithRoleInfoList(const NSArray* roles, const NSDictionary* permissions) const;
  bool updateRolePermissionWithRolePermissionData(const RolePermissionDataObj* data, const NSString* role) const;
  bool updateRolePermissionWithMultiRolePermissionData(const NSArray* data, const NSArray* roles) const;

  // The engine answering; null follows the container's current one.
  RolePermissionEngine* rolePermissionEngine() const;
  void setRolePermissionEngine(RolePermissionEngine* engine) { m_engine = engine; }

  // The process-wide permission-name table and role tests (no engine needed).
  static void initRolePermissionStringTable();
  // An unknown name is appended to the table and gets the next number.
  static uint32_t getRolePermissionWithPer(const NSString* name);
  static bool isSupperManagerWithRole(const NSString* role);
  // Any of the manager roles of getSystemRoleSet.
  static bool isManagerWithRole(const NSString* role);
  static bool isPresenterWithRole(const NSString* role);

  // The role codes in array order; elements that are no string are skipped.
  static std::vector<std::string> roleNames(const NSArray* roles);
  // The permission names as a set; elements that are no string are skipped.
  static std::set<std::string> permissionNames(const NSArray* permissions);

 private:
  RolePermissionEngine* m_engine = nullptr;
};
