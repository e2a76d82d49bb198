#pragma once
// The listeners of a session manager: opens and closes TCP and UDP listen sockets on the
// socket layer, names them by listen ids 1, 2, 3, ..., reopens persistent ones whose
// sockets closed, and composes the address list that tells peers how to reach this
// process ("TCP:host:port;UDP:host:port;KCP:host:port;"). The socket layer delivers the
// listeners' events to the notify records given here (the manager's working threads).
//
// Threads: owner threads add and remove, working threads report closed sockets, the
// manager thread reopens. m_lock (recursive) guards both lists, the last id and the
// physical address list; sockets are opened before it is taken.
#include <cstdint>
#include <functional>
#include <list>
#include <string>
#include <vector>

#include "base/WBaseNotify.h"
#include "base/WLock.h"
#include "base/wtypes.h"

class IUnknown;
class IWNetwork;

class CListenManager {
 public:
  // The host's own addresses, loopback excluded; false when they cannot be read.
  using PhysicalAddressSource = std::function<bool(std::vector<std::string>*)>;

  CListenManager();
  virtual ~CListenManager() = default;
  CListenManager(const CListenManager&) = delete;
  CListenManager& operator=(const CListenManager&) = delete;

  bool Start(IWNetwork* network, IUnknown* framework);
  // Closes every active listener; the closed ones are kept.
  void Stop();

  // Listen id, 0 on failure.
  uint32_t AddUdpListen(uint32_t ip, uint16_t port, const WBASE_NOTIFY* notify, uint8_t persistent);
  uint32_t AddTcpListen(uint32_t ip, uint16_t port, const WBASE_NOTIFY* notify, uint8_t persistent);
  // S_OK, or E_INVALIDARG when no active UDP listener has the id.
  HRESULT RemoveUdpListen(uint32_t listenId);
  HRESULT RemoveTcpListen(uint32_t listenId);
  // The socket of the active UDP listener when it has exactly one, else 0.
  uint32_t GetUdpListenSock(uint32_t listenId, uint8_t* persistent);
  // True when the socket served a UDP listener; *persistent is 1 unless that listener
  // was not persistent.
  bool OnUdpSockClosed(uint32_t sock, uint8_t* persistent);
  void OnTcpSockClosed(uint32_t sock);
  void ReopenListens();
  HRESULT GetListenAddrList(char* buffer, int32_t* length, bool tcp, bool udp);

  // For tests: where the host's addresses come from.
  void SetPhysicalAddressSource(PhysicalAddressSource source) { m_physicalSource = std::move(source); }

 private:
  struct ListenItem {
    uint32_t ip = 0;
    uint16_t port = 0;
    uint16_t type = 0;  // 1 TCP, 2 UDP
    std::vector<uint32_t> sockets;
    uint32_t listenId = 0;
    uint8_t persistent = 0;
    WBASE_NOTIFY notify;
  };

  // Opens the item's socket and enters it as active; its id, 0 on failure.
  uint32_t Open(ListenItem item);
  void CloseSockets(ListenItem* item);
  bool OnSockClosed(uint32_t sock, uint16_t type, uint8_t* persistent);
  HRESULT Remove(uint32_t listenId, uint16_t type);
  std::vector<std::string> ConfiguredAddresses();

  WBASELIB::WLock m_lock;
  std::list<ListenItem> m_active;
  std::list<ListenItem> m_closed;
  IWNetwork* m_pNetwork = nullptr;
  IUnknown* m_pFramework = nullptr;
  uint32_t m_lastId = 0;
  std::vector<std::string> m_physical;
  PhysicalAddressSource m_physicalSource;
};
