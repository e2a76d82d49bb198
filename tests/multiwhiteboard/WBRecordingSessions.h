#pragma once
// A session manager that keeps the frames sent on its sessions, unpacked, and refuses
// sends when told to. Only sending is served; the rest answers failure.
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "clientcommon/meetingcore/XmlMsgPacker.h"
#include "gantrel/sessionmanager/isessionmanager.h"

namespace wbtest {

class WBRecordingSessions final : public ISessionManager2 {
 public:
  WBRecordingSessions() { m_unpacker.InitReceiver(); }
  std::vector<std::string> frames;  // unpacked, in order
  std::vector<uint32_t> bodySizes;  // packed, as sent
  bool refuse = false;
  uint16_t nextSessionId = 0;  // what CreateSession answers (0: failure)
  std::vector<uint16_t> closed;

  // Queues an event for GetSessionEvent on any session; the data is packed as sent.
  void Queue(uint32_t type, uint16_t sessionId, const std::vector<uint8_t>& frame = {}) {
    auto e = std::make_unique<Queued>();
    e->event.type = type;
    e->event.sessionid = sessionId;
    if (!frame.empty()) {
      XmlMsgPacker packer;
      packer.Init(this, 1);
      const uint8_t* body = nullptr;
      uint32_t length = 0;
      packer.Pack(reinterpret_cast<const char*>(frame.data()), static_cast<uint32_t>(frame.size()), &body, &length);
      e->data.assign(body, body + length);
    }
    m_events.push_back(std::move(e));
  }

  HRESULT SendData(uint16_t, const uint8_t* data, uint32_t length) override {
    if (refuse) return E_FAIL;
    const char* text = nullptr;
    uint32_t textLength = 0;
    if (!m_unpacker.Unpack(data, length, &text, &textLength)) return E_FAIL;
    frames.emplace_back(text, textLength);
    bodySizes.push_back(length);
    return S_OK;
  }

  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 1; }
  HRESULT Start(IUnknown*, uint8_t) override { return E_FAIL; }
  HRESULT Stop() override { return E_FAIL; }
  int32_t AddUdpListen2(uint32_t, uint16_t, uint8_t) override { return -1; }
  HRESULT RemoveUdpListen(int32_t) override { return E_FAIL; }
  int32_t AddTcpListen2(uint32_t, uint16_t, uint8_t) override { return -1; }
  HRESULT RemoveTcpListen(int32_t) override { return E_FAIL; }
  HRESULT GetListenAddrList(char*, int32_t*, int32_t, int32_t) override { return E_FAIL; }
  HRESULT RegisterApplication(uint16_t, const WBASE_NOTIFY*, uint8_t) override { return E_FAIL; }
  HRESULT UnregisterApplication(uint16_t) override { return E_FAIL; }
  int32_t RegisterRawApplication(const RAW_APP_INFO*, const WBASE_NOTIFY*) override { return -1; }
  HRESULT UnregisterRawApplication(int32_t) override { return E_FAIL; }
  WNET_EVENT* GetRawEvent(int32_t) override { return nullptr; }
  HRESULT FreeRawEvent(int32_t, WNET_EVENT*) override { return E_FAIL; }
  uint16_t CreateSession(const char*, int32_t, uint16_t, const WBASE_NOTIFY*) override { return nextSessionId; }
  HRESULT GetSessionInfo(uint16_t, SESSION_INFO*) override { return E_FAIL; }
  HRESULT SetSessionNotify(uint16_t, const WBASE_NOTIFY*) override { return E_FAIL; }
  HRESULT SetSessionUserData(uint16_t, uint64_t, void*) override { return E_FAIL; }
  SESSION_EVENT2* GetSessionEvent(uint16_t) override {
    if (m_events.empty()) return nullptr;
    Queued* e = m_events.front().release();
    m_events.pop_front();
    e->event.data = e->data.empty() ? nullptr : e->data.data();
    e->event.length = static_cast<uint32_t>(e->data.size());
    e->event.userPointer = e;
    return &e->event;
  }
  HRESULT FreeSessionEvent(uint16_t, SESSION_EVENT2* event) override {
    delete static_cast<Queued*>(event->userPointer);
    return S_OK;
  }
  HRESULT SetSessionTimeout(uint16_t, uint32_t) override { return E_FAIL; }
  HRESULT SetSessionOption(uint16_t, uint32_t, void*, uint32_t) override { return E_FAIL; }
  HRESULT GetSessionOption(uint16_t, uint32_t, uint32_t*, int32_t*) override { return E_FAIL; }
  HRESULT CloseSession(uint16_t id) override {
    closed.push_back(id);
    return S_OK;
  }
  HRESULT SetPreferAddr(uint32_t) override { return E_FAIL; }
  uint16_t CreateSession2(const char*, int32_t, uint16_t, const WBASE_NOTIFY*, int32_t) override { return 0; }
  uint16_t CreateSessionEx(const char*, int32_t, uint16_t, const WBASE_NOTIFY*, int32_t, uint8_t) override { return 0; }
  int32_t GetServerPingList(const char*, int32_t, int32_t, void*, ServerAddrItem**) override { return 0; }
  HRESULT FreeServerPingList(ServerAddrItem*) override { return E_FAIL; }
  uint32_t InitPacedCtr(uint8_t, uint32_t) override { return 0; }
  uint16_t GetNetType() override { return 0; }
  int32_t RegisterNetTypeNotify(void*, WBASE_NOTIFY) override { return -1; }
  int32_t UnregisterNetTypeNotify(void*) override { return -1; }
  int32_t StopNetTypeDetect() override { return -1; }

 private:
  struct Queued {
    SESSION_EVENT2 event{};
    std::vector<uint8_t> data;
  };
  XmlMsgPacker m_unpacker;
  std::deque<std::unique_ptr<Queued>> m_events;
};

}  // namespace wbtest
