#pragma once
// The engine half of SpeakerAudioDataCallBack (see there for threads and lifetime).
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "Sonvix/wmultiavmp/mediasession.h"

class SpeakerAudioDataCallBack;

class AudioDataSink final : public wmultiavmp::IMediaDataSink {
 public:
  explicit AudioDataSink(size_t slots);
  AudioDataSink(const AudioDataSink&) = delete;
  AudioDataSink& operator=(const AudioDataSink&) = delete;

  void OnMediaData(uint8_t mediaType, uint8_t mediaId, const uint8_t* data, uint32_t length, uint32_t userId,
                   uint64_t userData) override;

  // Main thread. The owner that deliveries go to; null detaches (waiting ones are dropped).
  void SetOwner(SpeakerAudioDataCallBack* owner);
  uint64_t Dropped() const { return m_dropped.load(std::memory_order_relaxed); }

 private:
  struct Slot {
    uint8_t mediaType = 0;
    uint8_t mediaId = 0;
    bool hasData = false;
    uint32_t userId = 0;
    std::vector<uint8_t> bytes;  // capacity kept between deliveries
  };
  static void Drain(void* sink, void*);
  void DrainOnMain();
  void DrainOnce();

  std::mutex m_lock;
  // Guarded by m_lock.
  SpeakerAudioDataCallBack* m_owner = nullptr;
  std::vector<size_t> m_free;     // slots nobody fills or reads
  std::vector<size_t> m_waiting;  // filled slots, oldest first; capacity reserved up front
  std::vector<size_t> m_taking;   // the drain's batch; capacity reserved up front
  bool m_drainPosted = false;
  // Slots are written by the thread that took them from m_free, read by the main thread
  // once in m_waiting; the hand-overs go through m_lock.
  std::vector<Slot> m_slots;
  std::atomic<uint64_t> m_dropped{0};
  // Main thread only.
  bool m_draining = false;
  bool m_drainAgain = false;
};
