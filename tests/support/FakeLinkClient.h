#pragma once
// The client's end of the assistant link, for tests of Kelpdesk: a fake server that
// accepts application 1 with Xor security on a free loopback port, sends requests as
// compact "cmd" XML (no packer flag byte), records the assistant's replies by command id,
// and writes frames into the shared-memory media channels of its port, whose names get a
// random part of their own (channelToken).
//
// Threads: the server's pump thread records; tests call the rest from one thread.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/FakeServer.h"
#include "windows/common/mediachannel/OutputStream.h"

namespace testsupport {

class FakeLinkClient {
 public:
  // framework: any interface of a started framework (FakeServer's).
  explicit FakeLinkClient(IUnknown* framework);
  // Listens; false when it cannot.
  bool Start();
  uint16_t port() const { return m_port; }
  // The random part of this link's channel names, for Kelpdesk's "-channels".
  const std::string& channelToken() const { return m_token; }

  // The assistant's session once it connected, 0 when none came in time.
  uint16_t WaitForAssistant(uint32_t timeoutMs);
  // A request with its fields, each a child element with attribute "val".
  bool SendRequest(uint16_t id, const std::vector<std::pair<std::string, std::string>>& fields = {});
  bool SendBody(const std::string& body);
  void CloseSession();
  bool WaitForClosed(uint32_t timeoutMs);

  // Replies so far with that command id, and a wait for the count to reach n.
  size_t RepliesWithId(uint16_t id);
  bool WaitForReplies(uint16_t id, size_t n, uint32_t timeoutMs);
  std::vector<std::string> Replies();

  // The media channel of that type on this port, opened on first use.
  meetingcore::OutputStream& Channel(uint8_t type);

  FakeServer& server() { return m_server; }

 private:
  FakeServer m_server;
  uint16_t m_port = 0;
  std::string m_token;
  uint16_t m_session = 0;
  std::map<uint8_t, std::unique_ptr<meetingcore::OutputStream>> m_channels;
};

}  // namespace testsupport
