#pragma once
// Asks the entrance server, before login, which platform it serves, which client
// version it expects and where its configuration centre is: a session of its own to
// the login servers (the entrance application), request 1000 once it is up, and the
// reply 1100 handed to the user interface. The session's events reach this object
// through the processor of type 11, which the session message handler picks for the
// session whose id it was given, whatever the current state. One instance lives in the
// conference data container; the user interface starts, cancels and ends it.
//
// Threads: main thread only (the session events come through the bus).
#include <cstdint>
#include <memory>

#include "clientcommon/meetingcore/ConfActions.h"
#include "clientcommon/meetingcore/IConfEventCallback.h"

class SessionEventProcessor;

class EntranceConfig : public IConfEventCallback, public IAction {
 public:
  EntranceConfig() = default;
  ~EntranceConfig() override;
  EntranceConfig(const EntranceConfig&) = delete;
  EntranceConfig& operator=(const EntranceConfig&) = delete;

  // Keeps the notify and opens the session (closing one still open); false when no
  // session could be made (the notify has been told 4098).
  bool StartRequestEntranceConfig(IEntranceConfigNotify* notify);
  void CancelRequestEntranceConfig() { Cancel(); }
  void RequestEntranceConfigDone() { Done(); }

  bool Cancel() override { return Done(); }
  // Closes the session, lets go of the processor and drops the notify.
  bool Done() override;
  // Done, and the container's session processor forgotten: the container's release
  // frees it, and a later start hands out a new one.
  void Detach();
  bool Excute() override { return DoRequestEntranceConfig(); }

  void OnSessionCreated(uint16_t sessionId) override;
  void OnSessionCreateFailed(uint16_t sessionId) override;
  void OnSessionClosed(uint16_t sessionId) override;
  void OnEntranceConfigRep(const char* platformType, const char* version, const char* configCenterAddr,
                           const EntranceConfigInfo& info) override;

  uint16_t GetSessionID() const { return m_sessionId; }
  IEntranceConfigNotify* GetNotify() const { return m_notify; }
  // Drops the notify only while it is `mine`: a user interface object that goes away
  // leaves a newer one's in place.
  void ReleaseNotify(IEntranceConfigNotify* mine) {
    if (mine && m_notify == mine) m_notify = nullptr;
  }

 private:
  bool DoRequestEntranceConfig();
  void ClearHandlerSession();

  IEntranceConfigNotify* m_notify = nullptr;      // not owned
  SessionEventProcessor* m_processor = nullptr;  // the container's, type 11
  uint16_t m_sessionId = 0;
  // Replaced at every login; a proxy lookup that comes back after the next one started,
  // or after this object is gone, finds its copy expired and does nothing.
  std::shared_ptr<int> m_lookup;
};
