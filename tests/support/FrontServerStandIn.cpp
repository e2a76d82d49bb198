/*
 * Plays the front server with two loopback servers: a Python child process that issues and checks
 * OAuth tokens, and an HTTP server in this process for the /api/ routes. A request to the second
 * is checked first, by asking the child about its bearer token or by comparing basic credentials,
 * and is then answered from the route table or refused with 403. m_mutex guards the routes, the
 * counters and the held refusals, while token checks and route handlers run outside it. Tests
 * steer the child through its /admin/ paths, and WriteConfig writes the configuration that leads a
 * client to both servers.
 */
#include "tests/support/FrontServerStandIn.h"

#include <curl/curl.h>

#include <strings.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "clientcommon/MeetingManager/MeetingMgrKeys.h"
#include "tests/support/FreePort.h"

namespace testsupport {

namespace {

constexpr int kStartMs = 20000;  // python3 and oauthlib start slowly on a loaded machine

// libcurl's write callback. It may run several times for one reply, hence the append, and
// returning any other count than the bytes given would abort the transfer. The user pointer has to
// be a std::string.
size_t Collect(char* data, size_t size, size_t count, void* user) {
  static_cast<std::string*>(user)->append(data, size * count);
  return size * count;
}

std::string JsonText(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    // A backslash goes before a quote or another backslash; all other characters pass unchanged.
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

std::string XmlText(const std::string& text) {
  std::string out;
  // Looks at each source character once, so the ampersand that begins an entity is not escaped
  // again.
  for (char c : text) {
    if (c == '&') out += "&amp;";
    else if (c == '<') out += "&lt;";
    else if (c == '>') out += "&gt;";
    else if (c == '"') out += "&quot;";
    else out += c;
  }
  return out;
}

// The number after "\"name\":" in a flat JSON text; -1 when there is none.
int JsonNumber(const std::string& json, const std::string& name) {
  // The quotes and the colon are part of the search, so "token" does not match "token_requests".
  const size_t at = json.find("\"" + name + "\":");
  if (at == std::string::npos) return -1;
  // The 3 covers the two quotes and the colon: for a name of 7 letters the value begins 10
  // characters on.
  size_t i = at + name.size() + 3;
  while (i < json.size() && json[i] == ' ') ++i;
  // A value that does not begin with a digit, such as a negative number or a string, also gives
  // -1.
  if (i >= json.size() || !isdigit(static_cast<unsigned char>(json[i]))) return -1;
  return std::atoi(json.c_str() + i);
}

std::string FormValue(const std::string& text) {
  std::string out;
  char hex[4];
  // Unsigned, because isalnum is undefined for negative values and a negative char would print as
  // more than two hex digits. The buffer holds just the percent sign, two digits and the
  // terminator.
  for (unsigned char c : text) {
    if (isalnum(c) || c == '-' || c == '.' || c == '_') {
      out += char(c);
    } else {
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      out += hex;
    }
  }
  return out;
}

std::string Base64(const std::string& text) {
  static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (size_t i = 0; i < text.size(); i += 3) {
    // The cast through uint8_t keeps a byte of 0x80 or more from spreading its sign bit over the
    // group.
    uint32_t group = uint32_t(uint8_t(text[i])) << 16;
    if (i + 1 < text.size()) group |= uint32_t(uint8_t(text[i + 1])) << 8;
    if (i + 2 < text.size()) group |= uint8_t(text[i + 2]);
    // n remaining bytes give n + 1 digits, and padding fills up to four. "Hi" has two bytes left,
    // so k of 0 to 2 give "SGk" and k of 3 gives "=".
    for (size_t k = 0; k < 4; ++k)
      out += k <= text.size() - i ? kDigits[(group >> (18 - 6 * k)) & 63] : '=';
  }
  return out;
}

bool StartsWithNoCase(const std::string& text, const std::string& prefix) {
  // The text has to be longer than the prefix, so a scheme name with nothing after it does not
  // count.
  return text.size() > prefix.size() && strncasecmp(text.c_str(), prefix.c_str(), prefix.size()) == 0;
}

}  // namespace

// Sends a GET when `body` is empty and a POST otherwise. Returns the HTTP status, or 0 when the
// transfer did not complete, such as after the 5 second timeout; `reply` may then hold part of a
// body.
int HttpCall(const std::string& url, const std::string& body, const std::string& clientId,
             const std::string& clientSecret, std::string* reply) {
  CURL* curl = curl_easy_init();
  if (!curl) return 0;
  std::string received;
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  // Keeps libcurl from using signals for its timeouts, which does not suit a program with several
  // threads.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, 5000L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &received);
  // libcurl keeps only the pointer, so the body has to outlive curl_easy_perform.
  if (!body.empty()) curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
  if (!clientId.empty()) {
    curl_easy_setopt(curl, CURLOPT_HTTPAUTH, CURLAUTH_BASIC);
    curl_easy_setopt(curl, CURLOPT_USERNAME, clientId.c_str());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, clientSecret.c_str());
  }
  long status = 0;
  if (curl_easy_perform(curl) == CURLE_OK) curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  curl_easy_cleanup(curl);
  if (reply) *reply = received;
  return int(status);
}

FrontServerStandIn::FrontServerStandIn(FrontStandInOptions options) : m_options(std::move(options)) {
  auto pairs = [](const std::map<std::string, std::string>& items) {
    std::string json;
    for (const auto& [name, value] : items) json += (json.empty() ? "" : ",") + JsonText(name) + ":" + JsonText(value);
    return json;
  };
  std::string blocked;
  for (const auto& name : m_options.blockedUsers) blocked += (blocked.empty() ? "" : ",") + JsonText(name);
  // Has to be on disk before the child starts, since the child is given its path.
  WriteFile(m_dir / "oauth.json", "{\"clients\":{" + JsonText(m_options.clientId) + ":" +
                                      JsonText(m_options.clientSecret) + "},\"users\":{" + pairs(m_options.users) +
                                      "},\"codes\":{" + pairs(m_options.smsCodes) + "},\"blocked\":[" + blocked +
                                      "],\"token_length\":" + std::to_string(m_options.tokenLength) +
                                      ",\"expires_in\":" + std::to_string(m_options.expiresIn) + "}");
  // The Debian interpreter, which has python3-oauthlib. It binds a port of its own choice
  // (none picked here could be taken by another program before it binds) and names it.
  m_oauth = std::make_unique<ChildProcess>(
      std::vector<std::string>{"/usr/bin/python3", std::string(CORVA_SUPPORT_DIR) + "/front_oauth_server.py",
                               m_dir / "oauth.json", "0"},
      m_dir / "oauth.log");
  // The line is written whole ("listening 12345\n", one flush).
  if (m_oauth->Started() && WaitForFileText(m_dir / "oauth.log", "listening ", kStartMs)) {
    const std::string log = ReadFile(m_dir / "oauth.log");
    // 10 is the length of "listening ", and strtoul stops at the line's end: "listening 12345"
    // gives 12345.
    m_oauthPort = uint16_t(std::strtoul(log.c_str() + log.find("listening ") + 10, nullptr, 10));
  }
  // Port 0 means that the line did not come in time, and then there is no listener to wait for.
  m_started = m_oauthPort != 0 && WaitForTcpListener(m_oauthPort, kStartMs) && m_rest.Listening();
  if (!m_started) std::fprintf(stderr, "front stand-in did not start: %s\n", ReadFile(m_dir / "oauth.log").c_str());

  // The handler reads m_options and m_oauthPort without the lock, which relies on both being set
  // before it is installed.
  m_rest.OnAnyPath([this](const HttpRecordedRequest& request) {
    const std::string authorization = request.Header("Authorization");
    const std::string kBearer = "bearer ", kBasic = "basic ";
    const bool allowed =
        StartsWithNoCase(authorization, kBearer)
            ? Introspect(authorization.substr(kBearer.size()))
            : StartsWithNoCase(authorization, kBasic) &&
                  authorization.substr(kBasic.size()) == Base64(m_options.clientId + ":" + m_options.clientSecret);
    // The route's handler is copied out under the lock and called after it, so it may be slow or
    // call back into this object without blocking other requests.
    FakeHttpServer::Handler reply;
    {
      std::lock_guard<std::mutex> guard(m_mutex);
      if (!allowed) {
        HttpScriptedReply refusal{403, {}, "{\"error\":\"forbidden\"}"};
        // With 3 refusals so far, HoldNextRefusals(2) sets the mark to 5: the 4th waits, the 5th
        // reaches the mark and lets both go, and the 6th is not held.
        if (++m_refused <= m_refusalsHeldUntil) {
          // Counted here, before beforeReply runs, so the destructor also waits for a refusal that
          // has not begun its wait.
          ++m_refusalsWaiting;
          m_refusedChanged.notify_all();
          // Outside the server's lock, which every request's handler takes.
          refusal.beforeReply = [this] {
            std::unique_lock<std::mutex> hold(m_mutex);
            // When the other refusals do not come within the time, the reply goes out anyway and
            // the test does not hang.
            m_refusedChanged.wait_for(hold, std::chrono::milliseconds(m_refusalHoldMs),
                                      [&] { return m_refused >= m_refusalsHeldUntil; });
            --m_refusalsWaiting;
            m_refusedChanged.notify_all();
          };
        }
        return refusal;
      }
      // Counts requests that passed the check, including those that get a 404 below.
      ++m_allowed;
      // The route of the path, or of its longest leading part that is a route (a suffix
      // follows the interface's URL).
      const std::map<std::string, FakeHttpServer::Handler>::value_type* best = nullptr;
      // The longest match wins whatever the order of registration: with routes /api/A and /api/AB,
      // the path /api/AB/2 goes to the second.
      for (const auto& route : m_routes)
        if (request.path.compare(0, route.first.size(), route.first) == 0 &&
            (!best || route.first.size() > best->first.size()))
          best = &route;
      if (!best) return HttpScriptedReply{404, {}, ""};
      reply = best->second;
    }
    return reply(request);
  });
}

FrontServerStandIn::~FrontServerStandIn() {
  // A refusal still held would wake on a mutex already gone.
  std::unique_lock<std::mutex> guard(m_mutex);
  // A mark of 0 satisfies the condition of each held refusal and keeps new ones from being held.
  m_refusalsHeldUntil = 0;
  m_refusedChanged.notify_all();
  // The wait releases the mutex, which the held replies need in order to count themselves out.
  m_refusedChanged.wait(guard, [&] { return m_refusalsWaiting == 0; });
}

// Passes a request on to whichever server owns its path and returns the answer. The status stays
// 502 for other paths and when the transfer fails.
HttpScriptedReply FrontServerStandIn::Forward(const HttpRecordedRequest& request) {
  HttpScriptedReply reply;
  reply.status = 502;
  std::string base;
  if (request.path.rfind("/api/", 0) == 0) base = m_rest.Url("");
  else if (request.path.rfind("/oauth/", 0) == 0) base = "http://127.0.0.1:" + std::to_string(m_oauthPort);
  else return reply;
  CURL* curl = curl_easy_init();
  if (!curl) return reply;
  const std::string url = base + request.target;
  curl_slist* headers = nullptr;
  for (const auto& [name, value] : request.headers) {
    bool connection = false;
    // These headers belong to the incoming connection; libcurl writes its own for the new one.
    for (const char* own : {"Host", "Content-Length", "Connection", "Transfer-Encoding", "Expect"})
      connection = connection || strcasecmp(name.c_str(), own) == 0;
    if (!connection) headers = curl_slist_append(headers, (name + ": " + value).c_str());
  }
  // A name with no value removes the header, so libcurl does not announce a larger body and wait
  // for a 100 Continue.
  headers = curl_slist_append(headers, "Expect:");
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, 10000L);
  // Names the method outright, because setting POSTFIELDS below would otherwise turn a PUT or
  // DELETE into a POST.
  curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  if (request.method != "GET" && request.method != "HEAD") {
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.data());
    // With the size given, a body containing zero bytes is sent whole.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, long(request.body.size()));
  }
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply.body);
  if (curl_easy_perform(curl) == CURLE_OK) {
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    reply.status = int(status);
    char* type = nullptr;
    // The type's text belongs to the curl handle, so it is copied before the cleanup. The other
    // reply headers are not passed on.
    if (curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type) reply.headers = {{"Content-Type", type}};
  } else {
    // Drops whatever part of a body arrived before the failure.
    reply.body.clear();
  }
  // libcurl does not copy the list, so it is freed only after the transfer.
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  return reply;
}

