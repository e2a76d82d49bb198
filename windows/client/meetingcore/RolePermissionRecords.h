#pragma once
// The roles of a room and the permissions each holds (6631), read one message at a
// time into a role list and a permission table that all roles share. Pump thread.
#include <tinyxml.h>

#include <cstdint>
#include <list>
#include <map>
#include <set>
#include <string>

namespace meetingcore {

struct RoleInfo {
  std::wstring strRoleCode;
  std::set<std::wstring> setPermission;
};

struct RolePermissionInfo {
  int32_t nIndex = 0;  // position in the role-permission engine's name table
  std::wstring strCode;
  std::wstring strParentCode;  // empty at the top
  std::set<std::wstring> setSubPermission;
};

using RolePermissionTable = std::map<std::wstring, RolePermissionInfo>;

// The engine's permission-name table: the index of a name, a new name taking the next.
class IRolePermissionIndex {
 public:
  virtual ~IRolePermissionIndex() = default;
  virtual int32_t GetRolePermissionIndex(const std::wstring& name) = 0;
};

// Deepest permission tree read: deeper subtrees are left out (and logged), so a server
// cannot run the reader off its stack.
constexpr int kMaxPermissionDepth = 64;
// Deepest nesting of a record text worth parsing: the permission tree under cmd, Role
// and Permissions. Texts nested deeper are refused before the parser (which recurses)
// sees them.
constexpr int kMaxRecordNesting = kMaxPermissionDepth + 3;

// True when the element has a RoleEnd child (the last part of the list); false, and
// nothing read, when an argument is missing.
bool ParseRolePermission(TiXmlElement* cmd, std::list<RoleInfo>* roles, RolePermissionTable* table,
                         IRolePermissionIndex* names);
// Reads the permission elements under element into the role and the table, and their
// children below them; parent is the node of element, or none at the top.
void ReadRolePermissionTreeXml(TiXmlElement* element, RolePermissionTable* table, RoleInfo* role,
                               const RolePermissionInfo* parent, IRolePermissionIndex* names, int depth = 1);

}  // namespace meetingcore
