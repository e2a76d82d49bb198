#pragma once
// Counted, copy-on-assign text. Copies share one representation (a header of length,
// capacity and share count followed by the characters); assigning a text writes in
// place only when no other copy shares it. Every empty string points at the shared
// ms_emptyStringRep, which is never freed.
//
// One object is used by one thread at a time; the share count is atomic, so copies
// held by different threads may be assigned and destroyed concurrently.
#include <atomic>
#include <cstdint>

namespace WBASELIB {

template <typename T>
class TStringBase {
 public:
  TStringBase();
  TStringBase(const T* text);  // NOLINT: converts like a C text
  TStringBase(const TStringBase& other);
  ~TStringBase();

  TStringBase& operator=(const TStringBase& other);
  TStringBase& operator=(const T* text);

  const T* c_str() const { return m_pData; }
  operator const T*() const { return m_pData; }
  int GetLength() const { return GetRep()->length; }
  int GetCapacity() const { return GetRep()->capacity; }
  bool IsEmpty() const { return GetRep()->length == 0; }

 private:
  struct Rep {
    int32_t length;
    int32_t capacity;
    std::atomic<int32_t> shares;  // owners beyond the first
    T* Chars() { return reinterpret_cast<T*>(this + 1); }
  };
  // The empty text right behind its header, as in an allocated representation.
  struct EmptyRep {
    Rep header;
    T text[1];
  };
  static_assert(sizeof(Rep) % alignof(T) == 0, "characters must follow the header directly");

  static constexpr int32_t kMinCapacity = 32;

  Rep* GetRep() const { return reinterpret_cast<Rep*>(m_pData) - 1; }
  static T* ShareEmpty();
  static Rep* Allocate(int32_t capacity);
  // Gives up the representation m_pData points at (freed when this was its only owner).
  void Release();

  static EmptyRep ms_emptyStringRep;
  T* m_pData;
};

extern template class TStringBase<char>;

}  // namespace WBASELIB
