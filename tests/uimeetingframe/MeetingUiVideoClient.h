#pragma once
// A meetingui process in a confserver room on the media path, on an Xvfb display of its
// own with its virtual cameras, driven through its terminal: commands in, the lines it
// prints read back (tiles, a tile's state and box, window ids), and pictures of its
// windows. Leaving the client asks the program to leave, killing it after kWaitMs.
// The test's thread only.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"
#include "tests/support/XvfbServer.h"
#include "tests/uigallery/GalleryCapture.h"

namespace meetinguivideo {

constexpr int kWaitMs = 30000;

// The room user `id` (u<id>) broadcasting camera 0.
inline std::string BroadcastingUser(uint32_t id) {
  const std::string text = std::to_string(id);
  return "user <User><UserID val=\"" + text + "\"/><Right val=\"1\"/><UserLevel val=\"0\"/><Name val=\"u" + text +
         "\"/><DisplayName val=\"u" + text +
         "\"/><Role val=\"attendee\"/><DataState val=\"0\"/><VNCState val=\"0\"/><Video><ID val=\"0\"/>"
         "<Name val=\"cam\"/><State val=\"2\"/></Video></User>\n";
}

struct TileInfo {
  int state = -1, x = 0, y = 0, w = 0, h = 0;
  std::string text;
};

// One meetingui as room user `name` of room 801, a virtual camera per colour, encoding
// with `encoder`.
class Client {
 public:
  Client(const testsupport::TempDir& dir, const std::string& name, uint16_t frontPort, const std::string& home,
         const std::vector<std::string>& colours, const std::string& encoder = "x264")
      : m_out(dir / (name + ".out")), m_dir(dir / name), m_xvfb("1600x1000x24") {
    testsupport::Shell("mkdir -p '" + m_dir + "'");
    testsupport::WriteFile(m_dir + "/config.xml",
                           "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root><ProductID>meetingui</ProductID>"
                           "<FrontSrvAppID>20</FrontSrvAppID><RoomAppID>11</RoomAppID></root>\n");
    std::vector<std::string> args{"/usr/bin/env", "DISPLAY=" + m_xvfb.display(), home, "HOME=" + m_dir,
                                  "XDG_CONFIG_HOME=" + m_dir + "/xdg", "LANGUAGE=en", "LANG=C.UTF-8", MEETINGUI_PATH,
                                  "--config", m_dir + "/config.xml", "--data", m_dir + "/data", "--link",
                                  "TCP:127.0.0.1:" + std::to_string(frontPort) + ";", "--room", "801", "--user", name,
                                  "--media"};
    for (const std::string& colour : colours) {
      args.push_back("--virtual-camera");
      args.push_back(colour);
    }
    for (const std::string& rest : {std::string("--video-encoder"), encoder, std::string("--live"),
                                    std::string("--png-dir"), m_dir})
      args.push_back(rest);
    m_tool = std::make_unique<testsupport::ChildProcess>(args, testsupport::ChildOptions{m_out, false, true});
  }
  ~Client() {
    if (m_tool && m_tool->Wait(0) == -1) {
      Send("leave");
      if (m_tool->Wait(kWaitMs) == -1) m_tool->Signal(SIGKILL);
    }
  }
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  bool WaitFor(const std::string& text, int ms = kWaitMs) { return testsupport::WaitForFileText(m_out, text, ms); }
  std::string Printed() const { return testsupport::ReadFile(m_out); }
  void Send(const std::string& line) {
    const std::string text = line + "\n";
    ASSERT_EQ(write(m_tool->in(), text.data(), text.size()), ssize_t(text.size()));
  }
  // What follows `prefix` on the last line starting with it, printed after the command `line`.
  std::string Ask(const std::string& line, const std::string& prefix) {
    const size_t before = Count(prefix);
    Send(line);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    while (Count(prefix) <= before && std::chrono::steady_clock::now() < deadline) usleep(20 * 1000);
    return Last(prefix);
  }
  // What follows `prefix` on the last line printed starting with it.
  std::string Last(const std::string& prefix) const {
    std::istringstream in(Printed());
    std::string found;
    for (std::string line; std::getline(in, line);)
      if (line.rfind(prefix, 0) == 0) found = line.substr(prefix.size());
    return found;
  }
  // The tile position showing camera 0 of `user`, -1 when none.
  int TileOf(uint32_t user) {
    std::istringstream words(Ask("tiles", "tiles "));
    const std::string wanted = ":" + std::to_string(user) + "/0/";
    for (std::string word; words >> word;)
      if (word.find(wanted) != std::string::npos) return std::atoi(word.c_str());
    return -1;
  }
  TileInfo Info(int position) {
    const std::string line = Ask("info " + std::to_string(position), "info " + std::to_string(position) + " ");
    TileInfo info;
    int consumed = 0;
    if (std::sscanf(line.c_str(), "%d %d %d %d %d %n", &info.state, &info.x, &info.y, &info.w, &info.h, &consumed) >=
            5 &&
        consumed > 0)
      info.text = line.substr(size_t(consumed));
    return info;
  }
  // The picture of `window` (the meeting window when empty) as a PNG, "" when it could
  // not be taken.
  std::string Capture(const std::string& name, const std::string& window = "") {
    const std::string png = m_dir + "/" + name + ".png";
    return gallerycapture::Capture(m_xvfb.display(), window.empty() ? m_window : window, png, m_dir) ? png : "";
  }
  void TakeWindow() { m_window = Last("meeting window "); }
  const std::string& Dir() const { return m_dir; }

 private:
  size_t Count(const std::string& prefix) const {
    std::istringstream in(Printed());
    size_t n = 0;
    for (std::string line; std::getline(in, line);) n += line.rfind(prefix, 0) == 0;
    return n;
  }

  std::string m_out, m_dir;
  testsupport::XvfbServer m_xvfb;
  std::unique_ptr<testsupport::ChildProcess> m_tool;
  std::string m_window;
};

}  // namespace meetinguivideo
