#pragma once
// The diagnostics services the shell and the front services call: the analytics agent,
// the feature model, the log-upload tool, the FTP client and the report data source.
// Subsystem code built above installs them at start-up; tests install
// tests/support/DiagnosticsStandIn. Until one is installed the accessors answer null.
//
// Threads: installed once, before use, and read from any thread (the feature model's
// local answer arrives on its reply thread).
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/NSValue.h"

struct ServerAddresses {
  std::string url;
  std::shared_ptr<NSDictionary> attrs = NSMutableDictionary::make();
};

struct ServerResult {
  std::string type;
  std::vector<ServerAddresses> addresses;
};

// The analytics agent (UMSAgent).
class IAnalyticsAgent {
 public:
  virtual ~IAnalyticsAgent() = default;
  virtual std::string getUMSUUID() = 0;
  virtual void startWithAppKey(const std::string& appKey, int32_t reportPolicy, const std::string& serverUrl,
                               const std::string& appVersion, bool handleException) = 0;
  virtual void postEvent(const std::string& eventId) = 0;
  virtual void setCustomCrashInfo(const std::string& name, const std::string& reason, const std::string& stack) = 0;
  virtual std::optional<std::string> lastCrashLog() = 0;
  virtual void setLastCrashDownLink(const std::optional<std::string>& link) = 0;
  virtual void postCrashInfoToAnalyze() = 0;
  // Blocks for the reply (30-s limit); empty without a result, and at once on the main
  // thread. An empty type keeps all; another, one entry: the last of that type.
  virtual std::vector<ServerResult> obtainServerAddress(const std::string& serverUrl, const std::string& appKey,
                                                        const std::string& version, const std::string& productId,
                                                        const std::string& type) = 0;
  // Blocks for the reply (30-s limit); an empty dictionary when nothing came back (at
  // once on the main thread), null for a reply that is not a JSON object.
  virtual std::shared_ptr<NSMutableDictionary> updateInformation(const std::string& serverUrl,
                                                                 const std::string& appKey,
                                                                 const std::string& curVersion,
                                                                 const std::string& bpartnerId,
                                                                 const std::string& language,
                                                                 const std::string& productId, bool sendPureJson) = 0;
};

// The meeting part of the device report (MeetingInfoObj): only these two are sent.
struct MeetingInfoObj {
  std::string meetingStatus;  // "in" on entering a room
  int64_t bpartnerId = 0;     // the room's company
};

// What a feature request is sent with; the network request uses every field, the device
// report appKey, version, url and meetingObj.
struct LocalFeatureJSONModel {
  std::string appKey;
  std::string url;
  std::string version;
  std::string bpartnerId;
  std::string configVersion;
  std::string productId;
  MeetingInfoObj meetingObj;
};

// The feature model (FeatureModel). The local feature set is kept in the user defaults
// under "config_Feature".
class IFeatureModel {
 public:
  // (result or null, error text; empty when none).
  using Completion = std::function<void(const std::shared_ptr<NSDictionary>& result, const std::string& error)>;
  virtual ~IFeatureModel() = default;
  virtual bool isFetchNetwork() = 0;
  virtual void setLocalFeatureVersion(int32_t version) = 0;
  // Returns at once; the completion runs later on the request's reply thread.
  virtual void obtainLocalFeatureWith(const LocalFeatureJSONModel& model, Completion completion) = 0;
  // Waits for the reply on the calling thread; the completion runs before it returns.
  // On the main thread it answers at once with no features.
  virtual void obtainNetworkFeatureWith(const LocalFeatureJSONModel& model, Completion completion) = 0;
  virtual std::shared_ptr<NSMutableDictionary> obtainLocalFeature() = 0;
  virtual bool saveFeatureToLocal() = 0;
  virtual void clearFeature() = 0;
  virtual std::shared_ptr<NSDictionary> obtainNetworkFeature() = 0;
  // Posts the device report (device description, event and meeting parts) to the model's
  // url (none: the collector of the settings) and returns; the reply is only logged.
  virtual void uploadDeviceInfosWithModel(const LocalFeatureJSONModel& model) = 0;
};

// The FTP client (QRTFtpUpload).
class IFtpUpload {
 public:
  virtual ~IFtpUpload() = default;
  virtual void setUserName(const std::string& name) = 0;
  virtual void setUserPwd(const std::string& password) = 0;
  virtual void startCreateDir(const std::string& baseUrl, const std::string& folder) = 0;
  virtual void startSendFile(const std::string& folderUrl, const std::string& localPath) = 0;
  // Called once when the current operation stops; true on success.
  virtual void setFinishBlock(std::function<void(bool)> finish) = 0;
};

// The log and crash upload (UploadLogTool).
class IUploadLogTool {
 public:
  virtual ~IUploadLogTool() = default;
  virtual void removeLocalReportZipFile() = 0;
  virtual void setAddresses(const std::optional<std::vector<ServerAddresses>>& addresses) = 0;
  virtual void uploadLogWithCallback(std::function<void(bool)> callback) = 0;
  // Signing out: the handler goes (a running upload then ends silently) and stop is set.
  virtual void setCallback(std::function<void(bool)> callback) = 0;
  virtual void setStop(bool stop) = 0;
};

// One report's data (XMLDataSource), made with its defaults.
class IReportDataSource {
 public:
  virtual ~IReportDataSource() = default;
  enum class Field { desc, contact, code, text, userRight, dataState, roomId, roomName, roomSrvAddr, loginSrvAddr };
  virtual void set(Field field, const std::string& value) = 0;
  virtual std::string time() = 0;
  virtual std::string osinfo() = 0;
  virtual std::string productid() = 0;
  virtual std::string product() = 0;
  virtual std::string version() = 0;
  virtual std::string runinfo() = 0;
  virtual std::vector<std::string> device() = 0;
  virtual void runInfo() = 0;
};

class DiagnosticsServices {
 public:
  static IAnalyticsAgent* analyticsAgent();
  static void setAnalyticsAgent(IAnalyticsAgent* agent);
  static IFeatureModel* featureModel();
  static void setFeatureModel(IFeatureModel* model);
  static IUploadLogTool* uploadLogTool();
  static void setUploadLogTool(IUploadLogTool* tool);
  static IFtpUpload* ftpUpload();
  static void setFtpUpload(IFtpUpload* ftp);
  // A new report data source; null without an installed maker.
  static std::unique_ptr<IReportDataSource> makeReportDataSource();
  static void setReportDataSourceMaker(std::function<std::unique_ptr<IReportDataSource>()> maker);
};
