#include "gantrel/sessionmanager/NetTypeUpdate.h"

#include <vector>

#include "base/WClock.h"
#include "base/ipaddr.h"
#include "gantrel/sessionmanager/GlobalConfig.h"
#include "gantrel/sessionmanager/ServerAddr.h"
#include "gantrel/wnetwork/iwnetwork.h"

NetTypeUpdate::~NetTypeUpdate() { Stop(); }

bool NetTypeUpdate::Start(CGlobalConfig* config, const char* addrLink, const WBASE_NOTIFY& notify) {
  if (!config || !addrLink) return false;
  m_pConfig = config;
  m_addrLink = addrLink;
  m_notify = notify;
  m_dwTargetIP = 0;
  m_wTargetPort = 0;
  m_stopped.store(false);
  if (StartThread() == 0) {
    m_stopped.store(true);
    return false;
  }
  return true;
}

void NetTypeUpdate::Stop() { StopThread(); }

bool NetTypeUpdate::ResolveTarget() {
  std::vector<ServerAddrInner> entries;
  if (!m_pConfig->m_serverSelector.ParseAddrLink(m_addrLink.c_str(), &entries, SERVER_ADDR_TCP | SERVER_ADDR_UDP) ||
      entries.empty())
    return false;
  m_dwTargetIP = entries.front().ip;
  m_wTargetPort = entries.front().port;
  return true;
}

int NetTypeUpdate::ThreadProcEx() {
  if (ResolveTarget()) {
    while (!IsStopSignalled()) {
      const uint32_t now = WBASELIB::WGetTickCount();
      if (now - m_dwLastCheck > kIntervalMs) {
        m_dwLastCheck = now;
        Check();
      }
      if (WaitForStop(kSleepMs) == 0) break;
    }
  }
  m_stopped.store(true);
  return 0;
}

void NetTypeUpdate::Check() {
  if (m_dwTargetIP == 0 || m_wTargetPort == 0 || !m_pConfig || !m_pConfig->m_pNetwork) return;
  uint32_t localIp = 0;
  uint16_t localPort = 0;
  if (m_pConfig->m_pNetwork->GetLocalAddress(&localIp, &localPort, &m_dwTargetIP, &m_wTargetPort) == 0) return;
  const uint32_t type = WBASELIB::GetIpNetworkType(localIp);
  WBASELIB::WBaseNotifyDeliver(&m_notify, kReportMessage, type, 0);
}
