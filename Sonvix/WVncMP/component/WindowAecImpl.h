#pragma once
// "VncWindowAecImpl": the echo hook the host hands its sound source. It only remembers
// whether the source asked for echo handling; the host does no processing of its own.
// It lives inside the host and shares the host's references (its owner is the host's).
#include <atomic>

#include "Sonvix/WAVDevice/ISystemSoundSource.h"

namespace vnchost {

class WindowAecImpl : public ISystemSoundSourceAec, public FRAMEWORKSDK::CFrameUnknown {
 public:
  explicit WindowAecImpl(IUnknown* owner) : FRAMEWORKSDK::CFrameUnknown("VncWindowAecImpl", owner, nullptr) {}
  FRAME_DECLARE_IUNKNOWN()
  HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;

  HRESULT EnableAec() override;
  HRESULT DisableAec() override;
  HRESULT ProcessAec(const uint8_t* data, uint32_t length) override;

  bool Enabled() const { return m_enabled.load(); }

 private:
  std::atomic<bool> m_enabled{false};
};

}  // namespace vnchost
