/*
 * Feeds a virtual camera with raw pictures that an ffmpeg child process writes into a pipe. Parse
 * checks the option text; the constructor then lists the camera, installs the virtual backend and
 * starts the thread that runs Feed, which reads a frame, waits for its time and pushes it until
 * m_stop is set or the pipe ends. AddCamera and RemoveCamera keep m_listed in step with the
 * backend; the feeder thread does not touch that list, so it has no lock and both belong on one
 * thread.
 */
#include "tools/kqcore/RoomCamera.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "platform/camera/VirtualCameras.h"

namespace kqcore {
namespace {

constexpr int kFps = 25;
constexpr int kMaxSide = 4096;

// The pattern reaches a shell command: only a lavfi source name is taken.
bool IsSourceName(const std::string& text) {
  if (text.empty() || text.size() > 32) return false;
  for (char c : text)
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
  return true;
}

}  // namespace

bool RoomCamera::Parse(const std::string& text, std::string* pattern, int* width, int* height) {
  const size_t at = text.find('@');
  // sscanf must fill exactly two values: "testsrc2@640x360" gives 2, "640x360p" also fills tail
  // and gives 3, "640" gives 1. The outputs stay untouched on failure.
  int w = 0, h = 0;
  char tail = 0;
  if (at == std::string::npos || !IsSourceName(text.substr(0, at)) ||
      std::sscanf(text.c_str() + at + 1, "%dx%d%c", &w, &h, &tail) != 2 || w < 16 || h < 16 || w > kMaxSide ||
      h > kMaxSide || w % 2 != 0 || h % 2 != 0) {
    std::fprintf(stderr, "kqcore room: --camera takes PATTERN@WxH (a lavfi source, even sizes): %s\n", text.c_str());
    return false;
  }
  *pattern = text.substr(0, at);
  *width = w;
  *height = h;
  return true;
}

RoomCamera::RoomCamera(std::string pattern, int width, int height)
    : m_pattern(std::move(pattern)), m_width(width), m_height(height),
      m_cameras(std::make_unique<platform::camera::VirtualCameras>()) {
  m_cameras->Add({m_pattern, m_pattern, "ffmpeg " + m_pattern}, {{width, width, 1, height, height, 1}});
  m_listed.push_back(m_pattern);
  platform::camera::SetCameraBackend(m_cameras.get());
  m_feeder = std::thread([this] { Feed(); });
}

RoomCamera::~RoomCamera() {
  // The feeder uses m_cameras, so it is joined first; the backend pointer is cleared before the
  // member it points to is destroyed.
  m_stop.store(true);
  m_feeder.join();
  platform::camera::SetCameraBackend(nullptr);
}

bool RoomCamera::AddCamera(const std::string& id) {
  if (!IsSourceName(id) || std::find(m_listed.begin(), m_listed.end(), id) != m_listed.end()) return false;
  m_cameras->Add({id, id, "virtual " + id}, {{m_width, m_width, 1, m_height, m_height, 1}});
  m_listed.push_back(id);
  return true;
}

bool RoomCamera::RemoveCamera(const std::string& id) {
  const auto found = std::find(m_listed.begin(), m_listed.end(), id);
  if (found == m_listed.end()) return false;
  m_cameras->Remove(id);
  m_listed.erase(found);
  return true;
}

void RoomCamera::Feed() {
  char command[256];
  // -nostdin matters: the child inherits standard input, from which the room's operations are
  // read. A 32-character name and four-digit sides make 132 characters, well inside the buffer.
  std::snprintf(command, sizeof command,
                "ffmpeg -nostdin -v quiet -f lavfi -i %s=size=%dx%d:rate=%d -pix_fmt bgra -f rawvideo - 2>/dev/null",
                m_pattern.c_str(), m_width, m_height, kFps);
  FILE* pipe = popen(command, "r");
  if (!pipe) {
    std::fprintf(stderr, "kqcore room: ffmpeg did not start for the camera\n");
    return;
  }
  std::vector<uint8_t> frame(size_t(m_width) * size_t(m_height) * 4);
  const auto period = std::chrono::microseconds(1000000 / kFps);
  auto next = std::chrono::steady_clock::now();
  bool any = false;
  while (!m_stop.load() && std::fread(frame.data(), 1, frame.size(), pipe) == frame.size()) {
    // The deadline moves on by 40000 microseconds from the previous one, not from now, so a late
    // frame is caught up.
    std::this_thread::sleep_until(next);  // a camera's own pace
    next += period;
    m_cameras->Push(m_pattern, frame.data(), m_width, m_height, m_width * 4);
    any = true;
  }
  // popen succeeds once the shell runs, so a missing ffmpeg or an unknown source shows only here,
  // as a pipe without one whole frame.
  if (!any) std::fprintf(stderr, "kqcore room: ffmpeg gave no %s picture\n", m_pattern.c_str());
  // ffmpeg ends on the closed pipe.
  pclose(pipe);
}

}  // namespace kqcore
