/*
 * Runs the analytics posts as timed tasks on a few threads and archives what the policy or a
 * negative flag holds back. schedule fills m_tasks; workerLoop takes the earliest due task, runs
 * it outside m_mutex and signals m_idle, on which waitIdle and the destructor wait. A crash is
 * stored by setCustomCrashInfo, waits for its link in crashStep and is sent and cleared by
 * postCrash. Lookups and update checks run on their caller's thread and are only counted. The
 * mutexes are not recursive: m_crashMutex is taken before m_mutex, and code holding m_mutex must
 * not call schedule, started or observe.
 */
#include "ui/diagnostics/analytics/UMSAgent.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "platform/main_loop.h"
#include "platform/paths.h"
#include "ui/diagnostics/analytics/UMSCommonUtil.h"
#include "ui/diagnostics/analytics/UMSDao.h"
#include "ui/foundation/support/UiLog.h"

namespace ums {
namespace {

// The standard heap keeps its greatest element in front, so "greater" here means later and the
// front is the next task due. Equal times fall back to the queueing order: of two tasks due at
// 3000, order 4 runs before order 5.
bool Later(const auto& a, const auto& b) { return a.dueMs != b.dueMs ? a.dueMs > b.dueMs : a.order > b.order; }

}  // namespace

UMSAgent::UMSAgent(UMSAgentSettings settings)
    : m_settings(std::move(settings)),
      m_archive(m_settings.storePath.empty() ? UMSArchive::defaultPath() : m_settings.storePath,
                m_settings.keepRecords) {
  // The threads start in the body, when every member they use is already constructed. A setting of
  // 0 or less still gives one worker, without which no task would run.
  for (int i = 0; i < std::max(1, m_settings.postThreads); ++i) m_threads.emplace_back([this] { workerLoop(); });
}

UMSAgent::~UMSAgent() {
  {
    // Posts due now (the launch's client data and events) get a moment to finish; waits
    // for a later time end, their crash kept for the next launch.
    std::unique_lock<std::mutex> lock(m_mutex);
    // From here schedule drops new work, so a running crashStep cannot queue its next wait and
    // prolong the release.
    m_releasing = true;
    m_idle.wait_for(lock, std::chrono::milliseconds(m_settings.releaseGraceMs), [this] {
      return m_running == 0 && (m_tasks.empty() || m_tasks.front().dueMs > nowLocked());
    });
    m_stopping = true;
  }
  // Set after the grace period, so that posts due by then had their chance to end normally before
  // the stopping callbacks turn true.
  m_abort = true;
  m_wake.notify_all();
  for (std::thread& thread : m_threads) thread.join();
  std::unique_lock<std::mutex> lock(m_mutex);
  // Requests run on their callers' threads and cannot be joined. They use this object until
  // leaveRequest, so it must outlive them.
  m_idle.wait(lock, [this] { return m_requesting == 0; });
}

// Needs m_mutex because m_manualNowMs is guarded by it. The steady clock keeps due times
// unaffected by changes to the wall clock.
int64_t UMSAgent::nowLocked() const {
  if (m_settings.manualClock) return m_manualNowMs;
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void UMSAgent::schedule(int64_t delayMs, std::function<void()> work) {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_stopping || m_releasing) return;
    m_tasks.push_back({nowLocked() + delayMs, m_order++, std::move(work)});
    std::push_heap(m_tasks.begin(), m_tasks.end(), [](const Task& a, const Task& b) { return Later(a, b); });
  }
  m_wake.notify_one();
}

void UMSAgent::workerLoop() {
  std::unique_lock<std::mutex> lock(m_mutex);
  for (;;) {
    if (m_stopping) return;
    if (m_tasks.empty()) {
      m_wake.wait(lock);
      continue;
    }
    const int64_t wait = m_tasks.front().dueMs - nowLocked();
    if (wait > 0) {
      // The manual clock moves only by advanceClock, which wakes every worker.
      if (m_settings.manualClock) m_wake.wait(lock);
      else m_wake.wait_for(lock, std::chrono::milliseconds(wait));
      continue;
    }
    std::pop_heap(m_tasks.begin(), m_tasks.end(), [](const Task& a, const Task& b) { return Later(a, b); });
    Task task = std::move(m_tasks.back());
    m_tasks.pop_back();
    // Counted before the lock is released; otherwise waitIdle could see an empty queue and no
    // running task while this one is about to start.
    ++m_running;
    lock.unlock();
    // Runs without the lock because tasks call schedule, started and observe, which take it
    // themselves.
    task.work();
    lock.lock();
    --m_running;
    m_idle.notify_all();
  }
}

