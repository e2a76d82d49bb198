#pragma once
// A scriptable HTTP/1.1 server on loopback for the web tests. It records every request
// (method, target, headers, body) and answers by path from a script: status, headers,
// body, a delay, or a close without reply. One thread accepts; each connection is served
// on a thread of its own and closed after one reply. Everything stops with the object.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace testsupport {

struct HttpRecordedRequest {
  std::string method;
  std::string target;  // path and query as sent
  std::string path;
  std::string query;   // after "?", empty without one
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;

  // The first header of that name (any case), "" when there is none.
  std::string Header(const std::string& name) const;
  bool HasHeader(const std::string& name) const;
};

struct HttpScriptedReply {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;  // Content-Length is added
  std::string body;
  int delayMs = 0;                  // before anything is written
  bool closeWithoutReply = false;   // reads the request, then closes
  bool claimKeepAlive = false;      // no "Connection: close", though it closes all the same
  std::function<void()> beforeReply = nullptr;  // first, on the connection's thread, outside the server's lock
};

class FakeHttpServer {
 public:
  using Handler = std::function<HttpScriptedReply(const HttpRecordedRequest&)>;

  FakeHttpServer();  // listens on 127.0.0.1, a port the system picks
  ~FakeHttpServer();
  FakeHttpServer(const FakeHttpServer&) = delete;
  FakeHttpServer& operator=(const FakeHttpServer&) = delete;

  bool Listening() const { return m_listen >= 0; }
  uint16_t Port() const { return m_port; }
  // "http://127.0.0.1:<port>" + path
  std::string Url(const std::string& path) const;

  // Replies for a path, given out in turn; the last one repeats.
  void OnPath(const std::string& path, std::vector<HttpScriptedReply> replies);
  // Answers every path without a script of its own (404 with an empty body otherwise).
  void OnAnyPath(Handler handler);

  std::vector<HttpRecordedRequest> Requests();
  // Waits up to timeoutMs until at least `count` requests were recorded.
  bool WaitForRequests(size_t count, int timeoutMs);
  // Connections accepted so far (a request cut short is accepted but not recorded).
  size_t Connections();

 private:
  void AcceptLoop();
  void Serve(int fd);
  HttpScriptedReply ReplyFor(const HttpRecordedRequest& request);
  bool Sleep(int ms);

  int m_listen = -1;
  uint16_t m_port = 0;
  std::atomic<bool> m_stop{false};
  std::thread m_acceptor;
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::map<std::string, std::vector<HttpScriptedReply>> m_scripts;  // guarded by m_mutex
  std::map<std::string, size_t> m_served;                            // guarded by m_mutex
  Handler m_anyPath;                                                 // guarded by m_mutex
  std::vector<HttpRecordedRequest> m_requests;                       // guarded by m_mutex
  size_t m_connections = 0;                                          // guarded by m_mutex
  std::vector<std::thread> m_workers;                                // guarded by m_mutex
};

// Splits "a=1&b=x%20y" into its pairs, percent-decoded ("+" read as a space), in order.
std::vector<std::pair<std::string, std::string>> DecodeFormPairs(const std::string& text);

}  // namespace testsupport
