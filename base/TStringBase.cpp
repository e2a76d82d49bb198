#include "base/TStringBase.h"

#include <cstring>
#include <new>
#include <string>

namespace WBASELIB {

template <typename T>
typename TStringBase<T>::EmptyRep TStringBase<T>::ms_emptyStringRep = {{0, 0, {0}}, {T()}};

template <typename T>
T* TStringBase<T>::ShareEmpty() {
  ms_emptyStringRep.header.shares.fetch_add(1, std::memory_order_relaxed);
  return ms_emptyStringRep.header.Chars();
}

template <typename T>
typename TStringBase<T>::Rep* TStringBase<T>::Allocate(int32_t capacity) {
  void* block = ::operator new(sizeof(Rep) + (static_cast<size_t>(capacity) + 1) * sizeof(T));
  Rep* rep = new (block) Rep;
  rep->length = 0;
  rep->capacity = capacity;
  rep->shares.store(0, std::memory_order_relaxed);
  rep->Chars()[0] = T();
  return rep;
}

template <typename T>
void TStringBase<T>::Release() {
  Rep* rep = GetRep();
  if (rep->shares.fetch_sub(1, std::memory_order_acq_rel) > 0) return;
  if (rep == &ms_emptyStringRep.header) return;
  rep->~Rep();
  ::operator delete(rep);
}

template <typename T>
TStringBase<T>::TStringBase() : m_pData(ShareEmpty()) {}

template <typename T>
TStringBase<T>::TStringBase(const T* text) : m_pData(ShareEmpty()) {
  *this = text;
}

template <typename T>
TStringBase<T>::TStringBase(const TStringBase& other) : m_pData(other.m_pData) {
  GetRep()->shares.fetch_add(1, std::memory_order_relaxed);
}

template <typename T>
TStringBase<T>::~TStringBase() {
  Release();
}

template <typename T>
TStringBase<T>& TStringBase<T>::operator=(const TStringBase& other) {
  if (other.m_pData == m_pData) return *this;
  other.GetRep()->shares.fetch_add(1, std::memory_order_relaxed);
  Release();
  m_pData = other.m_pData;
  return *this;
}

template <typename T>
TStringBase<T>& TStringBase<T>::operator=(const T* text) {
  const size_t length = text ? std::char_traits<T>::length(text) : 0;
  if (length == 0) {
    T* empty = ShareEmpty();
    Release();
    m_pData = empty;
    return *this;
  }
  Rep* rep = GetRep();
  if (static_cast<size_t>(rep->capacity) >= length && rep->shares.load(std::memory_order_acquire) == 0) {
    // The text may lie inside our own buffer.
    std::memmove(m_pData, text, (length + 1) * sizeof(T));
    rep->length = static_cast<int32_t>(length);
    return *this;
  }
  // Copy before releasing the old representation: the text may lie inside it.
  const int32_t capacity = length > static_cast<size_t>(kMinCapacity) ? static_cast<int32_t>(length) : kMinCapacity;
  Rep* fresh = Allocate(capacity);
  std::memcpy(fresh->Chars(), text, (length + 1) * sizeof(T));
  fresh->length = static_cast<int32_t>(length);
  Release();
  m_pData = fresh->Chars();
  return *this;
}

template class TStringBase<char>;

}  // namespace WBASELIB
