#pragma once
// Corvalink's own end of the link for assistantctl's --endpoint runs: the client's
// endpoint (meetingcore::StreamMsgProcessor) on a session manager of this tool, with a
// stand-in meeting container the command fills, starting Kelpdesk from a folder as the
// client does. Every line the endpoint logs is printed on standard output ("log ..."),
// followed by "link port P", "kelpdesk pid N data DIR" and, at the end, "endpoint
// released after N ms".
//
// The command's thread calls everything; the endpoint's link thread calls back.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "tests/support/FakeServer.h"
#include "tests/support/MeetingContainerStandIn.h"
#include "tests/winmeetingcore/ClientLogRecorder.h"
#include "tools/assistantctl/Commands.h"
#include "tools/common/FrameworkHost.h"
#include "windows/client/meetingcore/StreamMsgProcessor.h"

namespace assistantctl {

class EndpointLink {
 public:
  EndpointLink();
  ~EndpointLink();
  EndpointLink(const EndpointLink&) = delete;
  EndpointLink& operator=(const EndpointLink&) = delete;

  // The container the endpoint reads the live settings, the video order and the
  // participants from; filled before Start.
  testsupport::MeetingContainerStandIn& container() { return m_container; }
  meetingcore::StreamMsgProcessor& endpoint() { return *m_endpoint; }
  uint32_t port() const { return m_endpoint ? m_endpoint->GetPort() : 0; }

  // Listens from basePort on, starts Kelpdesk (options.program's folder, or this
  // program's when empty) and waits up to 10 s for it to be adopted; false (said on
  // standard error) when any of that fails.
  bool Start(const KelpdeskOptions& options, uint32_t basePort);
  // Waits up to timeoutMs for a logged line holding `part` beyond the first `seen`.
  bool WaitForLog(const std::string& part, size_t seen, int timeoutMs);
  size_t LogCount(const std::string& part) { return m_log.CountContaining(part); }
  // Releases the endpoint: the link closes and Kelpdesk is ended and collected.
  void End();

 private:
  wincoretest::ClientLogRecorder m_log;
  tools::FrameworkHost m_framework;
  std::unique_ptr<testsupport::FakeServer> m_sessions;
  testsupport::MeetingContainerStandIn m_container;
  std::atomic<bool> m_adopted{false};
  std::unique_ptr<meetingcore::StreamMsgProcessor> m_endpoint;
};

}  // namespace assistantctl
