/*
 * Runs one version check on a worker thread and passes the outcome back through fields under
 * m_resultLock plus a notify. StartUpdate copies the inputs and starts ThreadProcEx, where Check
 * walks the server list and Exchange talks to one server at a time. Deliver stores the code and
 * fires the notify; OnUpdateResult takes the code once and picks the user interface call. Socket
 * events and stop requests both reach the worker through m_msgQueue, so a single wait covers them.
 */
#include "clientcommon/meetingcore/ClientUpdate.h"

#include "base/WClock.h"
#include "clientcommon/meetingcore/CoreLog.h"
#include "clientcommon/meetingcore/IConfDataContainer.h"
#include "clientcommon/meetingcore/UpdateExchange.h"
#include "gantrel/sessionmanager/isessionmanager.h"
#include "gantrel/wnetwork/iwnetwork.h"
#include "gantrel/wnetwork/wnetdefine.h"

using meetingcore::CoreLog;

namespace {

constexpr uint32_t kSocketMessage = 200;
constexpr uint32_t kConnectTimeoutMs = 15000;
constexpr uint32_t kReplyTimeoutMs = 5000;
// Longest single wait for a message, so Exchange looks at the stop flag and the reply timeout
// about once a second even when nothing arrives.
constexpr int kWaitMs = 1000;

}  // namespace

ClientUpdate::ClientUpdate(MsgMgr* bus) : m_bus(bus) { m_msgQueue.SetAllocator(&m_msgPool); }

ClientUpdate::~ClientUpdate() { Stop(); }

void ClientUpdate::StopWorker() {
  // The flag goes up before the wake message: the other way round, the worker could wake, see no
  // stop and wait again.
  m_stop = true;
  if (WBASE_MSG* msg = m_msgPool.Alloc()) {
    msg->type = WBASE_MSG_STOP;
    msg->data = nullptr;
    msg->value = 0;
    // A full queue or an empty pool only costs the quick wake-up; Exchange still sees the flag
    // when its current wait runs out.
    if (!m_msgQueue.PushMsg(msg, nullptr)) m_msgPool.Free(msg);
  }
  StopThread();
}

void ClientUpdate::DrainQueue() {
  while (WBASE_MSG* msg = m_msgQueue.PopMsg(0, nullptr)) m_msgPool.Free(msg);
}

bool ClientUpdate::StartUpdate(const LoginParam& login, const NetworkParam& network, IClientUpdateNotify* notify) {
  // The running check is stopped before its copies change, and with the stop flag set,
  // so that it delivers nothing.
  CoreLog("ClientUpdate::StartUpdate Stop First.\n");
  StopWorker();
  // Only after the join, when nobody else reads the queue. It also removes the stop message
  // itself, which stays behind when no worker was there to take it.
  DrainQueue();
  // Destroys the old handler before the new one is built; the assignment alone would have both
  // alive for a moment.
  m_componentHandler.reset();
  m_componentHandler = std::make_unique<CommonMsgHandler>(this, m_bus);
  m_login = login;
  m_network = network;
  m_container = IConfDataContainer::GetInstance();
  m_bundle = BundleConfig();
  if (m_container) m_container->GetBundleConfig(&m_bundle);
  m_notify = notify;
  m_componentHandler->GetUpdateNotify(&m_updateNotify);
  {
    std::lock_guard<std::mutex> hold(m_resultLock);
    // A result of the previous check may still have its notify under way; clearing the flag keeps
    // it from being taken for the new check's.
    m_resultReady = false;
  }
  // Has to be lowered before the thread starts, or the new worker would see the old stop and give
  // up.
  m_stop = false;
  CoreLog("ClientUpdate::StartUpdate.\n");
  if (StartThread()) return true;
  CoreLog("ClientUpdate::StartUpdate: the worker did not start.\n");
  m_notify = nullptr;
  return false;
}

// Still holds the previous answer during a new check and after a failed one, since only Exchange
// writes it, and only for an answer other than kFailed.
std::string ClientUpdate::GetLastVersion() {
  std::lock_guard<std::mutex> hold(m_resultLock);
  return m_newVersion;
}

std::string ClientUpdate::GetMinVersion() {
  std::lock_guard<std::mutex> hold(m_resultLock);
  return m_minVersion;
}

std::vector<std::string> ClientUpdate::GetDownloadUrls() {
  std::lock_guard<std::mutex> hold(m_resultLock);
  return m_downloadUrls;
}

void ClientUpdate::Stop() {
  StopWorker();
  m_notify = nullptr;
  DrainQueue();
  std::lock_guard<std::mutex> hold(m_resultLock);
  // A notify already sent then finds nothing to report in OnUpdateResult.
  m_resultReady = false;
}

