#pragma once
// Holds H.264 frames written by an outside encoder until the host connection sends them.
// Two queues of 50 frames: when the current one is full, a frame that needs no reference
// (IDR or parameter set) moves to the other queue behind the 25 oldest waiting frames, and
// any other frame is dropped together with every later one up to the next key frame, so
// what is read always decodes. Writing never blocks.
// Threads: one encoder thread calls WriteFrame, one worker thread calls ReadFrame;
// m_lock guards the queue index, the drop flag and the queue operations.
#include <cstdint>
#include <memory>

#include "Sonvix/WVncMP/host/H264FrameBuffer.h"
#include "base/WLock.h"
#include "base/WPoolTemplate.h"

namespace vnchost {

class HostH264Buffer {
 public:
  static constexpr uint32_t kFramesPerQueue = 50;
  static constexpr uint32_t kFramesKeptOnSwitch = 25;

  HostH264Buffer();
  ~HostH264Buffer();
  HostH264Buffer(const HostH264Buffer&) = delete;
  HostH264Buffer& operator=(const HostH264Buffer&) = delete;

  // One Annex B chunk (start code, NAL header, payload). False when it was refused
  // (shorter than 5 bytes or no start code) or dropped.
  bool WriteFrame(const uint8_t* data, uint32_t length);
  // Copies the oldest waiting frame into out (grown as needed); its length, 0 when none.
  uint32_t ReadFrame(WBASELIB::WFlexBuffer& out, bool& key);

 private:
  using Queue = WBASELIB::WPoolTemplate<H264FrameBuffer>;

  // Under m_lock: moves the 25 oldest frames to the other queue and empties the old one.
  void SwitchQueue();

  std::unique_ptr<Queue> m_queues[2];
  int m_current = 0;        // guarded by m_lock
  WBASELIB::WLock m_lock;
  uint8_t m_bDropUntilKey = 0;  // guarded by m_lock
  // Encoder thread only.
  WBASELIB::WFlexBuffer m_paramSets;  // the last chunk that began with an SPS
  WBASELIB::WFlexBuffer m_keyFrame;   // cached SPS joined with an IDR chunk
};

}  // namespace vnchost
