// The audio engine object over the real audio manager and the audio SDK on the virtual
// backend: starts on the default entry, a plugin entry, parameters kept by the engine,
// names that do not fit, the audio units open only while initialised, device changes
// (the captured device gone or moved, plugins, devices named alike) and the AV
// environment over the real engine's creator.
// Each test runs in a process of its own: the SDK's engine is a process singleton.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Sonvix/WAVDevice/AVEnv.h"
#include "Sonvix/WAVDevice/IAVDevManager.h"
#include "Sonvix/WAVDevice/IAVEnv.h"
#include "Sonvix/WAVDevice/NormalSpeexEngine.h"
#include "base/charset.h"
#include "media_processor/audio_device/AudioLib.h"
#include "platform/audio/AlsaBackend.h"
#include "platform/audio/VirtualBackend.h"
#include "tests/support/TestFramework.h"
#include "tests/wavdevice/AVDeviceTestKit.h"

namespace {

using av_device::CNormalSpeexEngine;
using platform::audio::Direction;
using platform::audio::Transport;
using platform::audio::VirtualBackend;

// The engine may call in while a test reads, so both lists are guarded by one mutex and the
// readers return copies taken under it.
class RecordingCallback final : public av_device::IAudioEngineCallback {
 public:
  // Zeroes the whole buffer, so playback gets silence and not whatever the memory held.
  void HandlePlayDataCallback(uint8_t* buffer, uint32_t bytes) override { std::memset(buffer, 0, bytes); }
  void HandleCaptureDataCallback(const uint8_t*, uint32_t) override {}
  void HandleCaptureProcessedCallback(const uint8_t*, uint32_t bytes) override {
    std::lock_guard<std::mutex> hold(m_mutex);
    processed.push_back(bytes);
  }
  void HandleDelayDetectCallback(int32_t, int32_t) override {}
  // Pairs the tests look for: {0, -1} when the captured device is gone, {1, n} when it now sits at
  // entry n.
  void HandleDeviceChangeCallback(int32_t kind, int32_t index) override {
    std::lock_guard<std::mutex> hold(m_mutex);
    changes.emplace_back(kind, index);
  }
  void HandleCaptureHowlChanged(int32_t) override {}

  std::vector<std::pair<int, int>> Changes() {
    std::lock_guard<std::mutex> hold(m_mutex);
    return changes;
  }
  std::vector<uint32_t> Processed() {
    std::lock_guard<std::mutex> hold(m_mutex);
    return processed;
  }

 private:
  std::mutex m_mutex;
  std::vector<std::pair<int, int>> changes;
  std::vector<uint32_t> processed;
};

// Records the three operations the engine uses; the data callback is the test's to call.
class TestPlugin final : public av_device::IAudioPlugin {
 public:
  // Refuses every interface. The counts below are constants because the plugin lives on a test's
  // stack and must never be deleted by a Release.
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 1; }
  HRESULT Reserved3() override { return S_OK; }
  // Calls are kept as text in one list, so a single comparison checks their arguments and their
  // order.
  HRESULT EnableStream(uint32_t stream, int32_t on) override {
    calls.push_back("EnableStream(" + std::to_string(stream) + "," + std::to_string(on) + ")");
    return S_OK;
  }
  // The last callback and user pointer replace the ones before. After the engine passes null there
  // is nothing to call, so a test feeds its samples before it ends the plugin capture.
  HRESULT SetDataCallback(uint32_t stream, av_device::AudioPluginDataCallback cb, void* u) override {
    calls.push_back(std::string("SetDataCallback(") + std::to_string(stream) + (cb ? ",set)" : ",null)"));
    callback = cb;
    user = u;
    return S_OK;
  }
  HRESULT Reserved6() override { return S_OK; }
  HRESULT Reserved7() override { return S_OK; }
  HRESULT Reserved8() override { return S_OK; }
  HRESULT SetFormat(uint32_t stream, const av_device::AudioPluginFormat* f, uint32_t length) override {
    calls.push_back("SetFormat(" + std::to_string(stream) + "," + std::to_string(length) + ")");
    // Copied, as the engine's pointer need not outlive the call; tests later use this copy as the
    // format of their own samples.
    format = *f;
    return S_OK;
  }

