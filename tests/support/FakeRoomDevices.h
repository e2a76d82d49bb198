#pragma once
// Fakes of the room's local devices and file manager for the join tests: an audio
// device with a set number of microphones (and a recorded soft mute), a video device
// with a set number of cameras, and a file manager that counts its logouts. Names are
// "<prefix> <index>" ("Microphone", "Speaker", "Camera", "Input") unless the test names
// the devices. The audio device's energies come from scripts (for the energy sampler).
//
// Threads: main thread only, like the core that calls them; the energy queries and
// scripts from any thread.
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "clientcommon/meetingcore/RoomDevices.h"

namespace testsupport {

class FakeAudioDevice final : public IAudioDevice {
 public:
  explicit FakeAudioDevice(int32_t captureCount = 1, int32_t playCount = 1)
      : m_captureCount(captureCount), m_playCount(playCount) {}
  int32_t GetCapDevicesCount() override { return m_captureCount; }
  bool GetCapDeviceInfo(int32_t index, wchar_t* name) override {
    return Name(m_captureNames, L"Microphone", index, m_captureCount, name);
  }
  int32_t GetPlayDevicesCount() override { return m_playCount; }
  bool GetPlayDeviceInfo(int32_t index, wchar_t* name) override {
    return Name({}, L"Speaker", index, m_playCount, name);
  }
  void SetPlaySoftMute(bool mute) override {
    softMute = mute;
    ++softMuteCalls;
  }
  bool softMute = false;
  int softMuteCalls = 0;

  // Energies answer from scripts, in order, from any thread: the capture energy and
  // each source's; past the end of a script (or for a source without one) 0.
  int32_t GetEngineStatistic2(int32_t* energy, int32_t* maximum, int32_t* minimum) override;
  int32_t GetSourceEnergy(uint32_t sourceId, int32_t* energy, int32_t* maximum, int32_t* minimum) override;
  void SetCaptureEnergies(std::vector<int32_t> energies);
  void SetSourceEnergies(uint32_t sourceId, std::vector<int32_t> energies);
  // How often the capture energy was asked for.
  uint32_t CaptureEnergyQueries();

  // Microphones named in order; the count becomes the number of names.
  void SetMicrophones(const std::vector<std::wstring>& names) {
    m_captureNames = names;
    m_captureCount = int32_t(names.size());
  }
  void SetMicrophoneCount(int32_t count) { m_captureCount = count; }

  // For an index below count: names[index] when there is one, else "<prefix> <index>".
  static bool Name(const std::vector<std::wstring>& names, const wchar_t* prefix, int32_t index, int32_t count,
                   wchar_t* out);

 private:
  std::vector<std::wstring> m_captureNames;
  int32_t m_captureCount;
  int32_t m_playCount;
  std::mutex m_energyLock;  // the sampler's thread reads the scripts
  std::vector<int32_t> m_captureEnergies;
  uint32_t m_captureQueries = 0;
  std::map<uint32_t, std::vector<int32_t>> m_sourceEnergies;
  std::map<uint32_t, size_t> m_sourceQueries;
};

class FakeVideoDevice final : public IVideoDevice {
 public:
  explicit FakeVideoDevice(int32_t cameraCount = 1) : m_cameraCount(cameraCount) {}
  int32_t GetCapDevicesCount() override { return m_cameraCount; }
  bool GetCapDeviceInfo(int32_t index, wchar_t* name) override {
    return FakeAudioDevice::Name(m_names, L"Camera", index, m_cameraCount, name);
  }
  int32_t GetVideoInputCount() override { return 1; }
  bool GetVideoInputInfo(int32_t index, wchar_t* name) override {
    return FakeAudioDevice::Name({}, L"Input", index, 1, name);
  }
  // Cameras named in order; the count becomes the number of names.
  void SetCameras(const std::vector<std::wstring>& names) {
    m_names = names;
    m_cameraCount = int32_t(names.size());
  }
  void SetCameraCount(int32_t count) { m_cameraCount = count; }

 private:
  std::vector<std::wstring> m_names;
  int32_t m_cameraCount;
};

class FakeFileManager final : public IFileManager {
 public:
  void Logout() override { ++logouts; }
  int logouts = 0;
};

}  // namespace testsupport
