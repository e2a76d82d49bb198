#pragma once
// The two audio tests of the device settings: the record test writes what the
// microphone captures into a WAV file, the delay test plays a sound and lets the audio
// device measure the echo delay. The device's delay and howling reports reach the
// listeners as pump messages 1012 and 1015, on the main pump's thread.
//
// Threads: the user-interface thread starts and stops the tests; the device calls the
// sink and the callback on its own threads. The capture sink only copies each block into
// a bounded queue (no allocation, no lock, no file I/O on the capture thread); a writer
// thread of the record test's own appends them to the wave file. m_writerLock guards the
// writer, which the writer thread appends to and a stop finishes.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <memory>
#include <string>
#include <thread>

#include "Sonvix/WAVDevice/IAudioDevice.h"
#include "base/NotifyList.h"
#include "windows/client/base/AppMsgPump.h"
#include "windows/client/base/AudioBlockQueue.h"
#include "windows/client/base/WaveFileWriter.h"

namespace meetingcore {

class IAppConfig;

constexpr uint32_t kMsgDelayDetect = 1012;
constexpr uint32_t kMsgHowlChanged = 1015;

class IAudioTestNotify {
 public:
  virtual ~IAudioTestNotify() = default;
  virtual void OnDelayDetect(int32_t /*state*/) {}
  virtual void OnHowlChanged(int32_t /*state*/) {}
};

class IAudioTest {
 public:
  virtual ~IAudioTest() = default;
  // A null device is ignored.
  virtual void SetAudioDevice(IAudioDevice* device) = 0;
  virtual void EnableHowlDetect(bool enable) = 0;
  virtual bool StartRecordTest(int32_t captureIndex, const wchar_t* path) = 0;
  virtual void StopRecordTest() = 0;
  virtual bool IsRecordTesting() = 0;
  virtual bool StartDelayTest(const wchar_t* path, int32_t captureIndex, int32_t playIndex) = 0;
  virtual void StopDelayTest() = 0;
  virtual bool IsDelayTesting() = 0;
  void AddAudioTestNotify(IAudioTestNotify* listener) { m_listeners.Add(listener); }
  void RemoveAudioTestNotify(IAudioTestNotify* listener) { m_listeners.Remove(listener); }
  void ClearAudioTestNotify() { m_listeners.Clear(); }

 protected:
  WBASELIB::NotifyList<IAudioTestNotify> m_listeners;
};

class AudioTestImpl final : public IAudioTest,
                            public IAudioDataSink,
                            public IAudioDeviceCallback,
                            public commonutil::IMsgHandler {
 public:
  // config: whose default-devices record says whether the devices follow the system.
  explicit AudioTestImpl(IAppConfig* config) : m_config(config) {}
  ~AudioTestImpl() override;
  AudioTestImpl(const AudioTestImpl&) = delete;
  AudioTestImpl& operator=(const AudioTestImpl&) = delete;

  // False for a null pump.
  bool Init(commonutil::AppMsgPump* pump);

  void SetAudioDevice(IAudioDevice* device) override;
  void EnableHowlDetect(bool enable) override;
  // False, the test stopped, when the device refuses or the file cannot be made.
  bool StartRecordTest(int32_t captureIndex, const wchar_t* path) override;
  void StopRecordTest() override;
  bool IsRecordTesting() override { return m_recordTesting.load(); }
  bool StartDelayTest(const wchar_t* path, int32_t captureIndex, int32_t playIndex) override;
  void StopDelayTest() override;
  bool IsDelayTesting() override { return m_delayTesting.load(); }

  void OnAudioData(const uint8_t* data, uint32_t length, uint64_t value) override;
  void OnDelayDetect(int32_t state, int32_t delay) override;
  void OnHowlChanged(int32_t state) override;
  bool HandleProcess(commonutil::Message* message) override;

 private:
  // (capture follows the system, play follows the system)
  std::pair<bool, bool> FollowsSystem();
  // The path in the ANSI code page; empty when it does not convert.
  static std::string AnsiPath(const wchar_t* path);
  // The writer thread: appends the queued blocks until asked to stop, then the rest.
  void WriteQueued();
  void StopWriter();

  IAppConfig* const m_config;
  std::wstring m_unused;
  std::atomic<bool> m_recordTesting{false};
  std::atomic<bool> m_delayTesting{false};
  std::atomic<bool> m_howlDetect{true};  // read on the device's thread
  std::mutex m_writerLock;
  WaveFileWriter m_writer;  // guarded by m_writerLock
  // Made by the first record test and kept: the capture thread may still hold it.
  std::unique_ptr<AudioBlockQueue> m_queue;
  std::atomic<AudioBlockQueue*> m_capture{nullptr};  // the queue the sink fills
  std::thread m_writerThread;
  std::atomic<bool> m_writerStop{false};
  IAudioDevice* m_device = nullptr;         // not owned
  std::atomic<commonutil::AppMsgPump*> m_pump{nullptr};  // not owned
};

}  // namespace meetingcore
