#include "tests/support/CurlHttpClient.h"

#include <utility>

#include "clientcommon/WebRequest/HttpTransport.h"

namespace testsupport {

CurlHttpClient::CurlHttpClient(CurlHttpClientSettings settings) : m_settings(std::move(settings)) {}

WBASELIB::TStringBase<char> CurlHttpClient::Post(const char* url, const char* body) {
  return Send("POST", url, body);
}

WBASELIB::TStringBase<char> CurlHttpClient::Get(const char* url) { return Send("GET", url, nullptr); }

void CurlHttpClient::Cancel(const char* url) {
  {
    std::lock_guard<std::mutex> hold(m_mutex);
    m_cancelled.push_back(url ? url : "");
  }
  ++m_cancels;
}

std::vector<std::string> CurlHttpClient::Cancelled() const {
  std::lock_guard<std::mutex> hold(m_mutex);
  return m_cancelled;
}

WBASELIB::TStringBase<char> CurlHttpClient::Send(const char* method, const char* url, const char* body) {
  // Only a Cancel that comes after this call started ends it.
  const uint64_t cancels = m_cancels.load();
  webrequest::HttpExchange exchange;
  exchange.method = method;
  exchange.url = url ? url : "";
  exchange.body = body ? body : "";
  exchange.timeoutMs = m_settings.timeoutMs;
  exchange.extraCaFile = m_settings.caFile;
  const webrequest::HttpReply reply = webrequest::HttpSend(exchange, [&] { return m_cancels.load() != cancels; });
  if (reply.failure != webrequest::HttpFailure::kNone || reply.status < 200 || reply.status > 299) return {};
  return reply.body.c_str();
}

}  // namespace testsupport
