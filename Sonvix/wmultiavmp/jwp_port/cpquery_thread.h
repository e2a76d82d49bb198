#pragma once
// The access-point query: before an access-point login the connection asks an HTTP
// service which access point to use. Every URL of the server address (parts separated
// by ";") is asked at once, one HttpClientRunner thread each, through the HTTP client
// the connection's caller lent; the first usable answer wins, and after 15,001 ms
// without one the query gives up.
//
// Threads: the owner calls Start and Stop (never from the result callback); the query
// thread runs the wait loop and the result callback; each runner blocks in the client's
// Get. m_lock guards the runner list; a runner's URL and result are guarded by the
// runner's own mutex.
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Sonvix/wmultiavmp/jwp_port/IJwpHttpClient.h"
#include "base/WLock.h"
#include "base/WThread.h"

namespace jwp_port {

// Message a runner posts to the query thread when its Get has returned (value: index).
inline constexpr uint32_t kRunnerFinishedMessage = 450;
// The query gives up when no runner answered usefully within this time.
inline constexpr uint32_t kAccessQueryTimeoutMs = 15001;

struct AccessQuerySettings {
  // The query carries the token in its URL: a plain "http://" service is asked only
  // when this is set (a warning is logged for each such part).
  bool allowPlainHttp = false;
};

// The address in a query service's reply {"code":0,"result":"<address>"} (an integer
// code 0 and a non-empty text); empty for any other body.
std::string AccessPointFromReply(const std::string& body);

// One Get of the access-point query on a thread of its own.
class HttpClientRunner : public WBASELIB::WThread {
 public:
  HttpClientRunner(int index, sonvix::IJwpHttpClient* client, std::string url, std::function<void(int)> finished);
  ~HttpClientRunner() override;

  int ThreadProcEx() override;
  // The access-point address this runner found; empty when none.
  std::string Result() const;
  // Asks the client to end a Get still waiting, without waiting for it.
  void CancelGet();
  // Makes a blocked Get return, stops the thread and forgets the URL.
  void Cancel();

 private:
  const int m_index;
  sonvix::IJwpHttpClient* const m_client;  // not owned
  mutable std::mutex m_mutex;
  std::condition_variable m_getReturned;
  std::string m_url;     // guarded by m_mutex
  std::string m_result;  // guarded by m_mutex
  bool m_done = false;   // guarded by m_mutex: Get has returned
  const std::function<void(int)> m_finished;
};

class AccessQueryThread : public WBASELIB::WThread {
 public:
  explicit AccessQueryThread(std::function<void(const std::string&)> resultCallback);
  // Ends a running query without calling the result callback: its owner is going.
  ~AccessQueryThread() override;

  // Ends any running query, then asks every HTTP part of serverAddr. False when the
  // text holds no part. The result callback is called once for the query, on the query
  // thread, with the access point's address link or an empty text.
  bool Start(sonvix::IJwpHttpClient* client, const std::string& serverAddr, const std::string& appId,
             const std::string& companyId, const std::string& token, const AccessQuerySettings& settings = {});
  // Ends a running query; the result callback then gets an empty text. Joins the query
  // thread, so the caller must not hold a lock that the result callback takes.
  void Stop();

  int ThreadProcEx() override;

 private:
  void CancelRunners();

  std::string m_appId;
  std::string m_companyId;
  std::string m_token;
  uint32_t m_startTick = 0;  // written before the query thread starts
  std::vector<std::unique_ptr<HttpClientRunner>> m_runners;  // guarded by m_lock
  WBASELIB::WLock m_lock;
  const std::function<void(const std::string&)> m_resultCallback;
  std::atomic<bool> m_silent{false};  // set by the destructor: no callback for a query ended there
};

}  // namespace jwp_port
