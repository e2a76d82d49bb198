#include "Sonvix/wmultiavmp/jwp_port/cpquery_thread.h"

#include <rapidjson/document.h>

#include <chrono>
#include <utility>

#include "Sonvix/wmultiavmp/AvmpLog.h"
#include "base/WClock.h"

namespace jwp_port {

namespace {

constexpr uint32_t kWaitSliceMs = 100;
// How often a cancel is repeated while the runner has not yet left Get: a cancel that
// came before Get started would otherwise be lost and hold Stop for the client's own
// time-out.
constexpr auto kCancelRepeat = std::chrono::milliseconds(20);

// Letters, digits and "-._~" stay, a space becomes "+", every other byte "%XX".
std::string EncodeQueryValue(const std::string& text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size() * 3);
  for (const unsigned char c : text) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                       c == '.' || c == '_' || c == '~';
    if (plain) {
      out += char(c);
    } else if (c == ' ') {
      out += '+';
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0x0F];
    }
  }
  return out;
}

bool Contains(const std::string& text, const char* what) { return text.find(what) != std::string::npos; }

bool IsHttpAddress(const std::string& part) {
  return Contains(part, "http://") || Contains(part, "https://") || Contains(part, "HTTP://") ||
         Contains(part, "HTTPS://");
}

// Only a part that starts with the https scheme keeps the token off the wire in clear.
bool IsTlsAddress(const std::string& part) {
  return part.rfind("https://", 0) == 0 || part.rfind("HTTPS://", 0) == 0;
}

std::vector<std::string> SplitParts(const std::string& text) {
  std::vector<std::string> parts;
  size_t begin = 0;
  while (begin <= text.size()) {
    size_t end = text.find(';', begin);
    if (end == std::string::npos) end = text.size();
    if (end > begin) parts.push_back(text.substr(begin, end - begin));
    begin = end + 1;
  }
  return parts;
}

}  // namespace

std::string AccessPointFromReply(const std::string& body) {
  rapidjson::Document document;
  // The iterative parser: a deeply nested hostile body cannot exhaust the stack.
  document.Parse<rapidjson::kParseIterativeFlag>(body.data(), body.size());
  if (document.HasParseError() || !document.IsObject()) return {};
  const auto code = document.FindMember("code");
  if (code == document.MemberEnd() || !code->value.IsInt64() || code->value.GetInt64() != 0) return {};
  const auto result = document.FindMember("result");
  if (result == document.MemberEnd() || !result->value.IsString() || result->value.GetStringLength() == 0) return {};
  return std::string(result->value.GetString(), result->value.GetStringLength());
}

HttpClientRunner::HttpClientRunner(int index, sonvix::IJwpHttpClient* client, std::string url,
                                   std::function<void(int)> finished)
    : m_index(index), m_client(client), m_url(std::move(url)), m_finished(std::move(finished)) {}

HttpClientRunner::~HttpClientRunner() { Cancel(); }

int HttpClientRunner::ThreadProcEx() {
  AVMP_LOG(2, "Runner ThreadProcEx start, index=%d", m_index);
  std::string url;
  {
    std::lock_guard<std::mutex> hold(m_mutex);
    url = m_url;
  }
  std::string body;
  if (m_client && !url.empty()) body = m_client->Get(url.c_str()).c_str();
  AVMP_LOG(2, "Runner ThreadProcEx %d result %s", m_index, body.c_str());
  {
    std::lock_guard<std::mutex> hold(m_mutex);
    m_result = AccessPointFromReply(body);
    m_done = true;
  }
  m_getReturned.notify_all();
  if (m_finished) m_finished(m_index);
  std::lock_guard<std::mutex> hold(m_mutex);
  m_url.clear();
  return 0;
}

std::string HttpClientRunner::Result() const {
  std::lock_guard<std::mutex> hold(m_mutex);
  return m_result;
}

void HttpClientRunner::CancelGet() {
  std::string url;
  {
    std::lock_guard<std::mutex> hold(m_mutex);
    if (m_done) return;
    url = m_url;
  }
  if (m_client && !url.empty()) m_client->Cancel(url.c_str());
}

void HttpClientRunner::Cancel() {
  std::string url;
  {
    std::lock_guard<std::mutex> hold(m_mutex);
    url = m_url;
  }
  if (m_client && !url.empty() && IsRunning()) {
    std::unique_lock<std::mutex> hold(m_mutex);
    while (!m_done) {
      hold.unlock();
      m_client->Cancel(url.c_str());
      hold.lock();
      m_getReturned.wait_for(hold, kCancelRepeat, [this] { return m_done; });
    }
  }
  StopThread();
  std::lock_guard<std::mutex> hold(m_mutex);
  m_url.clear();
}

