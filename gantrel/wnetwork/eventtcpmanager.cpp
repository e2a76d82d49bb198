#include "gantrel/wnetwork/eventtcpmanager.h"

#include <new>

namespace WNET_NETWORK {

CEventTcpManager::~CEventTcpManager() { Stop(); }

CSockWorkThread* CEventTcpManager::GetWorkThread(uint32_t index) {
  return index < m_threadCount ? &m_threads[index] : nullptr;
}

void CEventTcpManager::AddToThread(CEventTcpSock* sock) {
  const uint32_t index = sock->GetSockId() - kFirstId;
  CSockWorkThread* thread = GetWorkThread(index / CSockWorkThread::kSocksPerThread);
  if (!thread) return;
  if (!thread->IsRunning() && thread->StartWork() != 0) {
    WNET_LOG(kNetLogError, "ERROR:Start workthread failed, errno = %d.\n", 1);
  }
  sock->SetWaker(thread);
  thread->AttachSock(index % CSockWorkThread::kSocksPerThread, sock);
}

void CEventTcpManager::RemoveSock(CEventTcpSock* sock) {
  const uint32_t index = sock->GetSockId() - kFirstId;
  if (CSockWorkThread* thread = GetWorkThread(index / CSockWorkThread::kSocksPerThread))
    thread->DetachSock(index % CSockWorkThread::kSocksPerThread, sock);
}

uint32_t CEventTcpManager::CreateWorkThreads() {
  DestroyWorkThreads();
  const uint32_t count = (m_maxSocks + CSockWorkThread::kSocksPerThread - 1) / CSockWorkThread::kSocksPerThread;
  m_threads.reset(new (std::nothrow) CSockWorkThread[count]);
  if (!m_threads) return WNET_NO_MEMORY;
  m_threadCount = count;
  return WNET_OK;
}

void CEventTcpManager::DestroyWorkThreads() {
  for (uint32_t i = 0; i < m_threadCount; ++i) m_threads[i].StopWork();
  m_threads.reset();
  m_threadCount = 0;
}

}  // namespace WNET_NETWORK
