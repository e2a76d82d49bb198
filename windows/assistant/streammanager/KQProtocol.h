#pragma once
// The switchboard of one live-push context: channel readers hand it every frame, and it
// passes each to the input that booked the frame's stream, dropping the rest. Every user
// with a booked sound or coded-video stream gets one play clock, kept for the object's
// life, so that a user's streams follow one time line.
//
// Readers call OnMediaData on their own threads; bookings come from the stream manager's
// worker. One re-entrant lock guards bookings and clocks, and is held while a sink runs,
// so an input is never unbooked in the middle of one of its frames.
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "Sonvix/WAVDevice/AVPlaySyncTime.h"
#include "base/WLock.h"
#include "windows/assistant/streammanager/IKQMediaSink.h"
#include "windows/assistant/streammanager/MediaInputDesc.h"

class IComponentFactory;
class ISessionManager2;

namespace streammanager {

class KQProtocol {
 public:
  static constexpr uint16_t kNoInput = 30000;
  static constexpr uint16_t kAlreadyBooked = 30012;

  // tick: the millisecond clock the play clocks run on.
  explicit KQProtocol(CAVPlaySyncTime::TickSource tick = &WBASELIB::WGetTickCount) : m_tick(tick) {}
  virtual ~KQProtocol();
  KQProtocol(const KQProtocol&) = delete;
  KQProtocol& operator=(const KQProtocol&) = delete;

  // 0, or E_FAIL without a factory or session manager.
  int32_t Init(int32_t contextHandle, IComponentFactory* factory, ISessionManager2* sessions);
  // 0 booked; 30000 without a description or sink; 30012 already booked.
  uint16_t AddInputStream(const MediaInputDesc* desc, IKQMediaSink* sink);
  void RemoveInputStream(const MediaInputDesc* desc);
  IKQMediaSink* FindInputStream(const MediaInputDesc* desc);
  // Every booked sink starts counting its raw pictures again (under the lock).
  void ResetRawFrameCounts();
  void OnMediaData(uint8_t typeByte, uint8_t mediaId, const uint8_t* data, uint32_t length, uint32_t userId,
                   uint16_t sizeLow, uint16_t sizeHigh);

  // The play clock of a user, or null before the first booking that needs one.
  std::shared_ptr<CAVPlaySyncTime> ClockOf(uint32_t userId);

 private:
  struct Booking {
    MediaInputDesc desc;
    IKQMediaSink* sink;
  };
  IKQMediaSink* FindLocked(uint32_t userId, uint8_t kind, uint8_t mediaId);

  CAVPlaySyncTime::TickSource m_tick;
  int32_t m_contextHandle = 0;
  IComponentFactory* m_factory = nullptr;
  WBASELIB::WLock m_lock;
  std::vector<Booking> m_bookings;                                           // guarded by m_lock
  std::unordered_map<uint32_t, std::shared_ptr<CAVPlaySyncTime>> m_clocks;  // guarded by m_lock
};

}  // namespace streammanager