// Returns only when everything due at the new time has run. Delays count from that new time: with
// a step due at 3000, one advance by 6000 runs it and queues the next for 9000, while two advances
// by 3000 run two steps.
void UMSAgent::advanceClock(int64_t ms) {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_manualNowMs += ms;
  }
  m_wake.notify_all();
  waitIdle();
}

// On the steady clock this also waits for tasks due later, such as a crash wait. It must not be
// called from a task or an observer, whose own task keeps m_running above 0.
void UMSAgent::waitIdle() {
  std::unique_lock<std::mutex> lock(m_mutex);
  m_idle.wait(lock, [this] {
    if (m_running > 0) return false;
    if (m_tasks.empty()) return true;
    if (!m_settings.manualClock) return false;
    return m_tasks.front().dueMs > m_manualNowMs;
  });
}

UMSAgent::Started UMSAgent::started() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_started;
}

PostSettings UMSAgent::postSettings() {
  PostSettings settings;
  settings.timeoutMs = m_settings.postTimeoutMs;
  settings.extraCaFile = m_settings.extraCaFile;
  settings.stopping = [this] { return m_abort.load(); };
  return settings;
}

void UMSAgent::setPostObserver(std::function<void(const std::string&, const CommonReturn&)> observer) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_observer = std::move(observer);
}

void UMSAgent::observe(const std::string& path, const CommonReturn& outcome) {
  std::function<void(const std::string&, const CommonReturn&)> observer;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Copied under the lock and called outside it, so an observer may call back into the agent.
    // One being replaced can still receive an outcome already on its way.
    observer = m_observer;
  }
  if (observer) observer(path, outcome);
}

std::string UMSAgent::getUMSUUID() {
  // Once stored the identifier never changes: read it once.
  std::call_once(m_identifierOnce, [this] { m_identifier = UMSCommonUtil::getUMSUDID(); });
  return m_identifier;
}

const std::string& UMSAgent::bundleIdentifier() {
  std::call_once(m_bundleOnce, [this] { m_bundleIdentifier = UMSCommonUtil::bundleIdentifier(); });
  return m_bundleIdentifier;
}

std::string UMSAgent::getSystemVersion() { return UMSCommonUtil::getSystemVersion(); }

void UMSAgent::configure(const std::string& appKey, int32_t reportPolicy, const std::string& serverUrl,
                         const std::string& appVersion) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_started = {appKey, reportPolicy, serverUrl, appVersion};
}

void UMSAgent::startWithAppKey(const std::string& appKey, int32_t reportPolicy, const std::string& serverUrl,
                               const std::string& appVersion, bool) {
  configure(appKey, reportPolicy, serverUrl, appVersion);
  // The resolution is read while the capture is built, on the calling thread; only the finished
  // text goes to the worker. configure comes first because the task reads what it stored.
  schedule(0, [this, resolution = UMSCommonUtil::mainScreenResolution()] { archiveClientData(resolution); });
}

void UMSAgent::archiveClientData(const std::string& resolution) {
  const Started start = started();
  auto data = UMSCommonUtil::getDeviceInfo(start.appVersion, resolution);
  if (start.policy == 1) {
    m_archive.appendClientData(data);
    return;
  }
  const CommonReturn outcome = UMSDao::postClient(start.appKey, *data, start.serverUrl, postSettings());
  // Only a negative flag puts the record into the archive; any outcome is still observed.
  if (outcome.flag < 0) m_archive.appendClientData(data);
  observe("/postClientData", outcome);
}

