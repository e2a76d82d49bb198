#include "ui/diagnostics/analytics/UMSCommonUtil.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <mutex>

#include "gantrel/wnetwork/md5.h"
#include "platform/appkit/NSScreen.h"
#include "platform/device_info.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/paths.h"
#include "platform/private_file.h"
#include "platform/random.h"
#include "platform/system_texts.h"
#include "ui/diagnostics/analytics/UMSNetworkUtil.h"
#include "ui/foundation/support/UiLog.h"

namespace ums {
namespace {

std::mutex g_mutex;
std::string g_root = "/";           // guarded by g_mutex
std::string g_identifierPath;       // guarded by g_mutex

// The client's own namespace for name-based identifiers.
constexpr uint8_t kNamespace[16] = {0x6b, 0x3f, 0x91, 0x2e, 0x0c, 0x57, 0x4d, 0x8a,
                                    0xb1, 0x42, 0x7e, 0x19, 0xd4, 0x63, 0xa0, 0x5c};

std::string Under(const std::string& path) {
  std::lock_guard<std::mutex> lock(g_mutex);
  std::string root = g_root;
  if (!root.empty() && root.back() == '/') root.pop_back();
  return root + "/" + path;
}

std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '\0'))
    text.pop_back();
  return text;
}

std::string UuidText(uint8_t bytes[16]) {
  char out[37];
  std::snprintf(out, sizeof out, "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", bytes[0],
                bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8], bytes[9], bytes[10],
                bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
  return out;
}

std::string ReadIdentifier(const std::string& path) {
  FILE* file = platform::OpenRegularFileForReading(path);
  if (!file) return "";
  char buffer[128] = {};
  const size_t got = std::fread(buffer, 1, sizeof buffer - 1, file);
  std::fclose(file);
  return Trimmed(std::string(buffer, got));
}

// Writes the identifier beside the file and links it in place; an identifier another
// process stored first wins. An empty stored value is replaced.
void StoreIdentifier(const std::string& path, const std::string& identifier) {
  namespace fs = std::filesystem;
  const fs::path target(path);
  if (target.has_parent_path()) platform::EnsureDir(target.parent_path().string());
  uint32_t tag = 0;
  platform::RandomBytes(&tag, sizeof tag);
  const std::string temporary = path + ".new" + std::to_string(tag);
  FILE* file = platform::OpenPrivateFile(temporary, false);
  if (!file) {
    UiLogLine("UMS: cannot store the device identifier");
    return;
  }
  const bool written = std::fputs(identifier.c_str(), file) >= 0;
  const bool closed = std::fclose(file) == 0;
  std::error_code error;
  if (written && closed) {
    fs::create_hard_link(temporary, path, error);
    if (error && ReadIdentifier(path).empty()) fs::rename(temporary, path, error);
  }
  fs::remove(temporary, error);
}

}  // namespace

void UMSCommonUtil::setFactsRoot(const std::string& root) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_root = root.empty() ? "/" : root;
}

void UMSCommonUtil::setIdentifierPath(const std::string& path) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_identifierPath = path;
}

std::string UMSCommonUtil::identifierPath() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_identifierPath.empty() ? platform::DataDir() + "UMSAgent.UMSAgentUDID" : g_identifierPath;
}

std::string UMSCommonUtil::identifierOfMachineId(const std::string& machineId) {
  uint8_t bytes[16] = {};
  if (machineId.empty()) {
    if (!platform::RandomBytes(bytes, sizeof bytes)) UiLogLine("UMS: the random source failed");
    bytes[6] = uint8_t((bytes[6] & 0x0f) | 0x40);
  } else {
    WNET_NETWORK::MD5_CTX context;
    WNET_NETWORK::MD5Init(&context);
    WNET_NETWORK::MD5Update(&context, kNamespace, sizeof kNamespace);
    WNET_NETWORK::MD5Update(&context, machineId.data(), machineId.size());
    WNET_NETWORK::MD5Final(bytes, &context);
    bytes[6] = uint8_t((bytes[6] & 0x0f) | 0x30);
  }
  bytes[8] = uint8_t((bytes[8] & 0x3f) | 0x80);
  return UuidText(bytes);
}

std::string UMSCommonUtil::getUMSUDID() {
  const std::string path = identifierPath();
  std::string stored = ReadIdentifier(path);
  if (!stored.empty()) return stored;
  const std::string made = identifierOfMachineId(Trimmed(platform::ReadSystemText(Under("etc/machine-id"))));
  StoreIdentifier(path, made);
  stored = ReadIdentifier(path);
  return stored.empty() ? made : stored;
}

