#pragma once
// The component model: the two unknown interfaces, the live-object count and the base
// class of every component.
//
// A component derives from its interfaces and from FRAMEWORKSDK::CFrameUnknown; its
// interfaces' QueryInterface/AddRef/Release forward to GetOwner() (FRAME_DECLARE_IUNKNOWN),
// which is the outer object when it is aggregated and its own non-delegating unknown
// otherwise. Objects are created and destroyed on any thread.
#include <atomic>
#include <cstdint>

#include "base/WLock.h"
#include "base/wtypes.h"

class IComponentFactory;

// 00000000-0000-0000-C000-000000000046
inline constexpr IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

class IUnknown {
 public:
  virtual HRESULT QueryInterface(REFIID iid, void** out) = 0;
  virtual uint32_t AddRef() = 0;
  virtual uint32_t Release() = 0;

 protected:
  ~IUnknown() = default;
};

// Stores p in *out and adds a reference through p; E_POINTER for a null out.
template <class Interface>
HRESULT FrameGetInterface(Interface* p, void** out) {
  if (!out) return E_POINTER;
  *out = p;
  p->AddRef();
  return S_OK;
}

// S_FALSE while any framework object (component, pooled buffer, logger) is alive.
HRESULT FrameCanUnloadNow();

namespace FRAMEWORKSDK {

// The unknown that controls an object's life, as opposed to the one its interfaces
// share with an outer object. Deleting through it runs the object's destructor.
class INonDelegatingUnknown {
 public:
  virtual HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) = 0;
  virtual uint32_t NonDelegatingAddRef() = 0;
  virtual uint32_t NonDelegatingRelease() = 0;
  virtual ~INonDelegatingUnknown() = default;
};

// Counts itself in the process-wide live-object count for its whole life.
class CFrameBaseObject {
 public:
  explicit CFrameBaseObject(const char* name);
  ~CFrameBaseObject();
  CFrameBaseObject(const CFrameBaseObject&) = delete;
  CFrameBaseObject& operator=(const CFrameBaseObject&) = delete;

  static int32_t GetLiveObjectCount();

 private:
  static std::atomic<int32_t> s_liveObjects;
};

// Reference count under m_lock, which derived classes use for their own state too.
// The count is 0 after construction; the release that takes it to 0 deletes the object
// after leaving the lock.
class CFrameUnknown : public INonDelegatingUnknown, public CFrameBaseObject {
 public:
  // outer null: the object is its own owner.
  CFrameUnknown(const char* name, IUnknown* outer, IComponentFactory* factory);

  HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;
  uint32_t NonDelegatingAddRef() override;
  uint32_t NonDelegatingRelease() override;
  ~CFrameUnknown() override = default;

  IUnknown* GetOwner() const { return m_pOwner; }

 protected:
  // This object's non-delegating unknown seen as an IUnknown: its identity when it is
  // not aggregated, and what an outer object holds of it when it is.
  IUnknown* GetNonDelegatingUnknown() { return &m_ndUnknown; }

 private:
  class NonDelegatingUnknown final : public IUnknown {
   public:
    explicit NonDelegatingUnknown(CFrameUnknown* object) : m_pObject(object) {}
    virtual ~NonDelegatingUnknown() = default;
    HRESULT QueryInterface(REFIID iid, void** out) override {
      return m_pObject->NonDelegatingQueryInterface(iid, out);
    }
    uint32_t AddRef() override { return m_pObject->NonDelegatingAddRef(); }
    uint32_t Release() override { return m_pObject->NonDelegatingRelease(); }

   private:
    CFrameUnknown* const m_pObject;
  };

  NonDelegatingUnknown m_ndUnknown;
  IUnknown* const m_pOwner;

 protected:
  int32_t m_lRef = 0;  // guarded by m_lock
  WBASELIB::WLock m_lock;
  IComponentFactory* const m_pFactory;  // kept for the component's later use; not owned
};

}  // namespace FRAMEWORKSDK

// The IUnknown slots of a component's interfaces: all of them go to the owner.
#define FRAME_DECLARE_IUNKNOWN()                                                            \
  HRESULT QueryInterface(REFIID iid, void** out) override { return GetOwner()->QueryInterface(iid, out); } \
  uint32_t AddRef() override { return GetOwner()->AddRef(); }                               \
  uint32_t Release() override { return GetOwner()->Release(); }
