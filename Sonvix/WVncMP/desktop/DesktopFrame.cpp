#include "Sonvix/WVncMP/desktop/DesktopFrame.h"

#include <cstring>

namespace rfb {

void DesktopFrame::Reset(int width, int height) {
  std::lock_guard<std::mutex> hold(m_lock);
  m_width = width > 0 ? width : 0;
  m_height = height > 0 ? height : 0;
  const size_t bytes = static_cast<size_t>(m_width) * m_height * 4;
  m_front.assign(bytes, 0);
  m_ready.assign(bytes, 0);
  m_back.assign(bytes, 0);
  m_fresh = false;
  m_published = false;
  m_resized = false;
  m_damageCount = 0;
}

void DesktopFrame::Publish(const Rect* damage, int count) {
  std::lock_guard<std::mutex> hold(m_lock);
  m_ready.swap(m_back);
  m_fresh = true;
  m_published = true;
  for (int i = 0; i < count; ++i) {
    if (damage[i].is_empty()) continue;
    if (m_damageCount < kMaxDamage) {
      m_damage[m_damageCount++] = damage[i];
    } else {
      m_damage[kMaxDamage - 1] = m_damage[kMaxDamage - 1].union_boundary(damage[i]);
    }
  }
}

void DesktopFrame::NoteScreenResized() {
  std::lock_guard<std::mutex> hold(m_lock);
  m_resized = true;
}

bool DesktopFrame::CopyTo(uint8_t* dest, int destStride) {
  {
    std::lock_guard<std::mutex> hold(m_lock);
    if (!m_published || !dest || destStride < m_width * 4) return false;
    if (m_fresh) {
      m_front.swap(m_ready);
      m_fresh = false;
    }
  }
  const size_t row = static_cast<size_t>(m_width) * 4;
  for (int y = 0; y < m_height; ++y) {
    std::memcpy(dest + static_cast<size_t>(y) * destStride, m_front.data() + y * row, row);
  }
  return true;
}

int DesktopFrame::TakeDamage(Rect* out, bool* resized) {
  std::lock_guard<std::mutex> hold(m_lock);
  const int count = m_damageCount;
  for (int i = 0; i < count; ++i) out[i] = m_damage[i];
  m_damageCount = 0;
  *resized = m_resized;
  m_resized = false;
  return count;
}

}  // namespace rfb
