/*
 * Serves scripted HTTP replies on loopback, one request per connection. AcceptLoop starts a thread
 * for each connection; Serve there reads the whole request, records it, wakes waiting tests and
 * then asks ReplyFor for the answer. Scripts, records, counters and the worker list share m_mutex,
 * and m_changed signals both new requests and shutdown. Blocking reads and accepts are cut into
 * short polls, so the threads notice m_stop and the destructor can join them.
 */
#include "tests/support/FakeHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

namespace testsupport {

namespace {

// The longest a thread sits in poll before it looks at m_stop again.
constexpr int kPollMs = 50;
// Checked only while the blank line that ends the headers has not been found; it sets no limit on
// the body.
constexpr size_t kMaxHead = 64 * 1024;

const char* ReasonOf(int status) {
  switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    // Clients go by the number, so a code not listed here still works in a script.
    default: return "Status";
  }
}

// Also drops a trailing carriage return. Blank text gives an empty string.
std::string Trim(const std::string& text) {
  size_t begin = text.find_first_not_of(" \t");
  if (begin == std::string::npos) return {};
  size_t end = text.find_last_not_of(" \t\r");
  return text.substr(begin, end - begin + 1);
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "%41" becomes 4 * 16 + 1 = 65, "A". A percent sign without two hex digits after it, as in "%4G"
// or a final "%4", is kept as it stands.
std::string PercentDecode(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      out.push_back(' ');
    } else if (text[i] == '%' && i + 2 < text.size() + 0 && HexDigit(text[i + 1]) >= 0 && HexDigit(text[i + 2]) >= 0) {
      out.push_back(char(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2])));
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

// send may take only part of the data, hence the loop. MSG_NOSIGNAL makes writing to a peer that
// has gone away an error instead of a SIGPIPE that would end the test process.
bool SendAll(int fd, const std::string& data) {
  size_t sent = 0;
  while (sent < data.size()) {
    const ssize_t n = send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += size_t(n);
  }
  return true;
}

}  // namespace

std::string HttpRecordedRequest::Header(const std::string& name) const {
  for (const auto& [key, value] : headers)
    if (strcasecmp(key.c_str(), name.c_str()) == 0) return value;
  return {};
}

// Tells an empty header from a missing one, for which Header() returns the same "".
bool HttpRecordedRequest::HasHeader(const std::string& name) const {
  for (const auto& header : headers)
    if (strcasecmp(header.first.c_str(), name.c_str()) == 0) return true;
  return false;
}

// Splits before decoding, so an encoded "%26" or "%3D" stays part of its name or value. Empty
// parts, as in "a=1&&b=2", are skipped, and a part without "=" becomes a name with an empty value.
std::vector<std::pair<std::string, std::string>> DecodeFormPairs(const std::string& text) {
  std::vector<std::pair<std::string, std::string>> pairs;
  size_t begin = 0;
  while (begin <= text.size() && !text.empty()) {
    size_t end = text.find('&', begin);
    if (end == std::string::npos) end = text.size();
    const std::string part = text.substr(begin, end - begin);
    const size_t eq = part.find('=');
    if (!part.empty())
      pairs.emplace_back(PercentDecode(part.substr(0, eq)), eq == std::string::npos ? "" : PercentDecode(part.substr(eq + 1)));
    // For "a=1&b=x%20y" (11 characters) begin goes 0, 4, 12, and 12 ends the loop.
    begin = end + 1;
  }
  return pairs;
}

// On any failure m_listen is -1, no thread runs and Listening() is false, which a test can check.
// The socket listens before the thread starts, so a client may connect as soon as the constructor
// returns.
FakeHttpServer::FakeHttpServer() {
  m_listen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (m_listen < 0) return;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The zeroed address asks for port 0, a free port; getsockname then reads back which one was
  // given.
  socklen_t length = sizeof(address);
  if (bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || listen(m_listen, 128) != 0 ||
      getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    close(m_listen);
    m_listen = -1;
    return;
  }
  m_port = ntohs(address.sin_port);
  m_acceptor = std::thread([this] { AcceptLoop(); });
}

// The order matters. The acceptor is joined first, so no worker is added after the swap. The
// workers are joined without the lock, because Serve and Sleep take it. The listening socket
// closes last, when nobody polls it any more.
FakeHttpServer::~FakeHttpServer() {
  m_stop = true;
  m_changed.notify_all();
  if (m_acceptor.joinable()) m_acceptor.join();
  std::vector<std::thread> workers;
  {
    std::lock_guard<std::mutex> guard(m_mutex);
    workers.swap(m_workers);
  }
  for (auto& worker : workers) worker.join();
  if (m_listen >= 0) close(m_listen);
}

std::string FakeHttpServer::Url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

// The key is the path without its query. Setting a path again starts from its first reply; an
// empty list leaves the path to the OnAnyPath handler or the 404.
void FakeHttpServer::OnPath(const std::string& path, std::vector<HttpScriptedReply> replies) {
  std::lock_guard<std::mutex> guard(m_mutex);
  m_scripts[path] = std::move(replies);
  m_served[path] = 0;
}

void FakeHttpServer::OnAnyPath(Handler handler) {
  std::lock_guard<std::mutex> guard(m_mutex);
  m_anyPath = std::move(handler);
}

std::vector<HttpRecordedRequest> FakeHttpServer::Requests() {
  std::lock_guard<std::mutex> guard(m_mutex);
  return m_requests;
}