std::string UMSCommonUtil::getDateStr(double secondsSince1970) {
  thread_local const NSDateFormatter formatter("yyyy-MM-dd HH:mm:ss");
  return formatter.stringFromSeconds(secondsSince1970);
}

std::string UMSCommonUtil::getCurrentTime() { return getDateStr(currentTimeStamp() / 1000.0); }

double UMSCommonUtil::currentTimeStamp() {
  using namespace std::chrono;
  return double(duration_cast<microseconds>(system_clock::now().time_since_epoch()).count()) / 1000.0;
}

std::string UMSCommonUtil::creatSign(const std::string& appKey, const std::string& version, int64_t timestamp) {
  const std::string text = appKey + appKey + version + std::to_string(timestamp);
  WNET_NETWORK::MD5_CTX context;
  WNET_NETWORK::MD5Init(&context);
  WNET_NETWORK::MD5Update(&context, text.data(), text.size());
  uint8_t digest[16];
  WNET_NETWORK::MD5Final(digest, &context);
  static const char kHex[] = "0123456789ABCDEF";
  std::string sign;
  for (uint8_t byte : digest) {
    sign += kHex[byte >> 4];
    sign += kHex[byte & 15];
  }
  return sign;
}

std::string UMSCommonUtil::mainScreenResolution() {
  const NSSize size = NSScreen::mainScreenSize();
  if (size.width <= 0 || size.height <= 0) return "0x0";
  char text[64];
  std::snprintf(text, sizeof text, "%.fx%.f", std::round(size.width), std::round(size.height));
  return text;
}

std::string UMSCommonUtil::machineName() { return platform::ReadDeviceInfo().hostName; }

std::string UMSCommonUtil::modelIdentifier() {
  return Trimmed(platform::ReadSystemText(Under("sys/class/dmi/id/product_name")));
}

int64_t UMSCommonUtil::GetOSVersionComponent(int component) {
  if (component < 1 || component > 3) return 0;
  const std::string version = platform::OsReleaseValue(platform::ReadSystemText(Under("etc/os-release")), "VERSION_ID");
  // Only leading digits and points count: "12" is 12.0.0, "11.4" 11.4.0.
  int64_t parts[3] = {0, 0, 0};
  int index = 0;
  bool digits = false;
  for (char c : version) {
    if (c >= '0' && c <= '9') {
      if (parts[index] < 100000000) parts[index] = parts[index] * 10 + (c - '0');
      digits = true;
    } else if (c == '.' && digits && index < 2) {
      ++index;
      digits = false;
    } else {
      break;
    }
  }
  return parts[component - 1];
}

std::string UMSCommonUtil::getSystemVersion() {
  return std::to_string(GetOSVersionComponent(1)) + "." + std::to_string(GetOSVersionComponent(2)) + "." +
         std::to_string(GetOSVersionComponent(3));
}

std::string UMSCommonUtil::bundleIdentifier() {
  auto bundle = NSBundle::mainBundle();
  return bundle ? bundle->infoValue("CFBundleIdentifier") : std::string();
}

std::shared_ptr<ClientData> UMSCommonUtil::getDeviceInfo(const std::string& version, const std::string& resolution) {
  auto data = std::make_shared<ClientData>();
  data->platform = NewText("Mac");
  data->devicename = NewText(modelIdentifier());
  data->modulename = NewText(machineName());
  data->os_version = NewText(getSystemVersion());
  data->time = NewText(getCurrentTime());
  data->resolution = NewText(resolution);
  data->deviceId = NewText(getUMSUDID());
  const auto languages = NSBundle::preferredLanguages();
  data->language = NewText(languages.empty() ? "" : languages.front());
  auto userid = NSUserDefaults::standardUserDefaults().stringForKey("userid");
  data->userid = NewText(userid ? userid->utf8() : "");
  data->longitude = NewText("unknow");
  data->latitude = NewText("unknow");
  data->mccmnc = NewText("");
  data->version = NewText(version);
  data->network = NewText(UMSNetworkUtil::currentNetwork());
  UiLogLine("当前设备信息 os_version = %s, language = %s, resolution = %s, deviceId = %s, version = %s, network = %s, "
            "devicename = %s, modulename = %s, time = %s",
            Utf8(data->os_version).c_str(), Utf8(data->language).c_str(), Utf8(data->resolution).c_str(),
            Utf8(data->deviceId).c_str(), Utf8(data->version).c_str(), Utf8(data->network).c_str(),
            Utf8(data->devicename).c_str(), Utf8(data->modulename).c_str(), Utf8(data->time).c_str());
  return data;
}

}  // namespace ums