  std::vector<std::string> calls;
  av_device::AudioPluginDataCallback callback = nullptr;
  void* user = nullptr;
  av_device::AudioPluginFormat format{};
};

std::string NameOf(av_device::IAudioEngine* engine, uint32_t index) {
  wchar_t name[512] = {};
  if (engine->GetAudioCapDevInfo(index, name, 512) != S_OK) return "<none>";
  char text[1024] = {};
  WBASELIB::WideToUtf8(name, text, sizeof text);
  return text;
}

class NormalSpeexEngine : public ::testing::Test {
 protected:
  // The backend is set before an engine is made, because Create puts in the ALSA one when there is
  // none. With these devices the capture entries are 0 the system default, 1 Desk Mic and 2 USB
  // Mic.
  void SetUp() override {
    platform::audio::SetAudioBackend(m_backend);
    m_speaker = m_backend->AddDevice({"uid:spk", "Desk Speaker", Transport::Other, 0, 1});
    m_mic = m_backend->AddDevice({"uid:a", "Desk Mic", Transport::Other, 1, 0});
    m_usbMic = m_backend->AddDevice({"uid:b", "USB Mic", Transport::Other, 1, 0});
    m_backend->SetDefault(Direction::Output, m_speaker);
    m_backend->SetDefault(Direction::Input, m_mic);
    audio_filter::MakePcmFormat(&m_format, 48000, 1);
    avdevicetest::StartLogRecord();
  }
  // The engine goes first, while its backend is still set. A test that never called Make has no
  // m_unknown to release.
  void TearDown() override {
    if (m_unknown) m_unknown->Release();
    avdevicetest::StopLogRecord();
    platform::audio::SetAudioBackend(nullptr);
  }
  // QueryInterface adds a reference that is given back at once. m_engine and m_impl are therefore
  // borrowed pointers, valid only until TearDown releases m_unknown.
  void Make() {
    m_unknown = CNormalSpeexEngine::Create();
    ASSERT_NE(m_unknown, nullptr);
    void* out = nullptr;
    ASSERT_EQ(m_unknown->QueryInterface(av_device::IID_IAudioEngine, &out), S_OK);
    m_engine = static_cast<av_device::IAudioEngine*>(out);
    m_engine->Release();  // m_unknown keeps it
    m_impl = static_cast<CNormalSpeexEngine*>(m_engine);
  }
  // Makes the engine only if the test has not, so a test can look at it between Make and
  // Initialize. A failed ASSERT in here leaves this helper, not the test that called it.
  void Initialize() {
    if (!m_engine) Make();
    ASSERT_EQ(m_engine->Initialize(&m_callback, &m_format), S_OK);
  }
  // Waits until the SDK's lists, rebuilt on the backend's notification thread, have count
  // capture devices.
  void WaitForSdkCaptureCount(int count) {
    // Polls every 2 ms for at most 10 s. The assertion after the loop turns a timeout into a
    // failure that shows the count reached.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (RealAudioGetCaptureDevsCount() != count && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_EQ(RealAudioGetCaptureDevsCount(), count);
  }
  uint32_t Unplug(uint32_t device) {
    // Read before the removal: taken afterwards, the count might already be the smaller one and
    // the wait would expect one device too few. Without the wait, UpdateAudioDevice could still
    // see the old list.
    const int before = RealAudioGetCaptureDevsCount();
    m_backend->RemoveDevice(device);
    WaitForSdkCaptureCount(before - 1);
    return device;
  }
  int32_t GetParam(uint32_t id) {
    // -7 marks "not written": if the engine answers S_OK without storing a value, the caller's
    // comparison with 0 or 1 fails.
    int32_t value = -7;
    EXPECT_EQ(m_engine->GetParam(id, &value, 4), S_OK) << id;
    return value;
  }

