#pragma once
// The fixed permission names of a room's role tables, in index order from 1 ("Audio")
// to 93 ("DisableModifySelfUserInfo"); index 0 is the empty name. Every client's
// role-permission engine builds its name table from this one list, so an index names
// the same permission everywhere.
#include <cstdint>

constexpr uint32_t kFixedRolePermissionCount = 93;
extern const char* const kFixedRolePermissionNames[kFixedRolePermissionCount];
