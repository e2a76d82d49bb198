#pragma once
// Corvalink's side of the link for assistantctl: a framework of its own, the link's
// listening end (FakeLinkClient) and Kelpdesk started against it. Requests are sent as
// the client writes them; every reply is printed on standard output, one per line, as it
// came ("reply <body>"), followed by "kelpdesk pid N" and, at the end, "kelpdesk ended
// after N ms, code C".
//
// One thread: the command's.
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/FakeLinkClient.h"
#include "tools/common/FrameworkHost.h"

namespace assistantctl {

using Fields = std::vector<std::pair<std::string, std::string>>;

class LinkDriver {
 public:
  LinkDriver();
  // Listens; false (said on standard error) when it cannot.
  bool Listen();
  uint16_t port() const { return m_client ? m_client->port() : 0; }
  testsupport::FakeLinkClient& client() { return *m_client; }

  // Starts Kelpdesk with "-port P -path DIR" (a new folder under /tmp when dir is empty)
  // and `env` ("NAME=value") in its environment; waits for its session.
  bool StartKelpdesk(const std::string& path, const std::string& dir, const std::vector<std::string>& env);

  void Send(uint16_t id, const Fields& fields);
  void SendBody(const std::string& body);
  // Sends, waits up to 10 s for the next reply of replyId and answers its integer field
  // (fallback when no reply or no field came).
  int32_t Ask(uint16_t id, const Fields& fields, uint16_t replyId, const char* field, int32_t fallback);
  int32_t AskBody(const std::string& body, uint16_t replyId, const char* field, int32_t fallback);
  // Prints the replies not printed yet.
  void PrintReplies();
  // A heartbeat when more than 3 s passed since the last one.
  void Heartbeat();
  // Closes the session and waits up to 5 s for Kelpdesk to end; its exit code. The
  // time printed counts from the moment the connection was gone.
  int End();

 private:
  int32_t AwaitField(uint16_t replyId, size_t n, const char* field, int32_t fallback);

  tools::FrameworkHost m_framework;
  std::unique_ptr<testsupport::FakeLinkClient> m_client;
  std::unique_ptr<testsupport::ChildProcess> m_kelpdesk;
  size_t m_printed = 0;
  std::chrono::steady_clock::time_point m_lastHeartbeat = std::chrono::steady_clock::now();
};

}  // namespace assistantctl
