#pragma once
// The send side of layered-video retransmission: keeps the segments recently sent to one
// receiver under the sequence they were sent with (for RTT + 900 ms), answers the
// receiver's NACK requests by handing segments back to the owner, with more copies when
// the reported loss is high, and lends its newest segment for bandwidth probes. The
// owner writes the packets in its listener.
// No lock: the owner calls it under its stream lock; the listener runs inside the calls.
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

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

  void SetListener(IV1NackBufferListener* listener) { m_listener = listener; }
  void SetNackParam(uint8_t enable);
  void Add(uint32_t now, std::shared_ptr<V1MediaSegment> segment, uint16_t seq);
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
  void Clear() { m_entries.clear(); }

  // What tests look at.
  int Budget() const { return m_budget; }
  size_t Size() const { return m_entries.size(); }
  // Resend count of a buffered sequence, -1 when not buffered.
  int ResendCount(uint16_t seq) const;

 private:
  struct Entry {
    std::shared_ptr<V1MediaSegment> segment;
    uint32_t storedTime;
    uint32_t lastResendTime;
    uint16_t seq;
    uint16_t resendCount;
  };

  int Copies(const Entry& entry) const;

  std::deque<Entry> m_entries;  // serial order of the sequence, each once
  IV1NackBufferListener* m_listener = nullptr;
  uint8_t m_enable = 1;
  int m_lossRate = 0;
  int m_fecLossRate = 0;
  int m_extraFactor = 0;
  int m_rtt = 0;
  int m_budget = kUnlimited;
  int m_smoothedLoss = 0;
};

}  // namespace avqos_transfer
