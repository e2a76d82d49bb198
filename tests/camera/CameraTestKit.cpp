/*
 * Backs the camera tests with a virtual camera backend, a frame recorder and picture comparison. A
 * test adds cameras and pushes pictures; the recorder copies what arrives under its mutex and
 * wakes a waiting test. SetUp installs the backend and TearDown removes it, so a capture has to
 * stop before the base TearDown runs.
 */
#include "tests/camera/CameraTestKit.h"

#include <chrono>
#include <cmath>
#include <fstream>
#include <iterator>

#include "Sonvix/WVideo/WVideo.h"
#include "tests/support/CallbackLog.h"
#include "tests/support/TempDir.h"

namespace cameratest {

HRESULT FrameSink::OnVideoSample(VideoSampleInfo* sample) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_frames.size() < keepLimit) {
    KeptFrame frame;
    frame.width = sample->width;
    frame.height = sample->height;
    frame.dataType = sample->dataType;
    frame.timeStamp = sample->timeStamp;
    // Deep copy, so the kept frame does not depend on the sender's buffer after this call returns.
    frame.data.assign(sample->data, sample->data + sample->length);
    m_frames.push_back(std::move(frame));
  }
  ++m_count;
  m_arrived.notify_all();
  return 0;
}

size_t FrameSink::Count() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_count;
}

bool FrameSink::WaitFor(size_t count, int timeoutMs) {
  std::unique_lock<std::mutex> lock(m_mutex);
  return m_arrived.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_count >= count; });
}

KeptFrame FrameSink::Last() {
  std::lock_guard<std::mutex> lock(m_mutex);
  // Gives the newest kept frame, not the newest delivered one: with keepLimit at 64, after 70
  // deliveries Count is 70 and this is still the 64th.
  return m_frames.empty() ? KeptFrame{} : m_frames.back();
}

KeptFrame FrameSink::At(size_t index) {
  std::lock_guard<std::mutex> lock(m_mutex);
  return index < m_frames.size() ? m_frames[index] : KeptFrame{};
}

void VirtualCameraTest::SetUp() {
  WVideo_Initialize(nullptr, testsupport::LogSourceLine, nullptr);
  platform::camera::SetCameraBackend(&m_cameras);
  testsupport::TakeCallbackLog();
}

void VirtualCameraTest::TearDown() { platform::camera::SetCameraBackend(nullptr); }

void VirtualCameraTest::AddCamera(const std::string& id, const std::string& name,
                                  std::vector<std::pair<int, int>> sizes, size_t position) {
  std::vector<platform::camera::SizeRange> ranges;
  // A fixed size is a range whose minimum and maximum are equal, with step 1.
  for (auto [w, h] : sizes) ranges.push_back({w, w, 1, h, h, 1});
  m_cameras.Add({id, name, name + " camera"}, ranges, position);
}

bool Ffmpeg(const std::string& arguments) {
  return testsupport::Shell("timeout 60 ffmpeg -nostdin -v error -y " + arguments) == 0;
}

std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

namespace {
double PsnrOf(double squares, size_t count) {
  if (count == 0) return 0;
  double mse = squares / double(count);
  // Identical pictures would divide by zero, so they score a fixed 99. A mean squared error of
  // 6.5025 gives 65025 / 6.5025 = 10000, which is 40 dB.
  return mse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}
}  // namespace

double PsnrBgr(const uint8_t* a, const uint8_t* b, size_t pixels) {
  double squares = 0;
  for (size_t i = 0; i < pixels; ++i) {
    for (size_t c = 0; c < 3; ++c) {
      double d = double(a[i * 4 + c]) - double(b[i * 4 + c]);
      squares += d * d;
    }
  }
  return PsnrOf(squares, pixels * 3);
}

double PsnrBytes(const uint8_t* a, const uint8_t* b, size_t bytes) {
  double squares = 0;
  for (size_t i = 0; i < bytes; ++i) {
    double d = double(a[i]) - double(b[i]);
    squares += d * d;
  }
  return PsnrOf(squares, bytes);
}

}  // namespace cameratest
