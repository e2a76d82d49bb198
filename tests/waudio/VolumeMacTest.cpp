/*
 * Drives waudio::VolumeMac against a virtual audio backend and compares its 1 (done) or 0
 * (refused) answers with the control values the backend holds afterwards. The fixture installs the
 * backend before a VolumeMac is made and gives it a default microphone and speaker. A test then
 * defines volume or mute controls, opens a device, and sets or reads through it. In control calls,
 * channel 0 is the master, 1 and 2 the left and right channels. The last test runs queries on one
 * thread while another keeps reopening the same object.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

#include "Sonvix/waudio/VolumeMac.h"
#include "platform/audio/VirtualBackend.h"

namespace {

using platform::audio::Control;
using platform::audio::Direction;
using platform::audio::Transport;
using platform::audio::VirtualBackend;
using platform::audio::VirtualDeviceSpec;

class VolumeMacTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::audio::SetAudioBackend(m_backend);
    // The last two numbers are input and output channels, so the microphone has two inputs and the
    // speaker two outputs.
    m_mic = m_backend->AddDevice(VirtualDeviceSpec{"uid:mic", "Mic", Transport::Usb, 2, 0});
    m_spk = m_backend->AddDevice(VirtualDeviceSpec{"uid:spk", "Spk", Transport::Usb, 0, 2});
    // The defaults matter because several tests open device 0, which resolves to the default of
    // that direction.
    m_backend->SetDefault(Direction::Input, m_mic);
    m_backend->SetDefault(Direction::Output, m_spk);
  }
  // The backend is installed through a free function, not tied to the fixture, so it has to be
  // taken out again or it would stay set after the test.
  void TearDown() override { platform::audio::SetAudioBackend(nullptr); }

  std::shared_ptr<VirtualBackend> m_backend = std::make_shared<VirtualBackend>();
  uint32_t m_mic = 0;
  uint32_t m_spk = 0;
};

TEST_F(VolumeMacTest, OutOfRangeVolumeFailsWithoutTouchingTheDevice) {
  m_backend->DefineControl(m_mic, Direction::Input, Control::Volume, 0, true, 0.25f);
  waudio::VolumeMac volume;
  ASSERT_EQ(volume.OpenMicrophone(0), 1);
  // 65535 is the top of the scale, so 65536 is the first value refused.
  EXPECT_EQ(volume.SetMicrophoneVolume(65536), 0);
  EXPECT_EQ(m_backend->ControlWrites(m_mic, Direction::Input, Control::Volume, 0), 0);
  EXPECT_EQ(volume.SetMicrophoneVolume(32768), 1);
  // 32768 / 65535 is about 0.500008, which is why the expected value is not exactly 0.5.
  EXPECT_NEAR(m_backend->ControlValue(m_mic, Direction::Input, Control::Volume, 0), 0.50001, 1e-5);
}

TEST_F(VolumeMacTest, WritesEverySettableChannelWhenTheMasterIsNot) {
  // The expected values double as a record of what was written: 0.3 and 0.2 are the starting
  // values, so a control that still holds them was left alone, while 1.0 means it was set.
  struct Case {
    bool masterSettable;
    bool channelsSettable;
    int result;
    float master, left, right;
  } cases[] = {
      {true, true, 1, 1.0f, 0.2f, 0.2f},
      {false, true, 1, 0.3f, 1.0f, 1.0f},
      {false, false, 0, 0.3f, 0.2f, 0.2f},  // nothing settable: nothing written, and it says so
  };
  for (const Case& c : cases) {
    // Defining the controls again in each round resets both their values and whether they can be
    // set.
    m_backend->DefineControl(m_spk, Direction::Output, Control::Volume, 0, c.masterSettable, 0.3f);
    m_backend->DefineControl(m_spk, Direction::Output, Control::Volume, 1, c.channelsSettable, 0.2f);
    m_backend->DefineControl(m_spk, Direction::Output, Control::Volume, 2, c.channelsSettable, 0.2f);
    waudio::VolumeMac volume;
    ASSERT_EQ(volume.OpenSpeaker(m_spk), 1);
    EXPECT_EQ(volume.SetSpeakerVolume(65535), c.result);
    EXPECT_FLOAT_EQ(m_backend->ControlValue(m_spk, Direction::Output, Control::Volume, 0), c.master);
    EXPECT_FLOAT_EQ(m_backend->ControlValue(m_spk, Direction::Output, Control::Volume, 1), c.left);
    EXPECT_FLOAT_EQ(m_backend->ControlValue(m_spk, Direction::Output, Control::Volume, 2), c.right);
  }
}

TEST_F(VolumeMacTest, ReadsMasterOrTheMeanOfTheChannels) {
  struct Case {
    bool hasMaster;
    float master, left, right;
    // Scaling 0.5 by 65535 gives 32767.5, which must come out as 32768; the mean of 0.25 and 0.75
    // has to give the same.
    uint32_t raw;
  } cases[] = {
      {true, 1.0f, 0.0f, 0.0f, 65535},
      {true, 0.5f, 0.0f, 0.0f, 32768},
      {false, 0.0f, 0.25f, 0.75f, 32768},
  };
  for (const Case& c : cases) {
    VirtualDeviceSpec spec{"uid:m", "M", Transport::Usb, 2, 0};
    // Each case gets a new device, since a master defined in an earlier round would otherwise
    // still be there for the case without one.
    uint32_t id = m_backend->AddDevice(spec);
    if (c.hasMaster) m_backend->DefineControl(id, Direction::Input, Control::Volume, 0, true, c.master);
    m_backend->DefineControl(id, Direction::Input, Control::Volume, 1, true, c.left);
    m_backend->DefineControl(id, Direction::Input, Control::Volume, 2, true, c.right);
    waudio::VolumeMac volume;
    ASSERT_EQ(volume.OpenMicrophone(id), 1);
    uint32_t raw = 0;
    EXPECT_EQ(volume.MicrophoneVolume(&raw), 1);
    EXPECT_EQ(raw, c.raw);
  }
}

TEST_F(VolumeMacTest, DeviceHoggedByAnotherProcessCannotBeOpened) {
  struct Case {
    // -1 stands for no owner; the current process may own the device and still open it, and any
    // other id must block the open.
    int owner;
    int opens;
  } cases[] = {
      {-1, 1},
      {platform::audio::CurrentProcessId(), 1},
      {platform::audio::CurrentProcessId() + 1, 0},
  };
  for (const Case& c : cases) {
    m_backend->SetHogOwner(m_spk, c.owner);
    waudio::VolumeMac volume;
    EXPECT_EQ(volume.OpenSpeaker(0), c.opens) << "owner " << c.owner;
  }
}

TEST_F(VolumeMacTest, MuteGoesToMasterOrChannelsAndNeedsAnOpenDevice) {
  waudio::VolumeMac volume;
  bool muted = true;
  // Nothing is open yet, so both setting and reading have to fail.
  EXPECT_EQ(volume.SetMicrophoneMute(1), 0);
  EXPECT_EQ(volume.MicrophoneMute(&muted), 0);
  // Only channels 1 and 2 get a mute, no master, which forces the write onto the channels.
  m_backend->DefineControl(m_mic, Direction::Input, Control::Mute, 1, true, 0);
  m_backend->DefineControl(m_mic, Direction::Input, Control::Mute, 2, true, 0);
  ASSERT_EQ(volume.OpenMicrophone(0), 1);
  EXPECT_EQ(volume.SetMicrophoneMute(0x101), 1);  // the low byte counts
  // Checking the second channel shows that the write did not stop after the first.
  EXPECT_FLOAT_EQ(m_backend->ControlValue(m_mic, Direction::Input, Control::Mute, 2), 1.0f);
  EXPECT_EQ(volume.MicrophoneMute(&muted), 1);
  EXPECT_TRUE(muted);
  // A speaker with neither master nor channel mute.
  ASSERT_EQ(volume.OpenSpeaker(0), 1);
  EXPECT_EQ(volume.SpeakerMute(&muted), 0);
  volume.CloseMicrophone();
  EXPECT_EQ(volume.SetMicrophoneVolume(100), 0);
}

// A query racing an open of another device sees the device and its channel count of one
// open: the mean of A's two channels or B's one, never A's first channel alone.
using VolumeMacThreads = VolumeMacTest;

TEST_F(VolumeMacThreads, AQueryRacingAReopenSeesOneOpenWhole) {
  const uint32_t a = m_backend->AddDevice(VirtualDeviceSpec{"uid:a", "A", Transport::Usb, 2, 0});
  const uint32_t b = m_backend->AddDevice(VirtualDeviceSpec{"uid:b", "B", Transport::Usb, 1, 0});
  // The values make a mixed-up read visible: A as a whole gives 32768 and B 65535, whereas A's
  // first channel alone would give 16384.
  m_backend->DefineControl(a, Direction::Input, Control::Volume, 1, true, 0.25f);
  m_backend->DefineControl(a, Direction::Input, Control::Volume, 2, true, 0.75f);
  m_backend->DefineControl(b, Direction::Input, Control::Volume, 1, true, 1.0f);
  waudio::VolumeMac volume;
  ASSERT_EQ(volume.OpenMicrophone(a), 1);
  std::atomic<bool> done{false};
  std::thread reopener([&] {
    // A is already open, so the loop starts with B (i = 0) and changes device on every pass.
    for (int i = 0; i < 2000; ++i) volume.OpenMicrophone(i % 2 ? a : b);
    done = true;
  });
  std::set<uint32_t> seen;
  int failed = 0;
  while (!done) {
    uint32_t raw = 0;
    if (volume.MicrophoneVolume(&raw) == 1) {
      seen.insert(raw);
    } else {
      // A query in the middle of a reopen must not find the device closed, so even one failure
      // counts.
      ++failed;
    }
  }
  // The thread uses volume and done by reference, so it must end before they go out of scope.
  reopener.join();
  EXPECT_EQ(failed, 0);
  for (uint32_t raw : seen) EXPECT_TRUE(raw == 32768 || raw == 65535) << raw;
}

}  // namespace
