/*
 * Builds a private folder with openssl certificates, content files and an nginx configuration,
 * then runs nginx on it as a child process. The constructor does the one-time work and ends in
 * Start, which polls the five ports until they accept connections. Ports and files are fixed at
 * that point, so Stop followed by Start brings back the same URLs. Tests change what is served by
 * writing files into the folder, and see the requests by reading two logs that are parsed afresh
 * on each call.
 */
#include "tests/support/NginxServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <sstream>
#include <thread>

#include "tests/support/FreePort.h"

namespace testsupport {

namespace {

constexpr int kStartMs = 10000;

// Connects and closes without sending anything, so success shows just that a listener is up on the
// port.
bool Accepts(uint16_t port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
  close(fd);
  return ok;
}

std::string Locations(const std::string& root, const std::string& accessLog) {
  // The access-point query service: /server/address answers answers/default,
  // /<name>/server/address answers answers/<name>; both log the request's URI.
  const std::string logged = "access_log " + accessLog + " request_uri; ";
  // Exact (=) locations win over the regex one, and ^~ stops nginx from trying the regex at all:
  // /collector/server/address gets the collector's reply, not the answer file named collector. The
  // captured name admits no dot or slash, so it stays within the answers folder. $arg_to is the
  // raw query value, passed on undecoded. At 1 KB/s the 65536 bytes of /slow take about a minute.
  return "    root " + root + ";\n"
         "    location = /server/address { " + logged + "try_files /answers/default =404; }\n"
         "    location ~ ^/(?<answer>[A-Za-z0-9_-]+)/server/address$ { " + logged +
         "try_files /answers/$answer =404; }\n"
         "    location = /object { return 200 '{\"a\":1,\"s\":\"x\"}\\n'; }\n"
         "    location = /array { return 200 '[{\"a\":1},{\"b\":2}]'; }\n"
         "    location = /forbidden { return 403; }\n"
         "    location ^~ /collector/ { default_type application/json; return 200 '{\"flag\":1,\"msg\":\"ok\"}'; }\n"
         "    location = /slow { limit_rate 1k; try_files /slow.json =404; }\n"
         "    location = /data.json { }\n"
         "    location = /redirect/301 { return 301 $arg_to; }\n"
         "    location = /redirect/302 { return 302 $arg_to; }\n"
         "    location = /redirect/303 { return 303 $arg_to; }\n"
         "    location = /redirect/307 { return 307 $arg_to; }\n"
         "    location = /redirect/308 { return 308 $arg_to; }\n";
}

std::string TlsServer(uint16_t port, const std::string& cert, const std::string& key, const std::string& root,
                      const std::string& accessLog, const std::string& tlsLog, bool http2 = false) {
  // An access_log inside a location replaces the server's own, so requests to the query service go
  // to accessLog and are absent from the TLS log.
  return "  server {\n    listen 127.0.0.1:" + std::to_string(port) + (http2 ? " ssl http2" : " ssl") +
         ";\n    ssl_certificate " + cert + ";\n    ssl_certificate_key " + key + ";\n    access_log " + tlsLog +
         " tls;\n" + Locations(root, accessLog) + "  }\n";
}

}  // namespace

NginxServer::NginxServer() {
  const std::string d = m_dir.path();
  m_caFile = d + "/ca.pem";
  // -nodes leaves the keys without a passphrase, so nginx can load them unattended.
  const std::string ec = "-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
  // The CA, a certificate it signs for loopback, one it signs for another name, and a
  // self-signed one for loopback.
  const std::string script =
      "set -e; cd " + d + "\n"
      "openssl req -x509 " + ec + " -keyout ca.key -out ca.pem -days 2 -subj '/CN=Corvalink Test CA' "
      "-addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign\n"
      "printf 'subjectAltName=DNS:localhost,IP:127.0.0.1\\n' > loop.ext\n"
      "printf 'subjectAltName=DNS:other.example\\n' > other.ext\n"
      "for n in loop other; do\n"
      "  openssl req " + ec + " -keyout $n.key -out $n.csr -subj \"/CN=$n\"\n"
      "  openssl x509 -req -in $n.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 -extfile $n.ext -out $n.pem\n"
      "done\n"
      "openssl req -x509 " + ec + " -keyout self.key -out self.pem -days 2 -subj /CN=localhost "
      "-addext subjectAltName=DNS:localhost,IP:127.0.0.1\n"
      "mkdir -p www/answers tmp\n"
      "head -c 65536 /dev/zero | tr '\\0' 'x' > www/slow.json\n";
  // The script runs under set -e, so any failed step ends up here. The ports then stay 0, nginx is
  // not started, Running is false, and openssl.log tells why through ErrorLog.
  if (Shell("(" + script + ") >" + d + "/openssl.log 2>&1") != 0) return;
  std::string data = "{\"items\":[";
  // The size is checked before each item, so the last one overshoots: items 0 to 83 give 2015
  // bytes, 2017 with the closing brackets.
  for (int i = 0; data.size() < 2000; ++i) data += (i ? "," : "") + std::string("{\"id\":") + std::to_string(i) + ",\"name\":\"item\"}";
  data += "]}";
  WriteFile(d + "/www/data.json", data);

  m_http = FreePort();
  m_https = FreePort();
  m_other = FreePort();
  m_self = FreePort();
  m_http2 = FreePort();
  const std::string www = d + "/www";
  const std::string log = d + "/access.log";
  const std::string tlsLog = d + "/tls.log";
  // With daemon and master_process off, the child process is the very one that serves, so ending
  // it closes the ports. The field order of the tls log format must match the order in which
  // TlsLog reads it. The high keepalive_requests keeps nginx from closing a connection for its
  // request count, which would disturb tests of connection reuse, and the session cache lets TLS
  // sessions be resumed.
  const std::string conf =
      "daemon off;\nmaster_process off;\nerror_log " + d + "/error.log;\npid " + d + "/nginx.pid;\n"
      "events { worker_connections 4096; }\n"
      "http {\n  access_log off;\n  log_format request_uri '$request_uri';\n"
      "  log_format tls '$server_port $connection $connection_requests $ssl_session_reused $server_protocol $uri';\n"
      "  default_type application/json;\n  types { text/html html; application/javascript js; }\n"
      "  keepalive_requests 100000;\n"
      "  ssl_protocols TLSv1.2 TLSv1.3;\n  ssl_session_cache shared:TLS:1m;\n"
      "  client_body_temp_path " + d + "/tmp/body;\n  proxy_temp_path " + d + "/tmp/proxy;\n"
      "  fastcgi_temp_path " + d + "/tmp/fastcgi;\n  uwsgi_temp_path " + d + "/tmp/uwsgi;\n"
      "  scgi_temp_path " + d + "/tmp/scgi;\n"
      "  server {\n    listen 127.0.0.1:" + std::to_string(m_http) + ";\n" + Locations(www, log) + "  }\n" +
      TlsServer(m_https, d + "/loop.pem", d + "/loop.key", www, log, tlsLog) +
      TlsServer(m_other, d + "/other.pem", d + "/other.key", www, log, tlsLog) +
      TlsServer(m_self, d + "/self.pem", d + "/self.key", www, log, tlsLog) +
      TlsServer(m_http2, d + "/loop.pem", d + "/loop.key", www, log, tlsLog, true) + "}\n";
  WriteFile(d + "/nginx.conf", conf);
  Start();
}

bool NginxServer::Start() {
  const std::string d = m_dir.path();
  if (m_running) return true;
  // The -e option sets the error log before the configuration is read, so errors in the
  // configuration itself land there too.
  m_nginx = std::make_unique<ChildProcess>(std::vector<std::string>{"nginx", "-p", d, "-e", d + "/error.log", "-c", d + "/nginx.conf"},
                                           d + "/nginx.out");
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartMs);
  // Ends early when nginx exits, for example because a port is taken, instead of waiting out the
  // 10 seconds.
  while (std::chrono::steady_clock::now() < deadline && !m_nginx->Exited()) {
    if (Accepts(m_http) && Accepts(m_https) && Accepts(m_other) && Accepts(m_self) && Accepts(m_http2)) {
      m_running = true;
      return true;
    }
    // Also serves as the pause between two rounds of probes. After a timeout the child stays in
    // m_nginx until Stop or destruction.
    if (m_nginx->Wait(20) >= 0) break;
  }
  return false;
}

