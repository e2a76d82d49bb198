/*
 * Runs the client's endpoint for one command and ties its life to a Kelpdesk process. Start
 * settles the program folder and the data folder, builds the endpoint on the session manager made
 * in the constructor, and returns true only once Kelpdesk is adopted and has a session. The
 * recorder behind m_log prints the endpoint's lines and also counts them, which is what WaitForLog
 * polls. End undoes Start and also runs from the destructor, so a Start that failed halfway needs
 * no cleanup by its caller.
 */
#include "tools/assistantctl/EndpointLink.h"

#include <chrono>
#include <cstdio>
#include <filesystem>

#include "base/charset.h"
#include "windows/common/mediachannel/ChannelLayout.h"

namespace assistantctl {

namespace {

constexpr char kAssistantName[] = "Kelpdesk";

}  // namespace

EndpointLink::EndpointLink()
    : m_log([](const std::string& line) {
        std::printf("log %s\n", line.c_str());
        std::fflush(stdout);
      }) {
  // A framework that failed leaves m_sessions null; Start reports that, as the constructor cannot.
  if (m_framework.get() != nullptr) m_sessions = std::make_unique<testsupport::FakeServer>(m_framework.get());
}

EndpointLink::~EndpointLink() { End(); }

bool EndpointLink::Start(const KelpdeskOptions& options, uint32_t basePort) {
  if (!m_sessions) {
    std::fprintf(stderr, "assistantctl: the framework did not start\n");
    return false;
  }
  std::string programFolder;
  if (!options.program.empty()) {
    // The endpoint starts the assistant by its name from a folder, as the client does.
    const std::filesystem::path program = std::filesystem::absolute(options.program);
    if (program.filename() != kAssistantName) {
      std::fprintf(stderr, "assistantctl: with --endpoint, --kelpdesk names a program called %s\n", kAssistantName);
      return false;
    }
    // The endpoint gets only the folder, hence the check of the name above. The path was made
    // absolute first because a bare "Kelpdesk" has an empty parent, which would become "/" here.
    programFolder = program.parent_path().string() + "/";
  }
  const std::string data = DataFolder(options.dir);
  if (data.empty()) {
    std::fprintf(stderr, "assistantctl: no data folder for Kelpdesk\n");
    return false;
  }
  meetingcore::StreamMsgProcessor::Options endpointOptions;
  endpointOptions.sessions = m_sessions->Manager();
  endpointOptions.dataFolder = WBASELIB::Utf8ToWideString(data);
  endpointOptions.programFolder = programFolder;
  endpointOptions.basePort = basePort;
  m_endpoint = std::make_unique<meetingcore::StreamMsgProcessor>(endpointOptions);
  // The callback comes on the endpoint's link thread while this one polls below, so the flag is
  // atomic. Nothing sets it back to false: one object serves one Start.
  if (!m_endpoint->Init(&m_container, [this] { m_adopted.store(true); })) {
    std::fprintf(stderr, "assistantctl: the endpoint did not start\n");
    return false;
  }
  std::printf("link port %u\n", m_endpoint->GetPort());
  std::fflush(stdout);
  if (!WaitFor([&] { return m_adopted.load() && m_endpoint->GetSessionId() != 0; }, 10'000)) {
    std::fprintf(stderr, "assistantctl: Kelpdesk did not connect\n");
    return false;
  }
  std::printf("kelpdesk pid %d data %s\n", int(m_endpoint->GetAssistantPid()), data.c_str());
  std::fflush(stdout);
  return true;
}

bool EndpointLink::WaitForLog(const std::string& part, size_t seen, int timeoutMs) {
  // With seen at 0 the first matching line is enough, even one logged before the call; a second
  // push passes 1 and so waits for the second line.
  return WaitFor([&] { return m_log.CountContaining(part) > seen; }, timeoutMs);
}

void EndpointLink::End() {
  if (!m_endpoint) return;
  const auto start = std::chrono::steady_clock::now();
  m_endpoint->Release();
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  std::printf("endpoint released after %lld ms\n", static_cast<long long>(took.count()));
  std::fflush(stdout);
  // Channels a killed Kelpdesk left behind go with the link.
  mediachannel::UnlinkPortNames(m_endpoint->GetPort());
  // Reset last, since the port is still asked of the endpoint above. The null pointer makes a
  // later End return at once and port() answer 0.
  m_endpoint.reset();
}

}  // namespace assistantctl
