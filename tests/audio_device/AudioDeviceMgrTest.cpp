// The engine's device arrays over the virtual backend: order, the Bluetooth/USB rule,
// growth, unique-id lookup and the doubled change handler.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "media_processor/audio_device/AudioDeviceMgr.h"
#include "platform/audio/VirtualBackend.h"
#include "tests/support/AllocationCounter.h"

namespace {

using platform::audio::Direction;
using platform::audio::Transport;
using platform::audio::VirtualBackend;
using platform::audio::VirtualDeviceSpec;

// The manager lives within the time the virtual backend is installed: it is created after the
// backend is set and destroyed before it is taken away.
class AudioDeviceMgrTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::audio::SetAudioBackend(m_backend);
    ASSERT_TRUE(AudioDeviceMgr_Create(&m_mgr));
  }
  void TearDown() override {
    AudioDeviceMgr_Destroy(&m_mgr);
    EXPECT_EQ(m_mgr, nullptr);
    platform::audio::SetAudioBackend(nullptr);
  }
  uint32_t Add(const std::string& name, Transport transport, int in, int out) {
    VirtualDeviceSpec spec;
    spec.uniqueId = "uid:" + name;
    spec.name = name;
    spec.transport = transport;
    spec.inputChannels = in;
    spec.outputChannels = out;
    return m_backend->AddDevice(spec);
  }
  // Runs one whole cycle of init, fill, read and free on a fresh array, so each call shows the
  // backend's state at that moment, with the names in array order.
  std::vector<std::string> Inputs() {
    AudioInputDeviceArray array;
    EXPECT_TRUE(AudioDeviceMgr_InitInputArray(m_mgr, &array));
    EXPECT_TRUE(AudioDeviceMgr_FillInputArray(m_mgr, &array));
    std::vector<std::string> names;
    // Bounded by Capacity as well, so a Count that is too large shows up as a failed comparison
    // instead of a read past Items.
    for (int i = 0; i < array.Count && i < array.Capacity; ++i) names.push_back(array.Items[i]->Name);
    AudioDeviceMgr_FreeInputArray(&array);
    EXPECT_EQ(array.Capacity, 0);
    EXPECT_EQ(array.Items, nullptr);
    return names;
  }
  std::shared_ptr<VirtualBackend> m_backend = std::make_shared<VirtualBackend>();
  AudioDeviceMgr* m_mgr = nullptr;
};

TEST_F(AudioDeviceMgrTest, DefaultFirstAndBluetoothLeftOutBesideUsb) {
  uint32_t builtIn = Add("Built-in", Transport::Other, 1, 2);
  Add("USB mic", Transport::Usb, 1, 0);
  uint32_t headset = Add("Headset", Transport::Bluetooth, 1, 1);
  m_backend->SetDefault(Direction::Input, builtIn);
  EXPECT_EQ(Inputs(), (std::vector<std::string>{"Built-in", "USB mic"}));
  // Making the headset the default changes nothing while a USB input is present: it stays out, and
  // Built-in leads although it is no longer the default.
  m_backend->SetDefault(Direction::Input, headset);
  EXPECT_EQ(Inputs(), (std::vector<std::string>{"Built-in", "USB mic"}));
  Add("Desk mic", Transport::Usb, 1, 0);
  m_backend->SetDefault(Direction::Input, m_backend->AddDevice([] {
    VirtualDeviceSpec s;
    s.uniqueId = "uid:Cam";
    s.name = "Cam";
    s.transport = Transport::Usb;
    s.inputChannels = 1;
    return s;
  }()));
  // Cam was added last but leads as the default; the others keep the order of adding.
  EXPECT_EQ(Inputs(), (std::vector<std::string>{"Cam", "Built-in", "USB mic", "Desk mic"}));
}

TEST_F(AudioDeviceMgrTest, BluetoothDefaultStaysFirstWithoutUsb) {
  Add("Built-in", Transport::Other, 1, 2);
  uint32_t headset = Add("Headset", Transport::Bluetooth, 1, 1);
  m_backend->SetDefault(Direction::Input, headset);
  // With no USB input the headset is kept, and as the default it moves ahead of Built-in, which
  // was added first.
  EXPECT_EQ(Inputs(), (std::vector<std::string>{"Headset", "Built-in"}));
}

