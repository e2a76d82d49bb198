/*
 * Looks up and removes a page's objects, makes pages on first use, and converts background colours
 * and rotation angles. Pages sit in a vector of owning pointers: page n is slot n - 1, and Page
 * fills a null slot while FindPage reads the same slots and leaves them as they are.
 */
#include "multiwhiteboard/WBData.h"

#include <algorithm>

namespace multiwhiteboard {

namespace {
constexpr uint32_t kBkColors[] = {0xFFFFFF, 0xEBFAE6, 0xEBFAFA, 0xFAF3E1, 0xFAEBFA, 0x000000};
}  // namespace

WBGraphicsObj* WB_PAGE::Find(uint32_t id) const {
  for (const auto& obj : m_graphicsobj_list) {
    if (obj->m_id == id) return obj.get();
  }
  return nullptr;
}

bool WB_PAGE::Remove(uint32_t id) {
  auto it = std::find_if(m_graphicsobj_list.begin(), m_graphicsobj_list.end(), [id](const auto& o) { return o->m_id == id; });
  if (it == m_graphicsobj_list.end()) return false;
  // Erasing destroys the object, so a pointer that Find gave for it dangles from here on.
  m_graphicsobj_list.erase(it);
  return true;
}

WB_PAGE* WB_DATA::Page(int32_t index) {
  if (index < 1 || static_cast<size_t>(index) > m_page_vector.size()) return nullptr;
  std::unique_ptr<WB_PAGE>& slot = m_page_vector[static_cast<size_t>(index) - 1];
  if (slot == nullptr) {
    slot = std::make_unique<WB_PAGE>();
    slot->m_page_index = index;
    slot->m_page_size = m_page_size;
  }
  return slot.get();
}

const WB_PAGE* WB_DATA::FindPage(int32_t index) const {
  if (index < 1 || static_cast<size_t>(index) > m_page_vector.size()) return nullptr;
  return m_page_vector[static_cast<size_t>(index) - 1].get();
}

void WB_DATA::AppendPages(int32_t count) {
  // Announced pages cost a pointer each until they are used.
  if (count > 0) m_page_vector.resize(m_page_vector.size() + static_cast<size_t>(count));
}

bool GetBkColorByIndex(int32_t index, uint32_t* out) {
  if (index < 0 || index > 5 || out == nullptr) return false;
  *out = kBkColors[index];
  return true;
}

bool GetBkColorIndex(uint32_t colour, int32_t* out) {
  for (int32_t i = 0; i < 6; ++i) {
    if (kBkColors[i] == colour) {
      if (out != nullptr) *out = i;
      return true;
    }
  }
  return false;
}

int32_t TurnWBAngle(int32_t angle, int32_t direction) {
  // In 64 bits: a peer may have stored any angle.
  int64_t turned = angle;
  if (direction == 0) {
    turned += 90;
    // 270 + 90 makes 360, which becomes 0; the remainder also brings a huge stored angle into
    // range before the narrowing below.
    if (turned >= 360) turned %= 360;
  } else if (direction == 1) {
    turned -= 90;
    // The remainder keeps the sign: -270 - 90 makes -360 and then 0, -300 - 90 makes -390 and then
    // -30.
    if (turned < -359) turned %= 360;
  }
  return static_cast<int32_t>(turned);
}

}  // namespace multiwhiteboard
