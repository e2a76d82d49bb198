#pragma once
// The direct-mode screen-share viewer ("VncViewMP"): receives one participant's screen
// from the room's screen-share server and draws it into the caller's window. The
// screen-share engine completes the interface; the operations here keep their order
// among its others. Results are HRESULT-style codes.
//
// Threads: main thread, except that a viewer may be stopped and released on the
// core's release thread; its events come through the notify record given to Initialize.
#include <cstdint>

#include "base/WBaseNotify.h"
#include "gantrel/framework/frameunknown.h"

class ISessionManager2;

// 7D2A9E3C-5F74-4B90-9C63-4E8FA02135C6
inline constexpr CLSID CLSID_VncViewMP = {0x7D2A9E3C, 0x5F74, 0x4B90, {0x9C, 0x63, 0x4E, 0x8F, 0xA0, 0x21, 0x35, 0xC6}};
// 8E3BAF4D-6085-4CA1-8D74-5F90B13246D7
inline constexpr IID IID_IVncViewMP = {0x8E3BAF4D, 0x6085, 0x4CA1, {0x8D, 0x74, 0x5F, 0x90, 0xB1, 0x32, 0x46, 0xD7}};

// The viewer's state; the two window bindings lead, the rest belongs to the engine.
struct VncViewState {
  void* pWindow = nullptr;
  void* pView = nullptr;
  uint32_t dwState = 0;
};

class IVncViewMP : public IUnknown {
 public:
  virtual HRESULT Initialize(ISessionManager2* sessionManager, const WBASE_NOTIFY* notify) = 0;
  virtual HRESULT StartView(const GUID& serverGuid, uint32_t localUserId, uint32_t viewedUserId, uint32_t checkCode,
                            uint16_t appId, const char* addrLink, void* viewParam) = 0;
  virtual HRESULT StopView() = 0;
  virtual HRESULT GetViewState(VncViewState* out) = 0;
  virtual HRESULT SetConfig(const VncViewState* state) = 0;

 protected:
  ~IVncViewMP() = default;
};
