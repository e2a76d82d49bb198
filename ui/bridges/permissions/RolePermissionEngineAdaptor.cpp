/*
 * Translates Foundation-style arguments into the plain C++ values the engine takes, and the
 * engine's answers into new Foundation objects. The instance methods work on whatever
 * rolePermissionEngine returns and treat a null engine as a negative or null answer. Single checks
 * pass the type through ValidType, while multi-permission checks go through CheckMany, which owns
 * the buffers and the clean-up of the results. The static methods use no instance state: they call
 * the engine class's static functions or only convert arrays.
 */
#include "ui/bridges/permissions/RolePermissionEngineAdaptor.h"

#include <limits>

#include "clientcommon/meetingcore/IConfDataContainer.h"
#include "clientcommon/meetingcore/RolePermissionEngine.h"
#include "ui/bridges/conversions/RolePermissionConversions.h"
#include "ui/bridges/conversions/StringBridging.h"

namespace {

// A type outside the engine's index range names nothing.
bool ValidType(long long type) { return type > 0 && type <= std::numeric_limits<uint32_t>::max(); }

// nil stands for the local user's role, which the engine reads as a null role.
template <class Call>
auto WithRole(const NSString* role, Call call) {
  // Only nil takes this path. An empty string is not nil and reaches the engine as "", not as a
  // null role.
  if (!role) return call(static_cast<const char*>(nullptr));
  // A named local keeps the text alive while call runs; the pointer is dead once this function
  // returns, so call must not keep it.
  const std::string code = StdStringFromNSString(role);
  return call(code.c_str());
}

// Runs one multi-permission check: numbers in, one byte per number out.
template <class Check>
bool CheckMany(NSMutableArray* results, const NSArray* permissions, Check check) {
  std::vector<uint32_t> types;
  NSNumberArrayToUIntVector(permissions, types);
  // Sized from the converted types, so byte i belongs to type i. The zeros make a slot the check
  // leaves untouched read as not granted.
  std::vector<uint8_t> bytes(types.size(), 0);
  const bool answered = check(bytes.data(), types);
  // The check has run even when results is null, so a caller may ask for the overall answer alone.
  // On failure the array is emptied, or numbers from an earlier call could pass for this one's.
  if (results) {
    if (answered)
      ResultBytesToNSArray(bytes, results);
    else
      results->removeAllObjects();
  }
  // This is the check's own return value, not a summary of the bytes; the single permissions have
  // to be read from results.
  return answered;
}

// An empty list gives an empty array, never null, so callers of the role sets can tell "no roles"
// from "no engine".
std::shared_ptr<NSMutableArray> Strings(const std::vector<std::string>& texts) {
  auto array = NSMutableArray::make();
  StdStringListToNSArray(texts, array.get());
  return array;
}

}  // namespace

RolePermissionEngine* RolePermissionEngineAdaptor::rolePermissionEngine() const {
  // A set engine wins without the container being asked. The pointer is not owned: whoever set it
  // must replace it or set null before that engine goes away.
  if (m_engine) return m_engine;
  IConfDataContainer* container = IConfDataContainer::GetInstance();
  // A missing container and a container without an engine both come out as null, so callers need
  // just one test.
  return container ? container->GetRolePermissionEngine() : nullptr;
}

bool RolePermissionEngineAdaptor::isRolePermissionEngineCompleted() const {
  RolePermissionEngine* engine = rolePermissionEngine();
  // False covers both no engine and an engine still waiting for its tables.
  // RolePermissionManager::resetAdaptor asks this before it replaces its lists and helpers.
  return engine && engine->IsInitCompleted();
}

std::optional<std::string> RolePermissionEngineAdaptor::permissionName(long long type) const {
  RolePermissionEngine* engine = rolePermissionEngine();
  // The range test must come before the cast, which keeps only the low 32 bits: 4294967297 would
  // turn into 1 and fetch the name of another type.
  const char* name = engine && ValidType(type) ? engine->GetPermissionName(uint32_t(type)) : nullptr;
  if (!name) return std::nullopt;
  // Copied into a string, so the result does not depend on how long the engine keeps its text.
  return std::string(name);
}

