#pragma once
// The TCP manager the layer runs: CTcpManagerImp over pooled CEventTcpSock objects, with
// one poll work thread per 63 sockets. The thread array exists from Start to Stop; a
// thread starts with the first socket given to it. Called under the table lock.
#include <memory>

#include "gantrel/wnetwork/sockworkthread.h"
#include "gantrel/wnetwork/tcpmanager.h"

namespace WNET_NETWORK {

class CEventTcpManager : public CTcpManagerImp<CEventTcpSock> {
 public:
  CEventTcpManager() = default;
  ~CEventTcpManager() override;

  // For inspection: the thread with this index, null outside the array.
  CSockWorkThread* GetWorkThread(uint32_t index);
  uint32_t GetWorkThreadCount() const { return m_threadCount; }

 protected:
  void RemoveSock(CEventTcpSock* sock) override;
  void AddConnectingSock(CEventTcpSock* sock) override { AddToThread(sock); }
  void AddAcceptedSock(CEventTcpSock* sock) override { AddToThread(sock); }
  uint32_t CreateWorkThreads() override;
  void DestroyWorkThreads() override;

 private:
  void AddToThread(CEventTcpSock* sock);

  std::unique_ptr<CSockWorkThread[]> m_threads;
  uint32_t m_threadCount = 0;
};

}  // namespace WNET_NETWORK