  // The fixture shares ownership with the global setting, so the backend stays usable after
  // TearDown clears that setting.
  std::shared_ptr<VirtualBackend> m_backend = std::make_shared<VirtualBackend>();
  uint32_t m_speaker = 0, m_mic = 0, m_usbMic = 0;
  WAVEFORMATEX m_format{};
  RecordingCallback m_callback;
  // The only owning pointer of the three; the two below point into the same object.
  IUnknown* m_unknown = nullptr;
  av_device::IAudioEngine* m_engine = nullptr;
  CNormalSpeexEngine* m_impl = nullptr;
};

TEST_F(NormalSpeexEngine, TheMicrophoneIsOpenOnlyWhileInitialised) {
  Make();
  // Three entries are the system default plus the two microphones; the speaker is not counted.
  EXPECT_EQ(m_engine->GetCapDevCount(), 3u) << "construction lists the devices";
  EXPECT_EQ(m_backend->OpenStreams(Direction::Input), 0) << "but opens nothing";
  Initialize();
  EXPECT_EQ(m_backend->OpenStreams(Direction::Input), 1);
  EXPECT_EQ(m_backend->OpenStreams(Direction::Output), 1);
  ASSERT_EQ(m_engine->StartCapture(CNormalSpeexEngine::kDefaultIndex), S_OK);
  ASSERT_EQ(m_engine->StartPlay(CNormalSpeexEngine::kDefaultIndex), S_OK);
  // Called with capture and play still running, so UnInitialize has to end both and close both
  // streams by itself.
  EXPECT_EQ(m_engine->UnInitialize(), S_OK);
  EXPECT_EQ(m_backend->OpenStreams(Direction::Input), 0);
  EXPECT_EQ(m_backend->OpenStreams(Direction::Output), 0);
  EXPECT_FALSE(m_impl->IsCapturing());
  EXPECT_EQ(m_engine->GetCapDevCount(), 3u) << "the lists are read again on demand";
}

TEST_F(NormalSpeexEngine, StartsTheDefaultEntryAndARepeatedStartReturnsAtOnce) {
  Initialize();
  EXPECT_EQ(NameOf(m_engine, 0), "系统默认采集");
  EXPECT_EQ(NameOf(m_engine, 2), "USB Mic");
  ASSERT_EQ(m_engine->StartCapture(CNormalSpeexEngine::kDefaultIndex), S_OK);
  // The default index is turned into entry 0, which is why StartCapture(0) below counts as a
  // repeat of the same start.
  EXPECT_EQ(m_impl->CaptureIndex(), 0);
  EXPECT_EQ(avdevicetest::LoggedCount("Start Audio Capture Device 0 OK"), 1);
  EXPECT_EQ(m_engine->StartCapture(0), S_OK);
  // Both calls return S_OK, so only the log tells a real restart from an early return: still one
  // start line, and no stop line.
  EXPECT_EQ(avdevicetest::LoggedCount("Start Audio Capture Device 0 OK"), 1) << "not started again";
  EXPECT_EQ(avdevicetest::LoggedCount("Stop Capture capDevIdx:0"), 0);
  // Valid entries are 0 to 2, so 3 is the first one outside. For play, -1 is refused too and is
  // not another way to ask for the default.
  EXPECT_EQ(m_engine->StartCapture(3), E_FAIL) << "beyond the entries";
  EXPECT_EQ(m_engine->StartPlay(-1), E_FAIL);
}

