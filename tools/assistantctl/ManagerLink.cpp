/*
 * Builds the client's media stream manager with the parts it needs and waits until Kelpdesk has
 * joined it. Start makes the endpoint, the manager and the media processor, connects them, and
 * only then calls Init, which starts Kelpdesk. The audio group is handed over twice, around
 * Kelpdesk's arrival, so that the manager holds it when a push begins. End takes the parts down in
 * the opposite direction; the destructor calls it too, which also covers a Start that failed.
 */
#include "tools/assistantctl/ManagerLink.h"

#include <cstdio>
#include <filesystem>

#include "base/charset.h"
#include "windows/common/mediachannel/ChannelLayout.h"

namespace assistantctl {

ManagerLink::ManagerLink()
    : m_log([](const std::string& line) {
        std::printf("log %s\n", line.c_str());
        std::fflush(stdout);
      }) {
  if (m_framework.get() != nullptr) m_sessions = std::make_unique<testsupport::FakeServer>(m_framework.get());
}

ManagerLink::~ManagerLink() { End(); }

bool ManagerLink::Start(const KelpdeskOptions& options, uint32_t basePort, const WAVEFORMATEX& playFormat) {
  if (!m_sessions) {
    std::fprintf(stderr, "assistantctl: the framework did not start\n");
    return false;
  }
  std::string programFolder;
  if (!options.program.empty()) {
    const std::filesystem::path program = std::filesystem::absolute(options.program);
    if (program.filename() != "Kelpdesk") {
      std::fprintf(stderr, "assistantctl: with --manager, --kelpdesk names a program called Kelpdesk\n");
      return false;
    }
    programFolder = program.parent_path().string() + "/";
  }
  const std::string data = DataFolder(options.dir);
  if (data.empty()) {
    std::fprintf(stderr, "assistantctl: no data folder for Kelpdesk\n");
    return false;
  }
  meetingcore::RoomUserInfo me;
  me.dwUserID = kLocalUser;
  me.strName = L"assistantctl";
  m_container.users.SetLocalUser(me);
  // The device gets the sound's own rate and channel count before the manager sees it in Init, so
  // the chunks played later match the format it announces.
  m_device.SetPlayFormat(playFormat.nSamplesPerSec, playFormat.nChannels);
  meetingcore::StreamMsgProcessor::Options endpointOptions;
  endpointOptions.sessions = m_sessions->Manager();
  endpointOptions.dataFolder = WBASELIB::Utf8ToWideString(data);
  endpointOptions.programFolder = programFolder;
  endpointOptions.basePort = basePort;
  // Shared, because the manager is given the same endpoint while this class goes on asking it for
  // the port, the session and the pid.
  m_endpoint = std::make_shared<meetingcore::StreamMsgProcessor>(endpointOptions);
  m_manager = std::make_unique<meetingcore::MediaStreamManager>();
  m_manager->SetComponentFactory(m_framework.get());
  m_manager->SetLink(m_endpoint);
  m_mediaUtil = std::make_shared<meetingcore::AVShareUtil>();
  if (FAILED(m_mediaUtil->Init(&m_mediaFactory, nullptr, nullptr, nullptr, nullptr, nullptr))) {
    std::fprintf(stderr, "assistantctl: the media processor did not start\n");
    return false;
  }
  m_manager->SetMultiAVMP(m_mediaUtil);
  // Kelpdesk's arrival releases the mix while nothing runs: the kit's group, held from
  // here on, goes then, and is handed over again once it has gone.
  m_group.NonDelegatingAddRef();
  m_manager->HoldComponents(&m_group, nullptr);
  m_manager->Init(&m_container, &m_device);
  std::printf("link port %u\n", m_endpoint->GetPort());
  std::fflush(stdout);
  // Both are needed: the session id shows the connection, the log line its acceptance. The log
  // stands in for a callback, as the manager, not this class, initialises the endpoint.
  if (!WaitFor([&] { return m_endpoint->GetSessionId() != 0 && m_log.CountContaining("accept session") > 0; },
               10'000)) {
    std::fprintf(stderr, "assistantctl: Kelpdesk did not connect\n");
    return false;
  }
  // The count went to 1 with the reference taken before Init, so 0 means the manager has let go.
  // Handing the group over earlier could let the arrival's release take the second hold as well.
  if (!WaitFor([&] { return m_group.RefCount() == 0; }, 10'000)) {
    std::fprintf(stderr, "assistantctl: the manager kept the mix past Kelpdesk's arrival\n");
    return false;
  }
  // The first reference is spent, so the second handover needs one of its own.
  m_group.NonDelegatingAddRef();
  m_manager->HoldComponents(&m_group, nullptr);
  std::printf("kelpdesk pid %d data %s\n", int(m_endpoint->GetAssistantPid()), data.c_str());
  std::fflush(stdout);
  return true;
}

bool ManagerLink::WaitForLog(const std::string& text, size_t seen, int timeoutMs) {
  return WaitFor([&] { return m_log.CountContaining(text) > seen; }, timeoutMs);
}

void ManagerLink::End() {
  if (!m_manager) return;
  // Read now because the names are removed after the endpoint is gone. The endpoint exists
  // whenever the manager does, since Start makes it first.
  const uint32_t port = m_endpoint->GetPort();
  // The manager goes first, as it works with the endpoint and the media processor. Its null
  // pointer makes a second End return at once.
  m_manager.reset();
  m_endpoint.reset();
  m_mediaUtil.reset();
  mediachannel::UnlinkPortNames(port);
}

}  // namespace assistantctl
