/*
 * Appends one message's roles to the caller's list, walking each role's nested permission elements
 * depth first. A granted element puts its name in the role's set and, if the name is new, a node
 * in the shared table. List and table are added to, not cleared, so a role list sent in parts
 * accumulates until ParseRolePermission returns true.
 */
#include "windows/client/meetingcore/RolePermissionRecords.h"

#include <cstdlib>

#include "base/Utf16Text.h"
#include "windows/client/meetingcore/RecordLog.h"
#include "windows/client/meetingcore/XmlValues.h"

namespace meetingcore {
namespace {
constexpr uint32_t kMaxRolePermissionNameUnits = 31;
}  // namespace

bool ParseRolePermission(TiXmlElement* cmd, std::list<RoleInfo>* roles, RolePermissionTable* table,
                         IRolePermissionIndex* names) {
  if (!cmd || !roles || !table || !names) return false;
  const bool end = cmd->FirstChildElement("RoleEnd") != nullptr;
  for (TiXmlElement* item = cmd->FirstChildElement("Role"); item; item = item->NextSiblingElement("Role")) {
    RoleInfo role;
    role.strRoleCode = XmlWide(item, "RoleCode");
    if (role.strRoleCode.empty()) continue;
    if (TiXmlElement* permissions = item->FirstChildElement("Permissions"))
      ReadRolePermissionTreeXml(permissions, table, &role, nullptr, names);
    roles->push_back(std::move(role));
  }
  return end;
}

namespace {

bool Granted(TiXmlElement* e) {
  const char* value = e->Attribute("val");
  return value && std::atoi(value) == 1;
}

// Reads the tree under element; false when a granted permission below the deepest
// level read was left out.
bool ReadPermissionLevel(TiXmlElement* element, RolePermissionTable* table, RoleInfo* role,
                         const RolePermissionInfo* parent, IRolePermissionIndex* names, int depth) {
  // Starting from depth 1, levels 1 to 64 are read; the call for level 65 only looks for a granted
  // child, to report the loss.
  if (depth > kMaxPermissionDepth) {
    for (TiXmlElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement())
      if (Granted(child)) return false;
    return true;
  }
  bool complete = true;
  for (TiXmlElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement()) {
    // Skipping an element skips its subtree too: a granted child below an ungranted parent is not
    // read.
    if (!Granted(child)) continue;
    std::wstring name;
    if (!WBASELIB::Utf8ToWideWithin(child->Value(), kMaxRolePermissionNameUnits, &name) || name.empty()) continue;
    auto node = table->find(name);
    // The first sighting of a name fixes its index and parent; later roles reuse the node. Map
    // nodes don't move on insertion, so the pointer handed down stays valid while deeper levels
    // add entries.
    if (node == table->end()) {
      RolePermissionInfo info;
      info.nIndex = names->GetRolePermissionIndex(name);
      info.strCode = name;
      if (parent) info.strParentCode = parent->strCode;
      node = table->emplace(name, std::move(info)).first;
    }
    role->setPermission.insert(name);
    // The failure is only remembered, so the remaining siblings are still read.
    if (!ReadPermissionLevel(child, table, role, &node->second, names, depth + 1)) complete = false;
  }
  return complete;
}

}  // namespace

void ReadRolePermissionTreeXml(TiXmlElement* element, RolePermissionTable* table, RoleInfo* role,
                               const RolePermissionInfo* parent, IRolePermissionIndex* names, int depth) {
  if (!element || !table || !role || !names) return;
  // One line for the whole tree, however many subtrees a server nests too deep.
  if (!ReadPermissionLevel(element, table, role, parent, names, depth))
    RecordLog("ReadRolePermissionTreeXml: permissions below level %d left out.\n", kMaxPermissionDepth);
}

}  // namespace meetingcore
