#pragma once
// Helpers shared by the device-layer tests: the module's level-2 log lines recorded,
// a virtual camera backend in place, and a capture source that records its calls.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Sonvix/WAVDevice/IAudioDevice.h"
#include "Sonvix/WAVDevice/VideoDevice.h"
#include "Sonvix/WVideo/CamCaptureSource/IVideoDevSource.h"
#include "platform/audio/VirtualBackend.h"
#include "platform/camera/VirtualCameras.h"

namespace avdevicetest {

// Level-2 lines of the AV device module logged since the last call.
void StartLogRecord();
bool Logged(const std::string& text);
int LoggedCount(const std::string& text);
// Lines containing `part`.
int LoggedContaining(const std::string& part);
void StopLogRecord();

// What the framework's unload does: the module lets go of its state and its own AV
// environment. Every test of this program ends with it, so the next one starts from a
// new environment (camera table, audio engine).
void ReleaseModuleState();

// A fresh virtual audio backend in `backend`, in place: a speaker and a microphone as the
// defaults, the SDK's engine for the AudioDevice and `clock` as its clock.
void InstallVirtualAudio(std::shared_ptr<platform::audio::VirtualBackend>& backend, uint32_t (*clock)(),
                         uint32_t* speaker = nullptr, uint32_t* mic = nullptr);
// Undoes it after ReleaseModuleState; the device made over it must be released first.
void RemoveVirtualAudio(std::shared_ptr<platform::audio::VirtualBackend>& backend);
// An AudioDevice made by class id through the test program's framework; null if refused.
IAudioDevice* MakeAudioDevice();

class CameraFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Replaces the camera list with these unique ids (named after themselves).
  void Plug(const std::vector<std::string>& ids);

  platform::camera::VirtualCameras m_cameras;
};

// A video device made by class id through the framework over these cameras (the audio
// engine faked), with its encoded-stream interface.
class DeviceFixture : public CameraFixture {
 protected:
  explicit DeviceFixture(std::vector<std::string> cameras = {"cam0", "cam1"}) : m_cameraIds(std::move(cameras)) {}
  void SetUp() override;
  void TearDown() override;
  av_device::CVideoDevice* Impl() { return static_cast<av_device::CVideoDevice*>(m_device); }

  IVideoDevice* m_device = nullptr;
  IVideoEncSource* m_source = nullptr;

 private:
  std::vector<std::string> m_cameraIds;
};

// A source given from outside; it answers StartCapture with `startResult` and counts.
class RecordingSource final : public IVideoDevSource {
 public:
  explicit RecordingSource(HRESULT result = 0) : startResult(result) {}
  HRESULT StartCapture(Video_Param*, uint32_t streamId) override {
    if (duringStart) duringStart();
    ++starts;
    running = startResult == 0;
    lastStream = streamId;
    return startResult;
  }
  HRESULT StopCapture() override { return ++stops, running = false, 0; }
  HRESULT UpdateCaptureParam(Video_Param*) override { return 0; }
  HRESULT GetCaptureInfo(VideoCaptureInfo*) override { return 0; }
  HRESULT WriteVideoSample(VideoSampleInfo*) override { return 0; }
  HRESULT SetUseExternalImageData(int) override { return 0; }
  HRESULT EnableSampleOutput(int) override { return 0; }
  HRESULT SetDataSink(CVideoDataCallbackDev* sink) override { return sinkCleared += sink == nullptr, 0; }
  HRESULT DeviceControl(int, intptr_t, intptr_t, intptr_t, intptr_t) override { return 0; }
  // The test owns the source; the manager's Destroy is only counted.
  HRESULT Destroy() override { return ++destroys, 0; }
  void OnFormatMismatch(const Video_Capture_Param*, const Video_Encoder_Param*) override {}

  HRESULT startResult;
  std::atomic<int> starts{0}, stops{0}, destroys{0}, sinkCleared{0};
  std::atomic<bool> running{false};
  std::function<void()> duringStart;  // runs inside StartCapture when set
  uint32_t lastStream = 0;
};

}  // namespace avdevicetest
