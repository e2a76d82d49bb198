#pragma once
// The repair rows of one FEC group. They leave one by one, lowest first, beside other
// packets; the first one due makes it and every later row in one pass over the data.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Sonvix/avqostransfer/wfec.h"

namespace avqos_transfer {

class WFecRepairRows {
 public:
  // Room for rows k .. k + maxr - 1 of framelen bytes each (maxr at most 16); none made.
  void Assign(int k, int maxr, int framelen);
  // The group's data changed: every row is made again when asked for.
  void Forget() { m_made = 0; }
  // Row `index` (k .. n - 1) if it was made since the data last changed, else nullptr.
  const uint8_t* Made(int index) const;
  // Makes rows index .. n - 1 from the group's k data buffers and gives row `index`.
  const uint8_t* Make(const wfec_t* code, const uint8_t* const* data, int index, int n);

 private:
  uint8_t* Row(int index) { return m_rows.data() + size_t(index - m_k) * size_t(m_framelen); }

  std::vector<uint8_t> m_rows;
  int m_k = 0;
  int m_maxr = 0;
  int m_framelen = 0;
  int m_from = 0;  // rows m_from .. m_from + m_made - 1 are made
  int m_made = 0;
};

}  // namespace avqos_transfer