void NginxServer::Stop() {
  m_nginx.reset();
  // Without this, a later Start would return true at once and launch nothing.
  m_running = false;
}

std::string NginxServer::LoopbackCertificateFile() const { return m_dir.path() + "/loop.pem"; }

bool NginxServer::AddFile(const std::string& path, const std::string& text) {
  // Refuses two dots anywhere, so a harmless name such as /a..b is turned down as well.
  if (path.empty() || path[0] != '/' || path.find("..") != std::string::npos) return false;
  const std::string file = m_dir.path() + "/www" + path;
  // For /web/page.html this is the folder www/web; for /page.html it is www itself.
  const std::string folder = file.substr(0, file.rfind('/'));
  if (Shell("mkdir -p '" + folder + "'") != 0) return false;
  WriteFile(file, text);
  return true;
}

// Members go in reverse order of declaration, so nginx ends before m_dir, the folder it works in.
NginxServer::~NginxServer() = default;

std::string NginxServer::HttpUrl(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(m_http) + path; }
std::string NginxServer::HttpsUrl(const std::string& path) const {
  return "https://127.0.0.1:" + std::to_string(m_https) + path;
}
std::string NginxServer::OtherHostUrl(const std::string& path) const {
  return "https://127.0.0.1:" + std::to_string(m_other) + path;
}
std::string NginxServer::SelfSignedUrl(const std::string& path) const {
  return "https://127.0.0.1:" + std::to_string(m_self) + path;
}
std::string NginxServer::Http2Url(const std::string& path) const {
  return "https://127.0.0.1:" + std::to_string(m_http2) + path;
}
void NginxServer::SetAnswer(const std::string& name, const std::string& body) {
  // nginx looks the file up on each request, so a new answer applies without a restart.
  WriteFile(m_dir / ("www/answers/" + name), body);
}
std::vector<std::string> NginxServer::AccessLog() const {
  std::vector<std::string> lines;
  const std::string text = ReadFile(m_dir / "access.log");
  size_t begin = 0;
  while (begin < text.size()) {
    size_t end = text.find('\n', begin);
    // A last line without a line break is still returned.
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(begin, end - begin));
    begin = end + 1;
  }
  return lines;
}
std::vector<NginxServer::TlsRequest> NginxServer::TlsLog() const {
  std::vector<TlsRequest> requests;
  std::istringstream lines(ReadFile(m_dir / "tls.log"));
  TlsRequest request;
  std::string reused;
  // Each log line gives six fields: "8443 5 2 r HTTP/1.1 /object" is the second request on
  // connection 5, whose session was resumed. An entry short of fields at the end of the log stops
  // the loop and is not added.
  while (lines >> request.port >> request.connection >> request.onConnection >> reused >> request.protocol >>
         request.path) {
    request.resumed = reused == "r";
    requests.push_back(request);
  }
  return requests;
}
std::vector<NginxServer::TlsRequest> NginxServer::WaitForTlsLog(size_t from, size_t count) const {
  const auto after = [&] {
    std::vector<TlsRequest> requests = TlsLog();
    // The min keeps the range valid when the log is still shorter than from. With from 3 and five
    // entries, the last two remain.
    requests.erase(requests.begin(), requests.begin() + std::ptrdiff_t(std::min(from, requests.size())));
    return requests;
  };
  auto requests = after();
  // The log is read once before any sleep, so entries already there return at once. The result can
  // hold more than count.
  for (int i = 0; i < 200 && requests.size() < count; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    requests = after();
  }
  return requests;
}
std::string NginxServer::DataJson() const { return ReadFile(m_dir / "www/data.json"); }
std::string NginxServer::ErrorLog() const {
  // Joined from all three stages, since a failure in openssl leaves nothing from nginx to read.
  return ReadFile(m_dir / "error.log") + ReadFile(m_dir / "nginx.out") + ReadFile(m_dir / "openssl.log");
}

}  // namespace testsupport
