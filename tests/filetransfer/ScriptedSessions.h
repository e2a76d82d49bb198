#pragma once
// A session manager whose sessions are played by the test: it records what the client
// sends and delivers the events and server messages the test injects, through each
// session's notify as the real manager does. Sessions never connect by themselves.
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "gantrel/sessionmanager/isessionmanager.h"
#include "tests/filetransfer/SessionManagerShim.h"

namespace filetest {

// A little-endian message as a server writes it.
class MsgBytes {
 public:
  explicit MsgBytes(uint16_t id) { U16(id); }
  MsgBytes& U8(uint32_t v) {
    bytes.push_back(uint8_t(v));
    return *this;
  }
  MsgBytes& U16(uint32_t v) { return U8(v).U8(v >> 8); }
  MsgBytes& U32(uint32_t v) { return U16(v).U16(v >> 16); }
  MsgBytes& Text(const std::string& text) {
    U16(uint32_t(text.size() + 1));
    bytes.insert(bytes.end(), text.begin(), text.end());
    return U8(0);
  }
  std::vector<uint8_t> bytes;
};

class ScriptedSessions final : public ISessionManager {
 public:
  static constexpr uint16_t kFirstSession = 100;

  // Messages sent by the client, in order.
  std::vector<SentMsg> Sent() {
    std::lock_guard<std::mutex> hold(m_mutex);
    return m_sent;
  }
  std::vector<SentMsg> SentWithId(uint16_t id) {
    std::vector<SentMsg> out;
    for (const SentMsg& m : Sent())
      if (m.Id() == id) out.push_back(m);
    return out;
  }
  // The u16 at that offset of every message with that id.
  std::vector<uint32_t> Field16(uint16_t id, size_t at) {
    std::vector<uint32_t> out;
    for (const SentMsg& m : SentWithId(id)) out.push_back(uint32_t(m.bytes[at] | m.bytes[at + 1] << 8));
    return out;
  }
  bool WaitFor(const std::function<bool()>& pred, uint32_t timeoutMs = 5000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!pred()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }
  bool WaitCount(uint16_t id, size_t count, uint32_t timeoutMs = 5000) {
    return WaitFor([&] { return SentWithId(id).size() >= count; }, timeoutMs);
  }
  uint16_t SessionCount() {
    std::lock_guard<std::mutex> hold(m_mutex);
    return uint16_t(m_sessions.size());
  }
  std::vector<uint16_t> Closed() {
    std::lock_guard<std::mutex> hold(m_mutex);
    return m_closed;
  }
  // Delivers an event (a message when bytes are given) on the session.
  void Inject(uint16_t session, uint32_t type, std::vector<uint8_t> bytes = {}) {
    WBASE_NOTIFY notify;
    {
      std::lock_guard<std::mutex> hold(m_mutex);
      auto it = m_sessions.find(session);
      if (it == m_sessions.end()) return;
      auto held = std::make_unique<Held>();
      held->bytes = std::move(bytes);
      held->event = SESSION_EVENT2{};
      held->event.type = type;
      held->event.sessionid = session;
      held->event.data = held->bytes.data();
      held->event.length = uint32_t(held->bytes.size());
      held->event.userValue = it->second.userValue;
      held->event.userPointer = it->second.userPointer;
      it->second.events.push_back(std::move(held));
      notify = it->second.notify;
    }
    WBASELIB::WBaseNotifyDeliver(&notify, type, session, 0);
  }
  void InjectMsg(uint16_t session, const MsgBytes& msg) { Inject(session, SESSION_EVENT_DATA, msg.bytes); }

  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (!WBASELIB::IsEqualGuid(iid, IID_ISessionManager)) return E_NOINTERFACE;
    *out = static_cast<ISessionManager*>(this);
    return S_OK;
  }
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 1; }
  HRESULT Start(IUnknown*, uint8_t) override { return E_FAIL; }
  HRESULT Stop() override { return E_FAIL; }
  int32_t AddUdpListen(uint32_t, uint16_t) override { return 0; }
  HRESULT RemoveUdpListen(int32_t) override { return E_FAIL; }
  int32_t AddTcpListen(uint32_t, uint16_t) override { return 0; }
  HRESULT RemoveTcpListen(int32_t) override { return E_FAIL; }
  HRESULT GetListenAddrList(char*, int32_t*, int32_t, int32_t) override { return E_FAIL; }
  HRESULT RegisterApplication(uint16_t, const WBASE_NOTIFY*, uint8_t) override { return E_FAIL; }
  HRESULT UnregisterApplication(uint16_t) override { return E_FAIL; }
  uint16_t CreateSession(const char*, int32_t, uint16_t, const WBASE_NOTIFY* notify) override {
    std::lock_guard<std::mutex> hold(m_mutex);
    const uint16_t id = uint16_t(kFirstSession + m_created++);
    m_sessions[id].notify = *notify;
    return id;
  }
  // The next message with that id is refused with that result (not recorded as sent).
  void RefuseNext(uint16_t msgId, HRESULT result) {
    std::lock_guard<std::mutex> hold(m_mutex);
    m_refuseId = msgId;
    m_refuseResult = result;
  }
  HRESULT SendData(uint16_t id, const uint8_t* data, uint32_t length) override {
    std::lock_guard<std::mutex> hold(m_mutex);
    if (m_refuseId != 0 && length >= 2 && uint16_t(data[0] | data[1] << 8) == m_refuseId) {
      m_refuseId = 0;
      return m_refuseResult;
    }
    m_sent.push_back(SentMsg{id, std::vector<uint8_t>(data, data + length), S_OK});
    return S_OK;
  }
  HRESULT GetSessionInfo(uint16_t, SESSION_INFO*) override { return E_FAIL; }
  HRESULT SetSessionNotify(uint16_t, const WBASE_NOTIFY*) override { return E_FAIL; }
  HRESULT SetSessionUserData(uint16_t id, uint64_t value, void* pointer) override {
    std::lock_guard<std::mutex> hold(m_mutex);
    auto it = m_sessions.find(id);
    if (it == m_sessions.end()) return E_FAIL;
    it->second.userValue = value;
    it->second.userPointer = pointer;
    return S_OK;
  }
  SESSION_EVENT2* GetSessionEvent(uint16_t id) override {
    std::lock_guard<std::mutex> hold(m_mutex);
    auto it = m_sessions.find(id);
    if (it == m_sessions.end() || it->second.events.empty()) return nullptr;
    std::unique_ptr<Held> held = std::move(it->second.events.front());
    it->second.events.pop_front();
    SESSION_EVENT2* event = &held->event;
    m_lent[event] = std::move(held);
    return event;
  }
  HRESULT FreeSessionEvent(uint16_t, SESSION_EVENT2* event) override {
    std::lock_guard<std::mutex> hold(m_mutex);
    m_lent.erase(event);
    return S_OK;
  }
  HRESULT SetSessionTimeout(uint16_t, uint32_t) override { return S_OK; }
  HRESULT CloseSession(uint16_t id) override {
    std::lock_guard<std::mutex> hold(m_mutex);
    m_closed.push_back(id);
    return S_OK;
  }

 private:
  struct Held {
    SESSION_EVENT2 event;
    std::vector<uint8_t> bytes;
  };
  struct Session {
    WBASE_NOTIFY notify;
    uint64_t userValue = 0;
    void* userPointer = nullptr;
    std::deque<std::unique_ptr<Held>> events;
  };

  std::mutex m_mutex;
  uint16_t m_created = 0;
  std::map<uint16_t, Session> m_sessions;
  std::map<SESSION_EVENT2*, std::unique_ptr<Held>> m_lent;
  std::vector<SentMsg> m_sent;
  std::vector<uint16_t> m_closed;
  uint16_t m_refuseId = 0;
  HRESULT m_refuseResult = S_OK;
};

}  // namespace filetest
