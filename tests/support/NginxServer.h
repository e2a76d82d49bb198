#pragma once
// nginx run by a test or benchmark on loopback, with a CA and certificates made by
// openssl in a folder of its own. One plain HTTP port and four HTTPS ports: one with a
// certificate the CA signed for 127.0.0.1 and localhost, the same offering HTTP/2, one
// the CA signed for another host name, and one self-signed. Each serves the same
// locations:
//   /object  200, a JSON object followed by a line break (any method)
//   /array   200, a JSON array of objects (any method)
//   /forbidden  403
//   /collector/<post>  200, an analytics collector's taking answer ({"flag":1})
//   /slow    a 64 KB file sent at 1 KB/s
//   /data.json  a 2 KB JSON file
//   /redirect/<301|302|303|307|308>?to=URL  that redirect to URL (given unencoded)
//   any other path: a file of the served folder (AddFile), .html and .js with their types
//   /server/address, /<name>/server/address  the access-point query service: the
//               answer set for "default" or <name> (404 when none); each request's
//               URI goes to the access log
// nginx ends with the object.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"

namespace testsupport {

class NginxServer {
 public:
  NginxServer();
  ~NginxServer();
  NginxServer(const NginxServer&) = delete;
  NginxServer& operator=(const NginxServer&) = delete;

  // True once every port accepts connections.
  bool Running() const { return m_running; }
  const std::string& CaFile() const { return m_caFile; }
  // The certificate of the HttpsUrl port (the CA's, for 127.0.0.1 and localhost).
  std::string LoopbackCertificateFile() const;
  // Serves the text at the path ("/web/page.html"); false when it cannot be written.
  bool AddFile(const std::string& path, const std::string& text);
  // Stops nginx (its ports refuse connections), and starts it again on the same ports.
  void Stop();
  bool Start();
  std::string HttpUrl(const std::string& path) const;
  std::string HttpsUrl(const std::string& path) const;          // the CA's certificate for 127.0.0.1
  std::string OtherHostUrl(const std::string& path) const;      // the CA's certificate for another name
  std::string SelfSignedUrl(const std::string& path) const;     // a self-signed certificate
  std::string Http2Url(const std::string& path) const;          // as HttpsUrl, offering HTTP/2
  // Sets what /<name>/server/address (name "default": /server/address) answers.
  void SetAnswer(const std::string& name, const std::string& body);
  // The URI of every request to the query service, in the order nginx finished them.
  std::vector<std::string> AccessLog() const;
  // A request answered over TLS (outside the query service), as nginx logged it.
  struct TlsRequest {
    uint16_t port = 0;
    uint64_t connection = 0;    // nginx's serial number of the connection
    uint32_t onConnection = 0;  // 1 for the connection's first request
    bool resumed = false;       // the connection's TLS session was resumed, not negotiated
    std::string protocol;       // "HTTP/1.1", "HTTP/2.0"
    std::string path;
  };
  // Every request answered on the HTTPS ports so far, in the order nginx finished them.
  std::vector<TlsRequest> TlsLog() const;
  // The TLS log's requests after its first `from`, once there are `count` of them: nginx
  // writes a line just after the client has its reply. Fewer when they do not come in 2 s.
  std::vector<TlsRequest> WaitForTlsLog(size_t from, size_t count) const;
  // The JSON text of /data.json.
  std::string DataJson() const;
  // What nginx wrote on failure.
  std::string ErrorLog() const;

 private:
  TempDir m_dir;
  std::string m_caFile;
  uint16_t m_http = 0, m_https = 0, m_other = 0, m_self = 0, m_http2 = 0;
  std::unique_ptr<ChildProcess> m_nginx;
  bool m_running = false;
};

}  // namespace testsupport
