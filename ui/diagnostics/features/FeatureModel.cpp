/*
 * Builds signed JSON bodies, posts them and keeps the feature tables that come back. Local fetches
 * and device reports are queued as closures by post and run by workerLoop; a network fetch runs on
 * its caller's thread and is counted in m_fetching instead. Requests and completions run without
 * m_mutex, which covers just the shared tables, flags, counters and queue. Releasing the model
 * sets the stop flags, joins the workers and then waits for the fetches to leave.
 */
#include "ui/diagnostics/features/FeatureModel.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "platform/foundation/NSString.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/main_loop.h"
#include "ui/app/GlobalMethods.h"
#include "ui/diagnostics/analytics/UMSCommonUtil.h"
#include "ui/foundation/support/UiLog.h"

namespace {

const char kConfigFeature[] = "config_Feature";
const char kGetNothing[] = "get nothing";
// A flat table of switches holds a few hundred at most. Each entry costs a walk of the
// table (and a log line), so a reply of millions of entries would take hours.
constexpr size_t kMaxNetworkFeatures = 4096;
const std::vector<std::pair<std::string, std::string>> kJsonHeaders = {{"Accept", "application/json"},
                                                                      {"Content-Type", "application/json"}};

Id FeatureText(const std::string& text) { return NSString::from(text); }
Id FeatureInteger(long long value) { return NSNumber::numberWithInteger(value); }

bool IsOfScheme(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// The source's keys are already distinct, so each entry can be appended as a new key without
// looking for an earlier one.
std::shared_ptr<NSMutableDictionary> FeatureCopy(const NSDictionary& dic) {
  auto copy = NSMutableDictionary::make();
  for (const auto& [key, value] : dic.entries()) copy->appendEntryOfNewKey(value, key);
  return copy;
}

}  // namespace

// m_description is built from m_settings, so m_settings has to stay declared before it.
FeatureModel::FeatureModel(FeatureModelSettings settings)
    : m_settings(std::move(settings)), m_description(m_settings.agent, m_settings.hardwareRoot) {
  // At least one worker starts even for a count of zero or less, or queued posts would never run.
  // m_threads is the last member, so the mutex, queue and flags exist before a worker touches
  // them.
  for (int i = 0; i < std::max(1, m_settings.postThreads); ++i) m_threads.emplace_back([this] { workerLoop(); });
}

FeatureModel::~FeatureModel() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Set under the mutex, so a worker cannot test the old value and then go to sleep after the
    // notify.
    m_stopping = true;
    m_queue.clear();
  }
  // Separate from m_stopping because running exchanges poll it through postSettings without taking
  // the mutex.
  m_abort = true;
  m_wake.notify_all();
  // A work under way finishes first, its completion included. The model must therefore not be
  // released from a completion on a worker, which would be joining itself.
  for (std::thread& thread : m_threads) thread.join();
  // A network fetch runs on its caller's thread: it is aborted, and must leave before the
  // model goes.
  std::unique_lock<std::mutex> lock(m_mutex);
  // The count can only fall now: a new fetch reads m_stopping under this mutex and turns back.
  m_idle.wait(lock, [this] { return m_fetching == 0; });
}

// Work arriving after the stop is dropped silently, so the completion of such a local fetch never
// runs; the same holds for queued work the destructor clears.
void FeatureModel::post(std::function<void()> work) {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_stopping) return;
    m_queue.push_back(std::move(work));
  }
  m_wake.notify_one();
}

void FeatureModel::workerLoop() {
  std::unique_lock<std::mutex> lock(m_mutex);
  for (;;) {
    m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
    // Tested before the queue is read, so stopping wins over work still waiting.
    if (m_stopping) return;
    std::function<void()> work = std::move(m_queue.front());
    m_queue.pop_front();
    // Raised in the same hold of the lock as the pop; otherwise waitIdle could see an empty queue
    // and no running work while this one was about to start.
    ++m_running;
    lock.unlock();
    // Runs unlocked, since the local fetch's closure takes m_mutex itself to store its result.
    work();
    lock.lock();
    --m_running;
    m_idle.notify_all();
  }
}

