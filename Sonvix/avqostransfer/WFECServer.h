#pragma once
// The relay's FEC stage: takes one sender's FEC packets, repairs each group as soon as
// k packets are present, regenerates every missing packet of the group (data and
// repair) and puts out the whole group in order, each packet tagged with its position
// in the group's emission order. Receivers then get the first k + r positions. Towards
// the sender it keeps NACK state like a receiver; towards receivers it keeps every
// data packet it puts out for retransmission.
// No lock: the owner calls everything under its stream lock.
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <vector>

#include "Sonvix/avqostransfer/WFecEncoder.h"
#include "Sonvix/avqostransfer/WFecRepairRows.h"
#include "Sonvix/avqostransfer/wfec.h"

namespace avqos_transfer {

class WFECServer {
 public:
  static constexpr int kMaxOutputs = 64;
  static constexpr int kNackListMax = 40;
  static constexpr uint32_t kNackAgeMs = 600;
  static constexpr uint32_t kRetentionMs = 1000;

  explicit WFECServer(uint32_t mediaType) : m_mediaType(mediaType) {}
  virtual ~WFECServer();
  WFECServer(const WFECServer&) = delete;
  WFECServer& operator=(const WFECServer&) = delete;

  bool SetFECParam(int k, int maxr, int framelen);
  // The items of one data unit (each `length` bytes). The emitted packets come back as
  // an array of `countOut` buffers of `length` bytes with their group positions; they
  // stay valid until the next call. At most kMaxOutputs packets a call: the rest are
  // dropped and logged.
  void Write(const uint8_t* packets, int length, int packetCount, uint8_t* const** buffersOut, int* lengthOut,
             int* countOut, const uint8_t** positionsOut, uint32_t now);
  // The NACK entries made since the last call (group in bits 0-15, mask in bits
  // 16-31) into entries (room for kNackListMax); false when none.
  bool GetNackList(uint32_t* entries, int* count);
  void CheckNackRetry(uint32_t rtt, uint32_t now);
  // The stored packet of a retransmission key; outputs unchanged when absent.
  void GetFrame(uint16_t key, const uint8_t** data, int* length);
  // Asks the sender for data packets of a group (mask 0: all of them).
  void MakeGroupNack(uint16_t group, uint32_t now, uint16_t mask);
  // Loss after repair in percent since the last call; lost = packets lost.
  uint32_t GetLossRate(uint32_t* lost);
  void SetNackParam(bool enabled, uint32_t extraDelayMs, uint32_t rttLimitMs);
  void SetSource(uint32_t userId, uint32_t mediaId);
  void Reset();

  void SetRtt(uint32_t rtt) { m_rtt = rtt; }
  void SetLowRate(bool lowRate) { m_lowRate = lowRate; }
  bool NackEnabled() const { return m_nackEnabled; }
  int K() const { return m_k; }
  // For inspection.
  int LastPushedGroup() const { return m_lastPushed; }
  uint32_t PushedGroupCount() const { return m_pushedGroups; }
  size_t StoredCount() const { return m_store.size(); }
  size_t RetryCount() const { return m_retries.size(); }

 private:
  struct Group {
    int number = 0;
    uint32_t count = 0;  // packets put out so far
    bool decoded = false;
    std::vector<uint8_t> flags;  // by index: received or emitted
    int highest = -1;            // highest index received
    int stored = 0;
    std::vector<int> indices;
    std::vector<uint8_t*> buffers;
    std::unique_ptr<uint8_t[]> storage;
    bool nacked = false;
    WFecRepairRows repairs;  // once decoded
  };
  struct NackRecord {
    uint16_t group = 0;
    uint16_t mask = 0;
  };
  struct NackAge {
    uint16_t group;
    uint32_t time;
  };
  struct Retry {
    uint32_t sends = 0;
    uint32_t lastSend = 0;
    std::shared_ptr<NackRecord> record;
  };
  struct Stored {
    uint16_t length;
    WBASELIB::WFlexBuffer* buffer;
  };
  struct Expiry {
    uint16_t key;
    uint32_t time;
  };

  bool IsNackAnswer(const uint8_t* packet);
  bool IsValidFrame(int group, int index);
  void WriteFrame(const uint8_t* packet, uint32_t now);
  void PushGroup(uint32_t now);
  void MakeNack(uint32_t now);
  void AddNack(uint16_t group, uint16_t mask, uint32_t now, const char* failLine);
  void EmitPacket(Group& group, int index, uint32_t now);
  uint8_t* NextOutput(uint32_t position);
  void SaveFrame(const uint8_t* packet, uint32_t now);
  void Expire(uint32_t now);
  Group& CreateSlot(int slot, int number);
  // Repair row `index` (k..n-1) of a decoded group.
  const uint8_t* RepairRow(Group& group, int index);
  void EmptyGroup(Group& group, int number);

  uint32_t m_sourceUser = 0;
  uint32_t m_sourceMedia = 0;
  wfec_t* m_decode = nullptr;
  wfec_t* m_encode = nullptr;
  int m_k = 0;
  int m_n = 0;
  int m_maxr = 0;
  int m_framelen = 0;
  std::unique_ptr<Group> m_slots[2];
  int m_slotCount = 0;
  std::unique_ptr<uint8_t[]> m_outputs[kMaxOutputs];
  uint8_t* m_outputPointers[kMaxOutputs] = {};
  uint8_t m_positions[kMaxOutputs] = {};
  int m_outputCount = 0;
  uint32_t m_dropped = 0;  // outputs beyond kMaxOutputs in this call
  int m_lastPushed = -1;
  uint32_t m_expected = 0;
  uint32_t m_lost = 0;
  uint32_t m_pushedGroups = 0;
  std::map<uint16_t, std::shared_ptr<NackRecord>> m_nacks;
  std::deque<NackAge> m_nackAges;
  std::map<uint16_t, Stored> m_store;
  int m_nackCount = 0;
  uint32_t m_nackList[kNackListMax] = {};
  uint32_t m_extraDelay = 5;
  std::map<uint32_t, Retry> m_retries;
  std::deque<Expiry> m_expiry;
  PacketBufferPool m_pool;
  uint32_t m_shrinkCounter = 0;
  bool m_nackEnabled = true;
  uint32_t m_rtt = 40;
  uint32_t m_rttLimit = 250;
  uint32_t m_mediaType;
  bool m_lowRate = false;
};

}  // namespace avqos_transfer
