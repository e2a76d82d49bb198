#pragma once
// Routes the session events of one conference state to the callback of the action
// that runs it: lifecycle events become callback calls, data goes to the state's own
// command reader. Without a bound callback every event is ignored.
//
// Threads: main thread only. The event is lent for the call; nothing keeps its data.
#include <cstdint>
#include <memory>

#include "clientcommon/meetingcore/ConfMsgParser.h"

struct SESSION_EVENT2;
class IConfEventCallback;

class SessionEventProcessor {
 public:
  explicit SessionEventProcessor(IConfEventCallback* callback = nullptr);

  void SetCallback(IConfEventCallback* callback) { m_callback = callback; }
  IConfEventCallback* GetCallback() const { return m_callback; }
  // Also hands the low 16 bits to the reader.
  void SetSessionID(uint32_t sessionId);
  uint32_t GetSessionID() const { return m_sessionId; }

  void ProcessSessionEvent(const SESSION_EVENT2* event);

 private:
  std::unique_ptr<ConfMsgParser> m_parser;
  uint32_t m_sessionId = 0;
  IConfEventCallback* m_callback = nullptr;  // not owned
};
