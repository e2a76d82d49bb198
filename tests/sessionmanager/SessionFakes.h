#pragma once
// Stand-ins for the socket layer and the buffer pool around the packet code.
#include <cstdint>
#include <vector>

#include "gantrel/sessionmanager/MsgWriter.h"
#include "gantrel/sessionmanager/SessionBuffer.h"

struct SentPacket {
  bool tcp;
  bool control;
  uint32_t sock;
  uint32_t ip;
  uint16_t port;
  std::vector<uint8_t> bytes;
};

class RecordingSender : public ISessionNetSender {
 public:
  virtual ~RecordingSender() = default;
  uint32_t SendTcpData(uint32_t sock, const uint8_t* data, uint32_t len) override {
    sent.push_back({true, false, sock, 0, 0, {data, data + len}});
    return answer;
  }
  uint32_t SendTcpControlData(uint32_t sock, const uint8_t* data, uint32_t len) override {
    sent.push_back({true, true, sock, 0, 0, {data, data + len}});
    return answer;
  }
  uint32_t SendUdpData(uint32_t sock, const uint8_t* data, uint32_t len, uint32_t ip, uint16_t port) override {
    sent.push_back({false, false, sock, ip, port, {data, data + len}});
    return answer;
  }

  uint32_t answer = SESSION_NET_OK;
  std::vector<SentPacket> sent;
};

// Heap buffers, counted; can be told to fail from the n-th allocation on.
class CountingAllocator : public ISessionBufferAllocator {
 public:
  virtual ~CountingAllocator() = default;
  ISessionBuffer* Alloc(uint32_t size) override {
    ++allocations;
    if (failFrom != 0 && allocations >= failFrom) return nullptr;
    return heap.Alloc(size);
  }

  CSessionHeapAllocator heap;
  uint32_t allocations = 0;
  uint32_t failFrom = 0;  // 0: never fail
};

inline std::vector<uint8_t> BufferBytes(ISessionBuffer* b) {
  return std::vector<uint8_t>(b->GetBuffer(), b->GetBuffer() + b->GetDataLen());
}