// Covers queued posts only, not network fetches on their callers' threads. Called from inside a
// work it would wait for itself, as m_running counts that work.
void FeatureModel::waitIdle() {
  std::unique_lock<std::mutex> lock(m_mutex);
  m_idle.wait(lock, [this] { return m_stopping || (m_running == 0 && m_queue.empty()); });
}

ums::JsonPostSettings FeatureModel::postSettings() {
  ums::JsonPostSettings settings;
  settings.timeoutMs = m_settings.postTimeoutMs;
  settings.extraCaFile = m_settings.extraCaFile;
  // The test captures this, so the model has to outlive each exchange; the destructor's join and
  // its wait on m_fetching see to that.
  settings.stopping = [this] { return m_abort.load(); };
  settings.sent = m_settings.sent;
  return settings;
}

int64_t FeatureModel::currentTime() {
  if (m_settings.clockMs) return m_settings.clockMs();
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::string FeatureModel::reportAddress() {
  // A stored default that is empty counts as unset and falls through to the build setting.
  if (auto address = NSUserDefaults::standardUserDefaults().stringForKey("ANALYSIS_POST_DEVICES")) {
    if (!address->utf8().empty()) return address->utf8();
  }
  return GlobalMethods::buildSetting("AnalysisPostDevices");
}

EventInfoObj FeatureModel::eventInfo(int64_t timestampMs) {
  // The date helper is given seconds: 1500 ms is passed as 1.5.
  return {"POST_CLIENT_DATA", ums::UMSCommonUtil::getDateStr(double(timestampMs) / 1000.0)};
}

// The moment is a parameter, not read from the clock here, so the sign and the "timestamp" member
// come from the same value.
ums::JsonContent FeatureModel::networkContent(const LocalFeatureJSONModel& model, int64_t timestampMs) {
  // strtoll gives 0 for a partner id that does not start with a number and stops at the first
  // other character, so "12ab" is sent as 12.
  return {{"appkey", FeatureText(model.appKey)},
          {"version", FeatureText(model.version)},
          {"sign", FeatureText(ums::UMSCommonUtil::creatSign(model.appKey, model.version, timestampMs))},
          {"bpartnerId", FeatureInteger(std::strtoll(model.bpartnerId.c_str(), nullptr, 10))},
          {"timestamp", FeatureInteger(timestampMs)},
          {"configVersion", FeatureText(model.configVersion)},
          {"productId", FeatureText(model.productId)}};
}

ums::JsonContent FeatureModel::localContent(const LocalFeatureJSONModel& model, int64_t timestampMs) {
  int32_t version = 0;
  {
    // The version is copied in a scope of its own, so the lock is gone before the device
    // description goes off to read the machine.
    std::lock_guard<std::mutex> lock(m_mutex);
    version = m_localFeatureVersion;
  }
  return {{"appkey", FeatureText(model.appKey)},
          {"version", FeatureText(model.version)},
          {"featureVersion", FeatureInteger(version)},
          {"deviceParams", m_description.getDeviceParamsModel()},
          {"sign", FeatureText(ums::UMSCommonUtil::creatSign(model.appKey, model.version, timestampMs))},
          {"timestamp", FeatureInteger(timestampMs)}};
}

ums::JsonContent FeatureModel::deviceReportContent(const LocalFeatureJSONModel& model, int64_t timestampMs) {
  // The event's time and the "timestamp" member are the same moment, once as date text and once in
  // milliseconds.
  const EventInfoObj event = eventInfo(timestampMs);
  auto eventDic = NSMutableDictionary::make();
  eventDic->setObject(FeatureText(event.code), FeatureText("code"));
  eventDic->setObject(FeatureText(event.time), FeatureText("time"));
  auto meetingDic = NSMutableDictionary::make();
  meetingDic->setObject(FeatureText(model.meetingObj.meetingStatus), FeatureText("meetingStatus"));
  meetingDic->setObject(FeatureInteger(model.meetingObj.bpartnerId), FeatureText("bpartnerId"));
  return {{"appkey", FeatureText(model.appKey)},
          {"version", FeatureText(model.version)},
          {"sign", FeatureText(ums::UMSCommonUtil::creatSign(model.appKey, model.version, timestampMs))},
          {"timestamp", FeatureInteger(timestampMs)},
          {"device", m_description.getDeviceParamsModel()},
          {"event", eventDic},
          {"meeting", meetingDic}};
}

bool FeatureModel::NetworkFeaturesOfReply(const Id& reply, NSMutableDictionary& features) {
  features.removeAllObjects();
  const auto dic = std::dynamic_pointer_cast<NSDictionary>(reply);
  // A cast of a null pointer gives null, so a missing reply, one that is no dictionary and a
  // "result" that is no list all end in the same false, with the features already emptied.
  const auto list = dic ? std::dynamic_pointer_cast<NSArray>(dic->objectForKey("result")) : nullptr;
  if (!list || list->count() == 0) return false;
  // With 5000 entries the log names 904 left out and the loop reads 4096.
  if (list->count() > kMaxNetworkFeatures)
    UiLogLine("network features: %zu entries past the first %zu left out", list->count() - kMaxNetworkFeatures,
              kMaxNetworkFeatures);
  for (size_t i = 0; i < std::min(list->count(), kMaxNetworkFeatures); ++i) {
    const Id& item = list->items()[i];
    const auto entry = std::dynamic_pointer_cast<NSDictionary>(item);
    const Id code = entry ? entry->objectForKey("code") : nullptr;
    // Skipped entries still count towards the limit, and a list made up only of them returns true
    // with an empty table.
    if (!code) continue;
    const Id value = entry->objectForKey("value");
    const std::string text = value ? value->description() : "(null)";
    features.setObject(FeatureText(text), FeatureText(code->description()));
    UiLogLine("网络特性 %s ：%s", code->description().c_str(), text.c_str());
  }
  return true;
}

bool FeatureModel::isFetchNetwork() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_fetchedNetwork;
}

