#pragma once
// HttpHelper: the HTTP client the online connection borrows for its access-point
// query. Each Get or Post queues a request on the web request component and blocks its
// thread until that request's own reply, a Cancel of its URL, or the request's time-out
// plus a margin. Several waits may run at once (the connection queries one thread per
// candidate address); each reply is matched to its request by id.
//
// Threads: Get, Post and Cancel on any thread; the web request component calls the
// receiver on its request threads. The receiver's lock guards the waits and the
// replies; it is never held while calling out. The receiver outlives the helper while
// requests it queued are still in flight, so a late reply never reaches freed memory.
#include <cstdint>
#include <memory>

#include "Sonvix/wmultiavmp/jwp_port/IJwpHttpClient.h"

class IUnknown;

namespace webrequest {
class IWebRequest;
}

namespace onlinemanager {

class HttpExchanges;

// Exchanges of destroyed helpers still kept for replies due (until each reply comes, or
// the web request component is uninitialised).
size_t HttpHelperOrphanCount();

class HttpHelper final : public sonvix::IJwpHttpClient {
 public:
  // Seconds the web request component gives each exchange, and the extra wait after it.
  static constexpr uint32_t kRequestTimeoutSeconds = 10;
  static constexpr uint32_t kWaitMarginSeconds = 5;

  HttpHelper();
  // Ends every wait and waits for the waiting threads to leave.
  ~HttpHelper();
  HttpHelper(const HttpHelper&) = delete;
  HttpHelper& operator=(const HttpHelper&) = delete;

  // Takes the web request interface of `webRequest`; false (unbound) when it has none.
  bool Bind(IUnknown* webRequest);

  WBASELIB::TStringBase<char> Post(const char* url, const char* body) override;
  WBASELIB::TStringBase<char> Get(const char* url) override;
  // Ends the waits for this URL that run now; nothing is kept for later ones.
  void Cancel(const char* url) override;

 private:
  WBASELIB::TStringBase<char> WaitResponse(uint32_t type, const char* url, const char* body);

  webrequest::IWebRequest* m_webRequest = nullptr;  // one reference
  std::shared_ptr<HttpExchanges> m_exchanges;
};

}  // namespace onlinemanager