std::string FrontServerStandIn::TokenUrl() const {
  return "http://127.0.0.1:" + std::to_string(m_oauthPort) + "/oauth/token";
}

void FrontServerStandIn::OnRoute(const std::string& key, HttpScriptedReply reply) {
  OnRouteWith(key, [reply = std::move(reply)](const HttpRecordedRequest&) { return reply; });
}

void FrontServerStandIn::OnRouteWith(const std::string& key, FakeHttpServer::Handler reply) {
  std::lock_guard<std::mutex> guard(m_mutex);
  // Replaces an earlier route of the same key. The prefix has to match the URLs WriteConfig
  // writes.
  m_routes["/api/" + key] = std::move(reply);
}

size_t FrontServerStandIn::RefusedCount() {
  std::lock_guard<std::mutex> guard(m_mutex);
  return m_refused;
}

void FrontServerStandIn::HoldNextRefusals(size_t count, int maxMs) {
  std::lock_guard<std::mutex> guard(m_mutex);
  // Counted from the refusals so far, so this is called before the requests it is meant to hold.
  m_refusalsHeldUntil = m_refused + count;
  m_refusalHoldMs = maxMs;
}

size_t FrontServerStandIn::AllowedCount() {
  std::lock_guard<std::mutex> guard(m_mutex);
  return m_allowed;
}

