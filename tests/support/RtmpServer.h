#pragma once
// nginx with its RTMP module, run in the foreground by a test in a folder of its own:
// application "live" with live on, every stream recorded (record all, record_unique on)
// into rec/, publishing allowed from 127.0.0.1 only (or from nowhere, with denyPublish),
// and an HTTP rtmp_stat page. It can be stopped (killed at once, as a crash), started
// again on the same ports, and hands out the FLV files it recorded.
//
// RtmpListenPeer is FFmpeg's own RTMP server: `ffmpeg -listen 1 -i rtmp://.../live/x
// -c copy out.flv`, which takes one publisher and writes what it sends.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"

namespace testsupport {

class RtmpServer {
 public:
  explicit RtmpServer(bool denyPublish = false);
  ~RtmpServer();
  RtmpServer(const RtmpServer&) = delete;
  RtmpServer& operator=(const RtmpServer&) = delete;

  // True once it accepts connections on both ports.
  bool Start();
  // Kills nginx at once (SIGKILL), as a crash would.
  void Stop();
  bool Restart() {
    Stop();
    return Start();
  }
  // Takes effect at the next Start.
  void SetDenyPublish(bool deny) { m_deny = deny; }
  bool Running() const;

  uint16_t Port() const { return m_port; }
  std::string Url(const std::string& stream) const;
  // The rtmp_stat XML page, through curl; "" when it did not answer.
  std::string StatPage() const;
  // The recorded FLV files, oldest first.
  std::vector<std::string> RecordedFiles() const;
  std::string ErrorLog() const;

 private:
  void WriteConfig();

  TempDir m_dir;
  uint16_t m_port = 0;
  uint16_t m_http = 0;
  bool m_deny = false;
  std::unique_ptr<ChildProcess> m_nginx;
};

class RtmpListenPeer {
 public:
  RtmpListenPeer();
  ~RtmpListenPeer();
  RtmpListenPeer(const RtmpListenPeer&) = delete;
  RtmpListenPeer& operator=(const RtmpListenPeer&) = delete;

  // True once ffmpeg listens.
  bool Listening() const { return m_listening; }
  std::string Url() const;
  // Waits for ffmpeg to end (it does when its publisher leaves); its exit code or -1.
  int Wait(int timeoutMs);
  std::string OutputFile() const { return m_dir / "out.flv"; }
  std::string Log() const;

 private:
  TempDir m_dir;
  uint16_t m_port = 0;
  bool m_listening = false;
  std::unique_ptr<ChildProcess> m_ffmpeg;
};

}  // namespace testsupport
