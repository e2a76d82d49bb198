/*
 * Plays the server end of a signalling connection for tests. The fake server hands each received
 * text to Answer, which records it, shows it to the observer and then takes the first source that
 * yields a reply: the script's two functions, its text rules, and last the built-in answers chosen
 * by message id. Invitations and their answers get no direct reply; Relay passes them on to other
 * sessions, using the users noted at login. m_mutex is not held across a call to the observer, to
 * the script's functions or to a send.
 */
#include "tests/support/FakeAccessPoint.h"

#include <chrono>
#include <thread>

#include <rapidjson/document.h>

#include "tests/support/JsonQuote.h"

namespace testsupport {

namespace {

// `members` is pasted in as it is, so it must be empty or start with a comma: for "GS", 14101 and
// ,"result":0 the text is {"business":"GS","id":14101,"result":0}.
std::string JsonReply(const char* business, int id, const std::string& members) {
  return std::string("{\"business\":\"") + business + "\",\"id\":" + std::to_string(id) + members + "}";
}

std::string Quoted(const std::string& text) { return testsupport::JsonQuoted(text); }

}  // namespace

FakeAccessPoint::FakeAccessPoint(IUnknown* framework, uint16_t appId, uint8_t securityType)
    : m_server(framework), m_appId(appId), m_securityType(securityType) {
  m_server.SetResponder([this](const FakeServerReceived& received) { return Answer(received); });
}

// m_server is declared first and so destroyed last, after the mutex and the texts; with events
// still running, Answer could use those members once they are gone.
FakeAccessPoint::~FakeAccessPoint() { m_server.StopEvents(); }

uint16_t FakeAccessPoint::Listen(uint16_t port) {
  if (!m_server.IsStarted() || !m_server.AddApplication(m_appId, m_securityType)) return 0;
  return m_server.ListenTcp(port);
}

// An answer already under way keeps the copy it took; the new script holds from the next text on,
// and the login count carries over.
void FakeAccessPoint::SetScript(const AccessPointScript& script) {
  std::lock_guard<std::mutex> hold(m_mutex);
  m_script = script;
}

void FakeAccessPoint::SetTextObserver(std::function<void(const std::string&)> observer) {
  std::lock_guard<std::mutex> hold(m_mutex);
  m_observer = std::move(observer);
}

std::vector<std::string> FakeAccessPoint::Texts() {
  std::lock_guard<std::mutex> hold(m_mutex);
  return m_texts;
}

std::vector<std::string> FakeAccessPoint::TextsWith(const std::string& part) {
  std::vector<std::string> out;
  for (const std::string& text : Texts()) {
    if (text.find(part) != std::string::npos) out.push_back(text);
  }
  return out;
}

// Checks the count before the clock, so a count already reached gives true even with a timeout of
// 0.
bool FakeAccessPoint::WaitForCount(const std::string& part, size_t count, uint32_t timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (CountWith(part) < count) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

bool FakeAccessPoint::Push(const std::string& text) {
  // The client may see its session up before this side has taken the accept.
  std::vector<uint16_t> open;
  // The condition fills `open` as it tests it, so the list used below is the one that ended the
  // wait.
  m_server.WaitUntil([&] { return !(open = m_server.OpenSessions()).empty(); }, 5000);
  if (open.empty()) return false;
  return m_server.Send(open.back(), std::vector<uint8_t>(text.begin(), text.end())) == S_OK;
}

void FakeAccessPoint::CloseSessions() {
  for (uint16_t id : m_server.OpenSessions()) m_server.Close(id);
}

std::vector<FakeServerAction> FakeAccessPoint::Answer(const FakeServerReceived& received) {
  const std::string text(received.data.begin(), received.data.end());
  AccessPointScript script;
  std::function<void(const std::string&)> observer;
  int logins = 0;
  {
    std::lock_guard<std::mutex> hold(m_mutex);
    m_texts.push_back(text);
    script = m_script;
    observer = m_observer;
    // Counts a login by its text, before any script is tried, so logins that a script answers or
    // that stay unanswered count too. For other texts `logins` stays 0.
    if (text.find("\"id\":10000") != std::string::npos || text.rfind("<cmd id=\"8701\"", 0) == 0) logins = ++m_logins;
  }
  // Called without the lock, so the observer may itself use Texts or SetScript; m_mutex is not
  // recursive.
  if (observer) observer(text);

  std::vector<FakeServerAction> scripted;
  if (script.sessionAnswer)
    for (const std::string& reply : script.sessionAnswer(text, received.sessionId))
      scripted.push_back(FakeServerAction::Send(reply));
  if (script.answer && scripted.empty())
    for (const std::string& reply : script.answer(text)) scripted.push_back(FakeServerAction::Send(reply));
  if (!scripted.empty()) return scripted;
  // Every rule that matches adds its reply: a text holding the `first` of two rules is answered
  // twice.
  for (const auto& [part, reply] : script.replies) {
    if (text.find(part) != std::string::npos) scripted.push_back(FakeServerAction::Send(reply));
  }
  if (!scripted.empty()) return scripted;

  // Taken before the JSON parse, which would fail on XML and leave the login unanswered.
  if (text.rfind("<cmd id=\"8701\"", 0) == 0) {
    std::string reply = "<cmd id=\"8702\"><Result val=\"" + std::to_string(script.gatewayResult) +
                        "\"/><MixerUserID val=\"" + std::to_string(script.mixerUserId) + "\"/>";
    if (!script.cpVersion.empty()) reply += "<CpVersion val=\"" + script.cpVersion + "\"/>";
    reply += "</cmd>";
    return {FakeServerAction::Send(reply)};
  }
  rapidjson::Document document;
  document.Parse(text.data(), text.size());
  if (document.HasParseError() || !document.IsObject() || !document.HasMember("id") || !document["id"].IsInt())
    return {};
  switch (document["id"].GetInt()) {
    case 10000: {
      // Noted even when the login then goes unanswered, so that Relay knows the session's user.
      if (document.HasMember("user_id") && document["user_id"].IsString()) {
        std::lock_guard<std::mutex> hold(m_mutex);
        m_sessionUsers[received.sessionId] = document["user_id"].GetString();
      }
      if (!script.answerLogin) return {};
      std::string members;
      if (script.loginWithResult) members += ",\"result\":" + std::to_string(script.loginResult);
      members += ",\"logined_client_guid\":" + Quoted(script.conflictGuid) +
                 ",\"logined_custom_state\":" + Quoted(script.conflictState) +
                 ",\"logined_extend_info\":" + Quoted(script.conflictExtendInfo);
      std::vector<FakeServerAction> actions{FakeServerAction::Send(JsonReply("BASE", 10001, members))};
      // The close follows the reply in the list. The match is exact: with closeAfterLogin 2 the
      // first and third logins keep their sessions.
      if (script.closeAfterLogin != 0 && logins == script.closeAfterLogin) actions.push_back(FakeServerAction::Close());
      return actions;
    }
    case 10002:
      if (!script.answerLogout) return {};
      return {FakeServerAction::Send(JsonReply("BASE", 10003, ""))};
    case 14100:
      if (!script.answerJoin) return {};
      return {FakeServerAction::Send(JsonReply("GS", 14101, ",\"result\":" + std::to_string(script.joinResult)))};
    case 14102:
      return {FakeServerAction::Send(JsonReply("GS", 14103, ",\"result\":" + std::to_string(script.leaveResult)))};
    case 14000:
    case 14003:
    case 14006:
      Relay(document, received.sessionId);
      return {};
    default:
      return {};
  }
}

// Takes m_mutex itself, so a caller must not hold it. One user may have several sessions; they
// come in order of session id.
std::vector<uint16_t> FakeAccessPoint::SessionsOf(const std::string& user) {
  std::vector<uint16_t> sessions;
  std::lock_guard<std::mutex> hold(m_mutex);
  for (const auto& [session, who] : m_sessionUsers)
    if (who == user) sessions.push_back(session);
  return sessions;
}

void FakeAccessPoint::Relay(const rapidjson::Document& document, uint16_t from) {
  auto text = [&](const char* key) -> std::string {
    auto it = document.FindMember(key);
    return it != document.MemberEnd() && it->value.IsString() ? it->value.GetString() : "";
  };
  auto number = [&](const char* key) -> int64_t {
    auto it = document.FindMember(key);
    return it != document.MemberEnd() && it->value.IsInt64() ? it->value.GetInt64() : 0;
  };
  std::string sender;
  {
    // Released before SessionsOf, which locks the same mutex.
    std::lock_guard<std::mutex> hold(m_mutex);
    auto it = m_sessionUsers.find(from);
    if (it == m_sessionUsers.end()) return;  // not logged in: nothing to relay
    sender = it->second;
  }
  const std::string seq = std::to_string(number("seq_id"));
  const int command = document["id"].GetInt();
  if (command == 14003) {
    // An answer: to the inviter, as the callee's result (0 accepted, 1 refused).
    const std::string members = ",\"seq_id\":" + seq + ",\"user_id\":" + Quoted(sender) +
                                ",\"result\":" + std::to_string(number("operate")) +
                                ",\"extend_info\":" + Quoted(text("extend_info"));
    // user_id changes its meaning on the way: in the callee's text it names the inviter to reach,
    // in the relayed one the callee who answered.
    for (uint16_t session : SessionsOf(text("user_id"))) SendTo(session, JsonReply("GS", 14001, members));
    return;
  }
  // An invitation (14000) or its withdrawal (14006): to each callee's sessions, from the sender.
  auto callees = document.FindMember("callee_info");
  if (callees == document.MemberEnd() || !callees->value.IsArray()) return;
  const std::string members =
      command == 14000 ? ",\"seq_id\":" + seq + ",\"user_id\":" + Quoted(sender) + ",\"group_id\":" +
                             Quoted(text("group_id")) + ",\"extend_info\":" + Quoted(text("extend_info"))
                       : ",\"seq_id\":" + seq + ",\"user_id\":" + Quoted(sender);
  for (const auto& callee : callees->value.GetArray()) {
    // A malformed entry is skipped; the callees after it are still reached.
    if (!callee.IsObject() || !callee.HasMember("user_id") || !callee["user_id"].IsString()) continue;
    for (uint16_t session : SessionsOf(callee["user_id"].GetString()))
      SendTo(session, JsonReply("GS", command == 14000 ? 14002 : 14004, members));
  }
}

}  // namespace testsupport