int ClientUpdate::PostFromSocket(uint32_t message, uint64_t param1, uint64_t param2, uint32_t, uint64_t user,
                                 const WBASE_NOTIFY*) {
  // The user data is the bare object pointer, so no socket may outlive this object; Check closes
  // each one it opened before the worker ends.
  auto* self = reinterpret_cast<ClientUpdate*>(uintptr_t(user));
  WBASE_MSG* msg = self->m_msgPool.Alloc();
  if (!msg) return 1;
  msg->type = message;
  msg->data = reinterpret_cast<void*>(uintptr_t(param1));
  msg->value = param2;
  // The entry only wakes the worker; Exchange fetches the event itself with PopTcpMsg. When the
  // queue refuses the entry, it goes back to the pool.
  if (!self->m_msgQueue.PushMsg(msg, nullptr)) self->m_msgPool.Free(msg);
  return 1;
}

int ClientUpdate::ThreadProcEx() {
  CoreLog("ClientUpdate::ThreadProcEx.\n");
  WBASE_NOTIFY socketNotify;
  socketNotify.nNotifyMode = WBASE_NOTIFYMODE_CALLBACK;
  socketNotify.pCallback = &ClientUpdate::PostFromSocket;
  socketNotify.nMessage = kSocketMessage;
  socketNotify.nUserData = uint64_t(reinterpret_cast<uintptr_t>(this));
  const int32_t result = Check(socketNotify);
  if (!Stopping()) Deliver(result);
  CoreLog("ClientUpdate::ThreadProcEx over.\n");
  return 0;
}

void ClientUpdate::Deliver(int32_t result) {
  CoreLog("ClientUpdate::Notify ： %d.\n", result);
  {
    // The result must be stored before the notify fires, or OnUpdateResult could find none and
    // drop it. The lock ends with this block, so a receiver that runs inside the callback can take
    // it.
    std::lock_guard<std::mutex> hold(m_resultLock);
    m_resultReady = true;
    m_result = result;
  }
  if (m_updateNotify.nNotifyMode == WBASE_NOTIFYMODE_CALLBACK && m_updateNotify.pCallback)
    m_updateNotify.pCallback(m_updateNotify.nMessage, uint64_t(result), 0, 0, m_updateNotify.nUserData,
                             &m_updateNotify);
}

int32_t ClientUpdate::Check(const WBASE_NOTIFY& socketNotify) {
  // MakeLoginDomain is asked only when the login carries no address link. Having no address at all
  // is reported as kNoAddress, apart from kFailed for a list that yields no server.
  if (m_login.strLoginAddrLink.empty() && (!m_container || !m_container->MakeLoginDomain(&m_login, m_network))) {
    CoreLog("ClientUpdate::ThreadProcEx break.\n");
    return updatecheck::kNoAddress;
  }
  m_addrLink = m_login.strLoginAddrLink;
  ISessionManager2* manager = m_container ? m_container->GetSessionManager() : nullptr;
  ServerAddrItem* list = nullptr;
  const int32_t count = manager ? manager->GetServerPingList(m_addrLink.c_str(), 1, 1, nullptr, &list) : 0;
  if (count <= 0 || !list) {
    CoreLog("ParseAndSortAddrLink failed,AddrLink = %s.\n", m_addrLink.c_str());
    return updatecheck::kFailed;
  }
  IWNetwork* network = nullptr;
  if (FAILED(manager->QueryInterface(IID_IWNetwork, reinterpret_cast<void**>(&network))) || !network) {
    CoreLog("ClientUpdate::ThreadProcEx: no socket layer.\n");
    // The list must be freed here because this return skips the cleanup at the end.
    manager->FreeServerPingList(list);
    return updatecheck::kFailed;
  }
  CoreLog("First Server IP = %u,Port = %d.\n", list[0].ip, int(list[0].port));
  int32_t result = updatecheck::kFailed;
  // The first server with a result other than kFailed settles the check. If the first refuses the
  // connection, the second times out and the third answers kNoUpdate, the result is kNoUpdate.
  for (int32_t i = 0; i < count && !Stopping(); ++i) {
    const ServerAddrItem& server = list[i];
    const uint32_t socket = network->CreateTcpSock(server.ip, server.port, kConnectTimeoutMs, &socketNotify, 0);
    if (socket == 0) {
      CoreLog("Client Update,Connect Server Failed,Server IP = %u,Port = %d.\n", server.ip, int(server.port));
      continue;
    }
    const int32_t one = Exchange(network, socket);
    network->CloseTcpSock(socket);
    CoreLog("Client Update Result = %d,Server IP = %u,Port = %d.\n", one, server.ip, int(server.port));
    if (one != updatecheck::kFailed) {
      result = one;
      break;
    }
  }
  // A stop during the last exchange overrides an answer that had already come in.
  if (Stopping()) result = updatecheck::kFailed;
  manager->FreeServerPingList(list);
  network->Release();
  return result;
}

