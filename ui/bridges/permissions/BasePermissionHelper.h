#pragma once
// The base of the permission helpers: the adaptor they ask and the user they ask about.
// localUserInfo is never set by the client, so localUserId is 0, which the engine reads
// as the local user. Helpers cache nothing: every answer is asked anew.
//
// Threads: main thread only.
#include <cstdint>
#include <memory>

#include "ui/bridges/permissions/RolePermissionEngineAdaptor.h"
#include "ui/foundation/models/RoomUserObjects.h"

class BasePermissionHelper : public NSObject {
 public:
  explicit BasePermissionHelper(std::shared_ptr<RolePermissionEngineAdaptor> adaptor)
      : m_adaptor(std::move(adaptor)) {}

  const std::shared_ptr<RolePermissionEngineAdaptor>& adaptor() const { return m_adaptor; }
  uint32_t localUserId() const { return localUserInfo ? uint32_t(localUserInfo->dwUserID) : 0; }

  std::shared_ptr<RoomUserInfoObj> localUserInfo;

 protected:
  // The basic query: the type for the local user.
  bool check(long long type) const { return checkUser(type, localUserId()); }
  bool checkUser(long long type, uint32_t user) const {
    return m_adaptor && m_adaptor->checkUserPermissionWithType(type, user);
  }

 private:
  std::shared_ptr<RolePermissionEngineAdaptor> m_adaptor;
};

// A new helper of the class bound to the adaptor (initWithAdaptor:).
template <class Helper>
std::shared_ptr<Helper> initWithAdaptor(std::shared_ptr<RolePermissionEngineAdaptor> adaptor) {
  return std::make_shared<Helper>(std::move(adaptor));
}
