#include "windows/client/standins/MsgPumpFactory.h"

#include <new>
#include <utility>

#include "base/guid_text.h"
#include "gantrel/framework/framecreate.h"
#include "platform/main_loop.h"
#include "windows/client/base/LogStatement.h"
#include "windows/client/standins/MainLoopPump.h"
#include "windows/client/standins/ThreadPump.h"

namespace standins {

FRAMEWORKSDK::INonDelegatingUnknown* MsgPumpFactory::CreateInstance(IUnknown* outer, IComponentFactory* factory,
                                                                    HRESULT* hr) {
  return FRAMEWORKSDK::NewComponent<MsgPumpFactory>(outer, factory, hr);
}

MsgPumpFactory::MsgPumpFactory(IUnknown* outer, IComponentFactory* factory)
    : CFrameUnknown("MsgPumpFactory", outer, factory) {}

MsgPumpFactory::~MsgPumpFactory() {
  std::map<void*, std::unique_ptr<StandinObject>> left;
  {
    WBASELIB::WAutoLock guard(&m_lock);
    left.swap(m_objects);
  }
}

HRESULT MsgPumpFactory::NonDelegatingQueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (WBASELIB::IsEqualGuid(iid, IID_IMsgPumpFactory)) return FrameGetInterface(static_cast<IMsgPumpFactory*>(this), out);
  return CFrameUnknown::NonDelegatingQueryInterface(iid, out);
}

int MsgPumpFactory::Create(int kind, void** object) {
  if (!object) return 0;
  std::unique_ptr<StandinObject> made;
  switch (kind) {
    case kMsgPumpMain:
      made.reset(new (std::nothrow) MainLoopPump);
      break;
    case kMsgPumpHost:
      made.reset(new (std::nothrow) PumpHost(&platform::ProcessMainLoop()));
      break;
    case kMsgPumpThread: {
      auto* pump = new (std::nothrow) ThreadPump;
      made.reset(pump);
      if (pump && !pump->Start()) {
        KQ_LOG("MsgPumpFactory::Create: no thread for a pump.\n");
        return 0;
      }
      break;
    }
    default:
      KQ_LOG("MsgPumpFactory::Create: unknown kind %d.\n", kind);
      return 0;
  }
  if (!made) return 0;
  void* handle = made->Handle();
  {
    WBASELIB::WAutoLock guard(&m_lock);
    m_objects.emplace(handle, std::move(made));
  }
  *object = handle;
  return 1;
}

void MsgPumpFactory::Destroy(void** object) {
  if (!object || !*object) return;
  std::unique_ptr<StandinObject> gone;
  {
    WBASELIB::WAutoLock guard(&m_lock);
    auto found = m_objects.find(*object);
    if (found == m_objects.end()) return;
    gone = std::move(found->second);
    m_objects.erase(found);
  }
}

}  // namespace standins
