#pragma once
// Stand-ins for the socket layer and the buffer pool around the packet code.
#include <cstdint>
#include <vector>

#include "gantrel/wnetwork/iwnetwork.h"
#include "gantrel/wnetwork/wnetdefine.h"
#include "gantrel/sessionmanager/MsgWriter.h"
#include "tests/sessionmanager/HeapBuffer.h"

// Every operation answers "failed" or nothing; tests override what they watch.
class NullNetwork : public IWNetwork {
 public:
  virtual ~NullNetwork() = default;
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 1; }
  uint32_t SetConfig(const WNET_CONFIG*) override { return 1; }
  uint32_t TestProxy(const WNET_CONFIG*, const char*, uint16_t) override { return 1; }
  uint32_t AddTcpListen(uint32_t, uint16_t, const WBASE_NOTIFY*) override { return 0; }
  uint32_t RemoveTcpListen(uint32_t) override { return 1; }
  uint32_t CreateTcpSock(uint32_t, uint16_t, uint32_t, const WBASE_NOTIFY*, uint64_t) override { return 0; }
  uint32_t SetTcpSockNotify(uint32_t, const WBASE_NOTIFY*) override { return 1; }
  uint32_t PauseTcpRecv(uint32_t, bool) override { return 1; }
  uint32_t SetTcpSockUserData(uint32_t, uint64_t) override { return 1; }
  uint32_t SendTcpData(uint32_t, const void*, uint32_t) override { return 1; }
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
  uint32_t GetPingResult(uint32_t, uint32_t*, uint32_t*, uint32_t*) override { return 1; }
  uint32_t CancelPing(uint32_t, const WBASE_NOTIFY*) override { return 1; }
  WNET_EVENT* AllocTcpMsg() override { return nullptr; }
  WNET_EVENT* AllocUdpMsg() override { return nullptr; }
  uint32_t GetConfig(WNET_CONFIG*) override { return 1; }
  uint32_t ForceSendTcpData(uint32_t, const void*, uint32_t) override { return 1; }
  uint32_t GetLocalAddress(uint32_t*, uint16_t*, const uint32_t*, const uint16_t*) override { return 0; }
  uint32_t GetStatistics(uint32_t*, uint32_t*) override { return 1; }
  uint32_t HoldTcpSend(uint32_t, bool) override { return 1; }
};

struct SentPacket {
  bool tcp;
  bool control;
  uint32_t sock;
  uint32_t ip;
  uint16_t port;
  std::vector<uint8_t> bytes;
};

class RecordingSender : public NullNetwork {
 public:
  virtual ~RecordingSender() = default;
  uint32_t SendTcpData(uint32_t sock, const void* data, uint32_t len) override {
    const auto* p = static_cast<const uint8_t*>(data);
    sent.push_back({true, false, sock, 0, 0, {p, p + len}});
    return answer;
  }
  uint32_t ForceSendTcpData(uint32_t sock, const void* data, uint32_t len) override {
    const auto* p = static_cast<const uint8_t*>(data);
    sent.push_back({true, true, sock, 0, 0, {p, p + len}});
    return answer;
  }
  uint32_t SendUdpData(uint32_t sock, const void* data, uint32_t len, uint32_t ip, uint16_t port) override {
    const auto* p = static_cast<const uint8_t*>(data);
    sent.push_back({false, false, sock, ip, port, {p, p + len}});
    return answer;
  }

  uint32_t answer = WNET_NETWORK::WNET_OK;
  std::vector<SentPacket> sent;
};

// Heap buffers, counted; can be told to fail from the n-th allocation on.
class CountingAllocator : public CHeapAllocator {
 public:
  virtual ~CountingAllocator() = default;
  HRESULT Alloc(uint32_t size, IWBuffer** out) override {
    ++allocations;
    if (failFrom != 0 && allocations >= failFrom) {
      *out = nullptr;
      return E_OUTOFMEMORY;
    }
    return CHeapAllocator::Alloc(size, out);
  }

  uint32_t allocations = 0;
  uint32_t failFrom = 0;  // 0: never fail
};

inline std::vector<uint8_t> BufferBytes(IWBuffer* b) { return std::vector<uint8_t>(b->Buffer(), b->Buffer() + b->DataLen()); }

// A receive event of a TCP socket over caller-owned bytes.
inline WNET_EVENT TcpData(uint32_t sock, const uint8_t* data, uint32_t len) {
  WNET_EVENT ev{};
  ev.nEventType = WNET_EVENT_TCP_RECV;
  ev.dwSockID = sock;
  ev.pData = const_cast<uint8_t*>(data);
  ev.dwDataLen = len;
  return ev;
}