TEST_F(AudioDeviceMgrTest, TheEleventhRecordDoublesTheCapacity) {
  AudioDeviceArray array;
  ASSERT_TRUE(AudioDeviceMgr_InitOutputArray(m_mgr, &array));
  EXPECT_EQ(array.Capacity, 10);
  for (int i = 0; i < 11; ++i) {
    // The record and both strings come from new and the test never deletes them: once appended,
    // they belong to the array.
    auto* record = new AudioDeviceRecord{new char[2]{'n', 0}, new char[2]{'u', 0}};
    ASSERT_TRUE(AudioDeviceArray_Append(&array, record));
    // The tenth append (i = 9) fills the 10 slots; the next one finds no free slot and takes the
    // capacity to 20.
    EXPECT_EQ(array.Capacity, i < 10 ? 10 : 20);
  }
  EXPECT_EQ(array.Count, 11);
  // Growth must leave the unused slots 11 to 19 null, not uninitialised.
  for (int i = 11; i < 20; ++i) EXPECT_EQ(array.Items[i], nullptr);
  EXPECT_FALSE(AudioDeviceArray_Append(&array, nullptr));
  AudioDeviceMgr_FreeOutputArray(&array);
}

// Memory running out is reported by every builder, and nothing half-made is kept.
TEST_F(AudioDeviceMgrTest, BuildersReportAllocationFailures) {
  Add("Built-in", Transport::Other, 1, 2);
  Add("USB mic", Transport::Usb, 1, 0);
  AudioDeviceArray array{};
  {
    // The refusal ends with this scope, so the retry below can allocate for the same array.
    testsupport::RefuseNothrowAllocations refuse;
    EXPECT_FALSE(AudioDeviceMgr_InitInputArray(m_mgr, &array));
  }
  EXPECT_EQ(array.Capacity, 0);
  ASSERT_TRUE(AudioDeviceMgr_InitInputArray(m_mgr, &array));
  {
    testsupport::RefuseNothrowAllocations refuse;
    EXPECT_FALSE(AudioDeviceMgr_FillInputArray(m_mgr, &array));
  }
  EXPECT_EQ(array.Count, 0);
  for (int i = 0; i < 10; ++i)
    ASSERT_TRUE(AudioDeviceArray_Append(&array, new AudioDeviceRecord{new char[1]{}, new char[1]{}}));
  // Allocated before the refusal begins, so that only the growth inside the append can fail. The
  // ten slots are already full.
  auto* eleventh = new AudioDeviceRecord{new char[1]{}, new char[1]{}};
  {
    testsupport::RefuseNothrowAllocations refuse;
    EXPECT_FALSE(AudioDeviceArray_Append(&array, eleventh));
  }
  EXPECT_EQ(array.Capacity, 10);
  EXPECT_EQ(array.Count, 10);
  // The failed append did not take the record, so the same pointer can be appended now without
  // being held twice.
  EXPECT_TRUE(AudioDeviceArray_Append(&array, eleventh));
  AudioDeviceMgr_FreeInputArray(&array);
  AudioDeviceMgr* mgr = nullptr;
  {
    testsupport::RefuseNothrowAllocations refuse;
    EXPECT_FALSE(AudioDeviceMgr_Create(&mgr));
  }
  EXPECT_EQ(mgr, nullptr);
}

TEST_F(AudioDeviceMgrTest, UniqueIdLookupAndNames) {
  uint32_t mic = Add("Mic", Transport::Usb, 1, 0);
  // 777 is a marker that shows whether the call wrote an id; a failed lookup must leave it alone.
  uint32_t id = 777;
  EXPECT_TRUE(AudioDeviceMgr_FindDeviceId(m_mgr, "uid:Mic", &id));
  EXPECT_EQ(id, mic);
  id = 777;
  EXPECT_FALSE(AudioDeviceMgr_FindDeviceId(m_mgr, "uid:gone", &id));
  EXPECT_EQ(id, 777u);
  EXPECT_FALSE(AudioDeviceMgr_FindDeviceId(m_mgr, nullptr, &id));
  char name[256];
  EXPECT_TRUE(AudioDeviceMgr_GetDeviceName(m_mgr, mic, name));
  EXPECT_STREQ(name, "Mic");
}

// Atomic because the test polls it while the handler may run on another thread. Its address also
// serves as the engine pointer, so the handler can check that the pointer comes back unchanged.
std::atomic<int> g_mgrHandlerCalls{0};
void CountMgrHandler(void* engine) {
  EXPECT_EQ(engine, &g_mgrHandlerCalls);
  g_mgrHandlerCalls.fetch_add(1);
}

TEST_F(AudioDeviceMgrTest, OneListChangeCallsTheHandlerTwice) {
  g_mgrHandlerCalls = 0;
  ASSERT_TRUE(AudioDeviceMgr_SetChangeHandler(m_mgr, CountMgrHandler, &g_mgrHandlerCalls));
  Add("New mic", Transport::Usb, 1, 0);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (g_mgrHandlerCalls.load() < 2 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // The wait ends at two calls, so this pause gives an unwanted third one time to arrive before
  // the check for exactly 2.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  AudioDeviceMgr_RemoveListener(m_mgr);
  EXPECT_EQ(g_mgrHandlerCalls.load(), 2);
}

}  // namespace