void UMSAgent::postEvent(const std::string& eventId) {
  const Started start = started();
  auto event = std::make_shared<Event>();
  event->event_id = NewText(eventId);
  event->activity = NewText(bundleIdentifier());
  event->label = NewText("");
  event->time = NewText(UMSCommonUtil::getCurrentTime());
  event->acc = 1;
  event->version = NewText(start.appVersion);
  event->deviceId = NewText(getUMSUUID());
  if (start.policy == 1) {
    m_archive.appendEvent(event);
    return;
  }
  // The task carries its own copy of the start values, so a later configure does not redirect an
  // event already queued. The event's time is likewise that of the call, not of the post.
  schedule(0, [this, event, start] {
    const CommonReturn outcome = UMSDao::postEvent(start.appKey, *event, start.serverUrl, postSettings());
    if (outcome.flag < 0) m_archive.appendEvent(event);
    observe("/postEvent", outcome);
  });
}

void UMSAgent::setCustomCrashInfo(const std::string& name, const std::string& reason, const std::string& stack) {
  // Held over both writes, since postCrash needs the error log and the exception together.
  // postCrash holds it during its post too, so this call can wait for that post, and a new crash
  // is not deleted along with the one just sent.
  std::lock_guard<std::mutex> crash(m_crashMutex);
  saveErrorLog("exception:" + name + "\nreason:" + reason + "\nstacksInfo:" + stack);
  m_archive.setDictionary(kLastCrashException, {{"reason", reason}, {"name", name}, {"callStackSymbols", stack}});
}

void UMSAgent::saveErrorLog(const std::string& text) {
  const Started start = started();
  auto log = std::make_shared<ErrorLog>();
  log->stackTrace = NewText(text);
  log->appkey = NewText(start.appKey);
  log->version = NewText(start.appVersion);
  log->time = NewText(UMSCommonUtil::getCurrentTime());
  log->activity = NewText(bundleIdentifier());
  log->osVersion = NewText(getSystemVersion());
  log->deviceId = NewText(getUMSUUID());
  m_archive.appendErrorLog(log);
  // A readable copy under its own key. postCrash does not remove it, so lastCrashLog still answers
  // after the crash was sent.
  m_archive.setText(kLastCrash, text + "\n" + start.appKey + "\n" + start.appVersion + "\n" + Utf8(log->time) +
                                    "\n" + Utf8(log->activity));
}

std::optional<std::string> UMSAgent::lastCrashLog() { return m_archive.text(kLastCrash); }

void UMSAgent::setLastCrashDownLink(const std::optional<std::string>& link) {
  // An empty link is stored as well and counts as present for crashStep; only none takes the key
  // away.
  if (link) m_archive.setText(kLastCrashDownloadUrl, *link);
  else m_archive.remove(kLastCrashDownloadUrl);
}

void UMSAgent::postCrashInfoToAnalyze() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    // A wait under way already posts the stored crash once its link is there.
    if (m_crashWaiting) return;
    m_crashWaiting = true;
  }
  schedule(0, [this] { crashStep(std::max(1, m_settings.crashLinkTries)); });
}

void UMSAgent::crashStep(int triesLeft) {
  // Both parts must be there. After a successful post both are gone, so a further request ends
  // here without posting.
  const bool stored = m_archive.dictionary(kLastCrashException).has_value() && !m_archive.errorLogs().empty();
  if (!stored) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_crashWaiting = false;
    return;
  }
  const auto link = m_archive.text(kLastCrashDownloadUrl);
  if (link) {
    // m_crashWaiting stays set until the post has ended, so a request made meanwhile does not
    // queue a second one.
    postCrash();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_crashWaiting = false;
    return;
  }
  // With the defaults, the checks fall at about 0, 3 and so on up to 57 s, the twentieth with
  // triesLeft 1; the failure is then reported one step later, at about 60 s.
  if (triesLeft <= 1) {
    schedule(m_settings.crashLinkStepMs, [this] {
      UiLogLine("UMS: no download link for the crash report; it is kept for the next launch");
      observe("/postCrashInfo", CommonReturn{});
      std::lock_guard<std::mutex> lock(m_mutex);
      m_crashWaiting = false;
    });
    return;
  }
  schedule(m_settings.crashLinkStepMs, [this, triesLeft] { crashStep(triesLeft - 1); });
}

