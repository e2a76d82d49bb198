#pragma once
// OnlineBusinessImpl: presence ("PS") and meeting invitations ("GS") over the access
// connection. It keeps the invitations this client received and sent until they are
// answered, withdrawn or expire (91 ticks of a second).
//
// Threads: requests on the callers' threads, HandleBusiness on the connection's session
// thread, Tick on the session executor. m_lock (recursive) guards the listener set and
// both invitation collections and is held while listeners are called.
#include <cstdint>
#include <list>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Sonvix/wmultiavmp/jwp_port/IJwpBusinesses.h"
#include "Sonvix/wmultiavmp/jwp_port/jwp_messages.h"
#include "base/WLock.h"

namespace jwp_port {

class JwpConnectionImpl;

class OnlineBusinessImpl final : public sonvix::IJwpOnline {
 public:
  static constexpr int32_t kExpiryTicks = 91;
  // Incoming invitations kept at most; one more drops the oldest.
  static constexpr size_t kMaxIncoming = 256;

  explicit OnlineBusinessImpl(JwpConnectionImpl* connection) : m_connection(connection) {}

  bool HandleBusiness(const char* business, int32_t commandId, const rapidjson::Document& document) override;
  HRESULT AddListener(sonvix::IJwpOnlineListener* listener) override;
  HRESULT RemoveListener(sonvix::IJwpOnlineListener* listener) override;
  HRESULT QueryUsersState(const std::vector<sonvix::JwpText>& userIds, uint32_t* requestId) override;
  HRESULT QueryCompanyUsersState(uint32_t* requestId) override;
  HRESULT UnsubscribeState(uint32_t* requestId) override;
  HRESULT SetCustomState(const char* customState) override;
  HRESULT InviteUsers(const std::vector<sonvix::JwpText>& userIds, const std::vector<sonvix::JwpAlias>& aliases,
                      const char* groupId, const char* extendInfo, uint32_t* inviteId) override;
  HRESULT AbandonInvite(const std::vector<sonvix::JwpText>& userIds, const std::vector<sonvix::JwpAlias>& aliases,
                        uint32_t inviteId) override;
  HRESULT AcceptInvite(const char* inviterId, uint32_t inviteId, const char* extendInfo) override;
  HRESULT RejectInvite(const char* inviterId, uint32_t inviteId, const char* extendInfo) override;

  // Once a second, from the connection's tick: ages the invitations, expiring at most
  // one of each kind.
  void Tick();
  // Forgets every invitation (Logout).
  void Reset();
  size_t IncomingCount();

 private:
  struct Incoming {
    std::string inviterId;
    uint32_t inviteId = 0;
    std::string groupId;
    int32_t age = 0;
  };
  struct Outgoing {
    std::string groupId;
    std::set<std::string> users;
    int32_t age = 0;
  };

  HRESULT SendWithId(rapidjson::Document* document, uint32_t* requestId);
  HRESULT Answer(const char* inviterId, uint32_t inviteId, const char* extendInfo, int32_t operate);
  void ReportStates(const rapidjson::Document& document, bool company);
  std::vector<sonvix::IJwpOnlineListener*> Listeners();

  JwpConnectionImpl* const m_connection;  // not owned; owns this
  WBASELIB::WLock m_lock;
  std::set<sonvix::IJwpOnlineListener*> m_listeners;  // guarded by m_lock
  std::list<Incoming> m_incoming;                      // guarded by m_lock; arrival order
  std::map<uint32_t, Outgoing> m_outgoing;             // guarded by m_lock
  RequestIdGens m_ids;
};

}  // namespace jwp_port
