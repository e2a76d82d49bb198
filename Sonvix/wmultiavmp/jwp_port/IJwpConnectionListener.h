#pragma once
// What the access connection tells its owner. Calls come on the connection's threads,
// never with its lock held, so a listener may call the connection back or wait for a
// thread that does. Slot order is the declaration order.
#include <cstdint>
#include <vector>

#include "base/TStringBase.h"

namespace sonvix {

// One media of a group member, as the group's media list names it.
struct JwpMediaRecord {
  WBASELIB::TStringBase<char> userId;
  int32_t mediaType = -1;
  WBASELIB::TStringBase<char> mediaId;
  WBASELIB::TStringBase<char> mediaName;
  WBASELIB::TStringBase<char> mediaOwner;
};

class IJwpConnectionListener {
 public:
  // The first login succeeded (0, texts null) or an attempt failed before it did; the
  // texts name the client the same user is logged in with elsewhere.
  virtual void OnLoginResult(int32_t error, const char* conflictGuid, const char* conflictState,
                             const char* conflictExtendInfo) = 0;
  virtual void OnJoinGroupResult(int32_t error) = 0;
  virtual void OnLeaveGroupResult(int32_t error) = 0;
  virtual void OnLogoutResult(int32_t reason) = 0;
  // Asked once a second while a lost connection waits: 0 not yet, 2 give up and log
  // out, anything else go ahead.
  virtual int32_t OnReconnectStart() = 0;
  virtual void OnReconnectSucess() = 0;
  // A re-login after a loss failed.
  virtual void OnConnectionError(int32_t error, const char* conflictGuid) = 0;
  virtual void OnGroupUserJoined(const char* userId) = 0;
  virtual void OnGroupUserLeaved(const char* userId) = 0;
  // flag is always 1.
  virtual void OnGroupMediaInfo(const std::vector<WBASELIB::TStringBase<char>>& userIds,
                                const std::vector<JwpMediaRecord>& media, int32_t flag) = 0;

 protected:
  ~IJwpConnectionListener() = default;
};

}  // namespace sonvix
