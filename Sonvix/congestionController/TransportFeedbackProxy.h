#pragma once
// The feedback recorder of a receive client or server: records the arrival time of
// every transport sequence number and builds transport-wide feedback reports from
// them when its owner's timer asks. OnPacketArrival runs on the session thread that
// delivers media, BuildFeedbackPacket on the QoS timer thread; m_lock guards all state.
#include <cstdint>
#include <map>

#include "Sonvix/congestionController/SequenceNumberUnwrapper.h"
#include "base/WLock.h"

namespace bitrate_controller {

class TransportFeedbackProxy {
 public:
  // Entries older than this (relative to a newer arrival) are dropped once reported.
  static constexpr int64_t kBackWindowMs = 500;
  // A sequence number this far from the window start begins a new recording.
  static constexpr int64_t kResetDistance = 257;

  void OnPacketArrival(uint16_t sequence, int64_t arrivalMs);
  // Writes one report body at *position (advanced past it); false when nothing new
  // arrived since the last report, or when the buffer is too small.
  bool BuildFeedbackPacket(uint8_t* buffer, uint32_t* position, uint32_t capacity);

  // For inspection: the window start (-1: none) and the number of recorded entries.
  int64_t WindowStart();
  size_t RecordedCount();

 private:
  WBASELIB::WLock m_lock;
  uint8_t m_feedbackCount = 0;
  SequenceNumberUnwrapper m_unwrapper;
  int64_t m_windowStart = -1;
  std::map<int64_t, int64_t> m_arrivals;
};

}  // namespace bitrate_controller
