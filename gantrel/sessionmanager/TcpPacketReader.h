#pragma once
// Cuts one session's TCP byte stream into whole session packets, whatever the split of
// the stream into receive events, and checks every header before it trusts its size.
// One reader per session; only the session's TCP event handling (one thread at a time)
// calls it, so it has no lock.
#include <cstdint>

#include "gantrel/sessionmanager/SessionBuffer.h"

// One receive event of a TCP socket, as the reader sees it. `pEvent` is the socket
// layer's own event record, handed to the callback untouched.
struct SessionTcpData {
  uint32_t dwSockID = 0;
  const uint8_t* pData = nullptr;
  uint32_t dwDataLen = 0;
  void* pEvent = nullptr;
};

class ITcpPacketCallback {
 public:
  // One whole packet, exactly as received (header still big-endian). The reader
  // releases `packet` when this returns; a callback that keeps it adds a reference.
  virtual bool OnTcpPacket(uint16_t wDstSessionID, const SessionTcpData& event, ISessionBuffer* packet,
                           uint16_t wOwnSessionID) = 0;

 protected:
  ~ITcpPacketCallback() = default;
};

class CTcpPacketReader {
 public:
  CTcpPacketReader() = default;
  virtual ~CTcpPacketReader();
  CTcpPacketReader(const CTcpPacketReader&) = delete;
  CTcpPacketReader& operator=(const CTcpPacketReader&) = delete;

  bool Init(ISessionBufferAllocator* allocator, ITcpPacketCallback* callback);
  // The version nibble every header must carry from now on.
  void SetVersion(uint8_t version) { m_bVersion = version; }
  // Drops the partly gathered packet.
  void Reset();
  // False when a header is refused, a buffer cannot be had, or the last callback
  // answered false; the session then treats its connection as lost.
  bool ProcessTcpData(const SessionTcpData& event, uint16_t wOwnSessionID);
  bool CheckPacketHead(uint16_t wOwnSessionID, uint16_t wDstSessionID, uint16_t wSize, uint8_t bVersion,
                       uint8_t bType);

 private:
  SessionBufferRef m_packet;  // null between packets
  uint8_t m_head[5] = {};
  uint32_t m_headLen = 0;  // header bytes gathered, 0..5
  uint8_t m_bVersion = 0;
  ISessionBufferAllocator* m_pAllocator = nullptr;
  ITcpPacketCallback* m_pCallback = nullptr;
  uint32_t m_dwLastSockID = 0;
};