TEST_F(NormalSpeexEngine, APluginEntrySwitchesTheSourceMode) {
  Initialize();
  TestPlugin plugin;
  ASSERT_EQ(m_engine->AddAudioPlugin(&plugin, L"Mixer"), S_OK);
  // The same plugin under a second name is accepted but adds nothing: the count stays at 3 + 1 = 4
  // and the first name is kept.
  ASSERT_EQ(m_engine->AddAudioPlugin(&plugin, L"Mixer again"), S_OK);
  ASSERT_EQ(m_engine->GetCapDevCount(), 4u) << "one entry per plugin";
  EXPECT_EQ(NameOf(m_engine, 3), "Mixer");
  // Plugin entries follow the device entries, so with devices at 0 to 2 the first plugin is entry
  // 3.
  ASSERT_EQ(m_engine->StartCapture(3), S_OK);
  EXPECT_EQ(m_impl->SourceMode(), 1);
  // The order matters: the plugin knows the format and where to deliver before its stream is
  // switched on.
  const std::vector<std::string> started = {"SetFormat(1,20)", "SetDataCallback(1,set)", "EnableStream(1,1)"};
  EXPECT_EQ(plugin.calls, started);
  EXPECT_EQ(plugin.format.sampleRate, 48000u);
  EXPECT_EQ(plugin.format.channels, 1u);

  // In plugin mode GetParam still answers S_OK but leaves the value alone, so success does not
  // prove that a value was read. IsParamSupported is what tells the two modes apart.
  int32_t value = -7;
  EXPECT_EQ(m_engine->GetParam(4097, &value, 4), S_OK);
  EXPECT_EQ(value, -7) << "nothing written in plugin mode";
  EXPECT_FALSE(m_engine->IsParamSupported(4097));
  // E_NOTIMPL: the capture volume cannot be set while a plugin is the source.
  EXPECT_EQ(m_engine->SetCapVolume(50), HRESULT(0x80004001u));

  const uint8_t data[960] = {};
  // Three samples go in: 960 bytes in the agreed format, 960 bytes at 44100 Hz, and 480 bytes with
  // no format at all. The first and last are passed on, so a null format is taken as the agreed
  // one.
  av_device::AudioPluginSample sample{0, &plugin.format, 20, 0, data, sizeof data};
  plugin.callback(&sample, plugin.user);
  av_device::AudioPluginFormat other = plugin.format;
  other.sampleRate = 44100;
  av_device::AudioPluginSample wrong{0, &other, 20, 0, data, sizeof data};
  plugin.callback(&wrong, plugin.user);
  av_device::AudioPluginSample bare{0, nullptr, 0, 0, data, 480};
  plugin.callback(&bare, plugin.user);
  EXPECT_EQ(m_callback.Processed(), (std::vector<uint32_t>{960, 480})) << "a sample of another format is dropped";

  ASSERT_EQ(m_engine->StartCapture(1), S_OK) << "a device entry resets the mode";
  EXPECT_EQ(m_impl->SourceMode(), 0);
  // Leaving the plugin takes the callback back, so from here plugin.callback is null.
  EXPECT_EQ(plugin.calls.back(), "SetDataCallback(1,null)");
  EXPECT_TRUE(m_engine->IsParamSupported(4097));
}

TEST_F(NormalSpeexEngine, RemovingAPluginKeepsTheCapturedPluginsEntry) {
  Initialize();
  TestPlugin first, second;
  ASSERT_EQ(m_engine->AddAudioPlugin(&first, L"First"), S_OK);
  ASSERT_EQ(m_engine->AddAudioPlugin(&second, L"Second"), S_OK);
  // First is entry 3 and Second entry 4. Removing First moves Second down to 3, and the capture
  // index must follow without a stop.
  ASSERT_EQ(m_engine->StartCapture(4), S_OK);
  ASSERT_EQ(m_engine->RemoveAudioPlugin(&first), S_OK);
  EXPECT_TRUE(m_impl->IsCapturing());
  EXPECT_EQ(m_impl->CaptureIndex(), 3);
  EXPECT_EQ(NameOf(m_engine, 3), "Second");
  EXPECT_EQ(m_engine->StartCapture(3), S_OK);
  // Three calls are what one start makes (format, callback, enable), so a restart would show as
  // more.
  EXPECT_EQ(second.calls.size(), 3u) << "already capturing it: not started again";
  // Removing the plugin being captured ends the capture, puts the source mode back to 0 and clears
  // the plugin's callback.
  ASSERT_EQ(m_engine->RemoveAudioPlugin(&second), S_OK);
  EXPECT_FALSE(m_impl->IsCapturing());
  EXPECT_EQ(m_impl->SourceMode(), 0);
  EXPECT_EQ(second.calls.back(), "SetDataCallback(1,null)");
}

