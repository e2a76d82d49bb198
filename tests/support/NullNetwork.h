/*
 * Answers each socket-layer call at once with a fixed value, keeping no state and touching no
 * argument. No notify object is called back and no event is handed out, so the code under test
 * sees a network on which nothing happens.
 */
#pragma once
// A socket layer that does nothing, for tests that need one to exist.
#include "gantrel/wnetwork/iwnetwork.h"

// Every operation answers "failed" or nothing; tests override what they watch.
class NullNetwork : public IWNetwork {
 public:
  virtual ~NullNetwork() = default;
  // The caller's pointer is left as it was, not set to null.
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  // References are not counted: Release never deletes, so whoever made the object must also
  // destroy it and keep it alive while it is in use.
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 1; }
  uint32_t SetConfig(const WNET_CONFIG*) override { return 1; }
  uint32_t TestProxy(const WNET_CONFIG*, const char*, uint16_t) override { return 1; }
  // The calls that create a listener or socket answer 0, while most others answer 1, so an
  // override has to keep to the convention of its own method.
  uint32_t AddTcpListen(uint32_t, uint16_t, const WBASE_NOTIFY*) override { return 0; }
  uint32_t RemoveTcpListen(uint32_t) override { return 1; }
  uint32_t CreateTcpSock(uint32_t, uint16_t, uint32_t, const WBASE_NOTIFY*, uint64_t) override { return 0; }
  uint32_t SetTcpSockNotify(uint32_t, const WBASE_NOTIFY*) override { return 1; }
  uint32_t PauseTcpRecv(uint32_t, bool) override { return 1; }
  uint32_t SetTcpSockUserData(uint32_t, uint64_t) override { return 1; }
  uint32_t SendTcpData(uint32_t, const void*, uint32_t) override { return 1; }
  // Null at the first call ends a loop that drains events.
  WNET_EVENT* PopTcpMsg(uint32_t, uint32_t) override { return nullptr; }
  uint32_t FreeTcpMsg(uint32_t, WNET_EVENT*) override { return 1; }
  uint32_t SetTcpSockOpt(uint32_t, uint32_t, const void*, uint32_t*) override { return 1; }
  uint32_t GetTcpSockOpt(uint32_t, uint32_t, void*, uint32_t*) override { return 1; }
  uint32_t CloseTcpSock(uint32_t) override { return 1; }
  uint32_t CreateUdpSock(uint32_t, uint16_t, bool, const WBASE_NOTIFY*, uint64_t) override { return 0; }
  uint32_t SetUdpSockNotify(uint32_t, const WBASE_NOTIFY*) override { return 1; }
  uint32_t SetUdpSockUserData(uint32_t, uint64_t) override { return 1; }
  uint32_t JoinUdpGroup(uint32_t, uint32_t) override { return 1; }
  uint32_t LeaveUdpGroup(uint32_t, uint32_t) override { return 1; }
  uint32_t SendUdpData(uint32_t, const void*, uint32_t, uint32_t, uint16_t) override { return 1; }
  WNET_EVENT* PopUdpMsg(uint32_t, uint32_t) override { return nullptr; }
  uint32_t FreeUdpMsg(uint32_t, WNET_EVENT*) override { return 1; }
  uint32_t SetUdpSockOpt(uint32_t, uint32_t, const void*, uint32_t*) override { return 1; }
  uint32_t GetUdpSockOpt(uint32_t, uint32_t, void*, uint32_t*) override { return 1; }
  uint32_t CloseUdpSock(uint32_t) override { return 1; }
  uint32_t SetUdpPacedSend(bool, uint32_t) override { return 1; }
  uint32_t Ping(uint32_t, const WBASE_NOTIFY*) override { return 1; }
  // The results are not written, so a caller that ignores the return value reads whatever its
  // variables held before.
  uint32_t GetPingResult(uint32_t, uint32_t*, uint32_t*, uint32_t*) override { return 1; }
  uint32_t CancelPing(uint32_t, const WBASE_NOTIFY*) override { return 1; }
  WNET_EVENT* AllocTcpMsg() override { return nullptr; }
  WNET_EVENT* AllocUdpMsg() override { return nullptr; }
  uint32_t GetConfig(WNET_CONFIG*) override { return 1; }
  uint32_t ForceSendTcpData(uint32_t, const void*, uint32_t) override { return 1; }
  // Answers 0, unlike the other getters here, and leaves address and port unwritten.
  uint32_t GetLocalAddress(uint32_t*, uint16_t*, const uint32_t*, const uint16_t*) override { return 0; }
  uint32_t GetStatistics(uint32_t*, uint32_t*) override { return 1; }
  uint32_t HoldTcpSend(uint32_t, bool) override { return 1; }
};
