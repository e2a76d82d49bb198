#include "gantrel/sessionmanager/NameServerPing.h"

#include "gantrel/wnetwork/iwnetwork.h"

namespace {

bool SameRecord(const WBASE_NOTIFY& a, const WBASE_NOTIFY& b) {
  return a.nNotifyMode == b.nNotifyMode && a.pNotifyObj == b.pNotifyObj && a.nMessage == b.nMessage &&
         a.nUserData == b.nUserData;
}

}  // namespace

CNameServerPing::CNameServerPing(IWNetwork* network) : m_network(network) {}

CNameServerPing::~CNameServerPing() { Shutdown(); }

bool CNameServerPing::Start() {
  WBASELIB::WAutoLock hold(&m_lock);
  if (!m_network) return false;
  m_shut = false;
  return StartThread() != 0;
}

void CNameServerPing::Shutdown() {
  std::map<uint32_t, uint32_t> counts;
  {
    WBASELIB::WAutoLock hold(&m_lock);
    m_shut = true;
    counts.swap(m_pingCount);
    m_waiting.clear();
  }
  // The service keeps one copy of our record per ping not yet answered; once all are
  // withdrawn it cannot post to this thread's queue any more.
  WBASE_NOTIFY self;
  GetThreadNotify(&self, kResultMessage);
  if (m_network) {
    for (const auto& [ip, count] : counts) {
      for (uint32_t i = 0; i < count; ++i) m_network->CancelPing(ip, &self);
    }
  }
  StopThread();
}

bool CNameServerPing::Ping(uint32_t ip, const WBASE_NOTIFY* notify) {
  if (!notify || !m_network) return false;
  WBASE_NOTIFY self;
  GetThreadNotify(&self, kResultMessage);
  {
    WBASELIB::WAutoLock hold(&m_lock);
    if (m_shut || !IsRunning()) return false;
    std::vector<WBASE_NOTIFY>& waiting = m_waiting[ip];
    bool known = false;
    for (const WBASE_NOTIFY& w : waiting) known = known || SameRecord(w, *notify);
    if (!known) waiting.push_back(*notify);
    ++m_pingCount[ip];
  }
  // Outside our lock: the service may answer from its recent results at once, which
  // only posts to our queue, but it holds its own lock meanwhile.
  return m_network->Ping(ip, &self) == 0;
}

int CNameServerPing::ThreadProcEx() {
  WBASE_MSG msg;
  while (GetMessage(0xFFFFFFFFu, &msg) == 1) {
    do {
      if (msg.type == WBASE_MSG_STOP) return 0;
      if (msg.type == kResultMessage) Deliver(uint32_t(msg.value));
    } while (PeekMessage(&msg) == 1);
  }
  return 0;
}

void CNameServerPing::Deliver(uint32_t ip) {
  std::vector<WBASE_NOTIFY> targets;
  {
    WBASELIB::WAutoLock hold(&m_lock);
    if (m_shut) return;
    auto it = m_waiting.find(ip);
    if (it == m_waiting.end()) return;
    targets.swap(it->second);
    m_waiting.erase(it);
  }
  for (const WBASE_NOTIFY& target : targets) WBASELIB::WBaseNotifyDeliver(&target, kPingResultEvent, ip, 0);
}
