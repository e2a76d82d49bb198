#include "tests/support/DiagnosticsStandIn.h"

#include <curl/curl.h>

#include <atomic>
#include <cstdio>
#include <ctime>
#include <filesystem>

#include "platform/foundation/JsonValues.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSUserDefaults.h"
#include "ui/bridges/adaptors/DeviceParams.h"

namespace testsupport {
namespace {

const char kConfigFeature[] = "config_Feature";

struct Reply {
  bool ok = false;
  std::string body;
  std::string error;  // empty when ok
};

size_t Collect(char* data, size_t size, size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

Reply Post(const std::string& url, const std::string& body, bool json, long timeoutMs) {
  Reply reply;
  CURL* curl = curl_easy_init();
  if (!curl) {
    reply.error = "curl_easy_init failed";
    return reply;
  }
  curl_slist* headers = curl_slist_append(
      nullptr, json ? "Content-Type: application/json" : "Content-Type: application/x-www-form-urlencoded");
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
  curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, timeoutMs);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply.body);
  const CURLcode code = curl_easy_perform(curl);
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  if (code != CURLE_OK) {
    reply.error = curl_easy_strerror(code);
  } else if (status < 200 || status > 299) {
    reply.error = "HTTP status " + std::to_string(status);
  } else {
    reply.ok = true;
  }
  return reply;
}

std::shared_ptr<NSDictionary> ReplyDictionary(const Reply& reply) {
  return reply.ok ? std::dynamic_pointer_cast<NSDictionary>(jsonvalues::DecodeText(reply.body)) : nullptr;
}

Id Text(const std::string& text) { return NSString::from(text); }

std::shared_ptr<NSMutableDictionary> MutableCopy(const NSDictionary& dic) {
  auto copy = NSMutableDictionary::make();
  for (const auto& [key, value] : dic.entries()) copy->setObject(value, key);
  return copy;
}

std::string Timestamp() { return std::to_string(static_cast<long long>(std::time(nullptr))); }

std::string Body(std::vector<std::pair<std::string, Id>> fields) {
  auto dic = NSMutableDictionary::make();
  for (auto& [key, value] : fields) dic->setObject(value, Text(key));
  return jsonvalues::EncodeText(dic.get());
}

std::string TextOf(const std::shared_ptr<NSDictionary>& dic, const char* key) {
  const Id value = dic ? dic->objectForKey(key) : nullptr;
  return value ? value->description() : std::string();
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

DiagnosticsStandIn::DiagnosticsStandIn() { curl_global_init(CURL_GLOBAL_DEFAULT); }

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

std::vector<ServerResult> DiagnosticsStandIn::obtainServerAddress(const std::string& serverUrl,
                                                                  const std::string& appKey,
                                                                  const std::string& version,
                                                                  const std::string& productId,
                                                                  const std::string& type) {
  const Reply reply = Post(serverUrl,
                           Body({{"appkey", Text(appKey)},
                                 {"version", Text(version)},
                                 {"productId", Text(productId)},
                                 {"type", Text(type)},
                                 {"sign", Text("")},
                                 {"timestamp", Text(Timestamp())}}),
                           true, m_timeoutMs);
  std::vector<ServerResult> results;
  const auto dic = ReplyDictionary(reply);
  const auto list = dic ? std::dynamic_pointer_cast<NSArray>(dic->objectForKey("result")) : nullptr;
  if (!list) return results;
  for (const Id& item : list->items()) {
    const auto entry = std::dynamic_pointer_cast<NSDictionary>(item);
    if (!entry) continue;
    ServerResult result;
    result.type = TextOf(entry, "type");
    if (!type.empty() && result.type != type) continue;
    if (const auto addresses = std::dynamic_pointer_cast<NSArray>(entry->objectForKey("addresses"))) {
      for (const Id& address : addresses->items()) {
        const auto fields = std::dynamic_pointer_cast<NSDictionary>(address);
        if (!fields) continue;
        ServerAddresses server;
        server.url = TextOf(fields, "url");
        if (auto attrs = std::dynamic_pointer_cast<NSDictionary>(fields->objectForKey("attrs"))) server.attrs = attrs;
        result.addresses.push_back(std::move(server));
      }
    }
    results.push_back(std::move(result));
  }
  return results;
}

std::shared_ptr<NSMutableDictionary> DiagnosticsStandIn::updateInformation(
    const std::string& serverUrl, const std::string& appKey, const std::string& curVersion,
    const std::string& bpartnerId, const std::string& language, const std::string& productId, bool sendPureJson) {
  const std::string json = Body({{"appkey", Text(appKey)},
                                 {"curversion", Text(curVersion)},
                                 {"bpartnerId", Text(bpartnerId)},
                                 {"lang", Text(language)},
                                 {"productid", Text(productId)}});
  const Reply reply = Post(serverUrl, sendPureJson ? json : "content=" + json, sendPureJson, m_timeoutMs);
  const auto dic = ReplyDictionary(reply);
  return dic ? MutableCopy(*dic) : NSMutableDictionary::make();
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
  auto params = NSMutableDictionary::make();
  for (const auto& [key, value] : MakeLocalDeviceParams()->getDeviceParamsDic()) params->setObject(Text(value), Text(key));
  int32_t version = 0;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    version = m_localFeatureVersion;
  }
  const std::string body = Body({{"appkey", Text(model.appKey)},
                                 {"version", Text(model.version)},
                                 {"featureVersion", NSNumber::numberWithInteger(version)},
                                 {"deviceParams", params},
                                 {"sign", Text("")},
                                 {"timestamp", Text(Timestamp())}});
  std::lock_guard<std::mutex> lock(m_mutex);
  m_replies.emplace_back([this, url = model.url, body, completion = std::move(completion)] {
    const Reply reply = Post(url, body, true, m_timeoutMs);
    const auto dic = ReplyDictionary(reply);
    const auto result = dic ? std::dynamic_pointer_cast<NSDictionary>(dic->objectForKey("result")) : nullptr;
    if (!result) {
      if (completion) completion(nullptr, reply.ok ? "the reply has no result" : reply.error);
      return;
    }
    auto kept = MutableCopy(*result);
    {
      std::lock_guard<std::mutex> guard(m_mutex);
      m_localFeature = kept;
    }
    if (completion) completion(kept, "");
  });
}

void DiagnosticsStandIn::obtainNetworkFeatureWith(const LocalFeatureJSONModel& model, Completion completion) {
  const Reply reply = Post(model.url,
                           Body({{"appkey", Text(model.appKey)},
                                 {"version", Text(model.version)},
                                 {"sign", Text("")},
                                 {"bpartnerId", Text(model.bpartnerId)},
                                 {"timestamp", Text(Timestamp())},
                                 {"configVersion", Text(model.configVersion)},
                                 {"productId", Text(model.productId)}}),
                           true, m_timeoutMs);
  const auto dic = ReplyDictionary(reply);
  const auto list = dic ? std::dynamic_pointer_cast<NSArray>(dic->objectForKey("result")) : nullptr;
  std::shared_ptr<NSMutableDictionary> features;
  if (list) {
    features = NSMutableDictionary::make();
    for (const Id& item : list->items()) {
      const auto entry = std::dynamic_pointer_cast<NSDictionary>(item);
      const Id code = entry ? entry->objectForKey("code") : nullptr;
      const Id value = entry ? entry->objectForKey("value") : nullptr;
      if (code && value) features->setObject(value, code);
    }
  }
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_networkFeature = features;
    m_fetchedNetwork = features && features->count() > 0;
  }
  const std::string error = reply.ok ? (list ? "" : "the reply has no result") : reply.error;
  if (completion) completion(features, error);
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
