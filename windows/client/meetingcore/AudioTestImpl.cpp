/*
 * Records the microphone to a wave file and runs the device's echo delay measurement. In a record
 * test the device hands blocks to OnAudioData, which queues them, and the thread in WriteQueued
 * moves them into the file. Stopping goes the same way round: the sink is detached, the thread
 * drains the queue and is joined, and only then is the file finished. Delay and howling reports
 * are posted to the message pump, and HandleProcess passes them to the listeners. Tests need
 * SetAudioDevice first, and reports are dropped until Init has stored a pump.
 */
#include "windows/client/meetingcore/AudioTestImpl.h"

#include <cstring>

#include "base/wtypes.h"
#include "windows/client/base/LogStatement.h"
#include "windows/client/base/WinText.h"
#include "windows/client/meetingcore/AppConfig.h"

namespace meetingcore {

namespace {
constexpr uint32_t kAnsiPathBytes = 1024;
constexpr int32_t kSystemDefaultDevice = 255;
constexpr int32_t kDelayStateReported = 2;
// About 2.7 s of 48 kHz stereo 16-bit audio between the capture and the disk.
constexpr size_t kQueueBytes = 512 * 1024;
}  // namespace

// Messages, callbacks and captured blocks are cut off before the writer thread is joined, because
// all of them reach into members that are about to go. The join is also required by the language:
// destroying a joinable std::thread ends the process.
AudioTestImpl::~AudioTestImpl() {
  if (commonutil::AppMsgPump* pump = m_pump.load()) {
    pump->UnmapHandler(kMsgDelayDetect);
    pump->UnmapHandler(kMsgHowlChanged);
    pump->RemoveHandler(this);
  }
  if (m_device) {
    m_device->SetAuidoDeviceCallback(nullptr);
    // A running record test stops feeding the writer before it goes.
    m_device->RemoveRawCapDataSink(this);
  }
  StopWriter();
  std::lock_guard<std::mutex> hold(m_writerLock);
  m_writer.Finish();
}

void AudioTestImpl::WriteQueued() {
  // The lock is taken for each block and not while waiting in Pop, so other users of the writer
  // are not held up by an empty queue.
  const auto write = [this](const uint8_t* data, uint32_t length) {
    std::lock_guard<std::mutex> hold(m_writerLock);
    m_writer.Write(data, length);
  };
  while (!m_writerStop.load()) m_queue->Pop(std::chrono::milliseconds(50), write);
  // The stop flag can rise with blocks still queued; this loop takes them without waiting until
  // Pop reports none left.
  while (m_queue->Pop(std::chrono::milliseconds(0), write)) {
  }
}

// Must not be called with m_writerLock held: the thread takes that lock for each block, so the
// join would never return. Does nothing when no thread runs, which lets the start, stop and
// destructor paths all call it.
void AudioTestImpl::StopWriter() {
  if (!m_writerThread.joinable()) return;
  m_writerStop.store(true);
  m_writerThread.join();
  if (m_queue && m_queue->Dropped() != 0)
    KQ_LOG("AudioTestImpl: %llu blocks of the record test were dropped.\n",
           static_cast<unsigned long long>(m_queue->Dropped()));
}

bool AudioTestImpl::Init(commonutil::AppMsgPump* pump) {
  if (!pump) return false;
  // Atomic because the device's threads read it when they post their reports.
  m_pump.store(pump);
  pump->AddHandler(this);
  if (m_handlerId != 0) pump->MapHandler(m_handlerId, this);
  pump->MapHandler(kMsgDelayDetect, this);
  pump->MapHandler(kMsgHowlChanged, this);
  return true;
}

void AudioTestImpl::SetAudioDevice(IAudioDevice* device) {
  if (!device) return;
  m_device = device;
  m_device->SetAuidoDeviceCallback(this);
}

void AudioTestImpl::EnableHowlDetect(bool enable) {
  KQ_LOG("%s(), enable=%d.\n", "meetingcore::AudioTestImpl::EnableHowlDetect", int(enable));
  m_howlDetect.store(enable);
}

// Both flags are copied before the record is given back to the configuration. Without a
// configuration or a record neither device follows the system, and the caller's indexes are used.
std::pair<bool, bool> AudioTestImpl::FollowsSystem() {
  AVDeviceNameRecord* names = nullptr;
  if (!m_config || !m_config->GetDefaultDevices(&names) || !names) return {false, false};
  const std::pair<bool, bool> follows{names->followSystemCapture, names->followSystemPlay};
  m_config->FreeDefaultDevices(names, false);
  return follows;
}

// An empty result stands for a null, empty or unconvertible path, and both start methods treat it
// as a failure.
std::string AudioTestImpl::AnsiPath(const wchar_t* path) {
  if (!path || !*path) return {};
  char text[kAnsiPathBytes] = {};
  if (WBASELIB::win::WideToAnsi(path, text, sizeof text) == 0) return {};
  text[kAnsiPathBytes - 1] = '\0';
  return text;
}

bool AudioTestImpl::StartRecordTest(int32_t captureIndex, const wchar_t* path) {
  KQ_LOG("%s()\n", "meetingcore::AudioTestImpl::StartRecordTest");
  if (!m_device || !path || !*path) {
    // A call without a device or path also ends a test that is still running.
    StopRecordTest();
    return false;
  }
  const int32_t device = FollowsSystem().first ? kSystemDefaultDevice : captureIndex;
  m_device->StopCapture();
  // A test still running hands its last blocks to its file before a new one opens.
  StopWriter();
  WAVEFORMATEX format{};
  const std::string ansi = AnsiPath(path);
  bool opened = false;
  // The tests run left to right, so the file is opened only once the device captures, its format
  // is known and the path has converted.
  if (m_device->StartCapture(device) != E_FAIL && m_device->GetCapDataFormat(&format) != E_FAIL && !ansi.empty()) {
    std::lock_guard<std::mutex> hold(m_writerLock);
    opened = m_writer.Open(ansi);
    m_writer.m_format.formatTag = format.wFormatTag;
    m_writer.m_format.channels = format.nChannels;
    m_writer.m_format.samplesPerSec = format.nSamplesPerSec;
    m_writer.m_format.avgBytesPerSec = format.nAvgBytesPerSec;
    m_writer.m_format.bitsPerSample = format.wBitsPerSample;
  }
  // The flag is up before the sink is added, so no block arrives while it is down.
  if (opened) {
    if (!m_queue) m_queue = std::make_unique<AudioBlockQueue>(kQueueBytes);
    m_capture.store(m_queue.get());
    // Has to be cleared before the thread starts: an earlier stop leaves it true, and the new
    // thread would then empty the queue and exit at once.
    m_writerStop.store(false);
    m_writerThread = std::thread([this] { WriteQueued(); });
    m_recordTesting.store(true);
    if (m_device->AddRawCapDataSink(this, 0) == S_OK) return true;
  }
  KQ_LOG("AudioTestImpl::StartRecordTest failed, device %d.\n", device);
  // Undoes whatever was reached, from a device that refused to a writer thread already running.
  StopRecordTest();
  return false;
}

// The sink goes first so that the queue stops growing while the thread empties it; finishing the
// file before the join would cut off the last blocks.
void AudioTestImpl::StopRecordTest() {
  KQ_LOG("%s()\n", "meetingcore::AudioTestImpl::StopRecordTest");
  if (m_device) m_device->RemoveRawCapDataSink(this);
  m_recordTesting.store(false);
  // What was captured before the stop still reaches the file.
  StopWriter();
  std::lock_guard<std::mutex> hold(m_writerLock);
  m_writer.Finish();
}

bool AudioTestImpl::StartDelayTest(const wchar_t* path, int32_t captureIndex, int32_t playIndex) {
  KQ_LOG("%s()\n", "meetingcore::AudioTestImpl::StartDelayTest");
  const std::string ansi = AnsiPath(path);
  if (ansi.empty() || !m_device) return false;
  // Capture and play are decided separately, so one can follow the system while the other keeps
  // the caller's index.
  const std::pair<bool, bool> follows = FollowsSystem();
  if (follows.first) captureIndex = kSystemDefaultDevice;
  if (follows.second) playIndex = kSystemDefaultDevice;
  m_device->StopCapture();
  m_device->StartCapture(captureIndex);
  m_device->StopPlay();
  m_device->StartPlay(playIndex);
  if (m_device->StartDelayDetect(ansi.c_str(), uint32_t(ansi.size())) != 0) return false;
  m_delayTesting.store(true);
  return true;
}

void AudioTestImpl::StopDelayTest() {
  KQ_LOG("%s()\n", "meetingcore::AudioTestImpl::StopDelayTest");
  // The device is told to stop only if a delay test was started successfully.
  if (m_device && m_delayTesting.load()) m_device->StopDelayDetect();
  m_delayTesting.store(false);
}

void AudioTestImpl::OnAudioData(const uint8_t* data, uint32_t length, uint64_t /*value*/) {
  if (!m_recordTesting.load() || !data) return;
  // The queue pointer stays valid after a test ends, so a late block still finds a live queue.
  if (AudioBlockQueue* queue = m_capture.load()) queue->Push(data, length);
}

void AudioTestImpl::OnDelayDetect(int32_t state, int32_t /*delay*/) {
  commonutil::AppMsgPump* pump = m_pump.load();
  // Only state 2 is passed on; other states and the measured delay are dropped here.
  if (pump && state == kDelayStateReported) pump->PostMsg(m_handlerId, kMsgDelayDetect, 0, uint64_t(state), nullptr);
}

void AudioTestImpl::OnHowlChanged(int32_t state) {
  commonutil::AppMsgPump* pump = m_pump.load();
  // Widened through int64_t so that a negative state survives: -1 becomes all ones, and
  // HandleProcess narrows it back to -1.
  if (m_howlDetect.load() && pump) pump->PostMsg(m_handlerId, kMsgHowlChanged, 0, uint64_t(int64_t(state)), nullptr);
}

bool AudioTestImpl::HandleProcess(commonutil::Message* message) {
  if (!message) return true;
  // Type and value are read out first, since the message must not be touched once it is released.
  const uint32_t type = message->type;
  const int32_t value = int32_t(message->value2);
  commonutil::ReleaseMessage(message);
  if (type == kMsgDelayDetect)
    m_listeners.Notify([&](IAudioTestNotify* listener) { listener->OnDelayDetect(value); });
  else if (type == kMsgHowlChanged)
    m_listeners.Notify([&](IAudioTestNotify* listener) { listener->OnHowlChanged(value); });
  return true;
}

}  // namespace meetingcore
