#pragma once
// The socket layer's entry functions and its framework component. The entry layer
// holds the four managers (listen, TCP, UDP, ping) and routes every call by socket id:
// listen sockets 1 to 63, TCP sockets from 256, UDP sockets in a number space of their
// own; a missing manager gives a fixed answer (17, 0 for create calls, null for pops).
// CFWNetwork ("WNetwork") forwards each IWNetwork method to the entry function of the
// same name.
//
// Threads: WNET_Init and WNET_Release run on the framework's start-up and release path
// with no other entry function running; every other entry function may run on any
// thread and only reads the manager references.
#include <cstdint>

#include "base/log/LogDefine.h"
#include "gantrel/framework/frameunknown.h"
#include "gantrel/wnetwork/iwnetwork.h"
#include "gantrel/wnetwork/wnetdefine.h"

uint32_t WNET_Init(bool useTcp, bool useUdp, uint32_t maxTcp, uint32_t maxUdp, void* reserved);
uint32_t WNET_Release();
uint32_t WNET_SetParam(int32_t value);
// The "Network" logger every line of the layer goes to; null mgr or handle 0: none.
uint32_t WNET_SetLogger(Corvalink::ILogMgr* mgr, uint64_t handle);

uint32_t WNET_TestProxy(const WNET_CONFIG* config, const char* destination, uint16_t destinationPort);
uint32_t WNET_AddTcpListen(uint32_t localIp, uint16_t port, const WBASE_NOTIFY* owner);
uint32_t WNET_RemoveTcpListen(uint32_t listenId);
uint32_t WNET_CreateTcpSock(uint32_t remoteIp, uint16_t remotePort, uint32_t timeoutMs, const WBASE_NOTIFY* owner,
                            uint64_t userValue);
uint32_t WNET_SetTcpSockNotify(uint32_t id, const WBASE_NOTIFY* notify);
uint32_t WNET_PauseTcpRecv(uint32_t id, bool pause);
uint32_t WNET_HoldTcpSend(uint32_t id, bool hold);
uint32_t WNET_SetTcpSockUserData(uint32_t id, uint64_t value);
uint32_t WNET_SendTcpData(uint32_t id, const void* data, uint32_t length);
uint32_t WNET_ForceSendTcpData(uint32_t id, const void* data, uint32_t length);
WNET_EVENT* WNET_PopTcpMsg(uint32_t id, uint32_t reserved);
uint32_t WNET_SetTcpSockOpt(uint32_t id, uint32_t option, const void* value, uint32_t* length);
uint32_t WNET_GetTcpSockOpt(uint32_t id, uint32_t option, void* value, uint32_t* length);
uint32_t WNET_CloseTcpSock(uint32_t id);
uint32_t WNET_CreateUdpSock(uint32_t localIp, uint16_t localPort, bool asyncSend, const WBASE_NOTIFY* owner,
                            uint64_t userValue);
uint32_t WNET_SetUdpSockNotify(uint32_t id, const WBASE_NOTIFY* notify);
uint32_t WNET_SetUdpSockUserData(uint32_t id, uint64_t value);
uint32_t WNET_JoinUdpGroup(uint32_t id, uint32_t groupIp);
uint32_t WNET_LeaveUdpGroup(uint32_t id, uint32_t groupIp);
uint32_t WNET_SendUdpData(uint32_t id, const void* data, uint32_t length, uint32_t remoteIp, uint16_t remotePort);
WNET_EVENT* WNET_PopUdpMsg(uint32_t id, uint32_t reserved);
uint32_t WNET_SetUdpSockOpt(uint32_t id, uint32_t option, const void* value, uint32_t* length);
uint32_t WNET_GetUdpSockOpt(uint32_t id, uint32_t option, void* value, uint32_t* length);
uint32_t WNET_CloseUdpSock(uint32_t id);
// Pacing at a rate of 0 is refused with 5 and changes nothing.
uint32_t WNET_SetUdpPacedSend(bool paced, uint32_t bitrate);
uint32_t WNET_Ping(uint32_t targetIp, const WBASE_NOTIFY* owner);
uint32_t WNET_GetPingResult(uint32_t targetIp, uint32_t* minimum, uint32_t* maximum, uint32_t* average);
uint32_t WNET_CancelPing(uint32_t targetIp, const WBASE_NOTIFY* owner);
uint32_t WNET_GetLocalAddress(uint32_t* localIp, uint16_t* localPort, const uint32_t* remoteIp,
                              const uint16_t* remotePort);
