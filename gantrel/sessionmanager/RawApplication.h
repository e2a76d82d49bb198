#pragma once
// One registered raw application: its copy of the description and of the owner's
// notify record, the socket events queued for the owner, the connections it took over
// and, when it takes TCP, the working thread that serves those connections. The owner
// takes events through CRawAppManager and gives each back to the socket layer; it
// closes a connection it is done with (also after that connection's close event), and
// whatever connections it still holds are closed when the application goes.
//
// Threads: its own working thread and the session manager's working threads queue
// events; the owner's thread pops them (through CRawAppManager, under its lock). m_lock
// guards m_events, m_paused and m_sockets; the owner is notified without it. The
// description, notify record and id are set before the application is shared.
#include <cstdint>
#include <deque>
#include <set>

#include "base/WBaseNotify.h"
#include "base/WLock.h"
#include "gantrel/sessionmanager/WorkingThread.h"
#include "gantrel/sessionmanager/isessionmanager.h"

class IWNetwork;
struct WNET_EVENT;

class RawApplication final : public INetworkMsgCallback {
 public:
  // A full queue refuses datagrams and pauses the TCP working thread, which resumes
  // once the owner has taken the queue below the low mark.
  static constexpr uint32_t kQueueFull = 5000;
  static constexpr uint32_t kQueueLow = 2500;

  RawApplication(IWNetwork* network, const RAW_APP_INFO& info, const WBASE_NOTIFY& notify);
  // Stops the working thread, gives every queued event back oldest first and closes the
  // connections still held.
  ~RawApplication();
  RawApplication(const RawApplication&) = delete;
  RawApplication& operator=(const RawApplication&) = delete;

  // Starts the working thread when the application takes TCP; false when it cannot.
  bool Start();
  void SetId(uint32_t id) { m_id = id; }
  uint32_t GetId() const { return m_id; }
  bool TakesTcp() const { return m_info.tcp != 0; }
  bool TakesUdp() const { return m_info.udp != 0; }
  // The event's data is longer than the prefix and begins with it.
  bool Matches(const WNET_EVENT* event) const;

  // Takes a connection over with its first data event: later events of the socket go
  // to this application's thread and carry its id.
  void TakeConnection(uint32_t sock, WNET_EVENT* event, uint8_t* freeFlag);
  // The oldest queued event, or null.
  WNET_EVENT* PopEvent();
  uint32_t QueuedCount();
  bool IsPaused();

  // Queue an event and tell the owner; always 1.
  int32_t OnUdpRecvComplete(int32_t sock, WNET_EVENT* event, uint8_t* freeFlag) override;
  int32_t OnTcpRecvComplete(int32_t sock, WNET_EVENT* event, uint8_t* freeFlag) override;

 private:
  struct Notice {
    uint32_t type;
    uint32_t sock;
  };
  // Appends a connection's event, pausing the thread at a full queue.
  Notice QueueTcpEvent(WNET_EVENT* event);
  void NotifyOwner(Notice notice);

  IWNetwork* const m_pNetwork;
  const RAW_APP_INFO m_info;
  const WBASE_NOTIFY m_notify;
  uint32_t m_id = 0;

  WBASELIB::WLock m_lock;
  std::deque<WNET_EVENT*> m_events;
  bool m_paused = false;
  std::set<uint32_t> m_sockets;  // connections taken whose close the owner has not taken

  CWorkingThread m_thread;
};
