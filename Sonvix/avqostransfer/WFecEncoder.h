#pragma once
// The V0 FEC encoder: every frame becomes one data packet behind an FEC header word,
// and the repair packets of the previous group go out one ahead of each of the first
// data packets of the next group. Every data packet sent is kept for about a second
// (and at least four groups) to answer NACKs. No lock: the owner calls Encode,
// AdjustFECParam and GetFrame under its stream lock.
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <vector>

#include "Sonvix/avqostransfer/WFecRepairRows.h"
#include "Sonvix/avqostransfer/wfec.h"
#include "base/WFlexBuffer.h"

namespace avqos_transfer {

// The FEC header word: group number in bits 0-9, last-of-group flag in bit 10, packet
// index in bits 11-15; little-endian ahead of the payload.
inline uint16_t FecHeaderWord(uint16_t group, bool last, uint8_t index) {
  return static_cast<uint16_t>((group & 0x03FF) | (last ? 0x0400 : 0) | (index << 11));
}
inline uint16_t FecGroupOf(uint16_t word) { return word & 0x03FF; }
inline bool FecLastOf(uint16_t word) { return ((word >> 10) & 1) != 0; }
inline uint8_t FecIndexOf(uint16_t word) { return static_cast<uint8_t>(word >> 11); }
// The retransmission key: group number x 32 + index (15 bits).
inline uint16_t FecRetransmissionKey(uint16_t word) {
  return static_cast<uint16_t>(((word << 5) & 0x7FFF) | (word >> 11));
}

// Packet buffers kept for reuse; it owns every buffer it made.
class PacketBufferPool {
 public:
  // The front of the free list, else a new buffer of `length` bytes.
  WBASELIB::WFlexBuffer* GetFreeBuffer(uint32_t length);
  void PutFreeBuffer(WBASELIB::WFlexBuffer* buffer);
  // Destroys two fifths of the buffers from the free list.
  void Shrink();
  size_t FreeCount() const { return m_free.size(); }
  size_t AllCount() const { return m_all.size(); }

 private:
  std::deque<WBASELIB::WFlexBuffer*> m_free;
  std::map<WBASELIB::WFlexBuffer*, std::unique_ptr<WBASELIB::WFlexBuffer>> m_all;
};

class WFecEncoder {
 public:
  static constexpr uint32_t kRetentionMs = 1000;

  WFecEncoder() = default;
  virtual ~WFecEncoder();
  WFecEncoder(const WFecEncoder&) = delete;
  WFecEncoder& operator=(const WFecEncoder&) = delete;

  bool AdjustFECParam(int k, int r, int framelen, int maxr);
  // Writes up to two packets back to back into out (room for framelen + 2 + len + 2).
  void Encode(const uint8_t* data, int len, uint8_t* out, int* count, int* lengths);
  void SaveFrame(const uint8_t* packet, int length);
  // The stored packet of a key (header word included); outputs unchanged when absent.
  void GetFrame(uint16_t key, const uint8_t** data, int* length);
  void Reset();

  void SetStmId(uint32_t stmid) { m_stmid = stmid; }
  void SetSaveFlag(bool save) { m_save = save; }
  int K() const { return m_k; }
  int R() const { return m_n - m_k; }
  // For inspection: stored packets and expiry entries.
  size_t StoredCount() const { return m_store.size(); }
  size_t ExpiryQueueSize() const { return m_expiry.size(); }

 private:
  struct Stored {
    uint16_t length;
    WBASELIB::WFlexBuffer* buffer;
    uint64_t serial;  // which save of the key this copy is
  };
  struct Expiry {
    uint16_t key;
    uint32_t savedMs;
    uint64_t serial;
  };
  using Group = std::vector<std::unique_ptr<uint8_t[]>>;

  void Expire();
  // Repair row b (k..n-1) of the previous group.
  const uint8_t* RepairRow(int b);

  wfec_t* m_code = nullptr;
  int m_k = 0;
  int m_n = 0;
  int m_maxr = 0;
  int m_framelen = 0;
  std::unique_ptr<Group> m_previous;
  std::unique_ptr<Group> m_current;
  WFecRepairRows m_repairs;  // the previous group's
  int m_cacheGroups = 0;
  uint16_t m_group = 0;
  uint8_t m_index = 0;
  uint32_t m_stmid = 0;
  bool m_save = true;
  std::map<uint16_t, Stored> m_store;
  std::deque<Expiry> m_expiry;
  uint64_t m_saveSerial = 0;
  uint32_t m_shrinkCounter = 0;
  PacketBufferPool m_pool;
};

}  // namespace avqos_transfer
