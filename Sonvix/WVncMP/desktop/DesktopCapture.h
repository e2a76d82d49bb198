#pragma once
// The capture thread's work on each picture of the shared screen: scale it into the frame
// store's back block, publish it with the damage reported before it was read, and read
// the damage and size changes the X server reported since. Nothing is allocated per
// picture.
//
// Threads: Begin while no grab runs; OnPicture on the grab's thread; SetTap on any
// thread (m_tapLock guards the tap and is held while it runs).
#include <cstdint>
#include <mutex>

#include "Sonvix/WVncMP/desktop/DesktopFrame.h"
#include "Sonvix/WVncMP/VncShareFrame.h"
#include "Sonvix/WVncMP/desktop/DesktopGeometry.h"
#include "platform/screen/ScreenDamage.h"

namespace rfb {

// BGRA src (srcStride bytes a row) to dst (rows dstWidth * 4 bytes): a copy at the same
// size, a box-filtered scale otherwise.
void ScaleDesktopPicture(const uint8_t* src, int srcStride, int srcWidth, int srcHeight, uint8_t* dst, int dstWidth,
                         int dstHeight);

class DesktopCapture {
 public:
  // geometry: where the grabbed screen area lies in the frame store; damage may be closed.
  void Begin(const DesktopGeometry& geometry, DesktopFrame* frame, platform::ScreenDamage* damage);
  // A platform::ScreenFrameCallback (user: the DesktopCapture). A null picture is a read
  // the server refused: the screen is measured afresh.
  static void OnPicture(const uint8_t* data, int width, int height, int stride, uint32_t lateMs, void* user);
  // Each grabbed picture, unscaled, also goes to the callback (null: no more). Returns
  // once no call into the callback it replaces is under way.
  void SetTap(void* owner, VncShareFrameCallback callback);
  // One picture to the tap alone (a ScreenFrameCallback; user: the DesktopCapture), for
  // a grab that feeds no frame store.
  static void OnTapPicture(const uint8_t* data, int width, int height, int stride, uint32_t lateMs, void* user);

 private:
  void Tap(const uint8_t* data, int width, int height, int stride);
  void Take(const uint8_t* data, int width, int height, int stride);

  DesktopGeometry m_geometry;
  DesktopFrame* m_frame = nullptr;
  platform::ScreenDamage* m_damage = nullptr;
  platform::ScreenRect m_screenRects[platform::ScreenDamage::kMaxRects];
  // Damage read after the last picture: it is in the next one.
  Rect m_carry[platform::ScreenDamage::kMaxRects];
  int m_carryCount = 0;
  std::mutex m_tapLock;
  void* m_tapOwner = nullptr;                     // guarded by m_tapLock
  VncShareFrameCallback m_tapCallback = nullptr;  // guarded by m_tapLock
};

}  // namespace rfb
