// The audio device adaptor over the real audio device component, on ALSA file PCMs over
// the null PCM: what the device lists reaches the interface, capture restarts, and room
// exit cuts the adaptor off. ALSA reads its configuration once per process, from that
// moment's HOME: each test runs in a process of its own (ISOLATED in CMakeLists.txt).
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "Sonvix/WAVDevice/AudioDevice.h"
#include "Sonvix/WAVDevice/NormalSpeexEngine.h"
#include "Sonvix/WAVDevice/WAVDeviceModule.h"
#include "platform/audio/AlsaBackend.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestFramework.h"
#include "ui/bridges/adaptors/AudioDeviceAdaptor.h"
#include "ui/foundation/support/KQNotificationNames.h"

namespace {

// Builds the device component on a private ALSA configuration. Backend and engine creator are
// process-wide settings, so they are installed before the component is created and cleared after
// it has been released.
class AudioDeviceAdaptorAlsa : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("HOME", m_home.path().c_str(), 1);
    // Both PCMs write to files over the null PCM, so no sound card is needed. The hint block gives
    // corva_desk its description for the device list; its last three bytes are a single UTF-8
    // character, which shows whether a name is cut inside one.
    testsupport::WriteFile(m_home / ".asoundrc",
                           "pcm.!default {\n type file\n slave.pcm \"null\"\n file \"" + (m_home / "default.raw") +
                               "\"\n format \"raw\"\n}\n"
                               "pcm.corva_desk {\n type file\n slave.pcm \"null\"\n file \"" + (m_home / "desk.raw") +
                               "\"\n format \"raw\"\n hint {\n  show on\n  description \"Corva desk \xe4\xb8\xad\"\n }\n}\n");
    m_backend = std::make_shared<platform::audio::AlsaBackend>();
    platform::audio::SetAudioBackend(m_backend);
    av_device::SetAudioEngineCreator(&av_device::CNormalSpeexEngine::Create);
    void* out = nullptr;
    ASSERT_EQ(testsupport::Framework()->CreateComponent(CLSID_AudioDevice, IID_IAudioDevice, nullptr, &out), S_OK);
    m_device = static_cast<IAudioDevice*>(out);
  }
  void TearDown() override {
    // The device is null when SetUp failed early. Its reference is given up before the module is
    // asked whether it can unload.
    if (m_device) m_device->Release();
    ModuleFunctionTable table{};
    table.size = kComponentModuleTableSize;
    // The table is filled first because CanUnloadNow is reached through it. Its answer isn't
    // checked.
    if (av_device::AVDeviceFillModuleTable(&table) == S_OK) table.CanUnloadNow();
    av_device::SetAudioEngineCreator(nullptr);
    platform::audio::SetAudioBackend(nullptr);
  }

  // Declared before the backend and so removed after it, as the PCM files lie in this directory.
  testsupport::TempDir m_home;
  std::shared_ptr<platform::audio::AlsaBackend> m_backend;
  IAudioDevice* m_device = nullptr;
};

TEST_F(AudioDeviceAdaptorAlsa, DevicesAndNamesReachTheInterfaceAndANamePastTheEndIsEmpty) {
  AudioDeviceAdaptor adaptor(m_device);
  const int32_t playouts = adaptor.getPlayDevicesCount();
  ASSERT_GT(playouts, 0);
  bool found = false;
  auto name = NSMutableString::make();
  for (int32_t i = 0; i < playouts; ++i) {
    adaptor.getPlayDeviceInfo(i, name.get(), 0);
    // The position of the PCM in the list isn't fixed, so every name is read and one match is
    // enough.
    found |= name->utf8() == "Corva desk \xe4\xb8\xad";
  }
  EXPECT_TRUE(found) << "the hinted PCM's description, whole";
  // The old text shows that a bad index clears the string instead of leaving it alone. The index
  // equal to the count is the first one past the end.
  name->setString("stale");
  adaptor.getPlayDeviceInfo(playouts, name.get(), 0);
  EXPECT_EQ(name->utf8(), "");
  name->setString("stale");
  adaptor.getCapDeviceInfo(adaptor.getCapDevicesCount() + 3, name.get(), 0);
  EXPECT_EQ(name->utf8(), "");
}

TEST_F(AudioDeviceAdaptorAlsa, CaptureRestartsAndRoomExitCutsTheAdaptorOff) {
  AudioDeviceAdaptor adaptor(m_device);
  EXPECT_EQ(adaptor.startCapture(0), S_OK);
  EXPECT_EQ(adaptor.startCapture(0), S_OK) << "a running capture is stopped first";
  EXPECT_EQ(adaptor.stopCapture(), S_OK);
  const int32_t on = 1;
  // The adaptor is given 9 and the device 1, so any nonzero value is meant to count as on. Only
  // the two result codes are compared.
  EXPECT_EQ(adaptor.howldetectEnbale(9), m_device->SetParam(4130, &on, sizeof on));
  // The checks follow at once, so the adaptor must have let go of the device by the time this call
  // returns.
  NSNotificationCenter::defaultCenter().postNotification(kNotificationExitRoom);
  EXPECT_EQ(adaptor.getPlayDevicesCount(), 0);
  EXPECT_EQ(adaptor.getCapDevicesCount(), 0);
  // S_OK is 0 as well, so this line alone wouldn't show the cut. The device counts above and the
  // untouched energy below do.
  EXPECT_EQ(adaptor.startCapture(0), 0);
  int32_t energy = 7, maximum = 7, minimum = 7;
  EXPECT_EQ(adaptor.getCapEnergy(&energy, &maximum, &minimum), 0);
  EXPECT_EQ(energy, 7) << "nothing asked of the device";
}

}  // namespace