AccessQueryThread::AccessQueryThread(std::function<void(const std::string&)> resultCallback)
    : m_resultCallback(std::move(resultCallback)) {}

AccessQueryThread::~AccessQueryThread() {
  m_silent = true;
  Stop();
}

bool AccessQueryThread::Start(sonvix::IJwpHttpClient* client, const std::string& serverAddr,
                              const std::string& appId, const std::string& companyId, const std::string& token,
                              const AccessQuerySettings& settings) {
  Stop();
  const std::vector<std::string> parts = SplitParts(serverAddr);
  if (parts.empty()) {
    AVMP_LOG(2, "Start Split empty %s", serverAddr.c_str());
    return false;
  }
  m_appId = appId;
  m_companyId = companyId;
  m_token = token;
  {
    WBASELIB::WAutoLock hold(&m_lock);
    for (const std::string& part : parts) {
      if (!IsHttpAddress(part)) continue;
      if (!IsTlsAddress(part)) {
        if (!settings.allowPlainHttp) {
          AVMP_LOG(4, "Start refuses plain http part %s: the token would travel in clear", part.c_str());
          continue;
        }
        AVMP_LOG(3, "Start asks plain http part %s: the token travels in clear", part.c_str());
      }
      // The ids are encoded like the token, so that their text cannot add parameters.
      std::string url = part + "?appType=3&appId=" + EncodeQueryValue(appId) + "&ver=0.0.2&comid=" +
                        EncodeQueryValue(companyId) + "&os=mac&token=" + EncodeQueryValue(token);
      const int index = int(m_runners.size());
      m_runners.push_back(std::make_unique<HttpClientRunner>(
          index, client, std::move(url), [this](int i) { PostMessage(kRunnerFinishedMessage, nullptr, uint64_t(i)); }));
      // The part only: the URL carries the token.
      AVMP_LOG(2, "Create Runner %d, %s", index, part.c_str());
    }
  }
  // The time-out counts from here, not from when the new thread first runs.
  m_startTick = WBASELIB::WGetTickCount();
  StartThread();
  WBASELIB::WAutoLock hold(&m_lock);
  for (const auto& runner : m_runners) runner->StartThread();
  return true;
}

void AccessQueryThread::Stop() {
  // The query thread is told first: an answer that a cancelled runner still brings in
  // must not become the result of a query its owner has ended.
  SignalStop();
  CancelRunners();
  StopThread();
  WBASELIB::WAutoLock hold(&m_lock);
  m_runners.clear();
}

void AccessQueryThread::CancelRunners() {
  WBASELIB::WAutoLock hold(&m_lock);
  // Every waiting Get is told first, so that none waits for another runner's end.
  for (const auto& runner : m_runners) runner->CancelGet();
  for (const auto& runner : m_runners) runner->Cancel();
}

int AccessQueryThread::ThreadProcEx() {
  const uint32_t start = m_startTick;
  std::string result;
  size_t failed = 0;
  bool nothingToAsk = false;
  {
    WBASELIB::WAutoLock hold(&m_lock);
    nothingToAsk = m_runners.empty();
  }
  // No part may be asked: the query has failed already, waiting would only delay it.
  if (nothingToAsk) AVMP_LOG(2, "Wait Acces no address to ask, query failed");
  for (; !nothingToAsk;) {
    if (IsStopSignalled()) break;
    WBASE_MSG message;
    const int got = GetMessage(kWaitSliceMs, &message);
    if (got == 0) break;
    if (got == 2) {
      const uint32_t now = WBASELIB::WGetTickCount();
      if (now - start >= kAccessQueryTimeoutMs) {
        AVMP_LOG(2, "Wait Acces timeout %u, %u", now, start);
        break;
      }
      continue;
    }
    if (message.type != kRunnerFinishedMessage) continue;
    WBASELIB::WAutoLock hold(&m_lock);
    if (message.value >= m_runners.size()) continue;
    result = m_runners[size_t(message.value)]->Result();
    if (!result.empty()) break;
    if (++failed >= m_runners.size()) break;
  }
  CancelRunners();
  if (!m_silent) m_resultCallback(result);
  return 0;
}

}  // namespace jwp_port
