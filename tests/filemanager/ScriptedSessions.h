#pragma once
// A session manager for the file manager's tests. Sessions to the file-list application
// stay in the test: their sends are kept (unpacked to the printed command) and the test
// hands them events (created, failed, closed, data) that are announced through the
// session's notify as the real manager does. Sessions to any other application, and
// every other call, go to the real manager when there is one.
//
// Threads: any thread; m_mutex guards the records and the queued events.
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "clientcommon/meetingcore/XmlMsgPacker.h"
#include "gantrel/sessionmanager/isessionmanager.h"

namespace filemgrtest {

class ScriptedSessions final : public ISessionManager2 {
 public:
  ScriptedSessions(uint16_t listApp, ISessionManager2* real) : m_listApp(listApp), m_real(real) {
    m_unpacker.InitReceiver();
  }

  // The next file-list session gets this id (0: creation fails at once).
  void SetNextSessionId(uint16_t id) { m_nextId = id; }
  // GetSessionInfo of file-list sessions: fails when not set.
  void SetSessionInfo(bool ok, uint32_t remoteAddr = 0, uint16_t remotePort = 0) {
    std::lock_guard<std::mutex> hold(m_mutex);
    m_infoOk = ok;
    m_info.remoteAddr = remoteAddr;
    m_info.remotePort = remotePort;
  }
  // Queues an event of the file-list session and calls its notify.
  void Announce(uint16_t id, uint32_t type, const std::string& commandText = {}) {
    WBASE_NOTIFY notify;
    {
      std::lock_guard<std::mutex> hold(m_mutex);
      auto it = m_sessions.find(id);
      if (it == m_sessions.end()) return;
      Pending pending;
      pending.event.type = type;
      pending.event.sessionid = id;
      if (!commandText.empty()) {
        const uint8_t* body = nullptr;
        uint32_t length = 0;
        XmlMsgPacker packer;
        packer.InitReceiver();
        packer.Pack(commandText.data(), uint32_t(commandText.size()), &body, &length);
        pending.data.assign(body, body + length);
      }
      it->second.events.push_back(std::move(pending));
      notify = it->second.notify;
    }
    WBASELIB::WBaseNotifyDeliver(&notify, type, id, 0);
  }
  // The printed commands sent on file-list sessions, in order.
  std::vector<std::string> Sent() {
    std::lock_guard<std::mutex> hold(m_mutex);
    return m_sent;
  }
  void ClearSent() {
    std::lock_guard<std::mutex> hold(m_mutex);
    m_sent.clear();
  }
  std::vector<std::string> Journal() {
    std::lock_guard<std::mutex> hold(m_mutex);
    return m_journal;
  }

  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (out && (iid == IID_ISessionManager2 || iid == IID_IUnknown)) {
      *out = static_cast<ISessionManager2*>(this);
      return S_OK;
    }
    return m_real ? m_real->QueryInterface(iid, out) : E_NOINTERFACE;
  }
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 1; }

  uint16_t CreateSession(const char* link, int32_t type, uint16_t app, const WBASE_NOTIFY* notify) override {
    if (app != m_listApp) return m_real ? m_real->CreateSession(link, type, app, notify) : 0;
    std::lock_guard<std::mutex> hold(m_mutex);
    m_journal.push_back(std::string("create ") + (link ? link : "") + " app " + std::to_string(app));
    const uint16_t id = m_nextId;
    if (id == 0) return 0;
    m_sessions[id].notify = *notify;
    m_nextId = uint16_t(id + 1);
    return id;
  }
  HRESULT SendData(uint16_t id, const uint8_t* data, uint32_t length) override {
    {
      std::lock_guard<std::mutex> hold(m_mutex);
      if (m_sessions.count(id)) {
        const char* text = nullptr;
        uint32_t textLength = 0;
        m_sent.push_back(m_unpacker.Unpack(data, length, &text, &textLength) ? std::string(text, textLength)
                                                                              : std::string("<unpackable>"));
        return S_OK;
      }
    }
    return m_real ? m_real->SendData(id, data, length) : E_FAIL;
  }
  HRESULT GetSessionInfo(uint16_t id, SESSION_INFO* info) override {
    {
      std::lock_guard<std::mutex> hold(m_mutex);
      if (m_sessions.count(id)) {
        if (!m_infoOk) return E_FAIL;
        *info = m_info;
        return S_OK;
      }
    }
    return m_real ? m_real->GetSessionInfo(id, info) : E_FAIL;
  }
  SESSION_EVENT2* GetSessionEvent(uint16_t id) override {
    {
      std::lock_guard<std::mutex> hold(m_mutex);
      auto it = m_sessions.find(id);
      if (it != m_sessions.end()) {
        if (it->second.events.empty()) return nullptr;
        auto* pending = new Pending(std::move(it->second.events.front()));
        it->second.events.pop_front();
        pending->event.data = pending->data.empty() ? nullptr : pending->data.data();
        pending->event.length = uint32_t(pending->data.size());
        pending->event.userPointer = pending;
        return &pending->event;
      }
    }
    return m_real ? m_real->GetSessionEvent(id) : nullptr;
  }
  HRESULT FreeSessionEvent(uint16_t id, SESSION_EVENT2* event) override {
    {
      std::lock_guard<std::mutex> hold(m_mutex);
      if (m_sessions.count(id) || m_closed.count(id)) {
        delete static_cast<Pending*>(event->userPointer);
        return S_OK;
      }
    }
    return m_real ? m_real->FreeSessionEvent(id, event) : E_FAIL;
  }
  HRESULT CloseSession(uint16_t id) override {
    {
      std::lock_guard<std::mutex> hold(m_mutex);
      if (m_sessions.erase(id)) {
        m_closed[id] = true;
        m_journal.push_back("close " + std::to_string(id));
        return S_OK;
      }
    }
    return m_real ? m_real->CloseSession(id) : E_FAIL;
  }

  HRESULT Start(IUnknown* framework, uint8_t server) override { return m_real ? m_real->Start(framework, server) : S_OK; }
  HRESULT Stop() override { return m_real ? m_real->Stop() : S_OK; }
  int32_t AddUdpListen2(uint32_t ip, uint16_t port, uint8_t keep) override {
    return m_real ? m_real->AddUdpListen2(ip, port, keep) : 0;
  }
  HRESULT RemoveUdpListen(int32_t id) override { return m_real ? m_real->RemoveUdpListen(id) : E_FAIL; }
  int32_t AddTcpListen2(uint32_t ip, uint16_t port, uint8_t keep) override {
    return m_real ? m_real->AddTcpListen2(ip, port, keep) : 0;
  }
  HRESULT RemoveTcpListen(int32_t id) override { return m_real ? m_real->RemoveTcpListen(id) : E_FAIL; }
  HRESULT GetListenAddrList(char* buffer, int32_t* length, int32_t tcp, int32_t udp) override {
    return m_real ? m_real->GetListenAddrList(buffer, length, tcp, udp) : E_FAIL;
  }
  HRESULT RegisterApplication(uint16_t app, const WBASE_NOTIFY* notify, uint8_t security) override {
    return m_real ? m_real->RegisterApplication(app, notify, security) : E_FAIL;
  }
  HRESULT UnregisterApplication(uint16_t app) override { return m_real ? m_real->UnregisterApplication(app) : E_FAIL; }
  int32_t RegisterRawApplication(const RAW_APP_INFO* info, const WBASE_NOTIFY* notify) override {
    return m_real ? m_real->RegisterRawApplication(info, notify) : 0;
  }
  HRESULT UnregisterRawApplication(int32_t id) override { return m_real ? m_real->UnregisterRawApplication(id) : E_FAIL; }
  WNET_EVENT* GetRawEvent(int32_t id) override { return m_real ? m_real->GetRawEvent(id) : nullptr; }
  HRESULT FreeRawEvent(int32_t id, WNET_EVENT* event) override { return m_real ? m_real->FreeRawEvent(id, event) : E_FAIL; }
  HRESULT SetSessionNotify(uint16_t id, const WBASE_NOTIFY* notify) override {
    return m_real ? m_real->SetSessionNotify(id, notify) : E_FAIL;
  }
  HRESULT SetSessionUserData(uint16_t id, uint64_t value, void* pointer) override {
    return m_real ? m_real->SetSessionUserData(id, value, pointer) : E_FAIL;
  }
  HRESULT SetSessionTimeout(uint16_t id, uint32_t ms) override { return m_real ? m_real->SetSessionTimeout(id, ms) : E_FAIL; }
  HRESULT SetSessionOption(uint16_t id, uint32_t option, void* value, uint32_t length) override {
    return m_real ? m_real->SetSessionOption(id, option, value, length) : E_FAIL;
  }
  HRESULT GetSessionOption(uint16_t id, uint32_t option, uint32_t* value, int32_t* length) override {
    return m_real ? m_real->GetSessionOption(id, option, value, length) : E_FAIL;
  }
  HRESULT SetPreferAddr(uint32_t ip) override { return m_real ? m_real->SetPreferAddr(ip) : E_FAIL; }
  uint16_t CreateSession2(const char* link, int32_t type, uint16_t app, const WBASE_NOTIFY* notify,
                          int32_t listen) override {
    return m_real ? m_real->CreateSession2(link, type, app, notify, listen) : 0;
  }
  uint16_t CreateSessionEx(const char* link, int32_t type, uint16_t app, const WBASE_NOTIFY* notify, int32_t listen,
                           uint8_t shareTcp) override {
    return m_real ? m_real->CreateSessionEx(link, type, app, notify, listen, shareTcp) : 0;
  }
  int32_t GetServerPingList(const char* link, int32_t mask, int32_t a, void* b, ServerAddrItem** out) override {
    return m_real ? m_real->GetServerPingList(link, mask, a, b, out) : 0;
  }
  HRESULT FreeServerPingList(ServerAddrItem* list) override { return m_real ? m_real->FreeServerPingList(list) : E_FAIL; }
  uint32_t InitPacedCtr(uint8_t paced, uint32_t bitrate) override { return m_real ? m_real->InitPacedCtr(paced, bitrate) : 0; }
  uint16_t GetNetType() override { return m_real ? m_real->GetNetType() : 0; }
  int32_t RegisterNetTypeNotify(void* key, WBASE_NOTIFY notify) override {
    return m_real ? m_real->RegisterNetTypeNotify(key, notify) : 0;
  }
  int32_t UnregisterNetTypeNotify(void* key) override { return m_real ? m_real->UnregisterNetTypeNotify(key) : 0; }
  int32_t StopNetTypeDetect() override { return m_real ? m_real->StopNetTypeDetect() : 0; }

 private:
  struct Pending {
    SESSION_EVENT2 event{};
    std::vector<uint8_t> data;
  };
  struct Session {
    WBASE_NOTIFY notify;
    std::deque<Pending> events;
  };

  const uint16_t m_listApp;
  ISessionManager2* m_real;
  std::mutex m_mutex;
  uint16_t m_nextId = 1;
  bool m_infoOk = false;
  SESSION_INFO m_info{};
  std::map<uint16_t, Session> m_sessions;
  std::map<uint16_t, bool> m_closed;
  std::vector<std::string> m_sent;
  std::vector<std::string> m_journal;
  XmlMsgPacker m_unpacker;  // guarded by m_mutex
};

}  // namespace filemgrtest
