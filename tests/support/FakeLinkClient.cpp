/*
 * Runs a session server for the assistant to connect to, sends it XML commands and looks through
 * what it sent back. Start comes first, as it picks the port that Channel also opens its streams
 * on. WaitForAssistant then picks the session that sending, closing and the reply methods work on.
 */
#include "tests/support/FakeLinkClient.h"

#include <tinyxml.h>

#include "base/WXmlParser.h"
#include "gantrel/sessionmanager/SessionSecurity.h"
#include "windows/common/mediachannel/ChannelLayout.h"

namespace testsupport {

namespace {
constexpr uint16_t kAssistantApplication = 1;

uint16_t CommandIdOf(const std::vector<uint8_t>& body) {
  const std::string text(body.begin(), body.end());
  TiXmlElement cmd("");
  uint16_t id = 0;
  // A body that doesn't parse counts as id 0, so asking for replies with id 0 would count such
  // bodies too.
  if (WXmlParser_LoadCommand(&cmd, text.c_str(), static_cast<int>(text.size())) == nullptr) return 0;
  WXmlParser_GetCommand(&cmd, &id);
  return id;
}
}  // namespace

FakeLinkClient::FakeLinkClient(IUnknown* framework) : m_server(framework) {}

bool FakeLinkClient::Start() {
  if (!m_server.IsStarted() || !m_server.AddApplication(kAssistantApplication, SESSION_SECURITY_XOR)) return false;
  m_port = m_server.ListenTcp();
  if (m_port == 0) return false;
  // The token is made for the port, so it has to wait until ListenTcp has returned one.
  m_token = mediachannel::FreshChannelToken(m_port);
  mediachannel::SetChannelToken(m_port, m_token);
  return !m_token.empty();
}

uint16_t FakeLinkClient::WaitForAssistant(uint32_t timeoutMs) {
  m_server.WaitUntil([this] { return !m_server.OpenSessions().empty(); }, timeoutMs);
  // The list is read again whatever the wait returned, so a timeout with no session gives 0. With
  // several open, the last one listed is taken.
  const std::vector<uint16_t> open = m_server.OpenSessions();
  m_session = open.empty() ? 0 : open.back();
  return m_session;
}

bool FakeLinkClient::SendRequest(uint16_t id, const std::vector<std::pair<std::string, std::string>>& fields) {
  TiXmlElement cmd("cmd");
  WXmlParser_SetCommand(&cmd, id);
  for (const auto& [name, value] : fields) WXmlParser_AddStringValue(&cmd, name.c_str(), value.c_str());
  TiXmlPrinter printer;
  // Stream printing leaves out indentation and line breaks, so the command goes out as one compact
  // text.
  printer.SetStreamPrinting();
  cmd.Accept(&printer);
  return SendBody(printer.CStr());
}

bool FakeLinkClient::SendBody(const std::string& body) {
  return m_session != 0 && SUCCEEDED(m_server.Send(m_session, std::vector<uint8_t>(body.begin(), body.end())));
}

void FakeLinkClient::CloseSession() {
  // m_session stays set, so WaitForClosed and Replies can still ask about the closed session.
  if (m_session != 0) m_server.Close(m_session);
}

bool FakeLinkClient::WaitForClosed(uint32_t timeoutMs) {
  const uint16_t session = m_session;
  return m_server.WaitUntil([this, session] { return m_server.HasCode(session, SESSION_EVENT_CLOSED); }, timeoutMs);
}

size_t FakeLinkClient::RepliesWithId(uint16_t id) {
  size_t count = 0;
  for (const auto& body : m_server.ReceivedBy(m_session)) count += CommandIdOf(body) == id ? 1 : 0;
  return count;
}

// Here n is a total, not a number of new replies: after one reply with this id, wait for 2 to
// catch the next.
bool FakeLinkClient::WaitForReplies(uint16_t id, size_t n, uint32_t timeoutMs) {
  return m_server.WaitUntil([this, id, n] { return RepliesWithId(id) >= n; }, timeoutMs);
}

std::vector<std::string> FakeLinkClient::Replies() {
  std::vector<std::string> out;
  for (const auto& body : m_server.ReceivedBy(m_session)) out.emplace_back(body.begin(), body.end());
  return out;
}

meetingcore::OutputStream& FakeLinkClient::Channel(uint8_t type) {
  // One stream per type, opened on first use and reused later. Each lives in its own allocation,
  // so a returned reference stays good when other types are added.
  auto& channel = m_channels[type];
  if (!channel) {
    channel = std::make_unique<meetingcore::OutputStream>();
    channel->Open(type, m_port);
  }
  return *channel;
}

}  // namespace testsupport