bool FrontServerStandIn::Introspect(const std::string& token) {
  std::string reply;
  const int status = HttpCall("http://127.0.0.1:" + std::to_string(m_oauthPort) + "/oauth/introspect",
                              "token=" + FormValue(token), m_options.clientId, m_options.clientSecret, &reply);
  // Accepts the field with or without a space after the colon. Any other answer, or none within
  // HttpCall's timeout, makes the token invalid and the request a 403.
  return status == 200 && (reply.find("\"active\": true") != std::string::npos ||
                            reply.find("\"active\":true") != std::string::npos);
}

bool FrontServerStandIn::Command(const std::string& path, const std::string& body) {
  // No client credentials are sent. A command without a body goes out as a GET, and GoSlow's as a
  // POST.
  return HttpCall("http://127.0.0.1:" + std::to_string(m_oauthPort) + path, body, "", "", nullptr) == 200;
}

bool FrontServerStandIn::RevokeAccessTokens() { return Command("/admin/revoke-access"); }
bool FrontServerStandIn::RevokeRefreshTokens() { return Command("/admin/revoke-refresh"); }
bool FrontServerStandIn::ExpireAccessTokens() { return Command("/admin/expire"); }
bool FrontServerStandIn::DenyAllTokens() { return Command("/admin/deny"); }
bool FrontServerStandIn::GoSilent() { return Command("/admin/silent"); }
bool FrontServerStandIn::GoSlow(int ms) { return Command("/admin/slow", "ms=" + std::to_string(ms)); }
bool FrontServerStandIn::BackToNormal() { return Command("/admin/normal"); }

