#include "gantrel/sessionmanager/WorkingThread.h"

#include "base/WClock.h"
#include "gantrel/sessionmanager/SessionLog.h"
#include "gantrel/wnetwork/iwnetwork.h"

namespace {
constexpr uint32_t kWorkWaitMs = 50;
constexpr uint32_t kPauseSleepMs = 10;
}  // namespace

CWorkingThread::~CWorkingThread() { Stop(); }

int CWorkingThread::Start(IWNetwork* network, INetworkMsgCallback* callback) {
  if (!network || !callback) return 0;
  m_pNetwork = network;
  m_pCallback = callback;
  m_pause.store(0);
  m_started = StartThread() != 0;
  return m_started ? 1 : 0;
}

void CWorkingThread::Stop() {
  if (!m_started) return;
  m_pause.store(0);
  PostMessage(WBASE_MSG_STOP, nullptr, 0);
  StopThread();
  m_started = false;
}

int CWorkingThread::ThreadProcEx() {
  WBASE_MSG msg;
  for (;;) {
    const int got = GetMessage(kWorkWaitMs, &msg);
    if (got == 0) return 0;
    if (got != 1) continue;
    do {
      if (msg.type == kTcpMessage)
        ProcessTcpEvents(uint32_t(msg.value));
      else if (msg.type == kUdpMessage)
        ProcessUdpEvents(uint32_t(msg.value));
      while (m_pause.load() != 0 && !IsStopSignalled()) WBASELIB::WSleep(kPauseSleepMs);
    } while (!IsStopSignalled() && PeekMessage(&msg) == 1);
  }
}

void CWorkingThread::ProcessTcpEvents(uint32_t sock) {
  uint8_t freeFlag = 1;
  // What the events make us send on the socket (acknowledgements, replies) leaves in
  // one write after the batch rather than one write each.
  m_pNetwork->HoldTcpSend(sock, true);
  while (WNET_EVENT* event = m_pNetwork->PopTcpMsg(sock, 0)) {
    const int32_t answer = m_pCallback->OnTcpRecvComplete(int32_t(sock), event, &freeFlag);
    if (freeFlag) m_pNetwork->FreeTcpMsg(sock, event);
    if (answer == INetworkMsgCallback::kSocketHandedOver) break;
  }
  m_pNetwork->HoldTcpSend(sock, false);
}

void CWorkingThread::ProcessUdpEvents(uint32_t sock) {
  uint8_t freeFlag = 1;
  while (WNET_EVENT* event = m_pNetwork->PopUdpMsg(sock, 0)) {
    m_pCallback->OnUdpRecvComplete(int32_t(sock), event, &freeFlag);
    if (freeFlag) m_pNetwork->FreeUdpMsg(sock, event);
  }
}

CWorkingThreadManager::~CWorkingThreadManager() { Stop(); }

int CWorkingThreadManager::Start(IWNetwork* network, INetworkMsgCallback* callback) {
  m_tcpThread.Start(network, callback);
  m_udp[0].thread.Start(network, callback);
  SESS_LOG(SESS_LOG_TRACE, "CWorkingThreadManager::Start udp thread[%d] started .\n", 0);
  WBASELIB::WAutoLock guard(&m_lock);
  m_pNetwork = network;
  m_pCallback = callback;
  m_udpThreadsInUse = 1;
  m_sessionCount = 0;
  return 1;
}

void CWorkingThreadManager::Stop() {
  m_tcpThread.Stop();
  for (UdpSlot& slot : m_udp) slot.thread.Stop();
  WBASELIB::WAutoLock guard(&m_lock);
  for (UdpSlot& slot : m_udp) slot.ids.clear();
  m_udpThreadsInUse = 1;
  m_sessionCount = 0;
}

WBASELIB::WPoolCounts CWorkingThreadManager::GetMessagePoolCounts() {
  WBASELIB::WPoolCounts counts = m_tcpThread.GetMessagePoolCounts();
  for (UdpSlot& slot : m_udp) counts += slot.thread.GetMessagePoolCounts();
  return counts;
}

void CWorkingThreadManager::GetUdpNotify(WBASE_NOTIFY* out, uint16_t* index) {
  WBASELIB::WAutoLock guard(&m_lock);
  if (m_sessionCount / m_udpThreadsInUse > kSessionsPerUdpThread) {
    for (uint32_t i = 0; i < kUdpSlots; ++i) {
      if (m_udp[i].thread.IsStarted()) continue;
      m_udp[i].thread.Start(m_pNetwork, m_pCallback);
      SESS_LOG(SESS_LOG_TRACE, "GetUdpNotify udp thread[%d] started", int(i));
      ++m_udpThreadsInUse;
      break;
    }
  }
  uint32_t best = 0;
  size_t bestSize = 1000;
  for (uint32_t i = 0; i < m_udpThreadsInUse && i < kUdpSlots; ++i) {
    const size_t size = m_udp[i].ids.size();
    if (size == 0) {
      best = i;
      break;
    }
    if (size < bestSize) {
      best = i;
      bestSize = size;
    }
  }
  m_udp[best].thread.GetUdpNotify(out);
  if (index) *index = uint16_t(best);
  SESS_LOG(SESS_LOG_TRACE, "GetUdpNotify udp thread[%d] reference notifies[%d]", int(best),
           int(m_udp[best].ids.size()));
}

void CWorkingThreadManager::GetNotify(WBASE_NOTIFY* tcp, WBASE_NOTIFY* udp, uint16_t* index) {
  GetTcpNotify(tcp);
  GetUdpNotify(udp, index);
}

void CWorkingThreadManager::UpdateRefSessionCount(uint16_t index, uint16_t sessionId, uint8_t add) {
  {
    WBASELIB::WAutoLock guard(&m_lock);
    if (add) {
      if (index >= kUdpSlots) return;
      m_udp[index].ids.insert(sessionId);
    } else {
      for (UdpSlot& slot : m_udp) slot.ids.erase(sessionId);
    }
  }
  SESS_LOG(SESS_LOG_TRACE, "UpdateRefSessionCount  threadID[%d] sessionID[%d]", int(index), int(sessionId));
}

void CWorkingThreadManager::SetSessionCount(uint32_t count) {
  WBASELIB::WAutoLock guard(&m_lock);
  m_sessionCount = count;
}
