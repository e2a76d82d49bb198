#pragma once
// Pool of fixed records handed out as T*. Blocks of `step` nodes are added on demand and
// kept until FreeAll; freed nodes are reused oldest first. Any thread; one WLock.
#include <new>
#include <vector>

#include "base/WLock.h"
#include "base/WPoolCounts.h"

namespace WBASELIB {

template <typename T>
class WElementAllocator {
 public:
  struct it {
    T data;
    it* next = nullptr;
  };

  explicit WElementAllocator(int step) : m_step(step > 0 ? step : 1) {}
  virtual ~WElementAllocator() { FreeAll(); }
  WElementAllocator(const WElementAllocator&) = delete;
  WElementAllocator& operator=(const WElementAllocator&) = delete;

  T* Alloc() {
    WAutoLock guard(&m_lock);
    if (!m_head && !Grow(m_step)) return nullptr;
    it* node = m_head;
    m_head = node->next;
    if (!m_head) m_tail = nullptr;
    node->next = nullptr;
    ++m_inUse;
    return &node->data;
  }

  void Free(T* p) {
    if (!p) return;
    it* node = reinterpret_cast<it*>(p);  // data is the first member
    WAutoLock guard(&m_lock);
    // Nothing is out (FreeAll took every block back): a record from before is stale, and
    // its memory is gone; it is neither touched nor counted.
    if (m_inUse <= 0) return;
    node->next = nullptr;
    --m_inUse;
    if (m_tail)
      m_tail->next = node;
    else
      m_head = node;
    m_tail = node;
  }

  // Releases every block; records still handed out go with them and must not be used.
  void FreeAll() {
    WAutoLock guard(&m_lock);
    for (it* block : m_blocks) delete[] block;
    m_blocks.clear();
    m_head = m_tail = nullptr;
    m_total = 0;
    m_inUse = 0;
  }

  // Nodes ever added (it only grows until FreeAll).
  int GetTotal() {
    WAutoLock guard(&m_lock);
    return m_total;
  }

  WPoolCounts GetCounts() {
    WAutoLock guard(&m_lock);
    return {uint64_t(m_inUse), uint64_t(m_total), uint64_t(m_total) * sizeof(it)};
  }

 private:
  bool Grow(int n) {
    it* block = new (std::nothrow) it[size_t(n)];
    if (!block) return false;
    for (int i = 0; i + 1 < n; ++i) block[i].next = &block[i + 1];
    block[n - 1].next = nullptr;
    if (m_tail)
      m_tail->next = block;
    else
      m_head = block;
    m_tail = &block[n - 1];
    m_blocks.push_back(block);
    m_total += n;
    return true;
  }

  std::vector<it*> m_blocks;
  int m_step;
  int m_total = 0;
  int64_t m_inUse = 0;  // taken and not yet freed
  WLock m_lock;
  it* m_head = nullptr;
  it* m_tail = nullptr;
};

}  // namespace WBASELIB
