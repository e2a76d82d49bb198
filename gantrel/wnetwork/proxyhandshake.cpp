#include "gantrel/wnetwork/proxyhandshake.h"

#include <unistd.h>

#include <utility>

#include "gantrel/wnetwork/proxyconnect.h"
#include "gantrel/wnetwork/secrettext.h"

namespace WNET_NETWORK {

CProxyHandshake::CProxyHandshake(const WNET_CONFIG& config, std::string target, uint16_t port)
    : m_config(config), m_target(std::move(target)), m_port(port) {}

CProxyHandshake::~CProxyHandshake() {
  Cancel();
  WipeBytes(m_config.szPassword, sizeof m_config.szPassword);
}

bool CProxyHandshake::Start(Done done) {
  m_done = std::move(done);
  return StartThread() != 0;
}

void CProxyHandshake::Cancel() { StopThread(); }

void CProxyHandshake::SignalStop() {
  m_cancelled = true;
  m_cancel.Signal();
  WThread::SignalStop();
}

int CProxyHandshake::ThreadProcEx() {
  ProxyLimits limits;
  limits.cancelFd = m_cancel.Fd();
  const int descriptor = ProxyConnect(m_config, m_target.c_str(), m_port, limits);
  WipeBytes(m_config.szPassword, sizeof m_config.szPassword);
  if (m_cancelled) {
    if (descriptor >= 0) close(descriptor);
    return 0;
  }
  m_done(descriptor);
  return 0;
}

}  // namespace WNET_NETWORK
