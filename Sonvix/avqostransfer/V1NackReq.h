#pragma once
// The receive side of layered-video retransmission: watches the sequence numbers of the
// segments that arrive from one source, decides which are lost (gaps of up to 59 seen
// within 800 ms) and builds the NACK request rows the owner sends back to the source.
// A sequence is asked for at most 33 times, not more often than the RTT allows, and
// under heavy loss the newest gaps wait a little for reordering.
// No lock: the owner calls it under its stream lock.
#include <cstdint>
#include <span>
#include <vector>

#include "Sonvix/avqostransfer/QosState.h"
#include "Sonvix/avqostransfer/RingDeque.h"

namespace avqos_transfer {

class V1NackReq {
 public:
  static constexpr uint32_t kReceivedWindowMs = 800;
  static constexpr uint16_t kMaxGap = 59;
  static constexpr uint32_t kMaxRequests = 33;
  // Rows one BuildRequests fills at most.
  static constexpr int kMaxRows = 2;

  void SetNackParam(uint8_t enable, int32_t rttThreshold);
  // repaired: a retransmission, a probe or a segment rebuilt by FEC.
  void ReceivedPacket(uint32_t now, uint16_t seq, uint8_t flag, bool repaired);
  // A sequence already held came again (a late resend, probe or rebuild): whatever is
  // asked for it is answered.
  void HeldAgain(uint16_t seq) { EraseLost(seq); }
  // Fills at most min(kMaxRows, rows.size()) rows; returns how many.
  int BuildRequests(uint32_t now, std::span<QosNackReqV1Entry> rows);
  void UpdateRtt(uint32_t rtt, uint32_t loss);
  // A group the FEC decoder cannot rebuild yet still needs `missing` packets: the first
  // missing + 1 of its lost sequences stay to be requested, FEC rebuilds the others.
  void OnFecGroupLoss(const std::vector<uint16_t>& seqs, int missing);
  void SetBase(uint16_t seq);
  void Clear();
  void Reset();

  // What tests look at.
  std::vector<uint16_t> LostSequences() const;
  uint16_t Base() const { return m_base; }
  uint32_t Interval() const { return m_interval; }
  int MaxPerRound() const { return m_maxPerRound; }

 private:
  struct Received {
    uint32_t time = 0;
    uint16_t seq = 0;
    uint8_t flag = 0;
  };
  struct Lost {
    uint32_t time = 0;
    uint16_t seq = 0;
    uint32_t count = 0;
  };

  void InsertReceived(uint32_t now, uint16_t seq, uint8_t flag);
  void InsertLost(uint32_t now, uint16_t seq);
  bool EraseLost(uint16_t seq);
  void DropLostUpToBase();
  // Adds the sequences missing between received packets i - 1 and i as lost.
  void ScanGap(uint32_t now, size_t i);

  uint16_t m_lastSeq = 0;
  RingDeque<Received> m_received;  // serial order, each sequence once
  RingDeque<Lost> m_lost;          // serial order, each sequence once
  int32_t m_rttThreshold = 200;
  uint16_t m_base = 0;
  uint32_t m_interval = 8;
  uint32_t m_rtt = 0;
  uint32_t m_loss = 0;
  uint8_t m_enable = 1;
  uint8_t m_active = 1;
  uint8_t m_initialized = 0;
  uint8_t m_resetBase = 1;
  // A gap was changed without a scan: the next packet scans the whole window.
  bool m_rescanAll = false;
  int m_maxPerRound = 8;
};

}  // namespace avqos_transfer
