#pragma once
// Shared pieces of the camera tests: a fixture that puts a virtual camera backend in
// place and routes the engine's log to the callback log, a sink that keeps copies of
// the frames it receives, and picture helpers (ffmpeg runs, PSNR).
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "Sonvix/WVideo/CamCaptureSource/IVideoDevSource.h"
#include "platform/camera/VirtualCameras.h"

namespace cameratest {

struct KeptFrame {
  uint32_t width = 0, height = 0, dataType = 0;
  uint64_t timeStamp = 0;
  std::vector<uint8_t> data;
};

// Keeps every frame (or only counts them, past `keepLimit`). Any thread may deliver.
class FrameSink final : public CVideoDataCallbackDev {
 public:
  HRESULT OnVideoSample(VideoSampleInfo* sample) override;
  HRESULT OnEncodedSample(VideoSampleInfo*, void*) override { return 0; }
  size_t Count();
  // Waits up to timeoutMs for `count` frames in all.
  bool WaitFor(size_t count, int timeoutMs);
  KeptFrame Last();
  KeptFrame At(size_t index);

  size_t keepLimit = 64;

 private:
  std::mutex m_mutex;
  std::condition_variable m_arrived;
  std::vector<KeptFrame> m_frames;
  size_t m_count = 0;
};

class VirtualCameraTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  void AddCamera(const std::string& id, const std::string& name, std::vector<std::pair<int, int>> sizes,
                 size_t position = SIZE_MAX);

  platform::camera::VirtualCameras m_cameras;
};

// Runs ffmpeg with the arguments (quiet, overwriting); true when it succeeded.
bool Ffmpeg(const std::string& arguments);
std::vector<uint8_t> ReadBytes(const std::string& path);
// PSNR over the B, G and R bytes of two BGRA pictures of the same size.
double PsnrBgr(const uint8_t* a, const uint8_t* b, size_t pixels);
double PsnrBytes(const uint8_t* a, const uint8_t* b, size_t bytes);

}  // namespace cameratest
