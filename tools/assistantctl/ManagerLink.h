#pragma once
// Corvalink's media stream manager for assistantctl's --manager runs: the manager over a
// stand-in meeting container, with its own endpoint on a session manager of this tool
// (starting Kelpdesk from a folder as the client does), the fake kit's audio device,
// whose play sink the command feeds in play chunks, the kit's audio group, and the
// kit's media processor, which hands the users' frames to the data sinks the manager
// sets (Deliver). Every
// line logged is printed on standard output ("log ..."), then "link port P" and
// "kelpdesk pid N data DIR".
//
// The command's thread calls everything; the endpoint's link thread calls back.
#include <cstdint>
#include <memory>
#include <string>

#include "tests/support/FakeComponents.h"
#include "tests/support/FakeRecordComponents.h"
#include "tests/support/FakeRoomDevices.h"
#include "tests/support/FakeServer.h"
#include "tests/support/MediaProcessorFactory.h"
#include "tests/support/MeetingContainerStandIn.h"
#include "tests/winmeetingcore/ClientLogRecorder.h"
#include "tools/assistantctl/Commands.h"
#include "tools/common/FrameworkHost.h"
#include "windows/client/meetingcore/AVShareUtil.h"
#include "windows/client/meetingcore/MediaStreamManager.h"
#include "windows/client/meetingcore/StreamMsgProcessor.h"

namespace assistantctl {

class ManagerLink {
 public:
  // The local user of the stand-in meeting: no clip's user.
  static constexpr uint32_t kLocalUser = 1000;

  ManagerLink();
  ~ManagerLink();
  ManagerLink(const ManagerLink&) = delete;
  ManagerLink& operator=(const ManagerLink&) = delete;

  testsupport::MeetingContainerStandIn& container() { return m_container; }
  testsupport::FakeAudioDevice& device() { return m_device; }
  testsupport::FakeMultiAVMP& media() { return m_media; }
  meetingcore::MediaStreamManager& manager() { return *m_manager; }
  meetingcore::StreamMsgProcessor& endpoint() { return *m_endpoint; }

  // Sets up the manager (which starts Kelpdesk) and waits up to 10 s for Kelpdesk to be
  // adopted; false (said on standard error) when any of that fails.
  bool Start(const KelpdeskOptions& options, uint32_t basePort, const WAVEFORMATEX& playFormat);
  bool WaitForLog(const std::string& text, size_t seen, int timeoutMs);
  size_t LogCount(const std::string& text) { return m_log.CountContaining(text); }
  void End();

 private:
  wincoretest::ClientLogRecorder m_log;
  tools::FrameworkHost m_framework;
  std::unique_ptr<testsupport::FakeServer> m_sessions;
  testsupport::MeetingContainerStandIn m_container;
  testsupport::FakeAudioDevice m_device;
  testsupport::FakeAudioGroup m_group;
  testsupport::ComponentTrace m_mediaTrace;
  testsupport::FakeMultiAVMP m_media;
  testsupport::MediaProcessorFactory m_mediaFactory{&m_media};
  std::shared_ptr<meetingcore::AVShareUtil> m_mediaUtil;
  std::shared_ptr<meetingcore::StreamMsgProcessor> m_endpoint;
  std::unique_ptr<meetingcore::MediaStreamManager> m_manager;
};

}  // namespace assistantctl
