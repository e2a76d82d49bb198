#pragma once
// NetTypeUpdate: the network-type watcher of a client-mode session manager. Every 5 s
// it asks the socket layer which local address leads to the first TCP or UDP server of
// the address link it was started with, finds whether that address sits on a Wi-Fi or
// an Ethernet interface, and reports the type (NET_TYPE_*) through its notify record
// as event code 204, which the manager thread receives as message 204.
//
// Threads: Start and Stop run on the manager's callers, serialised by the manager;
// the body (and with it Check) runs on the watcher's own thread. The fields are set by
// Start before the thread starts and only read by the body; m_stopped is atomic.
#include <atomic>
#include <cstdint>
#include <string>

#include "base/WBaseNotify.h"
#include "base/WThread.h"

class CGlobalConfig;

enum : uint16_t { NET_TYPE_UNKNOWN = 0, NET_TYPE_ETHERNET = 1, NET_TYPE_WIFI = 2 };

class NetTypeUpdate : public WBASELIB::WThread {
 public:
  static constexpr uint32_t kReportMessage = 204;
  static constexpr uint32_t kIntervalMs = 5000;
  static constexpr uint32_t kSleepMs = 500;

  NetTypeUpdate() = default;
  ~NetTypeUpdate() override;

  // Keeps the shared state, a copy of the link and the record, and starts the thread.
  bool Start(CGlobalConfig* config, const char* addrLink, const WBASE_NOTIFY& notify);
  // Waits for the body to end.
  void Stop();
  // True until Start, and again once the body ended.
  bool IsStopped() const { return m_stopped.load(); }
  // One probe towards the target; reports nothing when the local address is unknown.
  void Check();

  int ThreadProcEx() override;

 private:
  bool ResolveTarget();

  CGlobalConfig* m_pConfig = nullptr;
  uint32_t m_dwLastCheck = 0;  // kept across restarts
  uint32_t m_dwTargetIP = 0;   // network byte order
  uint16_t m_wTargetPort = 0;
  std::string m_addrLink;
  WBASE_NOTIFY m_notify;
  std::atomic<bool> m_stopped{true};
};