void UMSAgent::postCrash() {
  std::lock_guard<std::mutex> crash(m_crashMutex);
  const Started start = started();
  const auto logs = m_archive.errorLogs();
  const auto exception = m_archive.dictionary(kLastCrashException);
  if (logs.empty() || !exception) return;
  CrashDetails details{*exception, m_archive.text(kLastCrashDownloadUrl).value_or("")};
  const CommonReturn outcome =
      UMSDao::postErrorLogA(start.appKey, start.appVersion, *logs.front(), details, start.serverUrl, postSettings());
  // The flag alone is not enough: a reply that could not be read leaves it at 0, which would pass
  // as success and delete an unsent crash.
  if (outcome.replied && outcome.flag >= 0) {
    m_archive.remove(kErrorLog);
    m_archive.remove(kLastCrashException);
    m_archive.remove(kLastCrashDownloadUrl);
    const std::string documents =
        m_settings.documentsDir.empty() ? platform::DocumentsDir() : m_settings.documentsDir;
    std::error_code error;
    // The folder name is appended as it is, so the documents path must end in a separator. The
    // error_code form is used because an exception leaving a worker thread would end the process.
    std::filesystem::remove_all(documents + "CrashReporter", error);
    UiLogLine("UMS: the crash was sent");
  } else {
    UiLogLine("UMS: the crash post was not taken (flag %d); it is kept for the next launch", outcome.flag);
  }
  observe("/postCrashInfo", outcome);
}

bool UMSAgent::enterRequest() {
  std::lock_guard<std::mutex> lock(m_mutex);
  // Test and count share one lock: the destructor either sees this request and waits for it, or
  // the request is refused.
  if (m_stopping || m_releasing) return false;
  ++m_requesting;
  return true;
}

void UMSAgent::leaveRequest() {
  std::lock_guard<std::mutex> lock(m_mutex);
  --m_requesting;
  // Notified under the lock, so the destructor cannot see the count reach 0 and destroy m_idle
  // before this call is done with it.
  m_idle.notify_all();
}

JsonPostSettings UMSAgent::requestSettings() {
  JsonPostSettings settings;
  settings.timeoutMs = m_settings.postTimeoutMs;
  settings.extraCaFile = m_settings.extraCaFile;
  settings.stopping = [this] { return m_abort.load(); };
  return settings;
}

std::vector<ServerResult> UMSAgent::obtainServerAddress(const std::string& serverUrl, const std::string& appKey,
                                                        const std::string& version, const std::string& productId,
                                                        const std::string& type) {
  // A lookup waits up to its time-out: the windows must not wait with it.
  if (platform::ProcessMainLoop().IsMainThread()) {
    UiLogLine("UMS: server-address lookup refused on the main thread");
    return {};
  }
  // Each true from enterRequest needs exactly one leaveRequest, or the destructor waits without
  // end.
  if (!enterRequest()) return {};
  auto results = UMSServerRequests::obtainServerAddress(serverUrl, appKey, version, productId, type, requestSettings());
  leaveRequest();
  return results;
}

std::shared_ptr<NSMutableDictionary> UMSAgent::updateInformation(const std::string& serverUrl,
                                                                 const std::string& appKey,
                                                                 const std::string& curVersion,
                                                                 const std::string& bpartnerId,
                                                                 const std::string& language,
                                                                 const std::string& productId, bool sendPureJson) {
  if (platform::ProcessMainLoop().IsMainThread()) {
    UiLogLine("UMS: update check refused on the main thread");
    return NSMutableDictionary::make();
  }
  // Text without a leading number gives partner 0; "42x" gives 42.
  const uint64_t partner = std::strtoull(bpartnerId.c_str(), nullptr, 10);
  if (!enterRequest()) return NSMutableDictionary::make();
  auto reply = UMSServerRequests::updateInformation(serverUrl, appKey, curVersion, partner, language, productId,
                                                    sendPureJson, requestSettings());
  leaveRequest();
  return reply;
}

}  // namespace ums