bool FakeHttpServer::WaitForRequests(size_t count, int timeoutMs) {
  std::unique_lock<std::mutex> lock(m_mutex);
  return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_requests.size() >= count; });
}

size_t FakeHttpServer::Connections() {
  std::lock_guard<std::mutex> guard(m_mutex);
  return m_connections;
}

void FakeHttpServer::AcceptLoop() {
  while (!m_stop) {
    pollfd p{m_listen, POLLIN, 0};
    if (poll(&p, 1, kPollMs) <= 0) continue;
    const int fd = accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    std::lock_guard<std::mutex> guard(m_mutex);
    ++m_connections;
    // Finished threads stay in m_workers until the destructor joins them.
    m_workers.emplace_back([this, fd] { Serve(fd); });
  }
}

// True when the whole delay has passed, false when the server is stopping, in which case Serve
// sends no reply.
bool FakeHttpServer::Sleep(int ms) {
  std::unique_lock<std::mutex> lock(m_mutex);
  return !m_changed.wait_for(lock, std::chrono::milliseconds(ms), [&] { return m_stop.load(); });
}

HttpScriptedReply FakeHttpServer::ReplyFor(const HttpRecordedRequest& request) {
  std::lock_guard<std::mutex> guard(m_mutex);
  auto it = m_scripts.find(request.path);
  if (it != m_scripts.end() && !it->second.empty()) {
    size_t& served = m_served[request.path];
    // With two replies, requests one, two and three get index 0, 1 and 1.
    const size_t index = served < it->second.size() ? served : it->second.size() - 1;
    ++served;
    return it->second[index];
  }
  // The handler runs with m_mutex held, so it must not call Requests(), OnPath() or other methods
  // that lock. Work that needs them belongs in the reply's beforeReply.
  if (m_anyPath) return m_anyPath(request);
  HttpScriptedReply notFound;
  notFound.status = 404;
  return notFound;
}

void FakeHttpServer::Serve(int fd) {
  std::string data;
  size_t headEnd = std::string::npos;
  size_t contentLength = 0;
  HttpRecordedRequest request;
  bool complete = false;
  char chunk[16384];
  while (!m_stop) {
    // The 4 is the blank line's "\r\n\r\n": with headEnd at 100 and a Content-Length of 20, the
    // request is complete at 124 bytes.
    if (headEnd != std::string::npos && data.size() >= headEnd + 4 + contentLength) {
      complete = true;
      break;
    }
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, kPollMs) <= 0) continue;
    const ssize_t n = recv(fd, chunk, sizeof(chunk), 0);
    // The peer closed or failed before the request was whole, so it is counted as a connection but
    // not recorded.
    if (n <= 0) break;
    data.append(chunk, size_t(n));
    if (headEnd == std::string::npos) {
      headEnd = data.find("\r\n\r\n");
      if (headEnd == std::string::npos) {
        if (data.size() > kMaxHead) break;
        continue;
      }
      size_t lineEnd = data.find("\r\n");
      const std::string requestLine = data.substr(0, lineEnd);
      const size_t sp1 = requestLine.find(' ');
      const size_t sp2 = requestLine.find(' ', sp1 + 1);
      request.method = requestLine.substr(0, sp1);
      // For "GET /a?b=1 HTTP/1.1" the spaces are at 3 and 10, which gives the target "/a?b=1", the
      // path "/a" and the query "b=1".
      request.target = requestLine.substr(sp1 + 1, sp2 - sp1 - 1);
      const size_t q = request.target.find('?');
      request.path = request.target.substr(0, q);
      request.query = q == std::string::npos ? "" : request.target.substr(q + 1);
      size_t at = lineEnd + 2;
      // headEnd is where the last header line ends, so the search for "\r\n" finds an end for that
      // line too. Lines without a colon are skipped.
      while (at < headEnd) {
        const size_t end = data.find("\r\n", at);
        const std::string line = data.substr(at, end - at);
        const size_t colon = line.find(':');
        if (colon != std::string::npos) request.headers.emplace_back(Trim(line.substr(0, colon)), Trim(line.substr(colon + 1)));
        at = end + 2;
      }
      const std::string length = request.Header("Content-Length");
      // Without the header the request ends at the blank line; a body sent in chunks is not read.
      contentLength = length.empty() ? 0 : std::stoul(length);
    }
  }
  if (complete) {
    request.body = data.substr(headEnd + 4, contentLength);
    {
      std::lock_guard<std::mutex> guard(m_mutex);
      // Recorded before any reply or delay, so a test can wait for the request and act while the
      // client is still waiting.
      m_requests.push_back(request);
    }
    m_changed.notify_all();
    const HttpScriptedReply reply = ReplyFor(request);
    if (reply.beforeReply) reply.beforeReply();
    // The delay applies to closeWithoutReply as well: the connection is then held open that long
    // before it closes.
    if ((reply.delayMs <= 0 || Sleep(reply.delayMs)) && !reply.closeWithoutReply) {
      std::string text = "HTTP/1.1 " + std::to_string(reply.status) + " " + ReasonOf(reply.status) + "\r\n";
      for (const auto& [name, value] : reply.headers) text += name + ": " + value + "\r\n";
      text += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
      text += reply.claimKeepAlive ? "\r\n" : "Connection: close\r\n\r\n";
      text += reply.body;
      SendAll(fd, text);
    }
  }
  shutdown(fd, SHUT_RDWR);
  close(fd);
}

}  // namespace testsupport
