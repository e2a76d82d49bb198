#include "windows/client/standins/umsagent/UMSAgent.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <cctype>
#include <mutex>
#include <string>

namespace UMSAgent {
namespace {

struct AgentState {
  bool started = false;
  std::string deviceId, appKey, productId, version;
  std::string collectHome, configHome, opsHome;
};

std::mutex g_lock;
AgentState g_state;  // guarded by g_lock

constexpr long kTimeoutMs = 5000;

AgentState Snapshot() {
  std::lock_guard<std::mutex> hold(g_lock);
  return g_state;
}

size_t Discard(char*, size_t size, size_t count, void*) { return size * count; }

// 0 when the request did not complete.
long Request(const std::string& url, const std::string* body) {
  CURL* curl = curl_easy_init();
  if (!curl) return 0;
  curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, kTimeoutMs);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Discard);
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  if (body) {
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body->c_str());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, long(body->size()));
  }
  long status = 0;
  if (curl_easy_perform(curl) == CURLE_OK) curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  return status;
}

using JsonWriter = rapidjson::Writer<rapidjson::StringBuffer>;

void Text(JsonWriter& json, const char* key, const char* value) {
  json.Key(key);
  if (value)
    json.String(value);
  else
    json.Null();
}

// Whether a post may carry the application key to `url`: over HTTPS, or over plain HTTP
// only to this machine itself (a loopback address or "localhost"), where nothing
// crosses a network.
bool KeyMayTravelTo(const std::string& url) {
  std::string lower = url;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  if (lower.rfind("https://", 0) == 0) return true;
  if (lower.rfind("http://", 0) != 0) return false;
  std::string host = lower.substr(7, lower.find_first_of("/?#", 7) - 7);
  const size_t at = host.rfind('@');
  if (at != std::string::npos) host.erase(0, at + 1);
  if (!host.empty() && host.front() == '[') {
    const size_t close = host.find(']');
    if (close == std::string::npos) return false;
    in6_addr v6{};
    return inet_pton(AF_INET6, host.substr(1, close - 1).c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
  }
  host = host.substr(0, host.find(':'));
  if (host == "localhost") return true;
  in_addr v4{};
  return inet_pton(AF_INET, host.c_str(), &v4) == 1 && (ntohl(v4.s_addr) >> 24) == 127;
}

// One JSON object with the agent's identity, the kind and what `fill` adds.
template <class Fill>
void Post(const char* kind, Fill fill) {
  const AgentState state = Snapshot();
  if (!state.started || state.collectHome.empty()) return;
  if (!state.appKey.empty() && !KeyMayTravelTo(state.collectHome)) return;
  rapidjson::StringBuffer buffer;
  JsonWriter json(buffer);
  json.StartObject();
  Text(json, "type", kind);
  Text(json, "appkey", state.appKey.c_str());
  Text(json, "productid", state.productId.c_str());
  Text(json, "version", state.version.c_str());
  fill(json, state);
  json.EndObject();
  const std::string body = buffer.GetString();
  Request(state.collectHome, &body);
}

}  // namespace

bool OnAppStart(const char* deviceId, const char* appKey, const char* productId, const char* version,
                IComponentFactory*) {
  std::lock_guard<std::mutex> hold(g_lock);
  g_state = AgentState{};
  if (!appKey || !*appKey) return false;
  g_state.started = true;
  g_state.deviceId = deviceId ? deviceId : "";
  g_state.appKey = appKey;
  g_state.productId = productId ? productId : "";
  g_state.version = version ? version : "";
  return true;
}

void SetHomePageUrl(const char* collectHome, const char* configHome, const char* opsHome) {
  std::lock_guard<std::mutex> hold(g_lock);
  g_state.collectHome = collectHome ? collectHome : "";
  g_state.configHome = configHome ? configHome : "";
  g_state.opsHome = opsHome ? opsHome : "";
}

void SetDefaultAnalysisPageUrl(const char* collectHome) {
  std::lock_guard<std::mutex> hold(g_lock);
  g_state.collectHome = collectHome ? collectHome : "";
}

void OnPostEvent(const char* name) {
  Post("event", [&](JsonWriter& json, const AgentState& state) {
    Text(json, "deviceid", state.deviceId.c_str());
    Text(json, "event", name);
  });
}

void OnPostClientData() {
  Post("clientdata", [](JsonWriter& json, const AgentState& state) { Text(json, "deviceid", state.deviceId.c_str()); });
}

void Enable(bool enable) {
  Post("enable", [&](JsonWriter& json, const AgentState&) {
    json.Key("enabled");
    json.Bool(enable);
  });
}

void PostDeviceData(const char* deviceId, uint32_t deviceType, const std::array<const char*, 14>& texts) {
  Post("devicedata", [&](JsonWriter& json, const AgentState&) {
    Text(json, "deviceid", deviceId);
    json.Key("devicetype");
    json.Uint(deviceType);
    json.Key("texts");
    json.StartArray();
    for (const char* text : texts) {
      if (text)
        json.String(text);
      else
        json.Null();
    }
    json.EndArray();
  });
}

void OnPostTaskElapsed(const char* text) {
  Post("taskelapsed", [&](JsonWriter& json, const AgentState&) { Text(json, "task", text); });
}

bool TestConfigCenterLink() {
  const AgentState state = Snapshot();
  if (state.configHome.empty()) return false;
  const long status = Request(state.configHome, nullptr);
  return status >= 200 && status <= 299;
}

void Release() {
  std::lock_guard<std::mutex> hold(g_lock);
  g_state = AgentState{};
}

}  // namespace UMSAgent
