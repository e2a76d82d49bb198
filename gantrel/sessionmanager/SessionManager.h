#pragma once
// CWSessionManager ("SessionManager"): the session service of the framework, embedded
// in the framework object with it as outer unknown. This build offers its start and
// stop with the "KQNet" logger, the application registry, and the server list of an
// address link; creating sessions and listens is not offered yet (create operations
// answer 0, session operations E_FAIL, listen operations as before a start).
//
// Threads: the framework's start-up thread calls Start and Stop; any thread may call
// the other operations. m_lock (from CFrameUnknown) guards the held services, the
// logger pair and the started flag; the manager thread only waits for its stop.
#include <cstdint>

#include "base/WThread.h"
#include "base/log/LogDefine.h"
#include "gantrel/framework/frameunknown.h"
#include "gantrel/sessionmanager/AppManager.h"
#include "gantrel/sessionmanager/isessionmanager.h"

class IMemoryAllocator;
class IWNetwork;

class CWSessionManager final : public ISessionManager,
                               public ISessionManager2,
                               public FRAMEWORKSDK::CFrameUnknown,
                               public WBASELIB::WThread {
 public:
  CWSessionManager(IUnknown* outer, IComponentFactory* factory);
  ~CWSessionManager() override;

  FRAME_DECLARE_IUNKNOWN()
  HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;

  HRESULT Start(IUnknown* framework, uint8_t bServerMode) override;
  HRESULT Stop() override;

  int32_t AddUdpListen(uint32_t ip, uint16_t port) override;
  int32_t AddUdpListen2(uint32_t ip, uint16_t port, uint8_t persistent) override;
  HRESULT RemoveUdpListen(int32_t listenId) override;
  int32_t AddTcpListen(uint32_t ip, uint16_t port) override;
  int32_t AddTcpListen2(uint32_t ip, uint16_t port, uint8_t persistent) override;
  HRESULT RemoveTcpListen(int32_t listenId) override;
  HRESULT GetListenAddrList(char* buffer, int32_t* length, int32_t tcpCount, int32_t udpCount) override;
  HRESULT RegisterApplication(uint16_t appId, const WBASE_NOTIFY* notify, uint8_t securityType) override;
  HRESULT UnregisterApplication(uint16_t appId) override;
  int32_t RegisterRawApplication(const RAW_APP_INFO* info, const WBASE_NOTIFY* notify) override;
  HRESULT UnregisterRawApplication(int32_t rawId) override;
  WNET_EVENT* GetRawEvent(int32_t rawId) override;
  HRESULT FreeRawEvent(int32_t rawId, WNET_EVENT* event) override;
  uint16_t CreateSession(const char* addrLink, int32_t type, uint16_t dstAppId, const WBASE_NOTIFY* notify) override;
  HRESULT SendData(uint16_t id, const uint8_t* data, uint32_t length) override;
  HRESULT GetSessionInfo(uint16_t id, SESSION_INFO* info) override;
  HRESULT SetSessionNotify(uint16_t id, const WBASE_NOTIFY* notify) override;
  HRESULT SetSessionUserData(uint16_t id, uint64_t value, void* pointer) override;
  SESSION_EVENT2* GetSessionEvent(uint16_t id) override;
  HRESULT FreeSessionEvent(uint16_t id, SESSION_EVENT2* event) override;
  HRESULT SetSessionTimeout(uint16_t id, uint32_t timeoutMs) override;
  HRESULT SetSessionOption(uint16_t id, uint32_t option, void* value, uint32_t length) override;
  HRESULT GetSessionOption(uint16_t id, uint32_t option, uint32_t* value, int32_t* length) override;
  HRESULT CloseSession(uint16_t id) override;
  HRESULT SetPreferAddr(uint32_t ip) override;
  uint16_t CreateSession2(const char* addrLink, int32_t type, uint16_t dstAppId, const WBASE_NOTIFY* notify,
                          int32_t udpListenId) override;
  uint16_t CreateSessionEx(const char* addrLink, int32_t type, uint16_t dstAppId, const WBASE_NOTIFY* notify,
                           int32_t udpListenId, uint8_t shareTcp) override;
  int32_t GetServerPingList(const char* addrLink, int32_t protocolMask, int32_t unused1, void* unused2,
                            ServerAddrItem** out) override;
  HRESULT FreeServerPingList(ServerAddrItem* list) override;
  uint32_t InitPacedCtr(uint8_t paced, uint32_t bitrate) override;
  uint16_t GetNetType() override;
  int32_t RegisterNetTypeNotify(void* key, WBASE_NOTIFY notify) override;
  int32_t UnregisterNetTypeNotify(void* key) override;
  int32_t StopNetTypeDetect() override;

  int ThreadProcEx() override;

  bool IsStarted();

 private:
  // Releases the services held since Start.
  void ReleaseServices();

  CAppManager m_appManager;
  // Guarded by m_lock.
  IWNetwork* m_pNetwork = nullptr;
  IMemoryAllocator* m_pMemoryAllocator = nullptr;
  Corvalink::ILogMgr* m_pLogMgr = nullptr;
  uint64_t m_logger = 0;
  bool m_started = false;
  bool m_serverMode = false;
};

// Reads an address link ("TCP:host:port;UDP:host:port;...") into server entries of the
// protocols in mask, host names resolved, in link order. Answers the entries made.
uint32_t ParseAddrLinkEntries(const char* addrLink, int32_t protocolMask, ServerAddrItem* out, uint32_t capacity);
