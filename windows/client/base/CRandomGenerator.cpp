#include "windows/client/base/CRandomGenerator.h"

#include "platform/random.h"
#include "windows/client/base/MD5Variant.h"

namespace WBASELIB {

CRandomGenerator::CRandomGenerator() : m_draw(nullptr), m_drawContext(nullptr) {}

CRandomGenerator::CRandomGenerator(DrawFunction draw, void* context) : m_draw(draw), m_drawContext(context) {}

CRandomGenerator::~CRandomGenerator() { SavePool(); }

uint32_t CRandomGenerator::Draw() {
  if (m_draw) return m_draw(m_drawContext);
  if (m_batchLeft == 0) {
    // A failed kernel source leaves the previous values: the pool only feeds the
    // configuration reader's mixing and no result depends on it.
    platform::RandomBytes(m_batch, sizeof(m_batch));
    m_batchLeft = sizeof(m_batch) / sizeof(m_batch[0]);
  }
  return m_batch[--m_batchLeft];
}

void CRandomGenerator::Seed(uint32_t value) {
  const uint8_t bytes[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
  uint8_t digest[16];
  MD5VariantDigest(bytes, sizeof(bytes), digest);
  const uint32_t at = (Draw() ^ value) & (kPoolBytes - 1);
  for (uint32_t j = 0; j < 16; ++j) m_pool[(at + j) % kPoolBytes] ^= digest[j];
  if (++m_seedCount % kPoolBytes == 0) SavePool();
  for (uint8_t& b : m_pool) b ^= uint8_t(Draw() % 255);
}

int CRandomGenerator::SavePool() {
  // Nothing turns saving on: a pool written to a file would let a reader of that file
  // know the state the next values are mixed into.
  return 0;
}

}  // namespace WBASELIB
