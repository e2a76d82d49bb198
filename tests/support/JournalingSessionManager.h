#pragma once
// The client's session manager, noting in order which sessions the core creates and
// closes and which server it prefers ("prefer a.b.c.d"); everything is handed on. Only
// the main thread creates, closes and sets the preference, unless a test reads the
// journal only once the sessions are quiet (the notes are taken under a lock).
//
// A test may also make sends fail: with refuseSends set, SendData refuses every message
// that holds refusePart (set before refuseSends). A session to the application
// refusedApp is refused at once (CreateSession answers 0), as a manager that cannot
// make one does.
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "gantrel/sessionmanager/isessionmanager.h"

namespace testsupport {

class JournalingSessionManager final : public ISessionManager2 {
 public:
  explicit JournalingSessionManager(ISessionManager2* real) : m_real(real) {}
  std::vector<std::string> journal;
  std::atomic<bool> refuseSends{false};
  std::string refusePart;
  std::atomic<int32_t> refusedUdpPort{-1};
  std::atomic<int32_t> refusedApp{-1};

  // The UDP listens asked for ("udp PORT ok|taken") and the listen handle each new
  // session was given ("session listen ID"), in order.
  std::vector<std::string> Listens() {
    std::lock_guard<std::mutex> hold(m_journalMutex);
    return m_listens;
  }

