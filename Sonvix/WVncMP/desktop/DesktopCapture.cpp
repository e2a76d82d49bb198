#include "Sonvix/WVncMP/desktop/DesktopCapture.h"

#include <libyuv/planar_functions.h>
#include <libyuv/scale_argb.h>

namespace rfb {

void ScaleDesktopPicture(const uint8_t* src, int srcStride, int srcWidth, int srcHeight, uint8_t* dst, int dstWidth,
                         int dstHeight) {
  if (srcWidth == dstWidth && srcHeight == dstHeight) {
    libyuv::ARGBCopy(src, srcStride, dst, dstWidth * 4, dstWidth, dstHeight);
  } else {
    libyuv::ARGBScale(src, srcStride, srcWidth, srcHeight, dst, dstWidth * 4, dstWidth, dstHeight,
                      libyuv::kFilterBox);
  }
}

void DesktopCapture::Begin(const DesktopGeometry& geometry, DesktopFrame* frame, platform::ScreenDamage* damage) {
  m_geometry = geometry;
  m_frame = frame;
  m_damage = damage;
  m_carryCount = 0;
}

void DesktopCapture::OnPicture(const uint8_t* data, int width, int height, int stride, uint32_t, void* user) {
  static_cast<DesktopCapture*>(user)->Take(data, width, height, stride);
}

void DesktopCapture::SetTap(void* owner, VncShareFrameCallback callback) {
  std::lock_guard<std::mutex> hold(m_tapLock);
  m_tapOwner = owner;
  m_tapCallback = callback;
}

void DesktopCapture::OnTapPicture(const uint8_t* data, int width, int height, int stride, uint32_t, void* user) {
  if (data) static_cast<DesktopCapture*>(user)->Tap(data, width, height, stride);
}

void DesktopCapture::Tap(const uint8_t* data, int width, int height, int stride) {
  std::lock_guard<std::mutex> hold(m_tapLock);
  if (!m_tapCallback) return;
  VncShareFrame frame;
  frame.width = width;
  frame.height = height;
  frame.stride = stride;
  frame.data = data;
  frame.size = uint32_t(stride) * uint32_t(height);
  m_tapCallback(m_tapOwner, &frame);
}

void DesktopCapture::Take(const uint8_t* data, int width, int height, int stride) {
  const Rect& rect = m_geometry.rect;
  bool resized = false;
  if (data) {
    Tap(data, width, height, stride);
    ScaleDesktopPicture(data, stride, width, height, m_frame->BackBuffer(), rect.width(), rect.height());
    // What was reported before this picture was read is in it.
    m_frame->Publish(m_carry, m_carryCount);
    m_carryCount = 0;
  } else {
    // The screen no longer holds the captured area: measured afresh, whether or not the
    // size change has been reported yet. The damage waits for the next picture.
    resized = true;
  }
  bool sizeChanged = false;
  int newWidth = 0, newHeight = 0;
  const int count = m_damage->Poll(m_screenRects, &sizeChanged, &newWidth, &newHeight);
  for (int i = 0; i < count; ++i) {
    const platform::ScreenRect& s = m_screenRects[i];
    const Rect r = m_geometry.ToFrame(Rect(s.left, s.top, s.left + s.width, s.top + s.height));
    if (r.is_empty()) continue;
    if (m_carryCount < platform::ScreenDamage::kMaxRects) {
      m_carry[m_carryCount++] = r;
    } else {
      m_carry[m_carryCount - 1] = m_carry[m_carryCount - 1].union_boundary(r);
    }
  }
  if (resized || sizeChanged) m_frame->NoteScreenResized();
}

}  // namespace rfb