TEST_F(NormalSpeexEngine, TheHowlSwitchIsKeptByTheEngine) {
  Initialize();
  // The switch is on after Initialize without having been set.
  EXPECT_EQ(GetParam(4130), 1);
  int32_t off = 0;
  EXPECT_EQ(m_engine->SetParam(4130, &off, 4), S_OK);
  EXPECT_EQ(GetParam(4130), 0);
  EXPECT_EQ(m_engine->SetParam(4105, &off, 4), E_FAIL) << "not the engine's";
  EXPECT_EQ(m_engine->GetParam(4131, &off, 4), E_FAIL);
}

TEST_F(NormalSpeexEngine, ANameThatDoesNotFitIsRefusedAndTheBufferLeftAlone) {
  Initialize();
  const std::wstring name = L"USB Mic";
  // Seven characters for a seven-letter name: the terminator does not fit. Sizes count wide
  // characters including the terminator, so eight is the smallest that works.
  std::vector<wchar_t> buffer(name.size(), L'x');
  EXPECT_EQ(m_engine->GetAudioCapDevInfo(2, buffer.data(), uint32_t(buffer.size())), HRESULT(0x8007000Eu));
  // All seven filler characters are still there, so a refusal copies no part of the name.
  EXPECT_EQ(std::wstring(buffer.begin(), buffer.end()), std::wstring(name.size(), L'x'));
  buffer.assign(name.size() + 1, L'x');
  EXPECT_EQ(m_engine->GetAudioCapDevInfo(2, buffer.data(), uint32_t(buffer.size())), S_OK);
  EXPECT_EQ(std::wstring(buffer.data()), name);
  EXPECT_EQ(m_engine->GetAudioCapDevInfo(2, nullptr, 10), E_INVALIDARG);
  EXPECT_EQ(m_engine->GetAudioCapDevInfo(9, buffer.data(), 10), E_INVALIDARG);
}

TEST_F(NormalSpeexEngine, UnpluggingTheCapturedDeviceStopsCapture) {
  Initialize();
  ASSERT_EQ(m_engine->StartCapture(2), S_OK);
  Unplug(m_usbMic);
  EXPECT_EQ(m_engine->UpdateAudioDevice(), S_OK);
  // Kind 0 with index -1: the captured device is gone and there is no new entry to name.
  EXPECT_EQ(m_callback.Changes(), (std::vector<std::pair<int, int>>{{0, -1}}));
  EXPECT_FALSE(m_impl->IsCapturing());
  // The call before took over the new list, so this one finds no difference. E_FAIL here means "no
  // change" and is no sign of a broken engine.
  EXPECT_EQ(m_engine->UpdateAudioDevice(), E_FAIL) << "nothing changed since";
}

TEST_F(NormalSpeexEngine, UnpluggingADeviceListedBeforeRestartsCaptureWithTheSavedParameters) {
  Initialize();
  ASSERT_EQ(m_engine->StartCapture(2), S_OK);
  int32_t off = 0;
  // Set through the engine, which keeps the values 0 and 1 for the replay after a restart.
  ASSERT_EQ(m_engine->SetParam(4097, &off, 4), S_OK);
  ASSERT_EQ(m_engine->SetCapMute(1), S_OK);
  // Changed behind the engine's back: the replay sets them again.
  int32_t on = 1, unmuted = 0;
  // Written straight to the manager, past the engine. Without these two writes the checks at the
  // end would also pass if the values had merely survived the restart.
  ASSERT_TRUE(WAudio_SetParam(m_impl->Manager(), 4097, &on, 4));
  ASSERT_TRUE(WAudio_SetParam(m_impl->Manager(), 4108, &unmuted, 4));
  const int starts = avdevicetest::LoggedCount("Start Audio Capture Device 1 OK");

  // Desk Mic leaves entry 1 and USB Mic moves from 2 to 1, hence the change {1, 1}: moved, now at
  // entry 1.
  Unplug(m_mic);
  ASSERT_EQ(m_engine->UpdateAudioDevice(), S_OK);
  EXPECT_EQ(m_callback.Changes(), (std::vector<std::pair<int, int>>{{1, 1}}));
  EXPECT_TRUE(m_impl->IsCapturing());
  EXPECT_EQ(m_impl->CaptureIndex(), 1);
  EXPECT_EQ(NameOf(m_engine, 1), "USB Mic");
  EXPECT_EQ(avdevicetest::LoggedCount("Start Audio Capture Device 1 OK"), starts + 1);
  EXPECT_EQ(GetParam(4097), 0);
  uint8_t mute = 0;
  ASSERT_EQ(m_engine->GetCapMute(&mute), S_OK);
  EXPECT_EQ(mute, 1);
}

