#pragma once
// Size classes of pooled buffers and the storage behind them, shared by the base
// library's buffer pool and the framework's memory allocator.
//
// Ownership: a pool owns its core until the pool is cleared or destroyed (Detach). From
// then on the buffers still handed out keep the core alive, and the last of them to come
// back frees it, so a buffer released after its pool went away never touches freed memory.
// Buffers are never freed one by one: they die with their core.
//
// Threads: any thread may Pop, Push and read Counts. Each class lock guards that class's
// free list, its created and free counts and its detached flag; the pool lock guards the
// storage lists and is taken only inside a refill, after a class lock. The outstanding
// count is atomic.
//
// A Buffer type provides a default constructor, PoolAttach(core, data, capacity),
// PoolCapacity() and a Buffer* m_pPoolNext link, reachable by this class.
#include <atomic>
#include <bit>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#include "base/WLock.h"
#include "base/WPoolCounts.h"

namespace WBASELIB {

// Class j holds blocks of (1 << shift) << j bytes; the class of a request is the smallest
// whose block fits it (0 for a request of 0 bytes).
inline uint32_t PoolClassOf(uint64_t size, uint32_t shift) {
  const uint64_t units = (size + (uint64_t{1} << shift) - 1) >> shift;
  return units <= 1 ? 0 : static_cast<uint32_t>(std::bit_width(units - 1));
}

template <class Buffer>
class WPoolCore {
 public:
  struct Detacher {
    void operator()(WPoolCore* core) const { core->Detach(); }
  };
  using Owner = std::unique_ptr<WPoolCore, Detacher>;

  // Null when the class array cannot be made.
  static Owner Create(uint32_t shift, uint32_t arraySize) {
    Owner core(new (std::nothrow) WPoolCore(shift, arraySize));
    if (core && !core->m_classes) core.reset();
    return core;
  }

  WPoolCore(const WPoolCore&) = delete;
  WPoolCore& operator=(const WPoolCore&) = delete;

  uint32_t ArraySize() const { return m_arraySize; }
  uint32_t BlockSize(uint32_t j) const { return m_classes[j].blockSize; }

  // Buffers handed out and buffers created, over every class.
  WPoolCounts Counts() {
    WPoolCounts counts;
    for (uint32_t j = 0; j < m_arraySize; ++j) {
      SizeClass& sc = m_classes[j];
      WAutoLock guard(&sc.lock);
      counts.inUse += sc.created - sc.free;
      counts.held += sc.created;
      counts.heldBytes += uint64_t{sc.created} * sc.blockSize;
    }
    return counts;
  }

  // Takes the head of class j, first refilling an empty class with refillCount buffers.
  // Null when the refill fails.
  Buffer* Pop(uint32_t j, uint32_t refillCount) {
    SizeClass& sc = m_classes[j];
    WAutoLock guard(&sc.lock);
    if (!sc.head && !Refill(sc, refillCount)) return nullptr;
    Buffer* buffer = sc.head;
    sc.head = buffer->m_pPoolNext;
    buffer->m_pPoolNext = nullptr;
    --sc.free;
    return buffer;
  }

  // Puts a buffer back on its class (last in, first out). Once the core is detached it is
  // counted as returned instead, and the last one back frees the core: the caller must
  // not touch the buffer afterwards.
  void Push(Buffer* buffer) {
    const uint32_t j = PoolClassOf(buffer->PoolCapacity(), m_shift);
    if (j >= m_arraySize) return;
    SizeClass& sc = m_classes[j];
    {
      WAutoLock guard(&sc.lock);
      if (!sc.detached) {
        buffer->m_pPoolNext = sc.head;
        sc.head = buffer;
        ++sc.free;
        return;
      }
    }
    DropOutstanding();
  }

 private:
  struct SizeClass {
    WLock lock;
    Buffer* head = nullptr;
    uint32_t blockSize = 0;
    uint32_t created = 0;
    uint32_t free = 0;  // buffers on the free list
    bool detached = false;
  };

  WPoolCore(uint32_t shift, uint32_t arraySize)
      : m_shift(shift), m_arraySize(arraySize), m_classes(new (std::nothrow) SizeClass[arraySize]) {
    if (!m_classes) return;
    for (uint32_t j = 0; j < arraySize; ++j) m_classes[j].blockSize = (uint32_t{1} << shift) << j;
  }
  ~WPoolCore() = default;

  // Called with the class lock held: one storage block and one buffer array of n buffers,
  // pushed so that buffer n-1 is handed out first.
  bool Refill(SizeClass& sc, uint32_t n) {
    if (n == 0) n = 1;
    const size_t blockSize = sc.blockSize;
    std::unique_ptr<uint8_t[]> storage(new (std::nothrow) uint8_t[size_t{n} * blockSize]);
    if (!storage) return false;
    std::unique_ptr<Buffer[]> buffers(new (std::nothrow) Buffer[n]);
    if (!buffers) return false;
    for (uint32_t i = 0; i < n; ++i) buffers[i].PoolAttach(this, storage.get() + i * blockSize, sc.blockSize);
    Buffer* first = buffers.get();
    {
      WAutoLock guard(&m_poolLock);
      m_storage.push_back(std::move(storage));
      m_arrays.push_back(std::move(buffers));
    }
    for (uint32_t i = 0; i < n; ++i) {
      first[i].m_pPoolNext = sc.head;
      sc.head = &first[i];
    }
    sc.created += n;
    sc.free += n;
    return true;
  }

  // The pool lets go: every buffer not on a free list now is one the core waits for.
  void Detach() {
    m_outstanding.store(1, std::memory_order_relaxed);  // the detaching pool's own hold
    for (uint32_t j = 0; j < m_arraySize; ++j) {
      SizeClass& sc = m_classes[j];
      WAutoLock guard(&sc.lock);
      m_outstanding.fetch_add(static_cast<int64_t>(sc.created) - sc.free, std::memory_order_relaxed);
      sc.detached = true;
    }
    DropOutstanding();
  }

  void DropOutstanding() {
    if (m_outstanding.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
  }

  const uint32_t m_shift;
  const uint32_t m_arraySize;
  std::unique_ptr<SizeClass[]> m_classes;
  WLock m_poolLock;
  // Destroyed buffers first, then the storage they pointed into.
  std::vector<std::unique_ptr<uint8_t[]>> m_storage;
  std::vector<std::unique_ptr<Buffer[]>> m_arrays;
  std::atomic<int64_t> m_outstanding{0};
};

}  // namespace WBASELIB
