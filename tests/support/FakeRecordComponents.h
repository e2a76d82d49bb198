#pragma once
// The recorder's components in the fake kit (FakeComponents.h): "ScreenRecorder" keeps
// the start record, creates the requested file and writes the audio it receives into a
// WAV file beside it ("<name>.wav", in the record's audio format); "AudioGroup" hands out
// source ids and counts what is written into each.
//
// Threads: started, paused and stopped on the main thread; audio arrives on the audio
// engine's and the media processor's threads. Everything below m_lock is guarded by it.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <mutex>
#include <vector>
#include <optional>
#include <string>

#include "Sonvix/WAVDevice/IAudioGroup.h"
#include "Sonvix/WRecordFile/IScreenRecorder.h"
#include "tests/support/FakeRoomDevices.h"

namespace testsupport {

// Traces "ScreenRecorder.StartRecord(<file>)", "PauseRecord(<0|1>)", "StopRecord()".
// SetResult("StartRecord", E_FAIL) refuses the start.
class FakeScreenRecorder final : public IScreenRecorder, public FakeComponentBase {
 public:
  // startMs: how long StartRecord works, as a real recorder opening its encoders does.
  explicit FakeScreenRecorder(uint32_t startMs = 0) : FakeComponentBase("ScreenRecorder"), m_startMs(startMs) {}
  ~FakeScreenRecorder() override;
  FAKE_COMPONENT_IUNKNOWN()
  HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;
  HRESULT SetRecordParam(const LegacyScreenRecordParam* param, const wchar_t* fileName) override;
  HRESULT PauseRecord(int pause) override;
  HRESULT StopRecord() override;
  HRESULT WriteAudioData(const uint8_t* data, uint32_t size) override;
  uint64_t GetRecordTime() override;
  HRESULT StartRecord(const ScreenRecordParam* param, const wchar_t* fileName) override;

  // The record and the UTF-8 file name of the last accepted start.
  std::optional<ScreenRecordParam> LastParam();
  std::string FileName();
  std::string WavPath();
  uint64_t AudioBytes();
  // The length of the longest single write.
  uint32_t LongestWrite();

 private:
  void CloseWav();  // m_lock held

  const uint32_t m_startMs;
  std::mutex m_lock;
  std::optional<ScreenRecordParam> m_param;
  std::string m_fileName;
  std::FILE* m_wav = nullptr;
  uint64_t m_audioBytes = 0;
  uint32_t m_longestWrite = 0;
};

// Traces "AudioGroup.Create(<rate>,<channels>)", "AddSource(<kind>)", "RemoveSource(<id>)"
// and "Destroy()"; SetResult("Create", E_FAIL) refuses the group. PCM sources (kind 2)
// are mixed by plain addition.
class FakeAudioGroup final : public IAudioGroup, public FakeComponentBase {
 public:
  FakeAudioGroup() : FakeComponentBase("AudioGroup") {}
  FAKE_COMPONENT_IUNKNOWN()
  HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;
  HRESULT AddAudio(int16_t*, const int16_t*, uint32_t) override { return S_OK; }
  HRESULT MixAudio(const int16_t*, const int16_t*, int16_t*, uint32_t) override { return S_OK; }
  HRESULT Create(const WAVEFORMATEX* format) override;
  HRESULT Destroy() override { return Note("Destroy"); }
  bool SourceIsExist(uint32_t sourceId) override;
  uint32_t AddSource(uint32_t kind, const void* parameter) override;
  HRESULT SetSyncTime(uint32_t, IPlaySyncTime*) override { return S_OK; }
  HRESULT RemoveSource(uint32_t sourceId) override;
  HRESULT WriteSourceData(uint32_t sourceId, const uint8_t* data, uint32_t len) override;
  HRESULT SetSourceVolume(uint32_t, uint32_t) override { return S_OK; }
  uint32_t GetSourceVolume(uint32_t) override { return 100; }
  HRESULT EnableSourceCalEnergy(uint32_t, bool) override { return S_OK; }
  uint32_t GetSourceEnergy(uint32_t) override { return 0; }
  // The sum of what the PCM sources (kind 2) hold, clipped; a source short of len bytes
  // counts as silence past its end.
  uint32_t ReadMixData(uint8_t* out, uint32_t len) override;
  uint32_t GetEnergy() override { return 0; }
  HRESULT EnableCalEnergy(bool) override { return S_OK; }

  // Bytes written into each live source; a write to an unknown id counts under 0.
  std::map<uint32_t, uint64_t> Written();
  // Called once, on the writing thread, at the start of the next WriteSourceData: a
  // test can keep a writer inside the group that long.
  void OnNextWrite(std::function<void()> call) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_writeCall = std::move(call);
  }

 private:
  std::mutex m_lock;
  std::function<void()> m_writeCall;  // guarded by m_lock
  uint32_t m_nextId = 1;
  std::map<uint32_t, uint64_t> m_written;
  static constexpr size_t kPcmKept = 192'000;
  std::map<uint32_t, std::vector<uint8_t>> m_pcm;  // unread PCM of each kind-2 source
  std::vector<int32_t> m_sum;
};

}  // namespace testsupport
