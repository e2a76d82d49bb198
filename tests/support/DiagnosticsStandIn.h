#pragma once
// The diagnostics services for tests and tools whose subject is not the agent or the
// feature model (those are ums::UMSAgent and FeatureModel): the FTP client uploads
// through platform/zip's FTP upload, the log upload answers as scripted, the local
// feature set is kept in the user defaults under "config_Feature", the server requests
// and the feature fetches answer nothing, and every call is recorded.
//
// Threads: any thread may call; the local-feature answer is delivered on a reply thread
// of the stand-in's own, joined by the destructor. Calls() and the feature dictionaries
// are guarded by one mutex.
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/zip/FtpUpload.h"
#include "ui/foundation/support/DiagnosticsServices.h"

namespace testsupport {

class DiagnosticsStandIn final : public IAnalyticsAgent, public IFeatureModel, public IFtpUpload, public IUploadLogTool {
 public:
  DiagnosticsStandIn();
  ~DiagnosticsStandIn() override;
  DiagnosticsStandIn(const DiagnosticsStandIn&) = delete;
  DiagnosticsStandIn& operator=(const DiagnosticsStandIn&) = delete;

  // Installs this object as every diagnostics service (the report maker included); the
  // destructor uninstalls what is still its own.
  void Install();

  // Each recorded call as "name(arguments)", in order.
  std::vector<std::string> Calls();
  // Waits until every local-feature answer so far has been delivered.
  void JoinReplies();
  // The FTP time-out; 30 s unless a test shortens it.
  void SetTimeoutMs(long ms) { m_timeoutMs = ms; }

  // How the log upload answers: at once with success (the default) or failure, or not
  // until FinishUploads.
  enum class UploadScript { kSucceed, kFail, kHold };
  void ScriptUpload(UploadScript script);
  // Answers every held upload with the result: on the calling thread, or on a reply
  // thread of the stand-in's own (joined by JoinReplies).
  void FinishUploads(bool ok, bool fromThread);
  // The uploads asked for so far.
  size_t UploadCount();

  // IAnalyticsAgent
  std::string getUMSUUID() override;
  void startWithAppKey(const std::string& appKey, int32_t reportPolicy, const std::string& serverUrl,
                       const std::string& appVersion, bool handleException) override;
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

  // IFeatureModel
  bool isFetchNetwork() override;
  void setLocalFeatureVersion(int32_t version) override;
  void obtainLocalFeatureWith(const LocalFeatureJSONModel& model, Completion completion) override;
  void obtainNetworkFeatureWith(const LocalFeatureJSONModel& model, Completion completion) override;
  std::shared_ptr<NSMutableDictionary> obtainLocalFeature() override;
  bool saveFeatureToLocal() override;
  void clearFeature() override;
  std::shared_ptr<NSDictionary> obtainNetworkFeature() override;
  void uploadDeviceInfosWithModel(const LocalFeatureJSONModel& model) override;

  // IFtpUpload
  void setUserName(const std::string& name) override;
  void setUserPwd(const std::string& password) override;
  void startCreateDir(const std::string& baseUrl, const std::string& folder) override;
  void startSendFile(const std::string& folderUrl, const std::string& localPath) override;
  void setFinishBlock(std::function<void(bool)> finish) override;

  // IUploadLogTool
  void removeLocalReportZipFile() override;
  void setAddresses(const std::optional<std::vector<ServerAddresses>>& addresses) override;
  void uploadLogWithCallback(std::function<void(bool)> callback) override;
  void setCallback(std::function<void(bool)> callback) override;
  void setStop(bool stop) override;

 private:
  void Record(std::string call);
  void Finish(bool ok);
  platform::FtpAccount FtpAccount();

  long m_timeoutMs = 30000;
  std::mutex m_mutex;
  std::vector<std::string> m_calls;                                   // guarded by m_mutex
  int32_t m_localFeatureVersion = 0;                                  // guarded by m_mutex
  std::shared_ptr<NSMutableDictionary> m_localFeature;                // guarded by m_mutex
  std::shared_ptr<NSMutableDictionary> m_networkFeature;              // guarded by m_mutex
  bool m_fetchedNetwork = false;                                      // guarded by m_mutex
  std::string m_ftpUser, m_ftpPassword;                               // guarded by m_mutex
  std::function<void(bool)> m_finish;                                 // guarded by m_mutex
  std::vector<std::thread> m_replies;                                 // guarded by m_mutex
  UploadScript m_uploadScript = UploadScript::kSucceed;               // guarded by m_mutex
  std::vector<std::function<void(bool)>> m_heldUploads;               // guarded by m_mutex
  size_t m_uploads = 0;                                               // guarded by m_mutex
};

}  // namespace testsupport
