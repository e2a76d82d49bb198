#pragma once
// Small components for the tests: a part that can live alone or aggregated, and an
// outer object that aggregates one part and answers an interface of its own.
#include <atomic>

#include "gantrel/framework/componentmodule.h"

namespace frametest {

inline constexpr IID IID_IPart = {0x11111111, 0x2222, 0x3333, {1, 2, 3, 4, 5, 6, 7, 8}};
inline constexpr IID IID_IOuterOnly = {0x11111111, 0x2222, 0x3333, {1, 2, 3, 4, 5, 6, 7, 9}};
inline constexpr CLSID CLSID_Part = {0xAAAA0001, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1}};

class IPart : public IUnknown {
 public:
  virtual int PartValue() = 0;

 protected:
  ~IPart() = default;
};

class IOuterOnly : public IUnknown {
 public:
  virtual int OuterValue() = 0;

 protected:
  ~IOuterOnly() = default;
};

inline std::atomic<int> g_partsDestroyed{0};

class CPart final : public IPart, public FRAMEWORKSDK::CFrameUnknown {
 public:
  CPart(IUnknown* outer, IComponentFactory* factory, int value = 7)
      : CFrameUnknown("Part", outer, factory), m_value(value) {}
  ~CPart() override {
    // A release made while being destroyed must not delete a second time.
    if (m_touchSelfInDestructor) {
      NonDelegatingAddRef();
      NonDelegatingRelease();
    }
    ++g_partsDestroyed;
  }

  FRAME_DECLARE_IUNKNOWN()

  int PartValue() override { return m_value; }
  HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override {
    if (WBASELIB::IsEqualGuid(iid, IID_IPart)) return FrameGetInterface(static_cast<IPart*>(this), out);
    return CFrameUnknown::NonDelegatingQueryInterface(iid, out);
  }

  int32_t RefCount() {
    WBASELIB::WAutoLock guard(&m_lock);
    return m_lRef;
  }
  IComponentFactory* Factory() const { return m_pFactory; }
  IUnknown* NonDelegating() { return GetNonDelegatingUnknown(); }

  bool m_touchSelfInDestructor = false;

 private:
  const int m_value;
};

// A class-table creator of a CPart that answers Value.
template <int Value>
FRAMEWORKSDK::INonDelegatingUnknown* CreatePartOf(IUnknown* outer, IComponentFactory* factory, HRESULT* hr) {
  if (!hr) return nullptr;
  *hr = S_OK;
  return new CPart(outer, factory, Value);
}

class COuter final : public IOuterOnly, public FRAMEWORKSDK::CFrameUnknown {
 public:
  COuter() : CFrameUnknown("Outer", nullptr, nullptr) {
    m_part = new CPart(GetOwner(), nullptr);
    m_partUnknown = m_part->NonDelegating();
    m_partUnknown->AddRef();
  }
  ~COuter() override { m_partUnknown->Release(); }

  FRAME_DECLARE_IUNKNOWN()

  int OuterValue() override { return 42; }
  HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override {
    if (WBASELIB::IsEqualGuid(iid, IID_IOuterOnly)) return FrameGetInterface(static_cast<IOuterOnly*>(this), out);
    if (WBASELIB::IsEqualGuid(iid, IID_IPart)) return m_partUnknown->QueryInterface(iid, out);
    return CFrameUnknown::NonDelegatingQueryInterface(iid, out);
  }

  int32_t RefCount() {
    WBASELIB::WAutoLock guard(&m_lock);
    return m_lRef;
  }
  CPart* Part() { return m_part; }

 private:
  CPart* m_part = nullptr;         // owned through m_partUnknown
  IUnknown* m_partUnknown = nullptr;  // the part's non-delegating unknown, one reference
};

}  // namespace frametest
