/*
 * Keeps one process-wide state, the identity and the home URLs, and sends each report as a JSON
 * object in a blocking HTTP POST. The reporting calls go through Post, which works on a copy of
 * the state so that no lock is held during a request. The link test sends a GET to the
 * configuration home instead, on the caller's thread or on a detached, counted worker. OnAppStart
 * clears the home URLs along with the rest, so they have to be set after it.
 */
#include "windows/client/standins/umsagent/UMSAgent.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include "platform/url/UrlSplit.h"

namespace UMSAgent {
namespace {

struct AgentState {
  bool started = false;
  std::string deviceId, appKey, productId, version;
  std::string collectHome, configHome, opsHome;
};

// Held only to copy or assign the state, and never together with g_workersLock.
std::mutex g_lock;
AgentState g_state;  // guarded by g_lock

constexpr long kTimeoutMs = 5000;

// The link-test workers: counted so that Release can wait for them, and cut short by
// `g_stopping`.
std::mutex g_workersLock;
std::condition_variable g_workersDone;
int g_workers = 0;  // guarded by g_workersLock
std::atomic<bool> g_stopping{false};

// libcurl calls this repeatedly during a transfer; a nonzero result aborts it, and Request then
// returns 0.
int AbortWhenStopping(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t) { return g_stopping.load() ? 1 : 0; }

AgentState Snapshot() {
  std::lock_guard<std::mutex> hold(g_lock);
  return g_state;
}

// Reporting the full size tells libcurl that the reply was consumed; a smaller number would fail
// the transfer.
size_t Discard(char*, size_t size, size_t count, void*) { return size * count; }

// 0 when the request did not complete.
long Request(const std::string& url, const std::string* body) {
  CURL* curl = curl_easy_init();
  if (!curl) return 0;
  curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  // Keeps libcurl from using signals for its timeouts, which does not suit a process with several
  // threads.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, kTimeoutMs);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Discard);
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, AbortWhenStopping);
  // libcurl calls the progress function only while this option is 0, so without it Release could
  // not cut a request short.
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  if (body) {
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    // libcurl keeps the pointer and does not copy the text, so the body must outlive the transfer.
    // Setting it also makes the request a POST; without a body it stays a GET.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body->c_str());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, long(body->size()));
  }
  long status = 0;
  // An HTTP error is still a completed request: a 404 reply returns 404, while a timeout or an
  // abort leaves 0.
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
// crosses a network. The URL is read as libcurl reads it for the post.
bool KeyMayTravelTo(const std::string& url) {
  platform::UrlParts parts;
  if (!platform::SplitUrl(url, &parts)) return false;
  if (parts.scheme == "https") return true;
  if (parts.scheme != "http") return false;
  std::string host = parts.host;
  std::transform(host.begin(), host.end(), host.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  if (host == "localhost") return true;
  // inet_pton takes no brackets, so "[::1]" is tested as "::1".
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
    in6_addr v6{};
    return inet_pton(AF_INET6, host.substr(1, host.size() - 2).c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
  }
  in_addr v4{};
  return inet_pton(AF_INET, host.c_str(), &v4) == 1 && (ntohl(v4.s_addr) >> 24) == 127;
}

// One JSON object with the agent's identity, the kind and what `fill` adds.
template <class Fill>
void Post(const char* kind, Fill fill) {
  // One copy serves the checks and the body, so a start on another thread cannot mix two
  // identities in one post.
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
  // The object is still open here, so `fill` must add whole key and value pairs and leave it open.
  fill(json, state);
  json.EndObject();
  const std::string body = buffer.GetString();
  // The status is ignored: a post that fails is neither retried nor reported to the caller.
  Request(state.collectHome, &body);
}

}  // namespace

// Even a refused start wipes the earlier state, so after a null or empty key the agent counts as
// not started. The other texts may be null and are then kept as empty strings.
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
  // Post runs the lambda before it returns, so capturing `name` by reference is enough.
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

// Sends the device id given here, not the one kept from the start. A null text still takes its
// place in the array, so the others keep their index.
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

namespace {

long ConfigHomeStatus() {
  const AgentState state = Snapshot();
  return state.configHome.empty() ? 0 : Request(state.configHome, nullptr);
}

}  // namespace

bool TestConfigCenterLink() {
  const long status = ConfigHomeStatus();
  return status >= 200 && status <= 299;
}

bool TestConfigCenterLink(NetworkTestCallback* callback) {
  {
    // Counted before the thread exists, so a Release that follows at once already waits for it.
    std::lock_guard<std::mutex> hold(g_workersLock);
    ++g_workers;
  }
  const auto finished = [] {
    std::lock_guard<std::mutex> hold(g_workersLock);
    --g_workers;
    g_workersDone.notify_all();
  };
  try {
    std::thread([callback, finished] {
      const int code = int(ConfigHomeStatus());
      // Runs before the worker is counted out, so Release cannot finish waiting while a callback
      // is still running. For the same reason a callback must not call Release: it would wait for
      // its own worker.
      if (callback) callback->OnQueryConfigCenterServer(code);
      finished();
    }).detach();
  } catch (const std::system_error&) {
    // No worker will run to count itself out, and Release would otherwise wait forever.
    finished();
    return false;
  }
  return true;
}

void Release() {
  // Set before the wait so that the workers' requests abort instead of running to their timeout.
  // Posts under way on other threads end early too, since they share Request.
  g_stopping = true;
  {
    std::unique_lock<std::mutex> hold(g_workersLock);
    g_workersDone.wait(hold, [] { return g_workers == 0; });
  }
  // Lowered again so that requests after a later start are not aborted.
  g_stopping = false;
  std::lock_guard<std::mutex> hold(g_lock);
  g_state = AgentState{};
}

}  // namespace UMSAgent
