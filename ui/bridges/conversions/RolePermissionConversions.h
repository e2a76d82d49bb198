#pragma once
// The role-permission engine's records to and from their value objects. Each answers
// false only for a nil source or object target; texts cross as UTF-8, and an empty engine
// text leaves the object's text as it was. Lists and texts of strings reuse
// StdStringListToNSArray and NSArrayToStdStringList. Main thread only.
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "clientcommon/meetingcore/IConfEventCallback.h"
#include "ui/bridges/objects/RolePermissionObjects.h"

// One grant (true) or withdrawal of a permission type, as the engine takes it.
using RolePermissionData = std::pair<uint32_t, bool>;

bool RoleInfoListToNSArray(const RoleList& roles, NSMutableArray* array);
bool RoleInfoToRoleInfoObj(const RoleInfo& role, RoleInfoObj* object);
bool RoleInfoObjArrayToRoleInfoList(const NSArray* array, RoleList& roles);
bool RoleInfoObjToRoleInfo(const RoleInfoObj* object, RoleInfo& role);

bool StdStringSetToNSSet(const std::set<std::string>& names, NSMutableSet* set);
bool NSSetToStdStringSet(const NSSet* set, std::set<std::string>& names);

bool RolePermissionInfoMapToNSDictionary(const RolePermissionMap& map, NSMutableDictionary* dictionary);
bool RolePermissionInfoToRolePermissionInfoObj(const RolePermissionInfo& info, RolePermissionInfoObj* object);
// An existing key keeps its record.
bool NSDictionaryToRolePermissionInfoMap(const NSDictionary* dictionary, RolePermissionMap& map);
bool RolePermissionInfoObjToRolePermissionInfo(const RolePermissionInfoObj* object, RolePermissionInfo& info);

bool RolePermissionDataObjToRolePermissionData(const RolePermissionDataObj* object, RolePermissionData& data);
bool RolePermissionDataObjArrayToVector(const NSArray* array, std::vector<RolePermissionData>& data);

// Each number's integer value, truncated to 32 bits, in order; other elements skipped.
bool NSNumberArrayToUIntVector(const NSArray* array, std::vector<uint32_t>& numbers);
// Empties the array; one unsigned-byte number per result byte, in order.
bool ResultBytesToNSArray(const std::vector<uint8_t>& bytes, NSMutableArray* array);