std::shared_ptr<NSMutableString> RolePermissionEngineAdaptor::getRolePermissionStringWithType(long long type) const {
  auto name = permissionName(type);
  return name ? NSMutableString::make(*name) : nullptr;
}

bool RolePermissionEngineAdaptor::checkUserPermissionWithType(long long type, uint32_t user) const {
  RolePermissionEngine* engine = rolePermissionEngine();
  // The tests run left to right, so the engine is reached only when it exists and the type fits 32
  // bits.
  return engine && ValidType(type) && engine->CheckUserPermission(uint32_t(type), user);
}

bool RolePermissionEngineAdaptor::checkUserPermissionWithType(long long type, const RoomUserInfoObj* user) const {
  // A null user object is refused here. Passing it on as 0 would ask about the local user instead.
  return user && checkUserPermissionWithType(type, uint32_t(user->dwUserID));
}

bool RolePermissionEngineAdaptor::checkRolePermissionWithType(long long type, const NSString* role) const {
  RolePermissionEngine* engine = rolePermissionEngine();
  // A nil role is no reason to refuse, unlike a missing engine or a bad type: it goes on to
  // WithRole as the local user's role.
  if (!engine || !ValidType(type)) return false;
  return WithRole(role, [&](const char* code) { return engine->RoleHasPermission(uint32_t(type), code); });
}

bool RolePermissionEngineAdaptor::checkUserPermissionWithRet(NSMutableArray* results, const NSArray* permissions,
                                                             uint32_t user) const {
  RolePermissionEngine* engine = rolePermissionEngine();
  return CheckMany(results, permissions, [&](uint8_t* bytes, const std::vector<uint32_t>& types) {
    // The engine is tested inside the check, not by an early return, so that CheckMany still
    // empties results when there is none. Capturing by reference works because CheckMany runs the
    // lambda before it returns.
    return engine && engine->CheckUserPermissions(bytes, types, user);
  });
}

bool RolePermissionEngineAdaptor::checkUserPermissionWithRet(NSMutableArray* results, const NSArray* permissions,
                                                             const RoomUserInfoObj* user) const {
  // The check that always fails sends a null user through the same failure path, which empties
  // results; a plain return false would leave old numbers in it.
  if (!user) return CheckMany(results, permissions, [](uint8_t*, const std::vector<uint32_t>&) { return false; });
  return checkUserPermissionWithRet(results, permissions, uint32_t(user->dwUserID));
}

bool RolePermissionEngineAdaptor::checkRolePermissionWithRet(NSMutableArray* results, const NSArray* permissions,
                                                             const NSString* role) const {
  RolePermissionEngine* engine = rolePermissionEngine();
  return CheckMany(results, permissions, [&](uint8_t* bytes, const std::vector<uint32_t>& types) {
    // CheckMany owns the byte buffer and WithRole the role text; both outlive this nested call,
    // and the engine must be done with them when it returns.
    return engine && WithRole(role, [&](const char* code) { return engine->CheckRolePermissions(bytes, types, code); });
  });
}

std::shared_ptr<NSMutableArray> RolePermissionEngineAdaptor::getSystemRoleSet() const {
  RolePermissionEngine* engine = rolePermissionEngine();
  return engine ? Strings(engine->GetManagerRoles()) : nullptr;
}

std::shared_ptr<NSMutableArray> RolePermissionEngineAdaptor::getMeetingRoleSet() const {
  RolePermissionEngine* engine = rolePermissionEngine();
  return engine ? Strings(engine->GetOtherRoles()) : nullptr;
}

std::shared_ptr<NSMutableArray> RolePermissionEngineAdaptor::getRoleInfoList() const {
  RolePermissionEngine* engine = rolePermissionEngine();
  auto roles = engine ? engine->GetRoleList() : nullptr;
  // Null stands for no engine or no list yet; an existing but empty list goes on and gives an
  // array.
  if (!roles) return nullptr;
  auto array = NSMutableArray::make();
  RoleInfoListToNSArray(*roles, array.get());
  return array;
}

