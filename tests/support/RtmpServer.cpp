/*
 * Runs nginx and FFmpeg as child processes so that tests have real RTMP endpoints on loopback. The
 * nginx side picks its two ports and its folders once, at construction, and each launch writes a
 * new configuration from them, so a server that was stopped comes back at the same address with
 * its earlier recordings still there. The FFmpeg side has no separate start: its constructor
 * launches the process and notes whether it came to listen.
 */
#include "tests/support/RtmpServer.h"

#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "tests/support/FreePort.h"

namespace testsupport {

namespace {

constexpr int kRtmpStartMs = 10000;

// The exit status is not reported, so a command that fails and one that prints nothing both give
// "".
std::string CommandOutput(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  pclose(pipe);
  return out;
}

}  // namespace

RtmpServer::RtmpServer(bool denyPublish) : m_deny(denyPublish) {
  m_port = FreePort();
  // Neither port is bound until nginx runs, so the same number could be handed out twice; the loop
  // asks again until they differ.
  do {
    m_http = FreePort();
  } while (m_http == m_port);
  std::filesystem::create_directories(m_dir / "rec");
  std::filesystem::create_directories(m_dir / "tmp");
}

RtmpServer::~RtmpServer() { Stop(); }

void RtmpServer::WriteConfig() {
  const std::string d = m_dir.path();
  // nginx takes the first access rule that matches, so the allow line has to stand before "deny
  // publish all".
  const std::string publish = m_deny ? "      deny publish all;\n"
                                     : "      allow publish 127.0.0.1;\n      deny publish all;\n";
  // With "daemon off" and "master_process off" the child process is the whole server, so killing
  // that one process leaves no worker holding the ports.
  const std::string conf =
      "daemon off;\nmaster_process off;\nerror_log " + d + "/error.log info;\npid " + d + "/nginx.pid;\n"
      "load_module /usr/lib/nginx/modules/ngx_rtmp_module.so;\n"
      "events { worker_connections 256; }\n"
      "rtmp {\n  server {\n    listen 127.0.0.1:" + std::to_string(m_port) + ";\n"
      "    application live {\n      live on;\n      record all;\n      record_path " + d + "/rec;\n"
      "      record_unique on;\n" + publish + "      allow play 127.0.0.1;\n    }\n  }\n}\n"
      "http {\n  access_log off;\n  client_body_temp_path " + d + "/tmp/body;\n  proxy_temp_path " + d +
      "/tmp/proxy;\n  fastcgi_temp_path " + d + "/tmp/fastcgi;\n  uwsgi_temp_path " + d + "/tmp/uwsgi;\n"
      "  scgi_temp_path " + d + "/tmp/scgi;\n"
      "  server {\n    listen 127.0.0.1:" + std::to_string(m_http) + ";\n    location /stat { rtmp_stat all; }\n  }\n}\n";
  WriteFile(d + "/nginx.conf", conf);
}

bool RtmpServer::Start() {
  if (Running()) return true;
  WriteConfig();
  const std::string d = m_dir.path();
  m_nginx = std::make_unique<ChildProcess>(
      std::vector<std::string>{"nginx", "-p", d, "-e", d + "/error.log", "-c", d + "/nginx.conf"}, d + "/nginx.out");
  if (!m_nginx->Started()) return false;
  // Each wait has its own limit, so a failing start can take up to 20 seconds. Running is asked
  // last because a port may be answered by another process after nginx has exited.
  return WaitForTcpListener(m_port, kRtmpStartMs) && WaitForTcpListener(m_http, kRtmpStartMs) && Running();
}

void RtmpServer::Stop() {
  if (!m_nginx) return;
  m_nginx->Signal(SIGKILL);
  // Waiting for the killed process to end lets a following Start bind the same ports.
  m_nginx->Wait(5000);
  m_nginx.reset();
}

bool RtmpServer::Running() const { return m_nginx && !m_nginx->Exited(); }

std::string RtmpServer::Url(const std::string& stream) const {
  return "rtmp://127.0.0.1:" + std::to_string(m_port) + "/live/" + stream;
}

std::string RtmpServer::StatPage() const {
  // The curl limit of 5 seconds keeps a server that hangs from blocking the test.
  return CommandOutput("curl -s --max-time 5 http://127.0.0.1:" + std::to_string(m_http) + "/stat");
}

std::vector<std::string> RtmpServer::RecordedFiles() const {
  std::vector<std::pair<std::filesystem::file_time_type, std::string>> found;
  for (const auto& entry : std::filesystem::directory_iterator(m_dir / "rec")) {
    if (entry.path().extension() == ".flv") found.emplace_back(entry.last_write_time(), entry.path().string());
  }
  // record_unique names carry the start time in seconds; the name breaks ties in it.
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
  std::vector<std::string> files;
  for (auto& f : found) files.push_back(f.second);
  return files;
}

std::string RtmpServer::ErrorLog() const { return ReadFile(m_dir / "error.log"); }

RtmpListenPeer::RtmpListenPeer() {
  m_port = FreePort();
  m_ffmpeg = std::make_unique<ChildProcess>(
      std::vector<std::string>{"ffmpeg", "-nostdin", "-v", "error", "-listen", "1", "-i", Url(), "-c", "copy", "-y",
                               OutputFile()},
      m_dir / "ffmpeg.log");
  // Set once here; it does not change when ffmpeg ends later.
  m_listening = m_ffmpeg->Started() && WaitForTcpListener(m_port, kRtmpStartMs);
}

RtmpListenPeer::~RtmpListenPeer() = default;

std::string RtmpListenPeer::Url() const { return "rtmp://127.0.0.1:" + std::to_string(m_port) + "/live/x"; }

int RtmpListenPeer::Wait(int timeoutMs) { return m_ffmpeg->Wait(timeoutMs); }

std::string RtmpListenPeer::Log() const { return ReadFile(m_dir / "ffmpeg.log"); }

}  // namespace testsupport
