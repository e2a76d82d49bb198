#pragma once
// An ISessionManager for the file-channel tests: it records every message sent, in
// order, and hands every call to a real session manager when it has one (else sends
// succeed and sessions do nothing). A test may refuse chosen sends with E_PENDING, as a
// full send window does.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "gantrel/sessionmanager/isessionmanager.h"

namespace filetest {

struct SentMsg {
  uint16_t session;
  std::vector<uint8_t> bytes;
  HRESULT result;
  uint16_t Id() const { return bytes.size() >= 2 ? uint16_t(bytes[0] | bytes[1] << 8) : 0; }
  uint32_t U32(size_t at) const {
    return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
           uint32_t(bytes[at + 3]) << 24;
  }
};

class SessionManagerShim final : public ISessionManager {
 public:
  explicit SessionManagerShim(ISessionManager* real = nullptr) : m_real(real) {}

  // Answers E_PENDING (the message is not sent) for each send it returns true for.
  void SetRefuse(std::function<bool(const SentMsg&)> refuse) {
    std::lock_guard<std::mutex> hold(m_mutex);
    m_refuse = std::move(refuse);
  }
  void SetSendResult(HRESULT result) { m_result = result; }
  // Records only the first `bytes` of each message (its header), for tests that send
  // tens of megabytes and check only what was sent where.
  void KeepHeadsOnly(size_t bytes) {
    std::lock_guard<std::mutex> hold(m_mutex);
    m_keep = bytes;
  }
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
  std::vector<uint16_t> Closed() {
    std::lock_guard<std::mutex> hold(m_mutex);
    return m_closed;
  }

  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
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
  uint16_t CreateSession(const char* link, int32_t type, uint16_t app, const WBASE_NOTIFY* notify) override {
    return m_real ? m_real->CreateSession(link, type, app, notify) : 0;
  }
  HRESULT SendData(uint16_t id, const uint8_t* data, uint32_t length) override {
    std::function<bool(const SentMsg&)> refuse;
    size_t keep = 0;
    {
      std::lock_guard<std::mutex> hold(m_mutex);
      refuse = m_refuse;
      keep = m_keep;
    }
    SentMsg msg{id, std::vector<uint8_t>(data, data + std::min<size_t>(length, keep)), S_OK};
    if (refuse && refuse(msg))
      msg.result = E_PENDING;
    else
      msg.result = m_real ? m_real->SendData(id, data, length) : m_result;
    const HRESULT result = msg.result;
    std::lock_guard<std::mutex> hold(m_mutex);
    m_sent.push_back(std::move(msg));
    return result;
  }
  HRESULT GetSessionInfo(uint16_t id, SESSION_INFO* info) override {
    return m_real ? m_real->GetSessionInfo(id, info) : E_FAIL;
  }
  HRESULT SetSessionNotify(uint16_t id, const WBASE_NOTIFY* notify) override {
    return m_real ? m_real->SetSessionNotify(id, notify) : E_FAIL;
  }
  HRESULT SetSessionUserData(uint16_t id, uint64_t value, void* pointer) override {
    return m_real ? m_real->SetSessionUserData(id, value, pointer) : S_OK;
  }
  SESSION_EVENT2* GetSessionEvent(uint16_t id) override { return m_real ? m_real->GetSessionEvent(id) : nullptr; }
  HRESULT FreeSessionEvent(uint16_t id, SESSION_EVENT2* event) override {
    return m_real ? m_real->FreeSessionEvent(id, event) : E_FAIL;
  }
  HRESULT SetSessionTimeout(uint16_t id, uint32_t ms) override {
    return m_real ? m_real->SetSessionTimeout(id, ms) : S_OK;
  }
  HRESULT CloseSession(uint16_t id) override {
    {
      std::lock_guard<std::mutex> hold(m_mutex);
      m_closed.push_back(id);
    }
    return m_real ? m_real->CloseSession(id) : S_OK;
  }

 private:
  ISessionManager* m_real;
  HRESULT m_result = S_OK;
  std::mutex m_mutex;
  size_t m_keep = SIZE_MAX;
  std::function<bool(const SentMsg&)> m_refuse;
  std::vector<SentMsg> m_sent;
  std::vector<uint16_t> m_closed;
};

}  // namespace filetest