TEST_F(NormalSpeexEngine, ARegisteredPluginMakesEveryUpdateAChange) {
  Initialize();
  TestPlugin plugin;
  ASSERT_EQ(m_engine->AddAudioPlugin(&plugin, L"Mixer"), S_OK);
  ASSERT_EQ(m_engine->StartCapture(1), S_OK);
  // Two rounds with no device touched: each must answer S_OK and restart the capture, so it is not
  // just the first update after adding the plugin that counts as a change.
  for (int round = 0; round < 2; ++round) {
    const int starts = avdevicetest::LoggedCount("Start Audio Capture Device 1 OK");
    EXPECT_EQ(m_engine->UpdateAudioDevice(), S_OK) << round;
    EXPECT_EQ(avdevicetest::LoggedCount("Start Audio Capture Device 1 OK"), starts + 1) << "capture restarted";
  }
  EXPECT_EQ(m_engine->GetCapDevCount(), 4u) << "the plugin entry stays";
  EXPECT_TRUE(m_callback.Changes().empty()) << "the device kept its index";
  // With the plugin gone the unchanged device list decides again, and the update reports E_FAIL.
  ASSERT_EQ(m_engine->RemoveAudioPlugin(&plugin), S_OK);
  EXPECT_EQ(m_engine->UpdateAudioDevice(), E_FAIL);
}

TEST_F(NormalSpeexEngine, DevicesNamedAlikeKeepTheirIdentities) {
  // Added before Initialize, the headsets become entries 3 (uid:h1) and 4 (uid:h2). Their names
  // are equal, so only the unique id can tell which one is captured.
  const uint32_t first = m_backend->AddDevice({"uid:h1", "Headset", Transport::Other, 1, 0});
  m_backend->AddDevice({"uid:h2", "Headset", Transport::Other, 1, 0});
  Initialize();
  ASSERT_EQ(m_engine->GetCapDevCount(), 5u);
  ASSERT_EQ(NameOf(m_engine, 3), "Headset");
  ASSERT_EQ(NameOf(m_engine, 4), "Headset");

  // The second headset captured; the first goes: the capture follows the second.
  ASSERT_EQ(m_engine->StartCapture(4), S_OK);
  Unplug(first);
  ASSERT_EQ(m_engine->UpdateAudioDevice(), S_OK);
  // uid:h2 moved from entry 4 to 3, the place uid:h1 had; the id read back below proves which
  // headset it is.
  EXPECT_EQ(m_callback.Changes(), (std::vector<std::pair<int, int>>{{1, 3}}));
  char uid[256] = {};
  ASSERT_EQ(WAudio_GetCapDevUniqueId(m_impl->Manager(), 3, uid, sizeof uid), 0);
  EXPECT_STREQ(uid, "uid:h2");

  // A new first headset captured; the second goes: the capture is gone, not moved.
  m_backend->AddDevice({"uid:h3", "Headset", Transport::Other, 1, 0});
  // The SDK counts four devices here: Desk Mic, USB Mic, uid:h2 and uid:h3. The system default is
  // the engine's own extra entry, so uid:h3 is at index 4.
  WaitForSdkCaptureCount(4);
  ASSERT_EQ(m_engine->UpdateAudioDevice(), S_OK);
  ASSERT_EQ(WAudio_GetCapDevUniqueId(m_impl->Manager(), 4, uid, sizeof uid), 0);
  ASSERT_STREQ(uid, "uid:h3");
  ASSERT_EQ(m_engine->StartCapture(4), S_OK);
  uint32_t secondId = 0;
  // The id of uid:h2 was not kept when it was added, so it is looked up by its unique id. The
  // ASSERT after the loop stops the test if no id from 100 to 119 has it.
  for (uint32_t id = 100; id < 120; ++id) {
    std::string u;
    if (m_backend->UniqueId(id, &u) && u == "uid:h2") secondId = id;
  }
  ASSERT_NE(secondId, 0u);
  Unplug(secondId);
  ASSERT_EQ(m_engine->UpdateAudioDevice(), S_OK);
  // Capture was on uid:h3 at entry 4, and losing uid:h2 at entry 3 moves it to 3. back() is used
  // because the earlier changes are still in the list.
  EXPECT_EQ(m_callback.Changes().back(), (std::pair<int, int>{1, 3})) << "uid:h3 moved up, by its id";
  ASSERT_EQ(WAudio_GetCapDevUniqueId(m_impl->Manager(), m_impl->CaptureIndex(), uid, sizeof uid), 0);
  EXPECT_STREQ(uid, "uid:h3");
}

