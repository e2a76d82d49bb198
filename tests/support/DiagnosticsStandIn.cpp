#include "tests/support/DiagnosticsStandIn.h"

#include <atomic>
#include <cstdio>
#include <ctime>
#include <filesystem>

#include "platform/foundation/JsonValues.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSUserDefaults.h"

namespace testsupport {
namespace {

const char kConfigFeature[] = "config_Feature";

std::shared_ptr<NSMutableDictionary> MutableCopy(const NSDictionary& dic) {
  auto copy = NSMutableDictionary::make();
  for (const auto& [key, value] : dic.entries()) copy->setObject(value, key);
  return copy;
}

// A report whose fields are recorded by the stand-in.
class RecordedReport final : public IReportDataSource {
 public:
  explicit RecordedReport(std::function<void(std::string)> record) : m_record(std::move(record)) {}
  void set(Field field, const std::string& value) override {
    m_record("report.set(" + std::to_string(static_cast<int>(field)) + "," + value + ")");
  }
  std::string time() override { return "1970-01-01 00:00:00"; }
  std::string osinfo() override { return "Linux"; }
  std::string productid() override { return {}; }
  std::string product() override { return {}; }
  std::string version() override { return {}; }
  std::string runinfo() override { return ";"; }
  std::vector<std::string> device() override { return {"microphone", "speaker", "camera"}; }
  void runInfo() override { m_record("report.runInfo()"); }

 private:
  std::function<void(std::string)> m_record;
};

}  // namespace

DiagnosticsStandIn::DiagnosticsStandIn() = default;

void DiagnosticsStandIn::JoinReplies() {
  std::vector<std::thread> replies;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    replies.swap(m_replies);
  }
  for (auto& thread : replies) thread.join();
}

DiagnosticsStandIn::~DiagnosticsStandIn() {
  JoinReplies();
  if (DiagnosticsServices::analyticsAgent() == this) DiagnosticsServices::setAnalyticsAgent(nullptr);
  if (DiagnosticsServices::featureModel() == this) DiagnosticsServices::setFeatureModel(nullptr);
  if (DiagnosticsServices::ftpUpload() == this) DiagnosticsServices::setFtpUpload(nullptr);
  if (DiagnosticsServices::uploadLogTool() == this) {
    DiagnosticsServices::setUploadLogTool(nullptr);
    DiagnosticsServices::setReportDataSourceMaker(nullptr);
  }
}

void DiagnosticsStandIn::Install() {
  DiagnosticsServices::setAnalyticsAgent(this);
  DiagnosticsServices::setFeatureModel(this);
  DiagnosticsServices::setFtpUpload(this);
  DiagnosticsServices::setUploadLogTool(this);
  DiagnosticsServices::setReportDataSourceMaker(
      [this] { return std::make_unique<RecordedReport>([this](std::string call) { Record(std::move(call)); }); });
}

std::vector<std::string> DiagnosticsStandIn::Calls() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_calls;
}

void DiagnosticsStandIn::Record(std::string call) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_calls.push_back(std::move(call));
}

std::string DiagnosticsStandIn::getUMSUUID() {
  Record("getUMSUUID()");
  return "00000000-0000-4000-8000-000000000000";
}

void DiagnosticsStandIn::startWithAppKey(const std::string& appKey, int32_t reportPolicy, const std::string& serverUrl,
                                         const std::string& appVersion, bool handleException) {
  Record("startWithAppKey(" + appKey + "," + std::to_string(reportPolicy) + "," + serverUrl + "," + appVersion + "," +
         (handleException ? "YES" : "NO") + ")");
}

void DiagnosticsStandIn::postEvent(const std::string& eventId) { Record("postEvent(" + eventId + ")"); }

void DiagnosticsStandIn::setCustomCrashInfo(const std::string& name, const std::string& reason,
                                            const std::string& stack) {
  Record("setCustomCrashInfo(" + name + "," + reason + "," + stack + ")");
  // A new last-crash text each call, as the agent stamps it with the current time.
  static std::atomic<uint64_t> stamp{0};
  NSUserDefaults::standardUserDefaults().setObject(
      NSString::from(name + "|" + reason + "|" + std::to_string(NSDate::now()) + "#" + std::to_string(++stamp)),
      "JWUMS_LastCrash");
}

std::optional<std::string> DiagnosticsStandIn::lastCrashLog() {
  Record("lastCrashLog()");
  const auto text = NSUserDefaults::standardUserDefaults().stringForKey("JWUMS_LastCrash");
  if (!text) return std::nullopt;
  return text->utf8();
}

void DiagnosticsStandIn::setLastCrashDownLink(const std::optional<std::string>& link) {
  Record("setLastCrashDownLink(" + link.value_or("nil") + ")");
}

void DiagnosticsStandIn::postCrashInfoToAnalyze() { Record("postCrashInfoToAnalyze()"); }

std::vector<ServerResult> DiagnosticsStandIn::obtainServerAddress(const std::string& serverUrl, const std::string&,
                                                                  const std::string&, const std::string&,
                                                                  const std::string& type) {
  Record("obtainServerAddress(" + serverUrl + "," + type + ")");
  return {};
}

std::shared_ptr<NSMutableDictionary> DiagnosticsStandIn::updateInformation(const std::string& serverUrl,
                                                                           const std::string&, const std::string&,
                                                                           const std::string&, const std::string&,
                                                                           const std::string&, bool) {
  Record("updateInformation(" + serverUrl + ")");
  return NSMutableDictionary::make();
}

