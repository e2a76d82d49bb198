#pragma once
// A 1,024-byte random pool that seed values are mixed into (spread by the MD5 variant),
// each mixing stirring the whole pool with fresh values from the kernel's random
// source. The pool is never saved. One thread at a time per object.
#include <cstdint>

namespace WBASELIB {

class CRandomGenerator {
 public:
  // Source of the values mixed in; the default reads the kernel's random source.
  using DrawFunction = uint32_t (*)(void* context);

  CRandomGenerator();
  CRandomGenerator(DrawFunction draw, void* context);
  virtual ~CRandomGenerator();
  CRandomGenerator(const CRandomGenerator&) = delete;
  CRandomGenerator& operator=(const CRandomGenerator&) = delete;

  void Seed(uint32_t value);
  // Writes nothing and answers 0: the pool is never saved.
  int SavePool();

  uint32_t SeedCount() const { return m_seedCount; }
  const uint8_t* Pool() const { return m_pool; }
  static constexpr uint32_t kPoolBytes = 1024;

 private:
  uint32_t Draw();

  uint32_t m_seedCount = 0;
  uint8_t m_pool[kPoolBytes] = {};
  DrawFunction m_draw;
  void* m_drawContext;
  // Kernel values drawn a batch at a time.
  uint32_t m_batch[256] = {};
  uint32_t m_batchLeft = 0;
};

}  // namespace WBASELIB
