#pragma once
// Loss figures of the State record a receiver reports, from the sequence numbers of
// the packets that arrive.
// CPacketLostState (first generation) follows the 16-bit data-unit sequence and counts
// gaps, late packets, bytes and the longest lost run of a period; its own lock lets
// the receive path and the owner's timer both call it.
// V1PacketLostState keeps a window of recent segment numbers with arrival time and
// kind, refuses duplicates and stale segments, and judges loss only on numbers old
// enough that no repair can still come. The figures of the judged part are kept as
// segments come of age and leave the window; only a change inside that part (a late
// segment between judged ones, a longer delay) counts the window again. No lock: owners
// call it under their own.
#include <cstdint>
#include "Sonvix/avqostransfer/QosState.h"
#include "Sonvix/avqostransfer/RingDeque.h"
#include "base/WLock.h"

namespace avqos_transfer {

class CPacketLostState {
 public:
  CPacketLostState() = default;
  virtual ~CPacketLostState() = default;

  void OnReceivePacket(uint16_t sequence, uint32_t bytes);
  // Fills recvBitrate, lossRate and lossBurst and starts a new period.
  void GetStatistic(QosState* record);

  void SetStmId(uint32_t stmid) { m_stmid = stmid; }
  bool HasPacket();
  uint32_t Expected();

 private:
  void Step(uint32_t advance, uint16_t sequence);

  uint32_t m_windowStart = 0;
  uint8_t m_longestRun = 0;
  uint16_t m_last = 0;
  uint32_t m_expected = 0;
  uint32_t m_lost = 0;
  uint32_t m_bytes = 0;
  WBASELIB::WLock m_lock;
  bool m_first = true;
  uint32_t m_stmid = 0;
};

class V1PacketLostState {
 public:
  enum Kind : uint32_t { kAsSent = 0, kRebuilt = 1, kRetransmitted = 2 };

  // True when the segment is a duplicate or stale and must be dropped.
  bool InsertItem(uint32_t now, uint16_t sequence, uint32_t length, uint32_t kind = kAsSent);
  void GetLossStatistic(uint32_t now, QosState* record, uint32_t rtt);
  void Reset();

  // How old a segment must be before a missing neighbour counts as lost.
  static uint32_t MatureDelay(uint32_t rtt) { return rtt * 3 < 242 ? 120 : rtt * 3 / 2; }
  static bool IsNewer(uint16_t a, uint16_t b);
  size_t Size() const { return m_items.size(); }
  // Counts the whole window for every statistic, as a reference for the kept figures.
  void SetRecountForTest(bool on) { m_recountAlways = on; }

 private:
  struct Item {
    uint32_t arrival;
    uint32_t length;
    uint32_t kind;
    uint32_t repeats;
    uint16_t sequence;
  };
  // What item i (>= 1) adds to the figures beside its older neighbour.
  struct Share {
    uint32_t lost, rebuilt, retransmitted, burst;
  };
  Share ShareOf(size_t i) const;
  uint16_t MatureSpan(uint32_t now, uint32_t delay) const;
  void Forget() { m_judged = 0; }
  void JudgeFrom(uint32_t now, uint32_t delay);
  void RecountBurst();
  void DropJudgedFront();

  uint32_t m_purgeTime = 0;
  uint32_t m_statisticsTime = 0;
  int32_t m_lastBiggest = -1;
  int32_t m_floor = -1;  // newest sequence purged or reset away; -1 before any
  RingDeque<Item> m_items;

  // Items [1, m_judged) were judged mature (0: nothing kept, count again) at the
  // threshold m_judgedBefore (arrival <= now - delay); their sums, the longest lost run
  // among them and how many of them have a run that long.
  size_t m_judged = 0;
  int64_t m_judgedBefore = 0;
  uint32_t m_lost = 0, m_rebuilt = 0, m_retransmitted = 0, m_duplicates = 0;
  uint32_t m_burst = 0, m_burstCount = 0;
  bool m_recountAlways = false;
};

}  // namespace avqos_transfer