void FeatureModel::setLocalFeatureVersion(int32_t version) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_localFeatureVersion = version;
}

void FeatureModel::obtainNetworkFeatureWith(const LocalFeatureJSONModel& model, Completion completion) {
  // The fetch waits up to 120 s: the windows must not wait with it.
  if (platform::ProcessMainLoop().IsMainThread()) {
    UiLogLine("network features refused on the main thread");
    if (completion) completion(nullptr, "refused on the main thread");
    return;
  }
  // The stop flag is read and the count raised in one hold of the lock, so either this fetch sees
  // the stop or the destructor sees the fetch. The completion is called after the lock is
  // released, so it may call back into the model.
  bool ending = false;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    ending = m_stopping;
    if (!ending) ++m_fetching;
  }
  if (ending) {
    if (completion) completion(nullptr, "the feature model is ending");
    return;
  }
  // Lowers the count on every way out, after the completion has returned, so a completion must not
  // release the model. The notify is made with the lock held: the waiting destructor cannot go on
  // and destroy m_idle before the call is over.
  struct Leave {
    FeatureModel& model;
    ~Leave() {
      std::lock_guard<std::mutex> lock(model.m_mutex);
      --model.m_fetching;
      model.m_idle.notify_all();
    }
  } leave{*this};
  const ums::JsonPostOutcome outcome =
      ums::UMSServerRequests::postWithServerUrl(model.url, networkContent(model, currentTime()), kJsonHeaders, "",
                                                postSettings());
  // Read outside the lock: the reply is the server's, and readers of the features wait
  // only for the swap.
  auto fresh = NSMutableDictionary::make();
  const bool fetched = NetworkFeaturesOfReply(outcome.reply, *fresh);
  std::string error = outcome.error;
  // An answer without a usable list is reported as kGetNothing; when no answer came, the outcome's
  // own text stays.
  if (!fetched && outcome.replied) error = kGetNothing;
  // A failed fetch hands over nothing, so the caller keeps the features it applied.
  std::shared_ptr<NSMutableDictionary> features = fetched || error.empty() ? FeatureCopy(*fresh) : nullptr;
  {
    // Table and flag change in one hold of the lock. The completion's copy is made above, because
    // the move leaves fresh null.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_networkFeature = std::move(fresh);
    m_fetchedNetwork = fetched;
  }
  if (completion) completion(features, error);
}

