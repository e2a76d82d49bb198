#pragma once
// The V0 FEC decoder: takes the FEC packets of one stream, holds up to 64 groups in a
// sliding window, hands the data packets on in order, rebuilds lost ones as soon as
// any k packets of a group are present and gives a group up 600 ms after its last
// packet. With NACK on it asks for the missing data packets of older groups and
// repeats the requests while they stay unanswered. No lock: the owner calls every
// operation from its receive path and timer under its stream lock; the callback runs
// inside Write on the caller's thread.
#include <cstdint>
#include <memory>
#include <vector>

#include "Sonvix/avqostransfer/RingDeque.h"
#include "Sonvix/avqostransfer/wfec.h"

namespace avqos_transfer {

class IFecDecoderCallback {
 public:
  virtual ~IFecDecoderCallback() = default;
  // One data packet of framelen bytes, header word removed.
  virtual void OnFecFrame(const uint8_t* data, int framelen, int group, int index) = 0;
};

class WFecDecoder {
 public:
  static constexpr int kWindowGroups = 64;
  static constexpr int kNackListMax = 40;
  static constexpr uint32_t kGiveUpMs = 600;
  // Group numbers run from 0 to kGroupNumbers - 1.
  static constexpr int kGroupNumbers = 1024;

  WFecDecoder() = default;
  virtual ~WFecDecoder();
  WFecDecoder(const WFecDecoder&) = delete;
  WFecDecoder& operator=(const WFecDecoder&) = delete;

  void SetCallback(IFecDecoderCallback* callback) { m_callback = callback; }
  // k and r from the data-unit header, maxr = k, framelen = item length - 2.
  bool SetFECParam(int k, int r, int maxr, int framelen);
  // One FEC packet: header word and framelen payload bytes.
  void Write(const uint8_t* packet, int length, uint32_t now);
  // The NACK entries made since the last call (group in bits 0-15, mask of missing
  // data indices in bits 16-31) into entries (room for kNackListMax); false when none.
  bool GetNackList(uint32_t* entries, int* count);
  // Repeats unanswered requests; the owner's timer calls it while NACK is on.
  void CheckNackRetry(uint32_t rtt);
  // Lost packets and loss before and after repair in percent since the last call.
  void GetStatistic(uint32_t* lost, uint32_t* beforeFec, uint32_t* afterFec);
  void SetNackParam(bool enabled, uint32_t extraDelayMs);
  void Reset();

  void SetStmId(uint32_t stmid) { m_stmid = stmid; }
  void SetRtt(uint32_t rtt) { m_rtt = rtt; }
  void SetNackGroupDelay(uint16_t delay) { m_nackGroupDelay = delay; }
  // Whether the stream's first group waits like any other (default), so that a lost
  // first packet is rebuilt by the repairs, or is handed on as it comes. A receiver that
  // plays what it gets (audio) wants the second: its receive buffer keeps whatever
  // arrived at once at the start, so each millisecond waited here stays as delay. Kept
  // over Reset.
  void SetFirstGroupWaits(bool waits) { m_firstGroupWaits = waits; }
  // For inspection.
  uint32_t ExpectedCount() const { return m_expected; }
  uint32_t LostCount() const { return m_lost; }
  uint32_t RebuiltCount() const { return m_rebuilt; }
  uint32_t PushedGroupCount() const { return m_pushedGroups; }
  int LastPushedGroup() const { return m_lastPushed; }
  size_t RetryCount() const { return m_retries.size(); }
  // The repeat schedule's keys (the millisecond each request was made, moved on past
  // those taken), in order.
  std::vector<uint32_t> RetryKeys() const {
    std::vector<uint32_t> keys;
    for (const Retry& retry : m_retries) keys.push_back(retry.key);
    return keys;
  }

 private:
  // A request made: the group and its data indices still missing (answers clear them
  // in the record the group's entry holds). Held by the group's entry in m_nacks and by
  // one retry; back on the free list when neither holds it.
  struct NackRecord {
    uint16_t group = 0;
    uint16_t mask = 0;
    uint8_t holders = 0;
  };
  struct Retry {
    uint32_t key = 0;
    uint32_t sends = 0;
    uint32_t lastSend = 0;
    uint32_t record = 0;  // index into m_records
  };
  struct NackAge {
    uint16_t group;
    uint32_t time;
  };
  struct Group {
    int number = 0;
    int count = 0;
    int nextIndex = 0;
    std::vector<int> indices;      // ascending, parallel to buffers
    std::vector<uint8_t*> buffers;  // point into storage; decoding swaps them
    std::vector<int> received;      // by data index
    std::unique_ptr<uint8_t[]> storage;
    bool nacked = false;
    uint32_t time = 0;   // of the latest packet, or when a later group started
    bool timed = false;  // time is set
  };

  bool IsNackAnswer(int group, int index);
  bool IsValidFrame(int group, int index) const;
  Group* SlotAt(int slot, int number);
  bool InsertGroup(int slot, const uint8_t* payload, int index, uint32_t now);
  void TryPushGroups(bool flush, uint32_t now);
  void HandOnFrom(Group& group, bool all);
  void PushGroup();
  void MakeNack(int slot, uint32_t now);
  void EmptyGroup(Group& group, int number);
  uint32_t NewRecord(uint16_t group, uint16_t mask);
  void Release(uint32_t record);
  void ForgetNack(uint16_t group);
  size_t RetryAt(uint32_t key) const;

  IFecDecoderCallback* m_callback = nullptr;
  uint32_t m_extraDelay = 5;
  wfec_t* m_code = nullptr;
  int m_k = 0;
  int m_n = 0;
  int m_maxr = 0;
  int m_framelen = 0;
  std::unique_ptr<Group> m_slots[kWindowGroups];
  int m_lastPushed = -1;
  uint32_t m_expected = 0;
  uint32_t m_lost = 0;
  uint32_t m_pushedGroups = 0;
  uint32_t m_stmid = 0;
  int m_nackCount = 0;
  uint32_t m_nackList[kNackListMax] = {};
  bool m_nackEnabled = false;
  // The repeat schedule, ascending by key. The records, the schedule and the ages keep
  // their room once grown, so a warm receiver's NACKs allocate nothing.
  std::vector<Retry> m_retries;
  // Every key from m_retryProbeNow up to m_retryProbeNext - 1 is taken: a NACK made in a
  // millisecond of that run starts its search for a free key there instead of at the
  // millisecond.
  // Only CheckNackRetry and Reset erase keys, and both clear the mark.
  bool m_retryProbeValid = false;
  uint32_t m_retryProbeNow = 0;
  uint32_t m_retryProbeNext = 0;
  std::vector<NackRecord> m_records;
  std::vector<uint32_t> m_freeRecords;
  // Per group number: its first request still open, as record index + 1; 0 for none.
  uint32_t m_nacks[kGroupNumbers] = {};
  RingDeque<NackAge> m_nackAges;
  uint32_t m_rtt = 40;
  uint16_t m_nackGroupDelay = 2;
  uint32_t m_rebuilt = 0;
  // Whether a group was retired since the window was last set up: loss is counted
  // only from then on, so a receiver joining mid-stream does not count what came before.
  bool m_pushedSinceSetup = false;
  bool m_handedOn = false;  // a frame was handed on, under any shape
  bool m_firstGroupWaits = true;
  bool m_arrived = false;     // a packet went into the window since it was set up
  uint32_t m_lastArrival = 0;  // when the latest one did
};

}  // namespace avqos_transfer
