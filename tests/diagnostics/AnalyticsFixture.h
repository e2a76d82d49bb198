/*
 * Redirects the process-wide inputs of the analytics code for the length of one test and puts them
 * back on destruction. A test scripts replies on the server member, calls Agent() to build the
 * agent over the temporary store, and then reads back what arrived, what was stored and what was
 * logged. The store is read through the sqlite3 command line rather than through the agent's own
 * code. Since the redirected settings are shared by the process, two fixtures alive at once would
 * overwrite each other's.
 */
#pragma once
// An analytics agent over a store in a temporary home, a machine-facts fixture root, a
// fake reachability backend and a FakeHttpServer collector; the agent's clock is manual.
#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/NSUserDefaults.h"
#include "platform/net_if.h"
#include "platform/reachability/Reachability.h"
#include "tests/support/FakeHttpServer.h"
#include "tests/support/TempDir.h"
#include "tests/support/TempHome.h"
#include "ui/diagnostics/analytics/UMSAgent.h"
#include "ui/diagnostics/analytics/UMSCommonUtil.h"
#include "ui/foundation/support/UiLog.h"

namespace analyticstest {

namespace fs = std::filesystem;

inline testsupport::HttpScriptedReply Json(const std::string& body) {
  testsupport::HttpScriptedReply reply;
  reply.headers = {{"Content-Type", "application/json"}};
  reply.body = body;
  return reply;
}
inline testsupport::HttpScriptedReply Html() {
  testsupport::HttpScriptedReply reply;
  reply.headers = {{"Content-Type", "text/html"}};
  reply.body = "<html><body>502 Bad Gateway</body></html>";
  return reply;
}
inline testsupport::HttpScriptedReply Closed() {
  testsupport::HttpScriptedReply reply;
  reply.closeWithoutReply = true;
  return reply;
}

// A fixture tree of the machine's files.
inline void WriteFacts(const std::string& root, const std::string& machineId, const std::string& osRelease) {
  fs::create_directories(root + "/etc");
  fs::create_directories(root + "/sys/class/dmi/id");
  // An empty id leaves the file out altogether instead of writing a blank one, so a caller can set
  // up a machine without an id.
  if (!machineId.empty()) testsupport::WriteFile(root + "/etc/machine-id", machineId + "\n");
  testsupport::WriteFile(root + "/etc/os-release", osRelease);
  testsupport::WriteFile(root + "/sys/class/dmi/id/product_name", "Standard PC (Q35 + ICH9, 2009)\n");
}

class AnalyticsFixture {
 public:
  AnalyticsFixture() {
    // Drops the defaults object an earlier test may have left. The members, the temporary home
    // among them, are already constructed when this body runs.
    NSUserDefaults::resetStandardUserDefaults();
    WriteFacts(root.path(), "0123456789abcdef0123456789abcdef", "NAME=\"Debian\"\nVERSION_ID=\"12\"\n");
    ums::UMSCommonUtil::setFactsRoot(root.path());
    ums::UMSCommonUtil::setIdentifierPath(home.path() + "/id/UMSAgent.UMSAgentUDID");
    fs::create_directories(root.path() + "/sys/class/net/eth0");
    testsupport::WriteFile(root.path() + "/sys/class/net/eth0/type", "1\n");
    platform::SetSysfsRootForTest(root.path() + "/sys");
    platform::RouteFacts facts;
    // The route leaves through eth0, whose sysfs entry was written above; the wire test expects
    // "Ethernet" as the network member from this setup.
    facts.route = facts.interfaceUp = true;
    facts.interfaceName = "eth0";
    backend->SetFacts("0.0.0.0", facts);
    backend->SetFacts("::", std::nullopt);
    platform::SetReachabilityBackend(backend);
    // The callback holds this fixture's address, so it must be unset before log and logMutex go.
    // The lock lets lines come from another thread while a test searches them.
    SetUiLogCallback([this](const std::string& line) {
      std::lock_guard<std::mutex> lock(logMutex);
      log.push_back(line);
    });
  }
  ~AnalyticsFixture() {
    // The agent ends first, while the log callback, the backend and the roots it may still use are
    // in place. Left to member destruction, it would outlive all of these settings.
    agent.reset();
    SetUiLogCallback(nullptr);
    platform::SetReachabilityBackend(nullptr);
    platform::SetSysfsRootForTest("");
    ums::UMSCommonUtil::setFactsRoot("");
    ums::UMSCommonUtil::setIdentifierPath("");
    NSUserDefaults::resetStandardUserDefaults();
  }

  // Store path, clock mode and documents directory are overwritten whatever the caller passed. The
  // reference holds until the next call, which replaces the agent.
  ums::UMSAgent& Agent(ums::UMSAgentSettings settings = {}) {
    settings.storePath = StorePath();
    settings.manualClock = true;
    settings.documentsDir = home.path() + "/Documents/";
    // A timeout equal to the default counts as not chosen and becomes 5000 ms, so a caller that
    // passes exactly the default gets 5000 as well.
    if (settings.postTimeoutMs == ums::UMSAgentSettings{}.postTimeoutMs) settings.postTimeoutMs = 5000;
    agent = std::make_unique<ums::UMSAgent>(settings);
    return *agent;
  }
  std::string StorePath() const { return home.path() + "/data/umsagent.db"; }
  // The statement stands between single quotes in the shell command, so it must hold none itself.
  // Errors come back in the returned text because stderr is merged into it.
  std::string Sqlite(const std::string& sql) const {
    return testsupport::ShellOutput("sqlite3 -readonly -cmd '.timeout 5000' '" + StorePath() + "' '" + sql +
                                    "' 2>&1");
  }
  // Rows of a list table ("0" when it does not exist yet).
  std::string Count(const std::string& table) const {
    if (!fs::exists(StorePath())) return "0";  // opened on first use
    const std::string out = Sqlite("SELECT count(*) FROM " + table);
    if (out.find("no such table") != std::string::npos) return "0";
    return out.substr(0, out.find('\n'));
  }
  bool Logged(const std::string& text) {
    std::lock_guard<std::mutex> lock(logMutex);
    return std::any_of(log.begin(), log.end(), [&](const std::string& line) { return line.find(text) != std::string::npos; });
  }
  // Matches on the path alone; a test that cares about the method has to check it itself.
  std::vector<testsupport::HttpRecordedRequest> Posts(const std::string& path) {
    std::vector<testsupport::HttpRecordedRequest> out;
    for (auto& request : server.Requests())
      if (request.path == path) out.push_back(request);
    return out;
  }

  testsupport::TempHome home;
  testsupport::TempDir root;
  std::shared_ptr<platform::FakeReachabilityBackend> backend = std::make_shared<platform::FakeReachabilityBackend>();
  testsupport::FakeHttpServer server;
  std::unique_ptr<ums::UMSAgent> agent;
  std::mutex logMutex;
  std::vector<std::string> log;
};

}  // namespace analyticstest
