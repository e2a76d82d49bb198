#include "ui/diagnostics/analytics/UMSDao.h"

namespace ums {
namespace {

std::string Entry(const std::map<std::string, std::string>& entries, const char* name) {
  auto found = entries.find(name);
  return found == entries.end() ? std::string() : found->second;
}

}  // namespace

JsonMembers UMSDao::eventMembers(const std::string& appKey, const Event& event) {
  return {{"event_code", Utf8(event.event_id)}, {"time", Utf8(event.time)},       {"activity", Utf8(event.activity)},
          {"label", Utf8(event.label)},         {"version", Utf8(event.version)}, {"acc", event.acc},
          {"appkey", appKey},                   {"deviceId", Utf8(event.deviceId)}};
}

JsonMembers UMSDao::clientMembers(const std::string& appKey, const ClientData& data) {
  return {{"platform", Utf8(data.platform)},     {"os_version", Utf8(data.os_version)},
          {"language", Utf8(data.language)},     {"resolution", Utf8(data.resolution)},
          {"deviceId", Utf8(data.deviceId)},     {"appkey", appKey},
          {"userid", Utf8(data.userid)},         {"mccmnc", Utf8(data.mccmnc)},
          {"version", Utf8(data.version)},       {"network", Utf8(data.network)},
          {"devicename", Utf8(data.devicename)}, {"modulename", Utf8(data.modulename)},
          {"time", Utf8(data.time)},             {"longitude", Utf8(data.longitude)},
          {"latitude", Utf8(data.latitude)}};
}

JsonMembers UMSDao::crashMembers(const std::string& version, const std::string& appKey, const ErrorLog& log,
                                 const CrashDetails& crash) {
  return {{"time", Utf8(log.time)},
          {"crashFile", std::string("Mac Crash File")},
          {"crashDesc", "reason:" + Entry(crash.exception, "reason") + " \nstack information:" +
                            Entry(crash.exception, "callStackSymbols")},
          {"deviceId", Utf8(log.deviceId)},
          {"appkey", appKey},
          {"downloadURL", crash.downloadURL},
          {"crashAddress", Entry(crash.exception, "name")},
          {"version", version}};
}

CommonReturn UMSDao::postEvent(const std::string& appKey, const Event& event, const std::string& serverUrl,
                               const PostSettings& settings) {
  return CommonReturn::FromReply(network::SendData(serverUrl + "/postEvent", eventMembers(appKey, event), settings));
}

CommonReturn UMSDao::postClient(const std::string& appKey, const ClientData& data, const std::string& serverUrl,
                                const PostSettings& settings) {
  return CommonReturn::FromReply(
      network::SendData(serverUrl + "/postClientData", clientMembers(appKey, data), settings));
}

CommonReturn UMSDao::postErrorLogA(const std::string& appKey, const std::string& version, const ErrorLog& log,
                                   const CrashDetails& crash, const std::string& serverUrl,
                                   const PostSettings& settings) {
  return CommonReturn::FromReply(
      network::SendData(serverUrl + "/postCrashInfo", crashMembers(version, appKey, log, crash), settings));
}

}  // namespace ums
