/*
 * Builds a JSON description of the machine and the meeting and posts it to the address carried in
 * the model. uploadDeviceInfosWithModel checks that address, probes the hardware, takes one
 * timestamp and passes them to content, which signs with the same timestamp, so the signature and
 * the posted time agree. The reply arrives later at a shared notify object that only logs the
 * outcome. reportAddress is a separate lookup: the upload reads model.url and does not call it.
 */
#include "ui/meeting/services/DeviceReport.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <chrono>
#include <cstdio>
#include <cstring>

#include "Sonvix/WAVDevice/HardWareManager.h"
#include "clientcommon/WebRequest/IWebRequest.h"
#include "gantrel/wnetwork/md5.h"
#include "platform/device_info.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSUserDefaults.h"
#include "ui/app/GlobalMethods.h"
#include "ui/foundation/support/NSDateFormat.h"
#include "ui/foundation/support/UiLog.h"

namespace {

// Gives 32 characters, two upper-case digits per digest byte; %02X keeps the leading zero, so byte
// 0x0A becomes "0A".
std::string Md5Hex(const std::string& text) {
  WNET_NETWORK::MD5_CTX context;
  WNET_NETWORK::MD5Init(&context);
  WNET_NETWORK::MD5Update(&context, text.data(), text.size());
  uint8_t digest[16];
  WNET_NETWORK::MD5Final(digest, &context);
  std::string hex;
  // Two digits and the terminator that snprintf writes.
  char two[3];
  for (uint8_t byte : digest) {
    std::snprintf(two, sizeof(two), "%02X", byte);
    hex += two;
  }
  return hex;
}

// A reverse search limited to position 0 can match only at the start, so the rest of the text is
// not scanned.
bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// Logs the outcome; the report is fire and forget, so one stateless notify serves all.
class ReportNotify final : public webrequest::IRespondNotify {
 public:
  bool OnHeaderRespond(uint32_t, const char*, uint32_t) override { return true; }
  bool OnDataRespond(uint32_t, const char*, uint32_t) override { return true; }
  bool OnCompleteRespond(uint32_t, uint32_t retCode, const char* data, uint32_t length) override {
    // A request that completed still counts as failed when its body is empty or does not look like
    // JSON. Pointer and length are tested first because IsJsonObject builds a string from them.
    const bool replied = retCode == webrequest::kWebRequestOk && data && length > 0 && IsJsonObject(data, length);
    UiLogLine(replied ? "设备信息上传分析成功" : "设备信息上传分析失败");
    return true;
  }

 private:
  // Looks at the first non-blank character only and parses nothing: " [1]" passes, "<html>" and an
  // all-blank body do not.
  static bool IsJsonObject(const char* data, uint32_t length) {
    std::string text(data, length);
    size_t first = text.find_first_not_of(" \t\r\n");
    return first != std::string::npos && (text[first] == '{' || text[first] == '[');
  }
};

// Static storage, because the upload returns before the reply comes and the notify must still
// exist then.
ReportNotify g_notify;

using JsonWriter = rapidjson::Writer<rapidjson::StringBuffer>;

// Passing the length lets the writer take the whole value, even one with a zero byte inside.
void Member(JsonWriter& json, const char* name, const std::string& value) {
  json.Key(name);
  json.String(value.c_str(), rapidjson::SizeType(value.size()));
}

}  // namespace

DeviceReport::DeviceReport(webrequest::IWebRequest* web, std::string hardwareRoot)
    : m_web(web), m_hardwareRoot(std::move(hardwareRoot)) {}

std::string DeviceReport::reportAddress() {
  if (auto address = NSUserDefaults::standardUserDefaults().stringForKey("ANALYSIS_POST_DEVICES")) {
    // A stored but empty default counts as unset and falls through to the build setting.
    if (!address->utf8().empty()) return address->utf8();
  }
  return GlobalMethods::buildSetting("AnalysisPostDevices");
}

std::string DeviceReport::sign(const std::string& appKey, const std::string& version, int64_t timestampMs) {
  // The app key goes in twice and nothing separates the parts: key "k", version "2" and time 5
  // hash the text "kk25".
  return Md5Hex(appKey + appKey + version + std::to_string(timestampMs));
}

std::string DeviceReport::content(const LocalFeatureJSONModel& model, const HardwareInfo& hardware,
                                  int64_t timestampMs) {
  const platform::DeviceInfo device = platform::ReadDeviceInfo();
  rapidjson::StringBuffer buffer;
  JsonWriter json(buffer);
  json.StartObject();
  Member(json, "appkey", model.appKey);
  Member(json, "version", model.version);
  Member(json, "sign", sign(model.appKey, model.version, timestampMs));
  json.Key("timestamp");
  // Written as a JSON number, while the signature covers its decimal text; both must come from the
  // same value.
  json.Int64(timestampMs);
  json.Key("device");
  json.StartObject();
  Member(json, "cpuModel", hardware.cpuInfo);
  Member(json, "manufacturer", hardware.vendor);
  Member(json, "os", hardware.osType);
  Member(json, "deviceName", device.hostName);
  // The machine id stays on the machine: the collector gets a digest that still tells
  // one machine from another.
  Member(json, "deviceId", device.machineId.empty() ? std::string() : Md5Hex("device-report:" + device.machineId));
  Member(json, "brand", hardware.vendor);
  Member(json, "deviceModel", hardware.model);
  Member(json, "osVersion", hardware.osVer);
  json.EndObject();
  json.Key("event");
  json.StartObject();
  Member(json, "code", "POST_CLIENT_DATA");
  Member(json, "time", NSDateFormat::currtentTimeWithFormat("YYYY-MM-dd HH:mm:ss"));
  json.EndObject();
  json.Key("meeting");
  json.StartObject();
  Member(json, "meetingStatus", model.meetingObj.meetingStatus);
  json.Key("bpartnerId");
  json.Int64(model.meetingObj.bpartnerId);
  json.EndObject();
  json.EndObject();
  return buffer.GetString();
}

bool DeviceReport::uploadDeviceInfosWithModel(const LocalFeatureJSONModel& model) {
  // Ends without a log line, before the hardware is probed.
  if (!m_web || model.url.empty()) return false;
  if (!StartsWith(model.url, "https://") && !StartsWith(model.url, "http://")) {
    UiLogLine("device report: address without http or https refused");
    return false;
  }
  HardwareInfo hardware;
  // Cleared first so that a field Probe does not fill reads as zeros, not as leftover stack bytes.
  std::memset(&hardware, 0, sizeof(hardware));
  jwutil::CHardWareManager(m_hardwareRoot).Probe(&hardware);
  const int64_t timestamp =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  const std::string body = content(model, hardware, timestamp);

  std::string accept = "Accept:application/json";
  std::string type = "Content-Type:application/json";
  // Each item pairs a byte count with a pointer into the strings above, so those must not change
  // once the items are built.
  webrequest::HeaderItem items[2] = {{uint32_t(accept.size()), accept.data()}, {uint32_t(type.size()), type.data()}};
  webrequest::HeaderList headers{2, items};
  webrequest::Request request;
  request.type = webrequest::REQUEST_TYPE_POST;
  request.headers = &headers;
  request.timeout = 120;
  request.url = model.url.c_str();
  request.param = body.c_str();
  // Nonzero is taken as accepted for sending; true says nothing about the reply.
  return m_web->AsynRequestEx(&request, &g_notify) != 0;
}
