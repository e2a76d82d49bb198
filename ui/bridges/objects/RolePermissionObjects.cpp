#include "ui/bridges/objects/RolePermissionObjects.h"

RolePermissionInfoObj::RolePermissionInfoObj(int64_t type, std::shared_ptr<NSMutableString> codeText,
                                             std::shared_ptr<NSMutableString> parentText)
    : rolePermissionType(type) {
  // A nil string keeps the empty one init made.
  if (codeText) code = std::move(codeText);
  if (parentText) parent = std::move(parentText);
}
