#pragma once
// Binds the name resolver's echo seam to the socket layer's ping service. Results are
// handed on from the adapter's own thread, never from inside the ping service: that
// service notifies while holding its lock and the resolver pings while holding its
// own, so a direct hand-over would take the two locks in both orders.
//
// Threads: the owner calls Start and Shutdown; the resolver calls Ping from its threads;
// the adapter thread alone calls the resolver's notify records. m_lock guards the
// waiting records, the ping counts and the shut flag; nothing is delivered while it is
// held. After Shutdown returns nothing is delivered any more, so the resolver may go.
#include <cstdint>
#include <map>
#include <vector>

#include "base/WLock.h"
#include "base/WThread.h"
#include "gantrel/sessionmanager/INameServerPing.h"

class IWNetwork;

class CNameServerPing final : public INameServerPing, private WBASELIB::WThread {
 public:
  static constexpr uint32_t kResultMessage = 200;

  explicit CNameServerPing(IWNetwork* network);
  ~CNameServerPing() override;

  bool Start();
  // Withdraws every ping from the service and stops the thread; Ping answers false after.
  void Shutdown();

  bool Ping(uint32_t ip, const WBASE_NOTIFY* notify) override;

 private:
  int ThreadProcEx() override;
  void Deliver(uint32_t ip);

  IWNetwork* const m_network;
  WBASELIB::WLock m_lock;
  std::map<uint32_t, std::vector<WBASE_NOTIFY>> m_waiting;  // by address
  std::map<uint32_t, uint32_t> m_pingCount;                 // registrations made with the service
  bool m_shut = false;
};
