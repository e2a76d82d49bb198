#pragma once
// A session manager that sends nothing: it keeps the bodies the command writer hands it,
// so the tool can print the commands written. Single-threaded.
#include <cstdint>
#include <vector>

#include "gantrel/sessionmanager/isessionmanager.h"

class CommandCapture final : public ISessionManager2 {
 public:
  std::vector<std::vector<uint8_t>> bodies;

  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 1; }
  HRESULT SendData(uint16_t, const uint8_t* data, uint32_t length) override {
    bodies.emplace_back(data, data + length);
    return S_OK;
  }

  HRESULT Start(IUnknown*, uint8_t) override { return E_FAIL; }
  HRESULT Stop() override { return E_FAIL; }
  int32_t AddUdpListen2(uint32_t, uint16_t, uint8_t) override { return 0; }
  HRESULT RemoveUdpListen(int32_t) override { return E_FAIL; }
  int32_t AddTcpListen2(uint32_t, uint16_t, uint8_t) override { return 0; }
  HRESULT RemoveTcpListen(int32_t) override { return E_FAIL; }
  HRESULT GetListenAddrList(char*, int32_t*, int32_t, int32_t) override { return E_FAIL; }
  HRESULT RegisterApplication(uint16_t, const WBASE_NOTIFY*, uint8_t) override { return E_FAIL; }
  HRESULT UnregisterApplication(uint16_t) override { return E_FAIL; }
  int32_t RegisterRawApplication(const RAW_APP_INFO*, const WBASE_NOTIFY*) override { return 0; }
  HRESULT UnregisterRawApplication(int32_t) override { return E_FAIL; }
  WNET_EVENT* GetRawEvent(int32_t) override { return nullptr; }
  HRESULT FreeRawEvent(int32_t, WNET_EVENT*) override { return E_FAIL; }
  uint16_t CreateSession(const char*, int32_t, uint16_t, const WBASE_NOTIFY*) override { return 0; }
  HRESULT GetSessionInfo(uint16_t, SESSION_INFO*) override { return E_FAIL; }
  HRESULT SetSessionNotify(uint16_t, const WBASE_NOTIFY*) override { return E_FAIL; }
  HRESULT SetSessionUserData(uint16_t, uint64_t, void*) override { return E_FAIL; }
  SESSION_EVENT2* GetSessionEvent(uint16_t) override { return nullptr; }
  HRESULT FreeSessionEvent(uint16_t, SESSION_EVENT2*) override { return E_FAIL; }
  HRESULT SetSessionTimeout(uint16_t, uint32_t) override { return E_FAIL; }
  HRESULT SetSessionOption(uint16_t, uint32_t, void*, uint32_t) override { return E_FAIL; }
  HRESULT GetSessionOption(uint16_t, uint32_t, uint32_t*, int32_t*) override { return E_FAIL; }
  HRESULT CloseSession(uint16_t) override { return E_FAIL; }
  HRESULT SetPreferAddr(uint32_t) override { return E_FAIL; }
  uint16_t CreateSession2(const char*, int32_t, uint16_t, const WBASE_NOTIFY*, int32_t) override { return 0; }
  uint16_t CreateSessionEx(const char*, int32_t, uint16_t, const WBASE_NOTIFY*, int32_t, uint8_t) override {
    return 0;
  }
  int32_t GetServerPingList(const char*, int32_t, int32_t, void*, ServerAddrItem**) override { return 0; }
  HRESULT FreeServerPingList(ServerAddrItem*) override { return E_FAIL; }
  uint32_t InitPacedCtr(uint8_t, uint32_t) override { return 0; }
  uint16_t GetNetType() override { return 0; }
  int32_t RegisterNetTypeNotify(void*, WBASE_NOTIFY) override { return 0; }
  int32_t UnregisterNetTypeNotify(void*) override { return 0; }
  int32_t StopNetTypeDetect() override { return 0; }
};
