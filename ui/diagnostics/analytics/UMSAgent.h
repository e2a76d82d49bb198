#pragma once
// The analytics agent: the client data at start, named events and the last crash, each
// posted to the collector (policy 0) or only kept (policy 1) in the agent's store; it
// also names the machine (identifier, system version) and makes the service-address
// lookup and the update check (UMSServerRequests), which block their caller up to the
// post time-out and so refuse the main thread: there they answer at once with their
// empty result and a log line.
//
// Every post runs on the agent's own threads, never the caller's: postEvent and the
// start return at once. The crash post waits for the report's download link in steps
// of 3 s on the agent's clock, 20 at most; it counts as sent only after a JSON reply
// whose flag is 0 or more, which removes the crash keys and the "CrashReporter" folder
// of the documents folder. A wait without a link, a reply that is not JSON and no reply
// keep everything for the next launch.
//
// Threads: any thread may call. The destructor lets the posts due by then finish (2 s
// at most), ends the waits, aborts what is still under way and joins the agent's
// threads. The clock is the steady clock, or a manual one that moves only by
// advanceClock (tests).
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ui/diagnostics/analytics/CommonReturn.h"
#include "ui/diagnostics/analytics/UMSArchive.h"
#include "ui/diagnostics/analytics/UMSServerRequests.h"
#include "ui/diagnostics/analytics/network.h"
#include "ui/foundation/support/DiagnosticsServices.h"

namespace ums {

struct UMSAgentSettings {
  std::string storePath;         // "" : UMSArchive::defaultPath()
  size_t keepRecords = 1000;     // newest rows kept in "eventArray" and "clientDataArray"
  uint32_t postTimeoutMs = 30000;
  std::string extraCaFile;       // "" : the process-wide one
  bool manualClock = false;
  int postThreads = 2;
  int crashLinkTries = 20;
  int64_t crashLinkStepMs = 3000;
  std::string documentsDir;      // "" : platform::DocumentsDir()
  uint32_t releaseGraceMs = 2000;  // posts due at release may finish within it
};

class UMSAgent final : public IAnalyticsAgent {
 public:
  explicit UMSAgent(UMSAgentSettings settings = {});
  ~UMSAgent() override;
  UMSAgent(const UMSAgent&) = delete;
  UMSAgent& operator=(const UMSAgent&) = delete;

  std::string getUMSUUID() override;
  std::string getSystemVersion();
  // Reads the screen: call it on the main thread.
  void startWithAppKey(const std::string& appKey, int32_t reportPolicy, const std::string& serverUrl,
                       const std::string& appVersion, bool handleException) override;
  // What start stores, without the client data (tools that send one record).
  void configure(const std::string& appKey, int32_t reportPolicy, const std::string& serverUrl,
                 const std::string& appVersion);
  void postEvent(const std::string& eventId) override;
  void setCustomCrashInfo(const std::string& name, const std::string& reason, const std::string& stack) override;
  std::optional<std::string> lastCrashLog() override;
  void setLastCrashDownLink(const std::optional<std::string>& link) override;
  void postCrashInfoToAnalyze() override;
  std::vector<ServerResult> obtainServerAddress(const std::string& serverUrl, const std::string& appKey,
                                                const std::string& version, const std::string& productId,
                                                const std::string& type) override;
  std::shared_ptr<NSMutableDictionary> updateInformation(const std::string& serverUrl, const std::string& appKey,
                                                         const std::string& curVersion, const std::string& bpartnerId,
                                                         const std::string& language, const std::string& productId,
                                                         bool sendPureJson) override;

  // Called on the agent's thread with each post's path and outcome (tools, tests).
  void setPostObserver(std::function<void(const std::string& path, const CommonReturn&)> observer);
  // Manual clock: moves it on and runs what falls due.
  void advanceClock(int64_t ms);
  // Waits until no task runs and none is queued (manual clock: none is due).
  void waitIdle();
  UMSArchive& archive() { return m_archive; }

 private:
  struct Task {
    int64_t dueMs;
    uint64_t order;
    std::function<void()> work;
  };
  struct Started {
    std::string appKey;
    int32_t policy = 1;
    std::string serverUrl;
    std::string appVersion;
  };

  int64_t nowLocked() const;  // under m_mutex
  const std::string& bundleIdentifier();
  void schedule(int64_t delayMs, std::function<void()> work);
  void workerLoop();
  Started started();
  PostSettings postSettings();
  JsonPostSettings requestSettings();
  // Counts a lookup or update check on its caller's thread, so that the agent's end
  // aborts it and waits for it; false once the agent is ending.
  bool enterRequest();
  void leaveRequest();
  void observe(const std::string& path, const CommonReturn& outcome);
  void archiveClientData(const std::string& resolution);
  void saveErrorLog(const std::string& text);
  void crashStep(int triesLeft);
  void postCrash();

  const UMSAgentSettings m_settings;
  UMSArchive m_archive;
  std::once_flag m_identifierOnce, m_bundleOnce;
  std::string m_identifier, m_bundleIdentifier;  // set once, under their flags

  std::mutex m_mutex;
  std::condition_variable m_wake, m_idle;
  Started m_started;                      // guarded by m_mutex
  std::vector<Task> m_tasks;              // guarded by m_mutex; a heap on (dueMs, order)
  uint64_t m_order = 0;                   // guarded by m_mutex
  int64_t m_manualNowMs = 0;              // guarded by m_mutex
  int m_running = 0;                      // guarded by m_mutex
  int m_requesting = 0;                   // lookups and update checks under way; guarded by m_mutex
  bool m_crashWaiting = false;            // guarded by m_mutex
  bool m_releasing = false;               // guarded by m_mutex; nothing new is queued
  bool m_stopping = false;                // guarded by m_mutex
  std::atomic<bool> m_abort{false};       // posts under way end
  std::function<void(const std::string&, const CommonReturn&)> m_observer;  // guarded by m_mutex
  std::mutex m_crashMutex;  // one crash record or post at a time
  std::vector<std::thread> m_threads;
};

}  // namespace ums
