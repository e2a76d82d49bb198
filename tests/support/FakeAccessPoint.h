#pragma once
// A stand-in for the access point and the older gateway, on the fake server: it accepts
// the access connection's sessions, answers its JSON login, group join and leave (and the
// gateway's XML login 8701) and the business commands as scripted, pushes the server's own messages (forced logout
// 10004, group lists 14109-14111, the gateway's bye 8709) and records every text it
// received. Unscripted, it relays invitations between the users logged in on it: an
// invitation (14000) reaches each callee's sessions as 14002 from the inviter, a
// withdrawal (14006) as 14004, and an answer (14003) the inviter's as 14001.
//
// Threads: answers run on the fake server's event thread; m_mutex guards the script and
// the texts. Tests call everything from any thread.
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <rapidjson/document.h>

#include "tests/support/FakeServer.h"

namespace testsupport {

struct AccessPointScript {
  bool answerLogin = true;  // false: the login goes unanswered
  int32_t loginResult = 0;
  bool loginWithResult = true;  // false: the reply leaves "result" out
  std::string conflictGuid, conflictState, conflictExtendInfo;
  bool answerJoin = true;
  int32_t joinResult = 0;
  int32_t leaveResult = 0;
  bool answerLogout = false;
  // Gateway login reply 8702.
  int32_t gatewayResult = 0;
  std::string cpVersion;
  int32_t mixerUserId = 0;
  // Closes the session right after the n-th login has been answered (0: never).
  int closeAfterLogin = 0;
  // The business commands (streams, presence, invitations, text messages, the gateway's
  // XML): a received text holding `first` is answered with `second`, every match in
  // order, instead of the answers above.
  std::vector<std::pair<std::string, std::string>> replies;
  // Answers made from the received text, tried before `replies` (none: go on), for a
  // reply that depends on more than one part of the text. Runs on the server's thread.
  std::function<std::vector<std::string>(const std::string&)> answer;
  // The same, told the session the text came on (tried before `answer`).
  std::function<std::vector<std::string>(const std::string&, uint16_t session)> sessionAnswer;
};

class FakeAccessPoint {
 public:
  // Accepts sessions for appId (1 is the access point's) with the given security type.
  FakeAccessPoint(IUnknown* framework, uint16_t appId = 1, uint8_t securityType = 0);
  ~FakeAccessPoint();

  // Listens on 127.0.0.1 (0: a free port); the port, 0 on failure.
  uint16_t Listen(uint16_t port = 0);
  std::string AddrLink() const { return m_server.AddrLink(); }
  void SetScript(const AccessPointScript& script);
  // Sees every received text on the server's thread (for printing).
  void SetTextObserver(std::function<void(const std::string&)> observer);

  std::vector<std::string> Texts();
  // The received texts that hold `part`.
  std::vector<std::string> TextsWith(const std::string& part);
  size_t CountWith(const std::string& part) { return TextsWith(part).size(); }
  bool WaitForCount(const std::string& part, size_t count, uint32_t timeoutMs = 10000);

  // Sends to the newest open session, waiting up to 5 s for one; false when there is none.
  bool Push(const std::string& text);
  bool PushForcedLogout() { return Push(R"({"business":"BASE","id":10004})"); }
  bool PushBye() { return Push(R"(<cmd id="8709"/>)"); }
  // Sends to one session (also from an answer, on the server's thread).
  bool SendTo(uint16_t session, const std::string& text) {
    return m_server.Send(session, std::vector<uint8_t>(text.begin(), text.end())) == S_OK;
  }
  // Closes every open session.
  void CloseSessions();
  size_t OpenSessionCount() { return m_server.OpenSessions().size(); }
  FakeServer& Server() { return m_server; }

 private:
  std::vector<FakeServerAction> Answer(const FakeServerReceived& received);
  void Relay(const rapidjson::Document& document, uint16_t from);
  std::vector<uint16_t> SessionsOf(const std::string& user);

  FakeServer m_server;
  uint16_t m_appId;
  uint8_t m_securityType;
  std::mutex m_mutex;
  AccessPointScript m_script;         // guarded by m_mutex
  std::vector<std::string> m_texts;   // guarded by m_mutex
  int m_logins = 0;                   // guarded by m_mutex
  std::map<uint16_t, std::string> m_sessionUsers;  // the user each session logged in as; guarded by m_mutex
  std::function<void(const std::string&)> m_observer;  // guarded by m_mutex
};

}  // namespace testsupport
