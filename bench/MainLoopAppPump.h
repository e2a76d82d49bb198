#pragma once
// The Windows client's application pump over the stand-in pump factory, delivering on
// the process's main loop (the benchmark's thread pumps it), and the meeting server's
// receive road into it.
#include <tinyxml.h>

#include <cstdint>
#include <vector>

#include "windows/client/base/AppMsgPump.h"
#include "windows/client/meetingcore/ServerMsgProcessor.h"
#include "windows/client/meetingcore/SessionEventProcess.h"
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

// The meeting-server processor's receive road for one body: unpacked, read into a
// record and posted as message 1003 (the handler owns the record); false when a step fails.
inline bool ReadAndPost(meetingcore::ServerMsgProcessor& processor, commonutil::AppMsgPump& app,
                        const std::vector<uint8_t>& body) {
  TiXmlElement cmd("cmd");
  auto* record = new meetingcore::SessionData;
  if (processor.ProcessSessionData(body.data(), uint32_t(body.size()), &cmd) &&
      processor.EventProcess()->Process(&cmd, record) &&
      app.PostMsg(1003, 1003, 0x1004, reinterpret_cast<uintptr_t>(record), nullptr))
    return true;
  delete record;
  return false;
}

}  // namespace benchdata