std::shared_ptr<NSMutableDictionary> RolePermissionEngineAdaptor::getRolePermissionInfoMap() const {
  RolePermissionEngine* engine = rolePermissionEngine();
  auto map = engine ? engine->GetPermissionMap() : nullptr;
  // As with the role list, null means there is nothing to convert, while an existing map gives a
  // new dictionary.
  if (!map) return nullptr;
  auto dictionary = NSMutableDictionary::make();
  RolePermissionInfoMapToNSDictionary(*map, dictionary.get());
  return dictionary;
}

void RolePermissionEngineAdaptor::updateInitCompletedWithRoleInfoList(const NSArray* roles,
                                                                      const NSDictionary* permissions) const {
  RolePermissionEngine* engine = rolePermissionEngine();
  if (!engine) return;
  // Both tables are built afresh and completely before the engine sees either, so it receives the
  // list and the map together.
  auto list = std::make_shared<RoleList>();
  RoleInfoObjArrayToRoleInfoList(roles, *list);
  auto map = std::make_shared<RolePermissionMap>();
  NSDictionaryToRolePermissionInfoMap(permissions, *map);
  // Moving hands over the adaptor's references, so nothing here can change the tables afterwards.
  engine->UpdateInitCompleted(std::move(list), std::move(map));
}

bool RolePermissionEngineAdaptor::updateRolePermissionWithRolePermissionData(const RolePermissionDataObj* data,
                                                                             const NSString* role) const {
  RolePermissionEngine* engine = rolePermissionEngine();
  RolePermissionData record;
  // Without an engine the data is not converted at all, and data that fails to convert leaves the
  // engine untouched.
  if (!engine || !RolePermissionDataObjToRolePermissionData(data, record)) return false;
  return WithRole(role, [&](const char* code) { return engine->UpdateRolePermission(record, code); });
}

bool RolePermissionEngineAdaptor::updateRolePermissionWithMultiRolePermissionData(const NSArray* data,
                                                                                  const NSArray* roles) const {
  RolePermissionEngine* engine = rolePermissionEngine();
  if (!engine) return false;
  std::vector<RolePermissionData> records;
  RolePermissionDataObjArrayToVector(data, records);
  // The records and the role codes are converted separately and passed as two independent lists.
  return engine->UpdateMultiRolePermission(records, roleNames(roles));
}

void RolePermissionEngineAdaptor::initRolePermissionStringTable() {
  RolePermissionEngine::InitRolePermissionStringTable();
}

uint32_t RolePermissionEngineAdaptor::getRolePermissionWithPer(const NSString* name) {
  const std::string text = StdStringFromNSString(name);
  return RolePermissionEngine::GetRolePermissionIndex(text.c_str());
}

// Does not go through WithRole: c_str() is never null, so a nil role is not taken for the local
// user's role here or in the two tests below.
bool RolePermissionEngineAdaptor::isSupperManagerWithRole(const NSString* role) {
  const std::string code = StdStringFromNSString(role);
  return RolePermissionEngine::IsSuperRole(code.c_str());
}

bool RolePermissionEngineAdaptor::isManagerWithRole(const NSString* role) {
  const std::string code = StdStringFromNSString(role);
  return RolePermissionEngine::IsManagerRole(code.c_str());
}

bool RolePermissionEngineAdaptor::isPresenterWithRole(const NSString* role) {
  const std::string code = StdStringFromNSString(role);
  return RolePermissionEngine::IsPresenterRole(code.c_str());
}

std::vector<std::string> RolePermissionEngineAdaptor::roleNames(const NSArray* roles) {
  std::vector<std::string> names;
  NSArrayToStdStringList(roles, names);
  return names;
}

std::set<std::string> RolePermissionEngineAdaptor::permissionNames(const NSArray* permissions) {
  // The set drops duplicates and sorts: "b", "a", "b" comes out as "a", "b". A null array gives an
  // empty set.
  std::set<std::string> names;
  if (permissions)
    for (const Id& item : permissions->items())
      if (auto text = ns_cast<NSString>(item)) names.insert(text->utf8());
  return names;
}