bool DiagnosticsStandIn::isFetchNetwork() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_fetchedNetwork;
}

void DiagnosticsStandIn::setLocalFeatureVersion(int32_t version) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_localFeatureVersion = version;
}

void DiagnosticsStandIn::obtainLocalFeatureWith(const LocalFeatureJSONModel& model, Completion completion) {
  Record("obtainLocalFeatureWith(" + model.url + ")");
  std::lock_guard<std::mutex> lock(m_mutex);
  m_replies.emplace_back([completion = std::move(completion)] {
    if (completion) completion(nullptr, "the stand-in fetches no features");
  });
}

void DiagnosticsStandIn::obtainNetworkFeatureWith(const LocalFeatureJSONModel& model, Completion completion) {
  Record("obtainNetworkFeatureWith(" + model.url + ")");
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_networkFeature = nullptr;
    m_fetchedNetwork = false;
  }
  if (completion) completion(nullptr, "the stand-in fetches no features");
}

std::shared_ptr<NSMutableDictionary> DiagnosticsStandIn::obtainLocalFeature() {
  const auto stored = NSUserDefaults::standardUserDefaults().dictionaryForKey(kConfigFeature);
  if (!stored) return nullptr;
  auto copy = MutableCopy(*stored);
  std::lock_guard<std::mutex> lock(m_mutex);
  m_localFeature = copy;
  return copy;
}

bool DiagnosticsStandIn::saveFeatureToLocal() {
  std::shared_ptr<NSMutableDictionary> local;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    local = m_localFeature;
  }
  if (!local || local->count() == 0) return false;
  NSUserDefaults::standardUserDefaults().setObject(local, kConfigFeature);
  return true;
}

void DiagnosticsStandIn::clearFeature() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_localFeature = nullptr;
  }
  NSUserDefaults::standardUserDefaults().removeObjectForKey(kConfigFeature);
}

std::shared_ptr<NSDictionary> DiagnosticsStandIn::obtainNetworkFeature() {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (!m_networkFeature || m_networkFeature->count() == 0) return nullptr;
  return m_networkFeature;
}

void DiagnosticsStandIn::uploadDeviceInfosWithModel(const LocalFeatureJSONModel& model) {
  Record("uploadDeviceInfosWithModel(" + model.url + "," + model.meetingObj.meetingStatus + "," +
         std::to_string(model.meetingObj.bpartnerId) + ")");
}

void DiagnosticsStandIn::setUserName(const std::string& name) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_ftpUser = name;
}

void DiagnosticsStandIn::setUserPwd(const std::string& password) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_ftpPassword = password;
}

void DiagnosticsStandIn::setFinishBlock(std::function<void(bool)> finish) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_finish = std::move(finish);
}

void DiagnosticsStandIn::Finish(bool ok) {
  std::function<void(bool)> finish;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    finish = m_finish;
  }
  if (finish) finish(ok);
}

namespace {

std::string WithSlash(std::string url) {
  if (url.empty() || url.back() != '/') url += '/';
  return url;
}

}  // namespace

platform::FtpAccount DiagnosticsStandIn::FtpAccount() {
  std::lock_guard<std::mutex> lock(m_mutex);
  platform::FtpAccount account;
  account.user = m_ftpUser;
  account.password = m_ftpPassword;
  account.timeoutMs = m_timeoutMs;
  // The stand-in reports to the tests' own vsftpd, which has no TLS.
  account.plain = true;
  return account;
}

void DiagnosticsStandIn::startCreateDir(const std::string& baseUrl, const std::string& folder) {
  Finish(platform::FtpCreateFolder(WithSlash(baseUrl) + WithSlash(folder), FtpAccount()).ok);
}

void DiagnosticsStandIn::startSendFile(const std::string& folderUrl, const std::string& localPath) {
  Finish(platform::FtpSendFile(folderUrl, localPath, FtpAccount()).ok);
}

void DiagnosticsStandIn::removeLocalReportZipFile() { Record("removeLocalReportZipFile()"); }

void DiagnosticsStandIn::setCallback(std::function<void(bool)> callback) {
  Record(std::string("setCallback(") + (callback ? "handler" : "nil") + ")");
}

void DiagnosticsStandIn::setStop(bool stop) { Record("setStop(" + std::to_string(stop) + ")"); }

void DiagnosticsStandIn::setAddresses(const std::optional<std::vector<ServerAddresses>>& addresses) {
  Record("setAddresses(" + (addresses ? std::to_string(addresses->size()) : std::string("nil")) + ")");
}

void DiagnosticsStandIn::uploadLogWithCallback(std::function<void(bool)> callback) {
  Record("uploadLogWithCallback()");
  UploadScript script;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_uploads;
    script = m_uploadScript;
    if (script == UploadScript::kHold) {
      m_heldUploads.push_back(std::move(callback));
      return;
    }
  }
  if (callback) callback(script == UploadScript::kSucceed);
}

void DiagnosticsStandIn::ScriptUpload(UploadScript script) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_uploadScript = script;
}

void DiagnosticsStandIn::FinishUploads(bool ok, bool fromThread) {
  std::vector<std::function<void(bool)>> held;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    held.swap(m_heldUploads);
  }
  auto answer = [held = std::move(held), ok] {
    for (const auto& callback : held)
      if (callback) callback(ok);
  };
  if (!fromThread) return answer();
  std::lock_guard<std::mutex> lock(m_mutex);
  m_replies.emplace_back(std::move(answer));
}

size_t DiagnosticsStandIn::UploadCount() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_uploads;
}

}  // namespace testsupport
