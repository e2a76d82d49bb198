#pragma once
// The HTTP client the online manager lends the access connection, over libcurl (the
// web request component's transport): a blocking Get that verifies the peer's
// certificate and host name, and a Cancel that makes every Get blocked in this client
// at that moment return at once, empty. Any thread may call anything.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "Sonvix/wmultiavmp/jwp_port/IJwpHttpClient.h"

namespace testsupport {

struct CurlHttpClientSettings {
  std::string caFile;  // a test CA trusted beside the system's CAs; empty: none
  uint32_t timeoutMs = 30000;
};

class CurlHttpClient final : public sonvix::IJwpHttpClient {
 public:
  explicit CurlHttpClient(CurlHttpClientSettings settings = {});
  ~CurlHttpClient() = default;

  // The reply body of a 2xx answer; empty on failure, another status or cancellation.
  WBASELIB::TStringBase<char> Post(const char* url, const char* body) override;
  WBASELIB::TStringBase<char> Get(const char* url) override;
  void Cancel(const char* url) override;

  // Every URL Cancel was given, in order.
  std::vector<std::string> Cancelled() const;

 private:
  WBASELIB::TStringBase<char> Send(const char* method, const char* url, const char* body);

  const CurlHttpClientSettings m_settings;
  std::atomic<uint64_t> m_cancels{0};
  mutable std::mutex m_mutex;
  std::vector<std::string> m_cancelled;  // guarded by m_mutex
};

}  // namespace testsupport
