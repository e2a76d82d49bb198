#pragma once
// The play-out clock shared by a participant's audio and video: a base time set at a base
// tick, running on at a speed. Any thread; one lock guards the three members.
#include <cstdint>

#include "Sonvix/WAVDevice/AVPlayInterfaces.h"
#include "base/WClock.h"
#include "base/WLock.h"

class CAVPlaySyncTime : public IPlaySyncTime {
 public:
  using TickSource = uint32_t (*)();
  // tick: the millisecond clock the time runs on (a test's clock in tests).
  explicit CAVPlaySyncTime(TickSource tick = &WBASELIB::WGetTickCount) : m_tick(tick) { Reset(); }
  virtual ~CAVPlaySyncTime() = default;
  CAVPlaySyncTime(const CAVPlaySyncTime&) = delete;
  CAVPlaySyncTime& operator=(const CAVPlaySyncTime&) = delete;

  int32_t SetTime(uint32_t mediaTime) override {
    WBASELIB::WAutoLock guard(&m_lock);
    m_nBaseTime = mediaTime;
    m_nBaseTick = m_tick();
    return 0;
  }

  uint32_t GetTime() override {
    const uint32_t now = m_tick();
    WBASELIB::WAutoLock guard(&m_lock);
    const uint32_t elapsed = now - m_nBaseTick;
    return uint32_t(uint64_t(double(m_nBaseTime) + double(elapsed) * m_dSpeed));
  }

  int32_t SetSpeed(double speed) override {
    WBASELIB::WAutoLock guard(&m_lock);
    if (speed == m_dSpeed) return 0;
    const uint32_t now = m_tick();
    m_nBaseTime = uint32_t(uint64_t(double(m_nBaseTime) + double(now - m_nBaseTick) * m_dSpeed));
    m_nBaseTick = now;
    m_dSpeed = speed;
    return 0;
  }

  double GetSpeed() override {
    WBASELIB::WAutoLock guard(&m_lock);
    return m_dSpeed;
  }

  uint32_t GetBaseTick() override {
    WBASELIB::WAutoLock guard(&m_lock);
    return m_nBaseTick;
  }

  int32_t Reset() override {
    WBASELIB::WAutoLock guard(&m_lock);
    m_nBaseTime = 0;
    m_nBaseTick = 0;
    m_dSpeed = 1.0;
    return 0;
  }

  uint32_t GetBaseTime() {
    WBASELIB::WAutoLock guard(&m_lock);
    return m_nBaseTime;
  }

  // Sets base time and base tick together, as one step under the clock's lock.
  void SetBase(uint32_t baseTime, uint32_t baseTick) {
    WBASELIB::WAutoLock guard(&m_lock);
    m_nBaseTime = baseTime;
    m_nBaseTick = baseTick;
  }

  // The clock's lock, for a caller that must read and re-anchor it in one step.
  WBASELIB::WLock* GetLock() { return &m_lock; }

 private:
  TickSource m_tick;
  uint32_t m_nBaseTime = 0;
  uint32_t m_nBaseTick = 0;
  double m_dSpeed = 1.0;
  WBASELIB::WLock m_lock;
};
