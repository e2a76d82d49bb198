#pragma once
// What the conference data container does with the Multi-AV component for a room:
// creates it through the component factory by class id and interface id, initialises
// it with the access connection, the audio device and the two render managers, and
// releases it when the room is left (here: when the scope ends).
#include "Sonvix/wmultiavmp/IMultiAVMP.h"
#include "Sonvix/wmultiavmp/jwp_port/IJwpConnection.h"
#include "gantrel/framework/componentfactory.h"

namespace testsupport {

class MultiAVMPScope {
 public:
  MultiAVMPScope(IComponentFactory* factory, sonvix::IJwpConnection* connection, IUnknown* audioDevice,
                 IUnknown* videoRenderManager, IUnknown* vncRenderManager) {
    void* out = nullptr;
    created = factory->CreateComponent(CLSID_MultiAVMP, IID_IMultiAVMP, nullptr, &out);
    if (created != S_OK) return;
    component = static_cast<IMultiAVMP*>(out);
    initialized = component->Initialize(connection, audioDevice, videoRenderManager, vncRenderManager, nullptr);
  }
  ~MultiAVMPScope() {
    if (component != nullptr) component->Release();
  }
  MultiAVMPScope(const MultiAVMPScope&) = delete;
  MultiAVMPScope& operator=(const MultiAVMPScope&) = delete;

  IMultiAVMP* component = nullptr;
  HRESULT created = E_FAIL;
  HRESULT initialized = E_FAIL;
};

}  // namespace testsupport