  // Asked for the session manager again, it answers itself so the journal sees all.
  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (out != nullptr && iid == IID_ISessionManager2) {
      *out = static_cast<ISessionManager2*>(this);
      return S_OK;
    }
    return m_real->QueryInterface(iid, out);
  }
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 1; }
  uint16_t CreateSession(const char* link, int32_t type, uint16_t app, const WBASE_NOTIFY* notify) override {
    const uint16_t id = app == refusedApp.load() ? 0 : m_real->CreateSession(link, type, app, notify);
    Note("create " + std::to_string(id));
    return id;
  }
  HRESULT CloseSession(uint16_t id) override {
    Note("close " + std::to_string(id));
    return m_real->CloseSession(id);
  }
  HRESULT Start(IUnknown* framework, uint8_t server) override { return m_real->Start(framework, server); }
  HRESULT Stop() override { return m_real->Stop(); }
  // A port equal to refusedUdpPort is answered as taken (0).
  int32_t AddUdpListen2(uint32_t ip, uint16_t port, uint8_t keep) override {
    const int32_t id = port == refusedUdpPort.load() ? 0 : m_real->AddUdpListen2(ip, port, keep);
    NoteListen("udp " + std::to_string(port) + (id != 0 ? " ok" : " taken"));
    return id;
  }
  HRESULT RemoveUdpListen(int32_t id) override { return m_real->RemoveUdpListen(id); }
  int32_t AddTcpListen2(uint32_t ip, uint16_t port, uint8_t keep) override { return m_real->AddTcpListen2(ip, port, keep); }
  HRESULT RemoveTcpListen(int32_t id) override { return m_real->RemoveTcpListen(id); }
  HRESULT GetListenAddrList(char* buffer, int32_t* length, int32_t tcp, int32_t udp) override {
    return m_real->GetListenAddrList(buffer, length, tcp, udp);
  }
  HRESULT RegisterApplication(uint16_t app, const WBASE_NOTIFY* notify, uint8_t security) override {
    return m_real->RegisterApplication(app, notify, security);
  }
  HRESULT UnregisterApplication(uint16_t app) override { return m_real->UnregisterApplication(app); }
  int32_t RegisterRawApplication(const RAW_APP_INFO* info, const WBASE_NOTIFY* notify) override {
    return m_real->RegisterRawApplication(info, notify);
  }
  HRESULT UnregisterRawApplication(int32_t id) override { return m_real->UnregisterRawApplication(id); }
  WNET_EVENT* GetRawEvent(int32_t id) override { return m_real->GetRawEvent(id); }
  HRESULT FreeRawEvent(int32_t id, WNET_EVENT* event) override { return m_real->FreeRawEvent(id, event); }
  HRESULT SendData(uint16_t id, const uint8_t* data, uint32_t length) override {
    if (refuseSends.load() && data &&
        std::string(reinterpret_cast<const char*>(data), length).find(refusePart) != std::string::npos)
      return E_FAIL;
    return m_real->SendData(id, data, length);
  }
  HRESULT GetSessionInfo(uint16_t id, SESSION_INFO* info) override { return m_real->GetSessionInfo(id, info); }
  HRESULT SetSessionNotify(uint16_t id, const WBASE_NOTIFY* notify) override { return m_real->SetSessionNotify(id, notify); }
  HRESULT SetSessionUserData(uint16_t id, uint64_t value, void* pointer) override {
    return m_real->SetSessionUserData(id, value, pointer);
  }
  SESSION_EVENT2* GetSessionEvent(uint16_t id) override { return m_real->GetSessionEvent(id); }
  HRESULT FreeSessionEvent(uint16_t id, SESSION_EVENT2* event) override { return m_real->FreeSessionEvent(id, event); }
  HRESULT SetSessionTimeout(uint16_t id, uint32_t ms) override { return m_real->SetSessionTimeout(id, ms); }
  HRESULT SetSessionOption(uint16_t id, uint32_t option, void* value, uint32_t length) override {
    return m_real->SetSessionOption(id, option, value, length);
  }
  HRESULT GetSessionOption(uint16_t id, uint32_t option, uint32_t* value, int32_t* length) override {
    return m_real->GetSessionOption(id, option, value, length);
  }
  HRESULT SetPreferAddr(uint32_t ip) override {
    Note("prefer " + std::to_string(ip & 0xFF) + "." + std::to_string((ip >> 8) & 0xFF) + "." +
                      std::to_string((ip >> 16) & 0xFF) + "." + std::to_string(ip >> 24));
    return m_real->SetPreferAddr(ip);
  }
  uint16_t CreateSession2(const char* link, int32_t type, uint16_t app, const WBASE_NOTIFY* notify,
                          int32_t listen) override {
    const uint16_t id = m_real->CreateSession2(link, type, app, notify, listen);
    NoteListen("session listen " + std::to_string(listen));
    Note("create " + std::to_string(id));
    return id;
  }
  uint16_t CreateSessionEx(const char* link, int32_t type, uint16_t app, const WBASE_NOTIFY* notify, int32_t listen,
                           uint8_t shareTcp) override {
    const uint16_t id = m_real->CreateSessionEx(link, type, app, notify, listen, shareTcp);
    Note("create " + std::to_string(id));
    return id;
  }
  int32_t GetServerPingList(const char* link, int32_t mask, int32_t a, void* b, ServerAddrItem** out) override {
    return m_real->GetServerPingList(link, mask, a, b, out);
  }
  HRESULT FreeServerPingList(ServerAddrItem* list) override { return m_real->FreeServerPingList(list); }
  uint32_t InitPacedCtr(uint8_t paced, uint32_t bitrate) override { return m_real->InitPacedCtr(paced, bitrate); }
  uint16_t GetNetType() override { return m_real->GetNetType(); }
  int32_t RegisterNetTypeNotify(void* key, WBASE_NOTIFY notify) override {
    return m_real->RegisterNetTypeNotify(key, notify);
  }
  int32_t UnregisterNetTypeNotify(void* key) override { return m_real->UnregisterNetTypeNotify(key); }
  int32_t StopNetTypeDetect() override { return m_real->StopNetTypeDetect(); }

 private:
  void Note(std::string line) {
    std::lock_guard<std::mutex> hold(m_journalMutex);
    journal.push_back(std::move(line));
  }
  void NoteListen(std::string line) {
    std::lock_guard<std::mutex> hold(m_journalMutex);
    m_listens.push_back(std::move(line));
  }
  std::mutex m_journalMutex;
  std::vector<std::string> m_listens;  // guarded by m_journalMutex
  ISessionManager2* m_real;
};

}  // namespace testsupport