int FrontServerStandIn::TokenRequests() {
  std::string reply;
  if (HttpCall("http://127.0.0.1:" + std::to_string(m_oauthPort) + "/admin/stats", "", "", "", &reply) != 200)
    return -1;
  return JsonNumber(reply, "token_requests");
}

int FrontServerStandIn::GrantRequests(const std::string& grantType) {
  std::string reply;
  if (HttpCall("http://127.0.0.1:" + std::to_string(m_oauthPort) + "/admin/stats", "", "", "", &reply) != 200)
    return -1;
  const int count = JsonNumber(reply, grantType);
  // A grant type missing from the statistics counts as 0, so here -1 means only that the child did
  // not answer with 200.
  return count < 0 ? 0 : count;
}

void FrontServerStandIn::WriteConfig(const std::string& path, const std::string& configVersion) const {
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root>\n";
  xml += "  <ConfigVersion>" + XmlText(configVersion) + "</ConfigVersion>\n";
  xml += "  <OauthKey>" + XmlText(m_options.clientId) + "</OauthKey>\n";
  xml += "  <OauthSecret>" + XmlText(m_options.clientSecret) + "</OauthSecret>\n";
  xml += "  <ChannelCoding>test</ChannelCoding>\n";
  // Leads straight to the child, so the file is of use only once the child's port is known.
  xml += "  <OauthUrl>\n    <Url key=\"OAUTH_GET_TOKEN\">" + XmlText(TokenUrl()) + "</Url>\n  </OauthUrl>\n";
  xml += "  <InterfaceUrl>\n";
  for (const char* key : meetingmanager::kInterfaceKeys) {
    // Already written under OauthUrl above. Each other key gets a URL whether or not a route is
    // set for it yet, so routes can be added after the file is written.
    if (std::string(key) == "OAUTH_GET_TOKEN") continue;
    xml += "    <Url key=\"" + std::string(key) + "\">" + XmlText(m_rest.Url("/api/" + std::string(key))) + "</Url>\n";
  }
  xml += "  </InterfaceUrl>\n  <Language>\n";
  xml += "    <LanguageItem id=\"2052\" name=\"zh-cn\"/>\n";
  xml += "    <LanguageItem id=\"1028\" name=\"zh-tw\"/>\n";
  xml += "    <LanguageItem id=\"1033\" name=\"en-us\"/>\n";
  xml += "  </Language>\n</root>\n";
  WriteFile(path, xml);
}

}  // namespace testsupport
