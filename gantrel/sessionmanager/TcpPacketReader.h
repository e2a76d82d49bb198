#pragma once
// Cuts one session's TCP byte stream into whole session packets, whatever the split of
// the stream into receive events, and checks every header before it trusts its size.
// One reader per session; only the session's TCP event handling (one thread at a time)
// calls it, so it has no lock.
#include <cstdint>

#include "gantrel/framework/imemoryallocator.h"

struct WNET_EVENT;

class ITcpPacketCallback {
 public:
  // One whole packet, exactly as received (header still big-endian); `event` is the
  // socket layer's receive event it was completed by. The reader releases `packet` when
  // this returns; a callback that keeps it adds a reference.
  virtual bool OnTcpPacket(uint16_t wDstSessionID, const WNET_EVENT& event, IWBuffer* packet,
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

  // Any version nibble passes while the version is this value (before a handshake).
  static constexpr uint8_t kAnyVersion = 0xFF;

  bool Init(IMemoryAllocator* allocator, ITcpPacketCallback* callback);
  // The version nibble every header must carry from now on.
  void SetVersion(uint8_t version) { m_bVersion = version; }
  // Drops the partly gathered packet.
  void Reset();
  // False when a header is refused, a buffer cannot be had, or the last callback
  // answered false; the session then treats its connection as lost.
  // `consumed` (optional) receives how many bytes of the event were taken: all of them
  // unless a callback asked to stop with StopAfterPacket.
  bool ProcessTcpData(const WNET_EVENT& event, uint16_t wOwnSessionID, uint32_t* consumed = nullptr);
  // Called from OnTcpPacket: the bytes after this packet stay untouched, for whoever
  // takes the stream over (the handshake reply may share a read with the first data).
  void StopAfterPacket() { m_stop = true; }
  bool CheckPacketHead(uint16_t wOwnSessionID, uint16_t wDstSessionID, uint16_t wSize, uint8_t bVersion,
                       uint8_t bType);

 private:
  WBufferRef m_packet;  // null between packets
  uint8_t m_head[5] = {};
  uint32_t m_headLen = 0;  // header bytes gathered, 0..5
  uint8_t m_bVersion = 0;
  IMemoryAllocator* m_pAllocator = nullptr;
  bool m_stop = false;
  ITcpPacketCallback* m_pCallback = nullptr;
  uint32_t m_dwLastSockID = 0;
};
