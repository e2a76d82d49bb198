#pragma once
// The assistant's end of the link as a script plays it, for tests of the client's end: a
// session manager of its own opens a session to 127.0.0.1:<port> as application 1 (Xor),
// records every request body, and answers each request id with the bodies it was given
// for it, in turn (the last one again once they run out; an id without bodies gets no
// answer).
//
// Threads: the pump's thread records and answers; tests call the rest from any thread.
// m_mutex guards the script and the records.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "gantrel/sessionmanager/isessionmanager.h"

class CWSessionManager;

namespace testsupport {

class SessionEventPump;

class ScriptedAssistant {
 public:
  // framework: any interface of a started framework.
  explicit ScriptedAssistant(IUnknown* framework);
  ~ScriptedAssistant();
  ScriptedAssistant(const ScriptedAssistant&) = delete;
  ScriptedAssistant& operator=(const ScriptedAssistant&) = delete;

  void Answer(uint16_t requestId, std::vector<std::string> bodies);
  // Opens the session; false when none could be made.
  bool Connect(uint16_t port);
  bool SendBody(const std::string& body);

  std::vector<std::string> Received();
  // The received bodies with that command id.
  std::vector<std::string> ReceivedWithId(uint16_t id);
  // Waits up to timeoutMs until n bodies with that id came.
  bool WaitForReceived(uint16_t id, size_t n, uint32_t timeoutMs);

 private:
  void OnEvent(SESSION_EVENT2* event);
  bool SendOn(uint16_t session, const std::string& body);

  CWSessionManager* m_manager;  // held by its reference count
  std::unique_ptr<SessionEventPump> m_pump;
  std::atomic<uint16_t> m_session{0};  // set by Connect, read by the pump's thread
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::map<uint16_t, std::vector<std::string>> m_script;  // guarded by m_mutex
  std::map<uint16_t, size_t> m_used;                      // guarded by m_mutex
  std::vector<std::string> m_received;                    // guarded by m_mutex
};

// The command id of a body, 0 when it has none.
uint16_t CommandIdOfBody(const std::string& body);

}  // namespace testsupport
