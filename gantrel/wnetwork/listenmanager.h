#pragma once
// Up to 63 TCP listen sockets (listen id = slot + 1) served by one accept thread. An
// accepted descriptor becomes a TCP socket of the TCP manager at once, but its owner
// hears of it (0x1006 in the listen slot's queue) only when it delivers its first data;
// connections that stay silent past the slot's accept time-out are closed unseen.
//
// Threads: owners call the IListenManager operations; the accept thread runs the accept
// loop, the thread messages of accepting sockets (type 200: data = event type, value =
// socket id) and the time-out check. One recursive lock guards the slots, both maps and
// the check interval; the TCP manager is called with it held (lock order: this lock,
// then the TCP manager's table lock).
#include <cstdint>
#include <map>
#include <memory>

#include "base/SimpleMsgQueue.h"
#include "base/WLock.h"
#include "base/WThread.h"
#include "gantrel/wnetwork/sockworkthread.h"
#include "gantrel/wnetwork/tcpmanager.h"
#include "gantrel/wnetwork/wnetdefine.h"

namespace WNET_NETWORK {

class IListenManager {
 public:
  virtual ~IListenManager() = default;
  virtual uint32_t SetSockNotify(uint32_t listenId, const WBASE_NOTIFY* notify) = 0;
  // The oldest event of the slot (0x1006 or 0x1007), lent until WNET_FreeTcpMsg.
  virtual WNET_EVENT* PopupMsg(uint32_t listenId, uint32_t reserved) = 0;
  virtual uint32_t GetSockOpt(uint32_t listenId, uint32_t option, uint32_t* value, uint32_t* length) = 0;
  virtual uint32_t SetSockOpt(uint32_t listenId, uint32_t option, const uint32_t* value, uint32_t* length) = 0;
  virtual uint32_t RemoveListen(uint32_t listenId) = 0;
  // The listen id, 0 on failure.
  virtual uint32_t AddListen(uint32_t ip, uint16_t port, const WBASE_NOTIFY* owner) = 0;
  virtual void Stop() = 0;
  virtual uint32_t Start(IListenCallback* callback) = 0;
};

class CListenManager : public WBASELIB::WThread, public IListenManager {
 public:
  static constexpr uint32_t kSlotCount = 63;
  static constexpr uint32_t kQueueCapacity = 1000;
  static constexpr uint32_t kDefaultAcceptTimeout = 15000;
  static constexpr uint32_t kAcceptMessage = 200;
  static constexpr int kBacklog = 128;

  CListenManager();
  ~CListenManager() override;

  uint32_t SetSockNotify(uint32_t listenId, const WBASE_NOTIFY* notify) override;
  WNET_EVENT* PopupMsg(uint32_t listenId, uint32_t reserved) override;
  uint32_t GetSockOpt(uint32_t listenId, uint32_t option, uint32_t* value, uint32_t* length) override;
  uint32_t SetSockOpt(uint32_t listenId, uint32_t option, const uint32_t* value, uint32_t* length) override;
  uint32_t RemoveListen(uint32_t listenId) override;
  uint32_t AddListen(uint32_t ip, uint16_t port, const WBASE_NOTIFY* owner) override;
  void Stop() override;
  uint32_t Start(IListenCallback* callback) override;

  int ThreadProcEx() override;

  // For inspection: connections accepted but not yet announced.
  size_t GetPendingCount();

 private:
  struct ListenSlot {
    int32_t nSock = -1;  // -1 when the slot is free
    WBASE_NOTIFY notify;
    uint32_t dwIP = 0;
    uint16_t wPort = 0;
    uint32_t dwAcceptTimeout = kDefaultAcceptTimeout;
    WBASELIB::SimpleMsgQueue<WNET_EVENT> queue{kQueueCapacity};
  };
  struct Announcement {
    bool bAnnounced = false;
    uint32_t dwListenID = 0;
  };

  static int OnManagerNotify(uint32_t message, uint64_t param1, uint64_t param2, uint32_t reserved, uint64_t user,
                             const WBASE_NOTIFY* notify);
  // The slot of a listen id that is in use, or null.
  ListenSlot* UsedSlot(uint32_t listenId);
  // True unless accept failed with an error other than would-block.
  bool AcceptAll(uint32_t listenId);
  void OnListenError(uint32_t listenId);
  void OnAcceptReady(uint32_t sockId);
  void OnAcceptClosed(uint32_t sockId);
  void CheckAcceptTimeout();
  void CloseListen(uint32_t listenId);
  void HandleMessages();
  int NextWaitMs(uint32_t lastCheck);

  IListenCallback* m_callback = nullptr;
  WBASELIB::WLock m_lock;
  std::unique_ptr<ListenSlot[]> m_slots;  // null while stopped
  uint32_t m_checkInterval = kDefaultAcceptTimeout;
  std::map<uint32_t, AcceptedSock> m_pending;
  std::map<uint32_t, Announcement> m_announced;
  WBASE_NOTIFY m_managerNotify;
  CWakeEvent m_wake;
};

}  // namespace WNET_NETWORK
