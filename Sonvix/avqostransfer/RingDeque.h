#pragma once
// A double-ended queue in one array used round: it grows (doubling) only when full and
// never shrinks, so a queue that has reached its working size allocates no more, where
// a std::deque takes and frees a block every few hundred elements as it moves along.
// Positions count from the front. A slot that leaves is assigned T{}, so what it held
// (a shared segment) is released at once. No lock: it belongs to its owner's.
#include <cstddef>
#include <utility>
#include <vector>

namespace avqos_transfer {

template <typename T>
class RingDeque {
 public:
  size_t size() const { return m_size; }
  bool empty() const { return m_size == 0; }
  T& operator[](size_t i) { return m_slots[Slot(i)]; }
  const T& operator[](size_t i) const { return m_slots[Slot(i)]; }
  T& front() { return (*this)[0]; }
  const T& front() const { return (*this)[0]; }
  T& back() { return (*this)[m_size - 1]; }
  const T& back() const { return (*this)[m_size - 1]; }

  void push_back(T value) {
    if (m_size == m_slots.size()) Grow();
    m_slots[Slot(m_size)] = std::move(value);
    ++m_size;
  }
  void push_front(T value) {
    if (m_size == m_slots.size()) Grow();
    m_head = (m_head + m_slots.size() - 1) & (m_slots.size() - 1);
    m_slots[m_head] = std::move(value);
    ++m_size;
  }
  void pop_front() {
    m_slots[m_head] = T{};
    m_head = (m_head + 1) & (m_slots.size() - 1);
    --m_size;
  }
  void pop_back() {
    m_slots[Slot(m_size - 1)] = T{};
    --m_size;
  }
  // Puts the value at position `at` (0..size()), moving the shorter side by one.
  void insert(size_t at, T value) {
    if (at == m_size) return push_back(std::move(value));
    if (at == 0) return push_front(std::move(value));
    if (m_size == m_slots.size()) Grow();
    if (at < m_size / 2) {
      m_head = (m_head + m_slots.size() - 1) & (m_slots.size() - 1);
      ++m_size;
      for (size_t i = 0; i < at; ++i) (*this)[i] = std::move((*this)[i + 1]);
    } else {
      ++m_size;
      for (size_t i = m_size - 1; i > at; --i) (*this)[i] = std::move((*this)[i - 1]);
    }
    (*this)[at] = std::move(value);
  }
  void erase(size_t at) {
    if (at < m_size / 2) {
      for (size_t i = at; i > 0; --i) (*this)[i] = std::move((*this)[i - 1]);
      pop_front();
      return;
    }
    for (size_t i = at; i + 1 < m_size; ++i) (*this)[i] = std::move((*this)[i + 1]);
    pop_back();
  }
  // Removes, in order, the elements for which pred is true; pred sees each element once,
  // front to back, so it may also act on the ones it removes.
  template <typename Pred>
  size_t remove_if(Pred pred) {
    size_t kept = 0;
    for (size_t i = 0; i < m_size; ++i) {
      if (pred((*this)[i])) continue;
      if (kept != i) (*this)[kept] = std::move((*this)[i]);
      ++kept;
    }
    const size_t removed = m_size - kept;
    while (m_size > kept) pop_back();
    return removed;
  }
  void clear() {
    while (m_size > 0) pop_back();
    m_head = 0;
  }
  // Room for n elements without growing.
  void reserve(size_t n) {
    while (m_slots.size() < n) Grow();
  }

 private:
  size_t Slot(size_t i) const { return (m_head + i) & (m_slots.size() - 1); }
  void Grow() {
    std::vector<T> slots(m_slots.empty() ? 16 : m_slots.size() * 2);
    for (size_t i = 0; i < m_size; ++i) slots[i] = std::move((*this)[i]);
    m_slots.swap(slots);
    m_head = 0;
  }

  std::vector<T> m_slots;  // a power of two long, or empty
  size_t m_head = 0;
  size_t m_size = 0;
};

}  // namespace avqos_transfer
