#pragma once
// The framework's component factory: creates components of every registered module by
// class identifier and lists the registered classes.
#include "gantrel/framework/frameunknown.h"

// F9C9B576-DE20-47F0-AEC1-2217F2483A25
inline constexpr IID IID_IComponentFactory = {
    0xF9C9B576, 0xDE20, 0x47F0, {0xAE, 0xC1, 0x22, 0x17, 0xF2, 0x48, 0x3A, 0x25}};

// Called once for each registered class of the asked category; the result is not used.
using FrameEnumComponentsCallback = int32_t (*)(REFGUID category, REFCLSID clsid, void* user);

class IComponentFactory : public IUnknown {
 public:
  virtual HRESULT CreateComponent(REFCLSID clsid, REFIID iid, IUnknown* outer, void** out) = 0;
  virtual HRESULT EnumComponents(REFGUID category, FrameEnumComponentsCallback callback, void* user) = 0;

 protected:
  ~IComponentFactory() = default;
};
