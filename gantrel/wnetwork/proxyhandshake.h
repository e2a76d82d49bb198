#pragma once
// A proxy handshake on a thread of its own, for a connect that must not hold its
// caller. The record is copied at construction (its password is wiped when the object
// goes); Start runs the handshake once and hands the outcome to the callback on that
// thread. Cancel (also the destructor) ends the handshake's waits at once and joins the
// thread: when it returns, the callback has run to its end or never will.
//
// Threads: one owner calls Start and Cancel; the callback runs on the handshake's own
// thread and must not wait for the owner.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "base/WThread.h"
#include "gantrel/wnetwork/sockworkthread.h"
#include "gantrel/wnetwork/wnetdefine.h"

namespace WNET_NETWORK {

class CProxyHandshake : public WBASELIB::WThread {
 public:
  // A descriptor connected to the target through the proxy, or -1.
  using Done = std::function<void(int descriptor)>;

  CProxyHandshake(const WNET_CONFIG& config, std::string target, uint16_t port);
  ~CProxyHandshake() override;

  // False when the thread could not start (the callback will not run).
  bool Start(Done done);
  void Cancel();

  void SignalStop() override;
  int ThreadProcEx() override;

 private:
  WNET_CONFIG m_config;
  std::string m_target;
  uint16_t m_port;
  Done m_done;
  std::atomic<bool> m_cancelled{false};
  CWakeEvent m_cancel;
};

}  // namespace WNET_NETWORK
