/*
 * Lets a test see what the code under test would send and steer the outcome: sends are copied into
 * a list and answered with a preset code, while allocations are counted and can be made to fail.
 * The list and counters have no lock, so use them from one thread at a time.
 */
#pragma once
// Stand-ins for the socket layer and the buffer pool around the packet code.
#include <cstdint>
#include <vector>

#include "gantrel/wnetwork/iwnetwork.h"
#include "tests/support/NullNetwork.h"
#include "gantrel/wnetwork/wnetdefine.h"
#include "gantrel/sessionmanager/MsgWriter.h"
#include "tests/sessionmanager/HeapBuffer.h"

// For TCP sends ip and port stay 0; control is true just for ForceSendTcpData.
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

  // Returned by each send; the packet is recorded even when this is set to a failure code.
  uint32_t answer = WNET_NETWORK::WNET_OK;
  std::vector<SentPacket> sent;
};

// Heap buffers, counted; can be told to fail from the n-th allocation on.
class CountingAllocator : public CHeapAllocator {
 public:
  virtual ~CountingAllocator() = default;
  HRESULT Alloc(uint32_t size, IWBuffer** out) override {
    ++allocations;
    // With failFrom = 3 the first two calls succeed and the third and later ones fail, since
    // failed calls count too.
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
  // The event points at the caller's bytes without copying them, so they must outlive it.
  ev.pData = const_cast<uint8_t*>(data);
  ev.dwDataLen = len;
  return ev;
}
