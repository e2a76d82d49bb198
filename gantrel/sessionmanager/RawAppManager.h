#pragma once
// The raw applications of one session manager: consumers of plain traffic on the
// session listeners that register a byte prefix. Traffic the session manager finds to
// be no session traffic is offered here; the first application (smallest id) whose
// prefix matches gets a datagram, or takes a TCP connection over for good. Raw ids start
// at 0x10000 so that a socket's owner value tells them from session ids.
//
// Threads: owner threads register, unregister, take and free events; the session
// manager's working threads offer traffic. m_lock guards the counts, the map and the
// next id, and is held across a prefix walk and the hand-over of the event (then an
// application's own lock is taken). An application is destroyed outside m_lock, after
// it left the map, so an owner notified on its thread may call back in meanwhile.
#include <cstdint>
#include <map>
#include <memory>

#include "base/WBaseNotify.h"
#include "base/WLock.h"
#include "base/wtypes.h"
#include "gantrel/sessionmanager/RawApplication.h"
#include "gantrel/sessionmanager/isessionmanager.h"

class IWNetwork;
struct WNET_EVENT;

class CRawAppManager {
 public:
  static constexpr uint32_t kFirstRawId = 0x10000;
  static constexpr uint32_t kMaxPrefixLength = 32;

  CRawAppManager() = default;
  virtual ~CRawAppManager();
  CRawAppManager(const CRawAppManager&) = delete;
  CRawAppManager& operator=(const CRawAppManager&) = delete;

  // False for a null network; the network stays set after Stop for late FreeRawEvent.
  bool Start(IWNetwork* network);
  // Destroys every application.
  void Stop();

  // The new id; 0 for a null argument, a prefix longer than 32 bytes, no network yet or
  // a working thread that would not start.
  uint32_t RegisterRawApplication(const RAW_APP_INFO* info, const WBASE_NOTIFY* notify);
  // Always 0.
  HRESULT UnregisterRawApplication(uint32_t id);
  // The oldest queued event, null for an unknown id or an empty queue.
  WNET_EVENT* GetRawEvent(uint32_t id);
  // Gives the event back to the socket layer; null is ignored.
  void FreeRawEvent(WNET_EVENT* event);

  // Offer traffic; true when an application took it. *freeFlag is 0 only when the
  // event was queued (the application owns it until FreeRawEvent).
  bool OnUdpData(uint32_t sock, WNET_EVENT* event, uint8_t* freeFlag);
  bool OnTcpData(uint32_t sock, WNET_EVENT* event, uint8_t* freeFlag);

  // For tests.
  int32_t GetUdpCount();
  int32_t GetTcpCount();
  uint32_t GetQueuedCount(uint32_t id);
  bool IsPaused(uint32_t id);

 private:
  RawApplication* Find(uint32_t id);

  WBASELIB::WLock m_lock;
  IWNetwork* m_pNetwork = nullptr;
  int32_t m_udpCount = 0;
  int32_t m_tcpCount = 0;
  std::map<uint32_t, std::unique_ptr<RawApplication>> m_apps;
  uint32_t m_nextId = kFirstRawId;
};
