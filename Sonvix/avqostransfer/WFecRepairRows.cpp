/*
 * Keeps one group's repair rows in a flat array and remembers which run of them is made; when Made
 * gives nullptr, the caller has Make encode that row and the later ones.
 */
#include "Sonvix/avqostransfer/WFecRepairRows.h"

#include <algorithm>

namespace avqos_transfer {

void WFecRepairRows::Assign(int k, int maxr, int framelen) {
  m_k = k;
  m_maxr = std::clamp(maxr, 0, 16);
  m_framelen = framelen;
  m_rows.assign(size_t(m_maxr) * size_t(framelen), 0);
  m_from = k;
  m_made = 0;
}

const uint8_t* WFecRepairRows::Made(int index) const {
  if (index < m_from || index >= m_from + m_made) return nullptr;
  return m_rows.data() + size_t(index - m_k) * size_t(m_framelen);
}

const uint8_t* WFecRepairRows::Make(const wfec_t* code, const uint8_t* const* data, int index, int n) {
  // Clipped to the room from Assign: k = 4, maxr = 2, index 4 and n = 8 make rows 4 and 5.
  const int count = std::min(n, m_k + m_maxr) - index;
  if (index < m_k || count <= 0) return nullptr;
  uint8_t* rooms[16];
  for (int j = 0; j < count; ++j) rooms[j] = Row(index + j);
  wfec_encode_repairs(code, data, rooms, index, count, m_framelen);
  m_from = index;
  m_made = count;
  return Row(index);
}

}  // namespace avqos_transfer
