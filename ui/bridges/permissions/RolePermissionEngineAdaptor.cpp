#include "ui/bridges/permissions/RolePermissionEngineAdaptor.h"

#include <limits>

#include "clientcommon/meetingcore/IConfDataContainer.h"
#include "clientcommon/meetingcore/RolePermissionEngine.h"

IRolePermissionEngine* RolePermissionEngineAdaptor::Engine() {
  IConfDataContainer* container = IConfDataContainer::GetInstance();
  return container ? container->GetRolePermissionEngine() : nullptr;
}

namespace {

// A type outside the engine's index range names nothing.
bool ValidType(long long type) { return type > 0 && type <= std::numeric_limits<uint32_t>::max(); }

}  // namespace

bool RolePermissionEngineAdaptor::checkUserPermissionWithType(long long type, uint32_t user) const {
  IRolePermissionEngine* engine = Engine();
  return engine && ValidType(type) && engine->CheckUserPermission(uint32_t(type), user);
}

std::optional<std::string> RolePermissionEngineAdaptor::permissionName(long long type) const {
  IRolePermissionEngine* engine = Engine();
  const char* name = engine && ValidType(type) ? engine->GetPermissionName(uint32_t(type)) : nullptr;
  if (!name) return std::nullopt;
  return std::string(name);
}

std::shared_ptr<NSMutableString> RolePermissionEngineAdaptor::getRolePermissionStringWithType(long long type) const {
  auto name = permissionName(type);
  return name ? NSMutableString::make(*name) : nullptr;
}

std::vector<std::string> RolePermissionEngineAdaptor::roleNames(const NSArray* roles) {
  std::vector<std::string> names;
  if (roles)
    for (const Id& item : roles->items())
      if (auto text = ns_cast<NSString>(item)) names.push_back(text->utf8());
  return names;
}

std::set<std::string> RolePermissionEngineAdaptor::permissionNames(const NSArray* permissions) {
  std::set<std::string> names;
  if (permissions)
    for (const Id& item : permissions->items())
      if (auto text = ns_cast<NSString>(item)) names.insert(text->utf8());
  return names;
}
