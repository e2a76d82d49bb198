#pragma once
// The send side of layered-video retransmission: keeps the segments recently sent to one
// receiver under the sequence they were sent with (for RTT + 900 ms), answers the
// receiver's NACK requests by handing segments back to the owner, with more copies when
// the reported loss is high, and lends its newest segment for bandwidth probes. The
// owner writes the packets in its listener.
// What a peer reports cannot make the store unbounded: segments are kept for the RTT
// (taken as 0 to 1000 ms) + 900 ms and within 4 s of the peak rate stored or 8 MB, and
// they are at most 32768 (half the sequence space, so that serial order holds).
// A relay serves receivers it cannot trust and also turns on `SetReceiverBounds`: one
// request is then served for at most 64 sequences, and resends stay within twice the
// bytes forwarded over the last second (at least 16 kB). A sender's own buffer leaves
// those off: its repairs and probes must follow its estimator, not the rate it has sunk to.
// No lock: the owner calls it under its stream lock; the listener runs inside the calls.
#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "Sonvix/avqostransfer/ResendBudget.h"
#include "Sonvix/avqostransfer/v1famepacker.h"

namespace avqos_transfer {

class IV1NackBufferListener {
 public:
  virtual void OnResendSegment(const std::shared_ptr<V1MediaSegment>& segment, uint16_t seq) = 0;
  virtual void OnProbeSegment(const std::shared_ptr<V1MediaSegment>& segment, uint16_t seq) = 0;

 protected:
  ~IV1NackBufferListener() = default;
};

class V1NackBuffer {
 public:
  static constexpr uint32_t kKeepBeyondRttMs = 900;
  static constexpr int kUnlimited = -1;
  static constexpr int kMaxBudget = 8;
  static constexpr int kMaxCopies = 4;
  static constexpr int kMaxRttMs = 1000;
  static constexpr uint64_t kStoreSeconds = 4;
  static constexpr uint64_t kMaxStoreBytes = 8u << 20;
  // Half the 16-bit sequence space: more would hold a sequence twice.
  static constexpr size_t kMaxEntries = 0x8000;
  static constexpr size_t kMaxSeqsPerRequest = 64;

  void SetListener(IV1NackBufferListener* listener) { m_listener = listener; }
  // The resend limits for a receiver the owner cannot trust (above); off by default.
  void SetReceiverBounds(bool on) { m_bounded = on; }
  void SetNackParam(uint8_t enable);
  void Add(uint32_t now, const std::shared_ptr<V1MediaSegment>& segment, uint16_t seq);
  void OnNackReq(uint32_t now, const std::vector<uint16_t>& seqs);
  // Loss and FEC loss in percent, RTT in ms, from the receiver's state reports. The
  // budget of copies per request shrinks while the smoothed FEC loss rises and grows
  // back to 8 otherwise; an unlimited budget stays unlimited.
  void UpdateState(int lossRate, int fecLossRate, int rtt);
  // Set: at most 8 copies per request (when unlimited so far); clear: unlimited.
  void SetLimited(bool flag);
  // Tenths of extra copies per resend, counted from 11 up.
  void SetExtraFactor(int value) { m_extraFactor = value; }
  // Sends the newest segment as a probe when its payload fits the budget; its length, or 0.
  uint32_t ProbeSend(uint32_t now, uint32_t budgetBytes);
  void Clear();

  // What tests look at.
  int Budget() const { return m_budget; }
  size_t Size() const { return m_entries.size(); }
  uint64_t StoredBytes() const { return m_storedBytes; }
  // The most the store keeps now: 4 s of the peak rate stored, at most 8 MB.
  uint64_t ByteCap() const { return std::min<uint64_t>(kStoreSeconds * m_peakBytesPerSecond, kMaxStoreBytes); }
  int Rtt() const { return m_rtt; }
  // Resend count of a buffered sequence, -1 when not buffered.
  int ResendCount(uint16_t seq) const;

 private:
  struct Entry {
    std::shared_ptr<V1MediaSegment> segment;
    uint32_t storedTime;
    uint32_t lastResendTime;
    // The segment's length: the store's byte count never reads a segment that went cold.
    uint32_t length;
    uint16_t seq;
    uint16_t resendCount;
  };

  // The entries oldest first in one array used round: a packet stored or expired moves
  // two indices, and allocates only while the store grows to its largest.
  class EntryRing {
   public:
    size_t size() const { return m_count; }
    bool empty() const { return m_count == 0; }
    Entry& operator[](size_t i) { return m_slots[(m_head + i) & (m_slots.size() - 1)]; }
    const Entry& operator[](size_t i) const { return m_slots[(m_head + i) & (m_slots.size() - 1)]; }
    Entry& front() { return (*this)[0]; }
    Entry& back() { return (*this)[m_count - 1]; }
    // front().storedTime, without reading the entry.
    uint32_t OldestTime() const { return m_oldestTime; }
    void pop_front();
    // Puts the entry at position i (0 … size()), moving the newer ones up by one.
    void insert(size_t i, Entry entry);
    // insert(size(), ...) of a new entry, written in place.
    void push_back(const std::shared_ptr<V1MediaSegment>& segment, uint32_t now, uint32_t length, uint16_t seq);

   private:
    void GrowIfFull() {
      if (m_count == m_slots.size()) Grow();
    }
    void Grow();
    std::vector<Entry> m_slots;  // a power of two long, or empty
    size_t m_head = 0;
    size_t m_count = 0;
    uint32_t m_oldestTime = 0;
  };

  int Copies(const Entry& entry) const;
  void EvictOverCap() {
    if (m_storedBytes > ByteCap() || m_entries.size() > kMaxEntries) EvictOldestOverCap();
  }
  void EvictOldestOverCap();
  void DropOldest();
  // Position of the entry with this sequence, or Size() when none.
  size_t Find(uint16_t seq) const;

  EntryRing m_entries;  // serial order of the sequence, each once
  IV1NackBufferListener* m_listener = nullptr;
  uint8_t m_enable = 1;
  int m_lossRate = 0;
  int m_fecLossRate = 0;
  int m_extraFactor = 0;
  int m_rtt = 0;
  int m_budget = kUnlimited;
  int m_smoothedLoss = 0;
  bool m_bounded = false;
  uint64_t m_storedBytes = 0;
  uint64_t m_peakBytesPerSecond = 0;
  ResendBudget m_resends;  // forwarded bytes also give the peak rate
};

}  // namespace avqos_transfer