uint32_t WNET_GetStatistics(uint32_t tcp[4], uint32_t udp[4]);

class CFWNetwork final : public IWNetwork, public FRAMEWORKSDK::CFrameUnknown {
 public:
  CFWNetwork(IUnknown* outer, IComponentFactory* factory);
  ~CFWNetwork() override;

  FRAME_DECLARE_IUNKNOWN()
  HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;

  uint32_t SetConfig(const WNET_CONFIG* config) override;
  uint32_t TestProxy(const WNET_CONFIG* config, const char* destination, uint16_t destinationPort) override;
  uint32_t AddTcpListen(uint32_t localIp, uint16_t port, const WBASE_NOTIFY* owner) override;
  uint32_t RemoveTcpListen(uint32_t listenId) override;
  uint32_t CreateTcpSock(uint32_t remoteIp, uint16_t remotePort, uint32_t timeoutMs, const WBASE_NOTIFY* owner,
                         uint64_t userValue) override;
  uint32_t SetTcpSockNotify(uint32_t id, const WBASE_NOTIFY* notify) override;
  uint32_t PauseTcpRecv(uint32_t id, bool pause) override;
  uint32_t SetTcpSockUserData(uint32_t id, uint64_t value) override;
  uint32_t SendTcpData(uint32_t id, const void* data, uint32_t length) override;
  WNET_EVENT* PopTcpMsg(uint32_t id, uint32_t reserved) override;
  uint32_t FreeTcpMsg(uint32_t id, WNET_EVENT* event) override;
  uint32_t SetTcpSockOpt(uint32_t id, uint32_t option, const void* value, uint32_t* length) override;
  uint32_t GetTcpSockOpt(uint32_t id, uint32_t option, void* value, uint32_t* length) override;
  uint32_t CloseTcpSock(uint32_t id) override;
  uint32_t CreateUdpSock(uint32_t localIp, uint16_t localPort, bool asyncSend, const WBASE_NOTIFY* owner,
                         uint64_t userValue) override;
  uint32_t SetUdpSockNotify(uint32_t id, const WBASE_NOTIFY* notify) override;
  uint32_t SetUdpSockUserData(uint32_t id, uint64_t value) override;
  uint32_t JoinUdpGroup(uint32_t id, uint32_t groupIp) override;
  uint32_t LeaveUdpGroup(uint32_t id, uint32_t groupIp) override;
  uint32_t SendUdpData(uint32_t id, const void* data, uint32_t length, uint32_t remoteIp,
                       uint16_t remotePort) override;
  WNET_EVENT* PopUdpMsg(uint32_t id, uint32_t reserved) override;
  uint32_t FreeUdpMsg(uint32_t id, WNET_EVENT* event) override;
  uint32_t SetUdpSockOpt(uint32_t id, uint32_t option, const void* value, uint32_t* length) override;
  uint32_t GetUdpSockOpt(uint32_t id, uint32_t option, void* value, uint32_t* length) override;
  uint32_t CloseUdpSock(uint32_t id) override;
  uint32_t SetUdpPacedSend(bool paced, uint32_t bitrate) override;
  uint32_t Ping(uint32_t targetIp, const WBASE_NOTIFY* owner) override;
  uint32_t GetPingResult(uint32_t targetIp, uint32_t* minimum, uint32_t* maximum, uint32_t* average) override;
  uint32_t CancelPing(uint32_t targetIp, const WBASE_NOTIFY* owner) override;
  WNET_EVENT* AllocTcpMsg() override;
  WNET_EVENT* AllocUdpMsg() override;
  uint32_t GetConfig(WNET_CONFIG* out) override;
  uint32_t ForceSendTcpData(uint32_t id, const void* data, uint32_t length) override;
  uint32_t GetLocalAddress(uint32_t* localIp, uint16_t* localPort, const uint32_t* remoteIp,
                           const uint16_t* remotePort) override;
  uint32_t GetStatistics(uint32_t tcp[4], uint32_t udp[4]) override;
  uint32_t HoldTcpSend(uint32_t id, bool hold) override;

  // Called by the framework object on its start-up and release path.
  void SetParam(int32_t value);
  void SetLogger(Corvalink::ILogMgr* mgr, uint64_t handle);
  uint64_t GetLogger();
  bool InitNetwork(bool useTcp, bool useUdp, uint32_t maxTcp, uint32_t maxUdp, void* reserved);
  void ReleaseNetwork();

 private:
  uint64_t m_logger = 0;  // guarded by m_lock
};
