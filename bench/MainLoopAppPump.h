#pragma once
// The Windows client's application pump over the stand-in pump factory, delivering on
// the process's main loop: the benchmark's thread pumps it.
#include "windows/client/base/AppMsgPump.h"
#include "windows/client/standins/MsgPumpFactory.h"

namespace benchdata {

class MainLoopAppPump {
 public:
  MainLoopAppPump() {
    m_factory.Create(kMsgPumpMain, &m_pump);
    m_factory.Create(kMsgPumpHost, &m_host);
    app.Attach(static_cast<commonutil::IMsgPump*>(m_pump), m_host);
  }
  ~MainLoopAppPump() {
    app.Release();
    m_factory.Destroy(&m_pump);
    m_factory.Destroy(&m_host);
  }
  MainLoopAppPump(const MainLoopAppPump&) = delete;
  MainLoopAppPump& operator=(const MainLoopAppPump&) = delete;

  commonutil::AppMsgPump app;

 private:
  standins::MsgPumpFactory m_factory{nullptr, nullptr};
  void* m_pump = nullptr;
  void* m_host = nullptr;
};

}  // namespace benchdata
