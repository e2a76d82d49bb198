#pragma once
// The latest scaled picture of the shared screen and the damage since it was last taken:
// the capture thread publishes, the server's thread reads. Three blocks: the capture
// thread scales into its back block and swaps it with the ready one; the server's thread
// swaps the ready one with its front block and copies from that outside the lock. The
// lock is held only for swaps of block pointers, so the capture never waits for a copy.
#include <cstdint>
#include <mutex>
#include <vector>

#include "rfb/Rect.h"

namespace rfb {

class DesktopFrame {
 public:
  // Damage rectangles kept between two takes; more are merged into the last one.
  static constexpr int kMaxDamage = 64;

  // Sizes the blocks for width x height BGRA pixels (rows width * 4 bytes) and drops
  // what was published. Called while no capture runs.
  void Reset(int width, int height);
  int width() const { return m_width; }
  int height() const { return m_height; }

  // Capture thread: the block to scale the next picture into.
  uint8_t* BackBuffer() { return m_back.data(); }
  // Capture thread: makes the back block the current picture and adds damage (frame
  // coordinates, already clipped).
  void Publish(const Rect* damage, int count);
  // Capture thread: the screen's size changed.
  void NoteScreenResized();

  // Server thread (one at a time): copies the latest picture into dest (rows destStride
  // bytes); false when none was published since Reset.
  bool CopyTo(uint8_t* dest, int destStride);
  // Server thread: moves the damage published so far into out (kMaxDamage entries);
  // returns its number, and whether the screen was resized.
  int TakeDamage(Rect* out, bool* resized);

 private:
  std::mutex m_lock;
  std::vector<uint8_t> m_front;  // the server thread's
  std::vector<uint8_t> m_ready;  // under m_lock
  std::vector<uint8_t> m_back;   // the capture thread's
  bool m_fresh = false;          // m_ready holds a picture m_front lacks
  int m_width = 0;
  int m_height = 0;
  bool m_published = false;
  bool m_resized = false;
  Rect m_damage[kMaxDamage];
  int m_damageCount = 0;
};

}  // namespace rfb
