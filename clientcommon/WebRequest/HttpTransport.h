#pragma once
// One HTTP exchange over libcurl, run on the calling thread: the request goes out as
// given, the reply's status, header fields (as one JSON object) and body come back, or
// the kind of failure when no reply came. Redirects are followed up to 10 times: never
// from https to http; a request that keeps its body (307, 308, and 301/302 after other
// than a POST) only to the same scheme and host; 303, and 301/302 after a POST, go on as
// a GET without the body; Authorization and Cookie are not sent to another host or port.
// TLS peers are verified (chain and host name) unless a setting turns that off.
// Connections are kept open between exchanges and TLS sessions are shared, so a run of
// requests to one server costs one handshake; any thread may call HttpSend.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace webrequest {

// Process-wide TLS settings, read when an exchange starts. The extra CA file is trusted
// beside the system's CAs; verification is on unless turned off.
void SetExtraCaFile(const std::string& path);
void SetTlsVerification(bool on);

enum class HttpFailure {
  kNone,         // a reply came back
  kNotSent,      // name not resolved or connection refused: nothing reached the server
  kNoReply,      // time-out, broken connection or no reply after the request went out
  kCertificate,  // the server's certificate was refused
  kAborted,      // the caller stopped the exchange
  kBadRequest,   // the request could not be made (bad URL, unsupported scheme)
  kRedirectRefused,  // a redirect that may not be followed (https to http, a body to
                     // another host, past 10)
};

struct HttpExchange {
  std::string method;  // "GET", "POST", "PUT" or "DELETE"
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;  // name, value
  std::string body;                                          // sent when not GET
  uint32_t timeoutMs = 30000;
  std::string extraCaFile;  // trusted beside the system's CAs; empty: the process-wide one
};

struct HttpReply {
  HttpFailure failure = HttpFailure::kNone;
  long status = 0;
  std::string headerJson;  // the last response's fields, {"Name":"value",...}
  std::string body;
  std::string error;  // libcurl's text for a failure
};

// Runs one exchange; `stopping` is asked while it runs and aborts it when true.
HttpReply HttpSend(const HttpExchange& exchange, const std::function<bool()>& stopping);

// Closes the connections kept open between exchanges (the next exchange opens its own).
void HttpCloseIdleConnections();

// Collects a reply's header lines into a JSON object: a status line starts a new
// response (after a redirect or "100 Continue"), "Name: value" lines add fields (values
// trimmed, repeated names joined with ", "), anything else is ignored.
class ReplyHeaderFields {
 public:
  void AddLine(const char* data, size_t length);
  std::string ToJson() const;
  size_t Count() const { return m_fields.size(); }

 private:
  std::vector<std::pair<std::string, std::string>> m_fields;
};

}  // namespace webrequest
