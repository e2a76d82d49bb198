#pragma once
// What the two front-server login actions share: open the login session, log the user
// in (30000 / 30001), and report to the notify. On success the login session stays
// open for the next stage and the action lets go of its processor; on failure it is
// closed. Session events of any session but the action's own are logged and ignored,
// so no login goes out on, and no report comes from, a stale session.
//
// Threads: main thread only (the session events come through the bus).
#include <cstdint>
#include <memory>

#include "clientcommon/meetingcore/CommonMsgHandler.h"
#include "clientcommon/meetingcore/ConfActionFactory.h"
#include "clientcommon/meetingcore/IConfEventCallback.h"

class SessionEventProcessor;

template <class ActionInterface, class Notify>
class FrontUserLoginAction : public IConfEventCallback, public ActionInterface {
 public:
  ~FrontUserLoginAction() override;

  // Closes the login session, then Done.
  bool Cancel() override;
  // Opens a new login session (closing one still open); false when none could be made.
  bool Excute() override;
  // Lets go of the processor and the component handler.
  bool Done() override;
  void SetNotify(Notify* notify) override { m_notify = notify; }
  void SetSessionEventProcessor(SessionEventProcessor* processor) override { m_processor = processor; }
  bool LoginServer() { return Excute(); }

  void OnSessionCreated(uint16_t sessionId) override;
  void OnSessionCreateFailed(uint16_t sessionId) override;
  void OnSessionClosed(uint16_t sessionId) override;
  void OnFrontUserLoginRep(int32_t result, const FrontUserLoginInfo& info) override;

 protected:
  // name: the class name in log lines.
  explicit FrontUserLoginAction(const char* name) : m_name(name) {}
  // True for the session the action opened; logs any other.
  bool IsOwnSession(uint16_t sessionId, const char* event) const;
  void SessionCreateFailed();

  const char* m_name;
  Notify* m_notify = nullptr;                            // not owned
  SessionEventProcessor* m_processor = nullptr;          // not owned
  std::unique_ptr<CommonMsgHandler> m_componentHandler;  // never made by these actions
  // Replaced at every login; a proxy lookup that comes back after the next one started,
  // or after this object is gone, finds its copy expired and does nothing.
  std::shared_ptr<int> m_lookup;
};
