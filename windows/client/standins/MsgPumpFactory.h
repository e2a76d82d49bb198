#pragma once
// The stand-in of the outside MsgPumpFactory component: makes the main pump (kind 0),
// its host bound to the process main loop (kind 1) and pumps with a thread of their own
// (kind 2), and destroys them. Objects not destroyed go with the factory.
//
// Threads: any thread; the framework's m_lock guards the list of objects, and no
// object is destroyed under it (a pump's stop may wait for its thread).
#include <map>
#include <memory>

#include "gantrel/framework/frameunknown.h"
#include "windows/client/base/MsgPump.h"
#include "windows/client/standins/StandinObject.h"

namespace standins {

class MsgPumpFactory final : public IMsgPumpFactory, public FRAMEWORKSDK::CFrameUnknown {
 public:
  static FRAMEWORKSDK::INonDelegatingUnknown* CreateInstance(IUnknown* outer, IComponentFactory* factory,
                                                             HRESULT* hr);
  MsgPumpFactory(IUnknown* outer, IComponentFactory* factory);
  ~MsgPumpFactory() override;

  FRAME_DECLARE_IUNKNOWN()
  HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;

  int Reserved0() override { return 0; }
  int Create(int kind, void** object) override;
  int Reserved1() override { return 0; }
  void Destroy(void** object) override;

 private:
  std::map<void*, std::unique_ptr<StandinObject>> m_objects;  // guarded by m_lock; handle -> object
};

}  // namespace standins
