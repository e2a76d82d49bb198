/*
 * Swaps virtual cameras, virtual audio and a fake engine in around a test, and records the
 * module's level-2 log lines. The lines arrive through an observer callback into one process-wide
 * list, which the query functions search under the same mutex. Set-up puts the replacements in
 * place before it creates a device over them, and tear-down releases the device before taking them
 * away. A test event listener, registered during static initialisation, drops the module's state
 * after each test.
 */
#include "tests/wavdevice/AVDeviceTestKit.h"

#include <mutex>

#include "Sonvix/WAVDevice/AVDeviceLog.h"
#include "Sonvix/WAVDevice/AudioDevice.h"
#include "Sonvix/WAVDevice/NormalSpeexEngine.h"
#include "Sonvix/WAVDevice/WAVDeviceModule.h"
#include "Sonvix/WVideo/WVideo.h"
#include "platform/audio/AudioBackend.h"
#include "tests/support/CallbackLog.h"
#include "tests/support/FakeAudioEngine.h"
#include "tests/support/TestFramework.h"

namespace avdevicetest {

namespace {
std::mutex g_logLock;
std::vector<std::string> g_log;  // guarded by g_logLock

// Copies the text into the list, so the pointer need only stay valid for the call.
void Record(int level, const char*, const char* text) {
  if (level != 2) return;
  std::lock_guard<std::mutex> hold(g_logLock);
  g_log.push_back(text);
}
class ModuleReleaser final : public ::testing::EmptyTestEventListener {
  // After the fixture is gone, with it the test's last objects.
  void OnTestEnd(const ::testing::TestInfo&) override { ReleaseModuleState(); }
};

// Initialising this constant is what registers the listener; no test has to name it. The listener
// list owns the new object and deletes it.
[[maybe_unused]] const bool g_releaserAdded = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new ModuleReleaser);
  return true;
}();

}  // namespace

void ReleaseModuleState() {
  ModuleFunctionTable table{};
  table.size = kComponentModuleTableSize;
  if (av_device::AVDeviceFillModuleTable(&table) == S_OK) table.CanUnloadNow();
}

void InstallVirtualAudio(std::shared_ptr<platform::audio::VirtualBackend>& backend, uint32_t (*clock)(),
                         uint32_t* speaker, uint32_t* mic) {
  using platform::audio::Direction;
  backend = std::make_shared<platform::audio::VirtualBackend>();
  platform::audio::SetAudioBackend(backend);
  const uint32_t out = backend->AddDevice({"uid:spk", "Desk Speaker", platform::audio::Transport::Other, 0, 1});
  const uint32_t in = backend->AddDevice({"uid:mic", "Desk Mic", platform::audio::Transport::Other, 1, 0});
  backend->SetDefault(Direction::Output, out);
  backend->SetDefault(Direction::Input, in);
  av_device::SetAudioEngineCreator(&av_device::CNormalSpeexEngine::Create);
  av_device::CAudioDevice::SetClock(clock);
  if (speaker) *speaker = out;
  if (mic) *mic = in;
}

// Module state goes first, while the engine creator, clock and backend it may still use are in
// place.
void RemoveVirtualAudio(std::shared_ptr<platform::audio::VirtualBackend>& backend) {
  ReleaseModuleState();
  av_device::SetAudioEngineCreator(nullptr);
  av_device::CAudioDevice::SetClock(nullptr);
  platform::audio::SetAudioBackend(nullptr);
  backend.reset();
}

IAudioDevice* MakeAudioDevice() {
  void* out = nullptr;
  if (testsupport::Framework()->CreateComponent(CLSID_AudioDevice, IID_IAudioDevice, nullptr, &out) != S_OK) return nullptr;
  return static_cast<IAudioDevice*>(out);
}

void StartLogRecord() {
  {
    std::lock_guard<std::mutex> hold(g_logLock);
    g_log.clear();
  }
  // The lock is already free here: Record takes the same non-recursive mutex, so a line logged
  // during this call would deadlock if it were still held.
  av_device::SetAVDeviceLogObserver(&Record);
}

// Matches whole lines, trailing newline included: "a" does not count a logged "a\n".
int LoggedCount(const std::string& text) {
  std::lock_guard<std::mutex> hold(g_logLock);
  int count = 0;
  for (const std::string& line : g_log) count += line == text;
  return count;
}

// Counts lines, not occurrences: a line holding `part` twice adds one.
int LoggedContaining(const std::string& part) {
  std::lock_guard<std::mutex> hold(g_logLock);
  int count = 0;
  for (const std::string& line : g_log) count += line.find(part) != std::string::npos;
  return count;
}

bool Logged(const std::string& text) { return LoggedCount(text) > 0; }

// The recorded lines stay and can still be queried until the next StartLogRecord clears them.
void StopLogRecord() { av_device::SetAVDeviceLogObserver(nullptr); }

void CameraFixture::SetUp() {
  WVideo_Initialize(nullptr, testsupport::LogSourceLine, nullptr);
  platform::camera::SetCameraBackend(&m_cameras);
  StartLogRecord();
}

void CameraFixture::TearDown() {
  StopLogRecord();
  // The backend pointer refers to a member of this fixture, so it must be cleared before the
  // fixture is destroyed.
  platform::camera::SetCameraBackend(nullptr);
}

// Changes only the backend's list; a device learns of it through its own change notification, as
// in DeviceFixture::SetUp.
void CameraFixture::Plug(const std::vector<std::string>& ids) {
  for (const platform::camera::CameraInfo& listed : m_cameras.List()) m_cameras.Remove(listed.uniqueId);
  for (const std::string& id : ids) m_cameras.Add({id, id, id + " camera"}, {{640, 640, 1, 480, 480, 1}});
}

void DeviceFixture::SetUp() {
  CameraFixture::SetUp();
  testsupport::FakeAudioEngine::Install(true);
  Plug(m_cameraIds);
  void* out = nullptr;
  ASSERT_EQ(testsupport::Framework()->CreateComponent(CLSID_VideoDevice, IID_IVideoDevice, nullptr, &out), S_OK);
  m_device = static_cast<IVideoDevice*>(out);
  ASSERT_EQ(m_device->NotifyCapDeviceChange(), S_OK);
  void* source = nullptr;
  ASSERT_EQ(m_device->QueryInterface(IID_IVideoEncSource, &source), S_OK);
  m_source = static_cast<IVideoEncSource*>(source);
}

void DeviceFixture::TearDown() {
  // Set-up may have stopped at a failed assertion, so either pointer can still be null here.
  if (m_source) m_source->Release();
  if (m_device) m_device->Release();
  testsupport::FakeAudioEngine::Install(false);
  CameraFixture::TearDown();
}

}  // namespace avdevicetest
