#pragma once
// Asks the login servers, in turn, whether this client version may still be used: one
// plain TCP connection per server with the "UPDT" exchange (UpdateExchange.h), on a
// worker thread of its own, and one result (0 to 4) delivered as bus message 209
// through its component handler, which hands it to OnUpdateResult on the main thread
// and from there to the user interface. One instance lives in the conference data
// container; the user interface starts and stops it.
//
// Threads: StartUpdate, Stop, OnUpdateResult and the destructor run on the main thread.
// The worker touches only the copies StartUpdate made (it starts after they are made
// and is joined before they change), its own queue and the socket layer; the socket
// layer's callback only posts into that queue. m_resultLock guards the result the
// worker leaves for OnUpdateResult: a 209 of a check that was replaced or stopped finds
// no result and reports nothing. The container (its session manager and
// MakeLoginDomain, which the worker calls) outlives every check: it owns this object.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/WElementAllocator.h"
#include "base/WMsgQueue.h"
#include "base/WThread.h"
#include "clientcommon/meetingcore/CommonMsgHandler.h"
#include "clientcommon/meetingcore/ConfActions.h"
#include "clientcommon/meetingcore/ConfRecords.h"
#include "clientcommon/meetingcore/IConfEventCallback.h"

class IConfDataContainer;
class IWNetwork;
class ISessionManager2;

class ClientUpdate : public WBASELIB::WThread, public IConfEventCallback {
 public:
  explicit ClientUpdate(MsgMgr* bus = MsgMgr::GetInstance());
  ~ClientUpdate() override;

  // Stops a check still running, then starts one with copies of the login information,
  // the network parameters and the bundle configuration.
  // False when the worker could not start.
  bool StartUpdate(const LoginParam& login, const NetworkParam& network, IClientUpdateNotify* notify);
  // Cancels: no result is delivered afterwards; the worker has ended when it returns.
  void Stop();
  // The notify of the current check (null after Stop): a user interface object that goes
  // away stops the check only while the notify is still its own.
  IClientUpdateNotify* GetNotify() const { return m_notify; }
  // The last answer's values (empty before any answer).
  std::string GetLastVersion();
  std::string GetMinVersion();
  std::vector<std::string> GetDownloadUrls();

  void OnUpdateResult(uint32_t result) override;

  int ThreadProcEx() override;

 private:
  // Runs the check over the server list; the result code.
  int32_t Check(const WBASE_NOTIFY& socketNotify);
  // One request and one reply on a connected socket; the result code.
  int32_t Exchange(IWNetwork* network, uint32_t socket);
  bool Stopping() const { return m_stop.load() || IsStopSignalled(); }
  // Sets the stop flag, wakes the worker and joins it.
  void StopWorker();
  void DrainQueue();
  void Deliver(int32_t result);
  static int PostFromSocket(uint32_t message, uint64_t param1, uint64_t param2, uint32_t reserved, uint64_t user,
                            const WBASE_NOTIFY* notify);

  MsgMgr* m_bus;
  // Copies for the worker, written by StartUpdate while no worker runs.
  LoginParam m_login;
  NetworkParam m_network;
  BundleConfig m_bundle;
  IConfDataContainer* m_container = nullptr;
  WBASE_NOTIFY m_updateNotify;
  std::string m_addrLink;

  std::atomic<bool> m_stop{false};
  // The pool is declared first so it outlives the queue, which returns entries to it.
  WBASELIB::WElementAllocator<WBASE_MSG> m_msgPool{100};
  WBASELIB::WMsgQueue<WBASE_MSG> m_msgQueue{1000};

  std::mutex m_resultLock;
  bool m_resultReady = false;  // guarded by m_resultLock, as the three below
  int32_t m_result = 0;
  std::string m_newVersion;
  std::string m_minVersion;
  std::vector<std::string> m_downloadUrls;

  std::unique_ptr<CommonMsgHandler> m_componentHandler;
  IClientUpdateNotify* m_notify = nullptr;  // not owned
};
