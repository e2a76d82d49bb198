#pragma once
// TMsgBusinessImpl: short text messages ("SG") to one user or to the joined group over
// the access connection; received ones go to the listeners and are acknowledged.
//
// Threads: sends on the callers' threads, HandleBusiness on the connection's session
// thread. m_lock (recursive) guards the listener set and is held while listeners are
// called.
#include <cstdint>
#include <set>
#include <vector>

#include "Sonvix/wmultiavmp/jwp_port/IJwpBusinesses.h"
#include "Sonvix/wmultiavmp/jwp_port/jwp_messages.h"
#include "base/WLock.h"

namespace jwp_port {

class JwpConnectionImpl;

class TMsgBusinessImpl final : public sonvix::IJwpTMsg {
 public:
  explicit TMsgBusinessImpl(JwpConnectionImpl* connection) : m_connection(connection) {}

  bool HandleBusiness(const char* business, int32_t commandId, const rapidjson::Document& document) override;
  HRESULT AddListener(sonvix::IJwpTMsgListener* listener) override;
  HRESULT RemoveListener(sonvix::IJwpTMsgListener* listener) override;
  int32_t SendMsg(const char* dstUserId, const char* text, uint32_t* msgId) override;
  int32_t SendGroupMsg(const char* text, uint32_t* msgId) override;
  int32_t SendGroupMsgToUsers(const std::vector<sonvix::JwpText>& whiteList, const char* text,
                              uint32_t* msgId) override;
  int32_t SendGroupMsgExceptUsers(const std::vector<sonvix::JwpText>& blackList, const char* text,
                                  uint32_t* msgId) override;

 private:
  int32_t SendGroup(const std::vector<sonvix::JwpText>& whiteList, const std::vector<sonvix::JwpText>& blackList,
                    const char* text, uint32_t* msgId);

  JwpConnectionImpl* const m_connection;  // not owned; owns this
  WBASELIB::WLock m_lock;
  std::set<sonvix::IJwpTMsgListener*> m_listeners;  // guarded by m_lock
  const std::vector<sonvix::JwpText> m_noUsers;
  RequestIdGens m_ids;  // index 0 single messages, 1 group messages
};

}  // namespace jwp_port
