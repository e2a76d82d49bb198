#pragma once
// Carries session events to the main thread: the session manager's notices become bus
// messages 200, and on the main thread the handler drains the session's queue, handing
// each event to the processor of the current state (the entrance-configuration one for
// the entrance session).
//
// Threads: the notify callback runs on session-manager threads and only posts to the
// bus, which its record names (not the handler), so a notice still on its way when the
// handler is gone lands on the bus and reaches no handler. The bus must outlive the
// sessions given the notify (the process's bus does). The rest runs on the main thread.
#include <cstdint>

#include "base/WBaseNotify.h"
#include "clientcommon/meetingcore/MsgMgr.h"

class SessionMsgHandler : public MsgHandler {
 public:
  // Registers with the bus; unregisters when destroyed.
  explicit SessionMsgHandler(MsgMgr* bus = MsgMgr::GetInstance());
  ~SessionMsgHandler() override;
  SessionMsgHandler(const SessionMsgHandler&) = delete;
  SessionMsgHandler& operator=(const SessionMsgHandler&) = delete;

  // A callback-mode notify whose notices post message 200 with the session id.
  void GetSessionNotify(WBASE_NOTIFY* out);
  bool HandleMsg(HandlerMsg* msg) override;
  void OnSessionMsg(uint16_t sessionId);

  void SetEntranceSessionID(uint16_t sessionId) { m_entranceSessionId = sessionId; }
  uint16_t GetEntranceSessionID() const { return m_entranceSessionId; }

 private:
  static int PostFromNotify(uint32_t message, uint64_t param1, uint64_t param2, uint32_t reserved, uint64_t user,
                            const WBASE_NOTIFY* notify);

  MsgMgr* m_bus;
  uint16_t m_entranceSessionId = 0;
};
