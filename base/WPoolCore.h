#pragma once
// Size classes of pooled buffers and the storage behind them, shared by the base
// library's buffer pool and the framework's memory allocator.
//
// Ownership: a pool owns its core until the pool is cleared or destroyed (Detach). From
// then on the buffers still handed out keep the core alive, and the last of them to come
// back frees it, so a buffer released after its pool went away never touches freed memory.
// Buffers are never freed one by one: they die with their core.
//
// Per-thread caches: each thread that uses a core keeps a few free buffers of each small
// class (WPoolThreadCache.h), so a buffer is taken and given back without a shared lock;
// a class lock is taken once per batch that moves between a cache and the class list.
// Large classes bypass the caches. Buffers in caches count as free.
//
// Threads: any thread may Pop, Push and read Counts. Each class lock guards that class's
// free list, its created and free counts and its detached flag; the pool lock guards the
// storage lists and is taken only inside a refill, after a class lock. The cache
// registry lock guards m_caches and m_detached's change; lock order: registry lock,
// then a cache's lock, then a class lock, then the pool lock. The one step against it
// (an empty class collecting from other caches) only tries those locks. The outstanding count is
// atomic.
//
// A Buffer type provides a default constructor, PoolAttach(core, data, capacity),
// PoolData(), PoolCapacity() and a Buffer* m_pPoolNext link, reachable by this class.
// With the poisoning setting on (WPoolPoison.h), a buffer's bytes are poisoned while it
// is free.
#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#include "base/WLock.h"
#include "base/WPoolCounts.h"
#include "base/WPoolPoison.h"
#include "base/WPoolThreadCache.h"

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

  // Buffers handed out and buffers created, over every class. Every cache is held while
  // the classes are read, so the figures are one consistent moment.
  WPoolCounts Counts() {
    WAutoLock registry(&PoolCacheRegistryLock());
    for (Cache* cache : m_caches) cache->Lock();
    uint64_t cached = 0;
    for (Cache* cache : m_caches) cached += cache->Total();
    WPoolCounts counts;
    for (uint32_t j = 0; j < m_arraySize; ++j) {
      SizeClass& sc = m_classes[j];
      WAutoLock guard(&sc.lock);
      counts.inUse += sc.created - sc.free;
      counts.held += sc.created;
      counts.heldBytes += uint64_t{sc.created} * sc.blockSize;
    }
    for (Cache* cache : m_caches) cache->Unlock();
    counts.inUse -= cached;
    return counts;
  }

  // Takes a buffer of class j, first refilling an empty class with refillCount buffers.
  // Null when the refill fails.
  Buffer* Pop(uint32_t j, uint32_t refillCount) {
    if (m_classes[j].cacheLimit != 0) {
      if (Cache* cache = ThisThreadCache()) {
        cache->Lock();
        if (cache->Core() == this) {
          Slot& slot = cache->slots[j];
          if (!slot.head) TakeBatch(j, refillCount, cache);
          Buffer* buffer = slot.head;
          if (buffer) {
            slot.head = buffer->m_pPoolNext;
            buffer->m_pPoolNext = nullptr;
            --slot.count;
          }
          cache->Unlock();
          if (buffer) UnpoisonPoolBytes(buffer->PoolData(), buffer->PoolCapacity());
          return buffer;
        }
        cache->Unlock();
      }
    }
    SizeClass& sc = m_classes[j];
    WAutoLock guard(&sc.lock);
    if (!sc.head && !Refill(sc, refillCount)) return nullptr;
    Buffer* buffer = sc.head;
    sc.head = buffer->m_pPoolNext;
    buffer->m_pPoolNext = nullptr;
    --sc.free;
    UnpoisonPoolBytes(buffer->PoolData(), buffer->PoolCapacity());
    return buffer;
  }

  // Puts a buffer back (last in, first out). Once the core is detached it is counted as
  // returned instead, and the last one back frees the core: the caller must not touch
  // the buffer afterwards.
  void Push(Buffer* buffer) {
    const uint32_t j = PoolClassOf(buffer->PoolCapacity(), m_shift);
    if (j >= m_arraySize) return;
    PoisonPoolBytes(buffer->PoolData(), buffer->PoolCapacity());
    SizeClass& sc = m_classes[j];
    if (sc.cacheLimit != 0) {
      if (Cache* cache = ThisThreadCache()) {
        cache->Lock();
        if (cache->Core() == this) {
          Slot& slot = cache->slots[j];
          if (slot.count >= sc.cacheLimit) SpillBatch(j, slot);
          buffer->m_pPoolNext = slot.head;
          slot.head = buffer;
          ++slot.count;
          cache->Unlock();
          return;
        }
        cache->Unlock();
      }
    }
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
    uint32_t cacheLimit = 0;  // buffers a thread's cache keeps of this class; 0: none
    uint32_t created = 0;
    uint32_t free = 0;  // buffers on the free list
    bool detached = false;
  };

  struct Slot {
    Buffer* head = nullptr;
    uint32_t count = 0;
  };

  // One thread's free buffers of this core, class by class; guarded by its own lock.
  class Cache final : public PoolThreadCacheBase {
   public:
    Cache(WPoolCore* core, uint32_t arraySize) : PoolThreadCacheBase(core), slots(new (std::nothrow) Slot[arraySize]) {}

    uint64_t Total() const {
      const WPoolCore* core = static_cast<const WPoolCore*>(Core());
      uint64_t total = 0;
      for (uint32_t j = 0; j < core->m_arraySize; ++j) total += slots[j].count;
      return total;
    }

    void ReturnToCore() override { static_cast<WPoolCore*>(Core())->TakeBack(this); }

    std::unique_ptr<Slot[]> slots;
  };

  // Storage and caches per class: a cache holds up to kCacheBytes of a class, at most
  // kCacheBuffers buffers; classes too large for two do without.
  static constexpr uint64_t kCacheBytes = 128 * 1024;
  static constexpr uint32_t kCacheBuffers = 8;

  WPoolCore(uint32_t shift, uint32_t arraySize)
      : m_shift(shift), m_arraySize(arraySize), m_classes(new (std::nothrow) SizeClass[arraySize]) {
    if (!m_classes) return;
    for (uint32_t j = 0; j < arraySize; ++j) {
      SizeClass& sc = m_classes[j];
      sc.blockSize = (uint32_t{1} << shift) << j;
      const uint64_t fit = kCacheBytes / sc.blockSize;
      sc.cacheLimit = fit < 2 ? 0 : static_cast<uint32_t>(std::min<uint64_t>(fit, kCacheBuffers));
    }
  }
  ~WPoolCore() = default;

  // This thread's cache of this core, made on first use; null once the core is detached,
  // while the thread ends, or when memory runs out.
  Cache* ThisThreadCache() {
    PoolThreadCaches* mine = PoolThreadCaches::Current();
    if (!mine) return nullptr;
    for (PoolThreadCacheBase* cache : mine->caches)
      if (cache->Core() == this) return static_cast<Cache*>(cache);
    WAutoLock registry(&PoolCacheRegistryLock());
    mine->Prune();
    if (m_detached) return nullptr;
    std::unique_ptr<Cache> cache(new (std::nothrow) Cache(this, m_arraySize));
    if (!cache || !cache->slots) return nullptr;
    m_caches.push_back(cache.get());
    mine->caches.push_back(cache.get());
    return cache.release();
  }

  // Cache lock held: moves up to half a cache's worth of class j onto the cache. An empty
  // class list first gets back what other threads' caches hold of the class, so the
  // pool grows only when nothing of the class is free anywhere, then refills.
  void TakeBatch(uint32_t j, uint32_t refillCount, Cache* mine) {
    Slot& slot = mine->slots[j];
    SizeClass& sc = m_classes[j];
    WAutoLock guard(&sc.lock);
    if (!sc.head) CollectFromOtherCaches(j, mine);
    if (!sc.head && !Refill(sc, refillCount)) return;
    const uint32_t batch = std::max<uint32_t>(1, sc.cacheLimit / 2);
    Buffer* first = sc.head;
    Buffer* last = first;
    uint32_t n = 1;
    while (n < batch && last->m_pPoolNext) {
      last = last->m_pPoolNext;
      ++n;
    }
    sc.head = last->m_pPoolNext;
    sc.free -= n;
    last->m_pPoolNext = slot.head;
    slot.head = first;
    slot.count += n;
  }

  // Class lock and the caller's cache lock held, so against the lock order: only tries
  // the registry and the other caches, and skips what it cannot take at once.
  void CollectFromOtherCaches(uint32_t j, Cache* mine) {
    SizeClass& sc = m_classes[j];
    WLock& registry = PoolCacheRegistryLock();
    if (!registry.TryLock()) return;
    for (Cache* other : m_caches) {
      if (other == mine || !other->TryLock()) continue;
      Slot& theirs = other->slots[j];
      while (Buffer* buffer = theirs.head) {
        theirs.head = buffer->m_pPoolNext;
        buffer->m_pPoolNext = sc.head;
        sc.head = buffer;
        ++sc.free;
      }
      theirs.count = 0;
      other->Unlock();
    }
    registry.UnLock();
  }

  // Cache lock held: hands half of a full cache slot back to class j, so a thread that
  // only releases does not keep what others need.
  void SpillBatch(uint32_t j, Slot& slot) {
    SizeClass& sc = m_classes[j];
    const uint32_t batch = std::max<uint32_t>(1, slot.count / 2);
    Buffer* first = slot.head;
    Buffer* last = first;
    for (uint32_t n = 1; n < batch; ++n) last = last->m_pPoolNext;
    slot.head = last->m_pPoolNext;
    slot.count -= batch;
    WAutoLock guard(&sc.lock);
    last->m_pPoolNext = sc.head;
    sc.head = first;
    sc.free += batch;
  }

  // Registry lock and cache lock held: every buffer of a cache goes back to its class
  // list and the cache is no longer this core's.
  void TakeBack(Cache* cache) {
    for (uint32_t j = 0; j < m_arraySize; ++j) {
      Slot& slot = cache->slots[j];
      if (!slot.head) continue;
      SizeClass& sc = m_classes[j];
      WAutoLock guard(&sc.lock);
      while (Buffer* buffer = slot.head) {
        slot.head = buffer->m_pPoolNext;
        buffer->m_pPoolNext = sc.head;
        sc.head = buffer;
        ++sc.free;
      }
      slot.count = 0;
    }
    std::erase(m_caches, cache);
    cache->Forget();
  }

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

  // The pool lets go: the caches give their buffers back first, then every buffer not on
  // a free list is one the core waits for.
  void Detach() {
    {
      WAutoLock registry(&PoolCacheRegistryLock());
      while (!m_caches.empty()) {
        Cache* cache = m_caches.back();
        cache->Lock();
        TakeBack(cache);
        cache->Unlock();
      }
      m_detached = true;
    }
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
  // Under the registry lock: the caches of this core, and whether it let go of them.
  std::vector<Cache*> m_caches;
  bool m_detached = false;
};

}  // namespace WBASELIB