void FeatureModel::obtainLocalFeatureWith(const LocalFeatureJSONModel& model, Completion completion) {
  // Built now, on the calling thread: a post that waits in the queue keeps the time, sign and
  // feature version of this call, whatever setLocalFeatureVersion sets later.
  const ums::JsonContent content = localContent(model, currentTime());
  post([this, url = model.url, content, completion = std::move(completion)] {
    const ums::JsonPostOutcome outcome =
        ums::UMSServerRequests::postWithServerUrl(url, content, kJsonHeaders, "", postSettings());
    // Without an answer the stored local features stay as they were; an answer lacking a "result"
    // dictionary replaces them with null below.
    if (!outcome.replied) {
      if (completion) completion(nullptr, outcome.error);
      return;
    }
    const auto reply = std::dynamic_pointer_cast<NSDictionary>(outcome.reply);
    const auto result = reply ? std::dynamic_pointer_cast<NSDictionary>(reply->objectForKey("result")) : nullptr;
    std::shared_ptr<NSMutableDictionary> kept = result ? FeatureCopy(*result) : nullptr;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_localFeature = kept;
    }
    // The lock is released by now, so the completion may call saveFeatureToLocal or the other
    // members that take it.
    if (completion) completion(kept, kept ? std::string() : std::string(kGetNothing));
  });
}

// When nothing is stored, the features in memory are left alone. The caller gets a second copy, so
// entries it adds or removes do not reach m_localFeature.
std::shared_ptr<NSMutableDictionary> FeatureModel::obtainLocalFeature() {
  const auto stored = NSUserDefaults::standardUserDefaults().dictionaryForKey(kConfigFeature);
  if (!stored) return nullptr;
  auto copy = FeatureCopy(*stored);
  std::lock_guard<std::mutex> lock(m_mutex);
  m_localFeature = copy;
  return FeatureCopy(*copy);
}

// The table is copied under the lock and written to the defaults outside it. With no features, or
// an empty table, it returns false and leaves the earlier stored entry in place.
bool FeatureModel::saveFeatureToLocal() {
  std::shared_ptr<NSMutableDictionary> local;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_localFeature) local = FeatureCopy(*m_localFeature);
  }
  if (!local || local->count() == 0) return false;
  NSUserDefaults& defaults = NSUserDefaults::standardUserDefaults();
  defaults.removeObjectForKey(kConfigFeature);
  defaults.setObject(local, kConfigFeature);
  return true;
}

// Network features are not touched, and a local fetch still queued or under way can fill
// m_localFeature again afterwards.
void FeatureModel::clearFeature() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_localFeature = nullptr;
  }
  NSUserDefaults::standardUserDefaults().removeObjectForKey(kConfigFeature);
}

std::shared_ptr<NSDictionary> FeatureModel::obtainNetworkFeature() {
  std::lock_guard<std::mutex> lock(m_mutex);
  // m_networkFeature is never null: it starts as an empty table and a fetch replaces it with
  // another table, so only the count needs a test.
  if (m_networkFeature->count() == 0) return nullptr;
  return FeatureCopy(*m_networkFeature);
}

void FeatureModel::uploadDeviceInfosWithModel(const LocalFeatureJSONModel& model) {
  const std::string url = model.url.empty() ? reportAddress() : model.url;
  if (url.empty()) {
    UiLogLine("device report: no collector address");
    return;
  }
  if (!IsOfScheme(url, "https://") && !IsOfScheme(url, "http://")) {
    UiLogLine("device report: address without http or https refused");
    return;
  }
  LocalFeatureJSONModel kept = model;
  // The closure holds copies, as the caller's model may be gone when a worker runs it. Unlike the
  // local fetch, the body is built on the worker, so its time and sign are those of the sending
  // and the machine is read off the calling thread.
  post([this, url, kept] {
    const ums::JsonPostOutcome outcome = ums::UMSServerRequests::postWithServerUrl(
        url, deviceReportContent(kept, currentTime()), kJsonHeaders, "", postSettings());
    // The log line goes by whether a reply object came, not by what it says; the caller is told
    // nothing.
    UiLogLine(outcome.reply ? "设备信息上传分析成功" : "设备信息上传分析失败");
  });
}
