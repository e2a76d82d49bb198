/*
 * Copies role and permission records between the engine's standard containers and the interface's
 * collection objects, in both directions. The list and map conversions walk their container and
 * hand each element to the matching single-record conversion, which relies on the set and text
 * helpers. On the way back, an element of another class fails its cast and is skipped, and the
 * call still answers true.
 */
#include "ui/bridges/conversions/RolePermissionConversions.h"

#include <memory>

#include "ui/bridges/conversions/StringBridging.h"

bool StdStringSetToNSSet(const std::set<std::string>& names, NSMutableSet* set) {
  if (!set) return false;
  set->removeAllObjects();
  for (const auto& name : names) {
    auto text = NSMutableString::make();
    StdStringToNSString(name, text.get());
    set->addObject(std::move(text));
  }
  return true;
}

bool NSSetToStdStringSet(const NSSet* set, std::set<std::string>& names) {
  if (!set) return false;
  // Cleared only after the nil check, so a nil set leaves the names as they were.
  names.clear();
  for (const Id& item : set->allObjects())
    if (auto text = ns_cast<NSString>(item)) names.insert(text->utf8());
  return true;
}

bool RoleInfoToRoleInfoObj(const RoleInfo& role, RoleInfoObj* object) {
  if (!object) return false;
  // The helpers' answers are not passed on: an object without a permission set still gets its
  // code, and the call answers true.
  StdStringSetToNSSet(role.permissions, object->permissions.get());
  StdStringToNSString(role.code, object->code.get());
  return true;
}

bool RoleInfoListToNSArray(const RoleList& roles, NSMutableArray* array) {
  if (!array) return false;
  array->removeAllObjects();
  for (const auto& role : roles) {
    auto object = std::make_shared<RoleInfoObj>();
    RoleInfoToRoleInfoObj(role, object.get());
    array->addObject(std::move(object));
  }
  return true;
}

bool RoleInfoObjToRoleInfo(const RoleInfoObj* object, RoleInfo& role) {
  if (!object) return false;
  NSSetToStdStringSet(object->permissions.get(), role.permissions);
  role.code = StdStringFromNSString(object->code.get());
  return true;
}

bool RoleInfoObjArrayToRoleInfoList(const NSArray* array, RoleList& roles) {
  if (!array) return false;
  // Appends to what the list already holds, so converting the same array twice lists its roles
  // twice.
  for (const Id& item : array->items()) {
    RoleInfo role;
    if (RoleInfoObjToRoleInfo(dynamic_cast<const RoleInfoObj*>(item.get()), role)) roles.push_back(std::move(role));
  }
  return true;
}

bool RolePermissionInfoToRolePermissionInfoObj(const RolePermissionInfo& info, RolePermissionInfoObj* object) {
  if (!object) return false;
  object->rolePermissionType = info.rolePermissionType;
  StdStringToNSString(info.code, object->code.get());
  StdStringToNSString(info.parent, object->parent.get());
  StdStringSetToNSSet(info.sub, object->sub.get());
  return true;
}

bool RolePermissionInfoMapToNSDictionary(const RolePermissionMap& map, NSMutableDictionary* dictionary) {
  if (!dictionary) return false;
  // The dictionary is not emptied first; entries under names the map lacks stay in it.
  for (const auto& [name, info] : map) {
    auto key = NSMutableString::make();
    StdStringToNSString(name, key.get());
    auto object = std::make_shared<RolePermissionInfoObj>();
    RolePermissionInfoToRolePermissionInfoObj(info, object.get());
    dictionary->setObject(std::move(object), std::move(key));
  }
  return true;
}

bool RolePermissionInfoObjToRolePermissionInfo(const RolePermissionInfoObj* object, RolePermissionInfo& info) {
  if (!object) return false;
  // Keeps the low 32 bits and reads them as signed, so 0xFFFFFFFF gives -1.
  info.rolePermissionType = int32_t(uint32_t(uint64_t(object->rolePermissionType)));
  info.code = StdStringFromNSString(object->code.get());
  info.parent = StdStringFromNSString(object->parent.get());
  NSSetToStdStringSet(object->sub.get(), info.sub);
  return true;
}

bool NSDictionaryToRolePermissionInfoMap(const NSDictionary* dictionary, RolePermissionMap& map) {
  if (!dictionary) return false;
  for (const auto& [key, value] : dictionary->entries()) {
    auto name = ns_cast<NSString>(key);
    RolePermissionInfo info;
    // A failed value cast passes null on, which the record conversion answers with false; one test
    // thus covers a wrong key and a wrong value.
    if (!name ||
        !RolePermissionInfoObjToRolePermissionInfo(dynamic_cast<const RolePermissionInfoObj*>(value.get()), info))
      continue;
    map.emplace(name->utf8(), std::move(info));
  }
  return true;
}

bool RolePermissionDataObjToRolePermissionData(const RolePermissionDataObj* object, RolePermissionData& data) {
  if (!object) return false;
  // Here the low 32 bits stay unsigned: a type of -1 becomes 4294967295.
  data = {uint32_t(uint64_t(object->rolePermissionType)), object->status};
  return true;
}

bool RolePermissionDataObjArrayToVector(const NSArray* array, std::vector<RolePermissionData>& data) {
  if (!array) return false;
  for (const Id& item : array->items()) {
    RolePermissionData one;
    if (RolePermissionDataObjToRolePermissionData(dynamic_cast<const RolePermissionDataObj*>(item.get()), one))
      data.push_back(one);
  }
  return true;
}

bool NSNumberArrayToUIntVector(const NSArray* array, std::vector<uint32_t>& numbers) {
  if (!array) return false;
  // Appends without clearing; a number of -1 arrives as 4294967295.
  for (const Id& item : array->items())
    if (auto number = ns_cast<NSNumber>(item)) numbers.push_back(uint32_t(uint64_t(number->integerValue())));
  return true;
}

bool ResultBytesToNSArray(const std::vector<uint8_t>& bytes, NSMutableArray* array) {
  if (!array) return false;
  array->removeAllObjects();
  // The byte widens as unsigned, so 0xFF becomes the number 255 and not -1.
  for (uint8_t byte : bytes) array->addObject(NSNumber::numberWithInteger(byte));
  return true;
}