int32_t ClientUpdate::Exchange(IWNetwork* network, uint32_t socket) {
  std::vector<uint8_t> request;
  if (!updatecheck::BuildRequest(m_bundle.strProductID, m_bundle.strVersion, &request)) {
    CoreLog("Client Update,Request Too Long,sock = %d.\n", int(socket));
    return updatecheck::kFailed;
  }
  const uint32_t sent = network->SendTcpData(socket, request.data(), uint32_t(request.size()));
  if (sent != 0) {
    CoreLog("Client Update,Send Failed,sock = %d,result = %u.\n", int(socket), sent);
    return updatecheck::kFailed;
  }
  updatecheck::UpdateReplyReader reader(m_bundle.strVersion);
  // The limit counts from here and not from the last event, so a reply trickling in slowly gets no
  // extra time.
  const uint32_t start = WBASELIB::WGetTickCount();
  int32_t result = updatecheck::UpdateReplyReader::kNeedMore;
  while (result == updatecheck::UpdateReplyReader::kNeedMore && !Stopping()) {
    WBASE_MSG* msg = m_msgQueue.PopMsg(kWaitMs, nullptr);
    // No message within the wait gives type 0, which skips the socket part and goes straight to
    // the timeout test.
    const uint32_t type = msg ? msg->type : 0;
    if (msg) m_msgPool.Free(msg);
    if (type == kSocketMessage) {
      // One wake-up empties the socket's whole event queue. Once the result is settled, further
      // events are freed unread, since each popped event must be given back.
      while (WNET_EVENT* event = network->PopTcpMsg(socket, 0)) {
        if (result == updatecheck::UpdateReplyReader::kNeedMore) {
          if (event->nEventType == WNET_EVENT_TCP_RECV) {
            result = reader.Append(event->pData, event->dwDataLen);
          } else if (event->nEventType == WNET_EVENT_TCP_CLOSED) {
            CoreLog("Client Update,Tcp Sock Closed,sock = %d.\n", int(socket));
            result = updatecheck::kFailed;
          }
        }
        network->FreeTcpMsg(socket, event);
      }
    }
    if (result == updatecheck::UpdateReplyReader::kNeedMore &&
        WBASELIB::WGetTickCount() - start >= kReplyTimeoutMs) {
      CoreLog("Client Update,Recv timeout,sock = %d.\n", int(socket));
      result = updatecheck::kFailed;
    }
  }
  // Reached when a stop ended the loop in the middle of a reply.
  if (result == updatecheck::UpdateReplyReader::kNeedMore) return updatecheck::kFailed;
  if (result != updatecheck::kFailed) {
    std::lock_guard<std::mutex> hold(m_resultLock);
    m_newVersion = reader.NewVersion();
    m_minVersion = reader.MinVersion();
    m_downloadUrls = reader.DownloadURLs();
  }
  return result;
}

// The parameter is only logged; the code acted on is the stored m_result.
void ClientUpdate::OnUpdateResult(uint32_t result) {
  CoreLog("ClientUpdate::OnUpdateResult : %d.\n", int(result));
  int32_t code = 0;
  std::string version;
  std::vector<std::string> addresses;
  {
    std::lock_guard<std::mutex> hold(m_resultLock);
    if (!m_resultReady) return;  // from a check that was replaced or stopped
    // Taking the result clears the flag, so a second message for the same check does nothing.
    m_resultReady = false;
    code = m_result;
    version = m_newVersion;
    addresses = m_downloadUrls;
  }
  // Called with the lock released, so the user interface may call GetLastVersion, Stop or
  // StartUpdate from inside; they take the same non-recursive mutex.
  if (!m_notify) return;
  switch (code) {
    case updatecheck::kNoUpdate:
      m_notify->OnNotNeedUpdate();
      break;
    case updatecheck::kNoAddress:
    case updatecheck::kFailed:
      m_notify->OnCheckUpdateFail(code);
      break;
    // Both codes mean a newer version; the first argument tells whether it is required.
    case updatecheck::kUpdateOptional:
    case updatecheck::kUpdateRequired:
      m_notify->OnNeedUpdate(code == updatecheck::kUpdateRequired, version.c_str(), addresses);
      break;
    default:
      break;
  }
}
