#include "rfb/ClientCursor.h"

#include <cstring>

namespace rfb {

void ClientCursor::SetShape(int width, int height, const Point& hotspot, const void* data, const void* mask,
                            int bytesPerPixel) {
  if (width < 0 || height < 0 || bytesPerPixel <= 0) return;
  m_width = width;
  m_height = height;
  m_bytesPerPixel = bytesPerPixel;
  m_hotspot = hotspot;
  m_pixels.resize(size_t(width) * size_t(height) * size_t(bytesPerPixel));
  m_mask.resize(size_t(height) * ((size_t(width) + 7) / 8));
  if (!m_pixels.empty()) std::memcpy(m_pixels.data(), data, m_pixels.size());
  if (!m_mask.empty()) std::memcpy(m_mask.data(), mask, m_mask.size());
  // An empty shape is a hidden pointer.
  m_hasShape = true;
}

void ClientCursor::SetPosition(const Point& pos) {
  m_pos = pos;
  m_hasPosition = true;
}

void ClientCursor::Draw(FullFramePixelBuffer* fb) {
  Erase(fb);
  if (!fb || !m_hasShape || !m_hasPosition || m_width == 0 || m_height == 0) return;
  // A shape of another pixel size than the buffer's came before a format change.
  if (fb->bytesPerPixel() != m_bytesPerPixel) return;
  Rect place;
  place.setXYWH(m_pos.x - m_hotspot.x, m_pos.y - m_hotspot.y, m_width, m_height);
  const Rect under = place.intersect(fb->getRect());
  if (under.is_empty()) return;
  m_under.resize(size_t(under.area()) * size_t(m_bytesPerPixel));
  fb->getImage(m_under.data(), under);
  m_underRect = under;
  fb->maskRect(place, m_pixels.data(), m_mask.data());
}

void ClientCursor::Erase(FullFramePixelBuffer* fb) {
  if (m_underRect.is_empty()) return;
  if (fb && m_underRect.enclosed_by(fb->getRect()))
    fb->imageRect(m_underRect, m_under.data());
  m_underRect = Rect();
}

}  // namespace rfb
