#include "Sonvix/WVncMP/component/WindowAecImpl.h"

namespace vnchost {

HRESULT WindowAecImpl::NonDelegatingQueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (iid == IID_ISystemSoundSourceAec) return FrameGetInterface(static_cast<ISystemSoundSourceAec*>(this), out);
  return CFrameUnknown::NonDelegatingQueryInterface(iid, out);
}

HRESULT WindowAecImpl::EnableAec() {
  m_enabled = true;
  return S_OK;
}

HRESULT WindowAecImpl::DisableAec() {
  m_enabled = false;
  return S_OK;
}

HRESULT WindowAecImpl::ProcessAec(const uint8_t* /*data*/, uint32_t /*length*/) { return S_OK; }

}  // namespace vnchost
