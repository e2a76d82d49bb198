#pragma once
// The byte budget of paced UDP sending, shared by every paced socket of the process.
// A datagram may go when the bytes charged so far do not exceed what the bit rate
// allows for the time since the window started; the window restarts at the first check
// an interval or more after its start. Bytes charged beyond the allowance are carried
// into the next window; unused allowance is carried up to one interval after idle time
// (no saved-up burst), and up to 100 ms while a refused datagram waited (a late sender
// catches up), so a backlog leaves at the configured rate.
//
// Threads: setBitrate from an owner's thread, CanSend/Restore/WaitHintUs from the paced
// send threads and senders. m_lock guards every field; each call is atomic.
#include <cstdint>

#include "base/WLock.h"

class PacedSender {
 public:
  static constexpr uint64_t kInitialCheckIntervalUs = 5000;
  static constexpr uint64_t kCheckIntervalUs = 2000;

  PacedSender() = default;
  virtual ~PacedSender() = default;
  PacedSender(const PacedSender&) = delete;
  PacedSender& operator=(const PacedSender&) = delete;

  void setBitrate(bool paced, uint32_t bitrate);
  // True when a datagram of this many bytes may be written now; it is then charged.
  bool CanSend(uint32_t bytes);
  // Gives back the bytes of a datagram that was charged but not written.
  void Restore(uint32_t bytes);
  // Microseconds until CanSend may next answer true (0 when it may now or pacing is off).
  uint64_t WaitHintUs();

  bool IsEnabled();
  uint32_t GetBitrate();
  // Bytes charged in the current window (negative: allowance carried over).
  int64_t GetCharged();

 private:
  uint64_t AllowanceLocked(uint64_t elapsedUs) const;

  uint64_t m_checkIntervalUs = kInitialCheckIntervalUs;
  uint64_t m_windowStartUs = 0;
  int64_t m_charged = 0;
  uint64_t m_bitrate = 0xFFFFFFFF;
  bool m_enabled = false;
  bool m_waiting = false;  // the last check refused a datagram
  WBASELIB::WLock m_lock;
};