TEST_F(NormalSpeexEngine, TheCapturedOneOfTwoAlikeGoneIsNotTakenForTheOther) {
  const uint32_t first = m_backend->AddDevice({"uid:h1", "Headset", Transport::Other, 1, 0});
  m_backend->AddDevice({"uid:h2", "Headset", Transport::Other, 1, 0});
  Initialize();
  // The hard case for matching: after the removal uid:h2 sits at the same entry 3 under the same
  // name, and yet the capture must be reported as gone.
  ASSERT_EQ(m_engine->StartCapture(3), S_OK);
  Unplug(first);
  ASSERT_EQ(m_engine->UpdateAudioDevice(), S_OK);
  EXPECT_EQ(m_callback.Changes(), (std::vector<std::pair<int, int>>{{0, -1}}));
  EXPECT_FALSE(m_impl->IsCapturing());
}

TEST_F(NormalSpeexEngine, TheAVEnvironmentOverTheRealCreatorListsTheMicrophones) {
  // Set before the environment is created, so that it builds the real engine. It is cleared only
  // after the module state is released, for the setting is shared by the whole process.
  av_device::SetAudioEngineCreator(&CNormalSpeexEngine::Create);
  void* out = nullptr;
  ASSERT_EQ(testsupport::Framework()->CreateComponent(CLSID_AVEnv, IID_IAVEnv, nullptr, &out), S_OK);
  auto* env = static_cast<IAVEnv*>(out);
  ASSERT_EQ(env->QueryInterface(IID_IAVDevManager, &out), S_OK);
  auto* manager = static_cast<IAVDevManager*>(out);
  EXPECT_EQ(manager->GetAudioCapDevCount(), 3u) << "the default entry and two microphones";
  wchar_t name[64] = {};
  ASSERT_EQ(manager->GetAudioCapDevInfo(1, name, 64), S_OK);
  EXPECT_EQ(std::wstring(name), L"Desk Mic");
  manager->Release();
  env->Release();
  avdevicetest::ReleaseModuleState();
  av_device::SetAudioEngineCreator(nullptr);
  // Listing the microphones through the environment has left none of them open.
  EXPECT_EQ(m_backend->OpenStreams(Direction::Input), 0);
}

}  // namespace

namespace {

// Does not use the fixture, which would set a virtual backend. The setting is global, so it is
// cleared before the engine is made and again at the end.
TEST(NormalSpeexEngineBackend, WithoutABackendTheEngineSetsTheAlsaOne) {
  platform::audio::SetAudioBackend(nullptr);
  IUnknown* engine = av_device::CNormalSpeexEngine::Create();
  ASSERT_NE(engine, nullptr);
  EXPECT_NE(dynamic_cast<platform::audio::AlsaBackend*>(platform::audio::GetAudioBackend().get()), nullptr);
  engine->Release();
  platform::audio::SetAudioBackend(nullptr);
}

}  // namespace
