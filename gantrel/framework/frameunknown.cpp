#include "gantrel/framework/frameunknown.h"

HRESULT FrameCanUnloadNow() {
  return FRAMEWORKSDK::CFrameBaseObject::GetLiveObjectCount() != 0 ? S_FALSE : S_OK;
}

namespace FRAMEWORKSDK {

std::atomic<int32_t> CFrameBaseObject::s_liveObjects{0};

CFrameBaseObject::CFrameBaseObject(const char* /*name*/) {
  s_liveObjects.fetch_add(1, std::memory_order_relaxed);
}

CFrameBaseObject::~CFrameBaseObject() { s_liveObjects.fetch_sub(1, std::memory_order_acq_rel); }

int32_t CFrameBaseObject::GetLiveObjectCount() { return s_liveObjects.load(std::memory_order_acquire); }

CFrameUnknown::CFrameUnknown(const char* name, IUnknown* outer, IComponentFactory* factory)
    : CFrameBaseObject(name),
      m_ndUnknown(this),
      m_pOwner(outer ? outer : &m_ndUnknown),
      m_pFactory(factory) {}

HRESULT CFrameUnknown::NonDelegatingQueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (WBASELIB::IsEqualGuid(iid, IID_IUnknown)) return FrameGetInterface(GetNonDelegatingUnknown(), out);
  *out = nullptr;
  return E_NOINTERFACE;
}

uint32_t CFrameUnknown::NonDelegatingAddRef() {
  WBASELIB::WAutoLock guard(&m_lock);
  return static_cast<uint32_t>(++m_lRef);
}

uint32_t CFrameUnknown::NonDelegatingRelease() {
  int32_t now;
  {
    WBASELIB::WAutoLock guard(&m_lock);
    now = --m_lRef;
    // Releases made by the destructor must not delete a second time.
    if (now == 0) m_lRef = 1;
  }
  if (now != 0) return now > 1 ? static_cast<uint32_t>(now) : 1;
  delete this;
  return 0;
}

}  // namespace FRAMEWORKSDK
