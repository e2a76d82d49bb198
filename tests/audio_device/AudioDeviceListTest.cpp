/*
 * Checks device listing, naming, lookup and change listening against a virtual backend, so no real
 * hardware is needed. The fixture installs that backend for the whole process, and the tests add
 * scripted devices to it before calling the AudioDevice functions. ListDevices copies an
 * enumerated list into plain values, which the tests can compare after the list is freed. The
 * listener test counts callbacks under a mutex and waits with a time limit, as they may come from
 * another thread.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "media_processor/audio_device/AudioDevice.h"
#include "platform/audio/VirtualBackend.h"

namespace {

using platform::audio::Direction;
using platform::audio::Transport;
using platform::audio::VirtualBackend;
using platform::audio::VirtualDeviceSpec;

struct Listed {
  std::string name;
  bool isDefault;
  bool isBluetooth;
  bool isUSB;
};

// Direction 1 lists inputs and 0 outputs. The checks are EXPECT rather than ASSERT because a
// failed ASSERT returns without a value, which only a void function allows.
std::vector<Listed> ListDevices(int direction) {
  AudioDevice dev;
  _LIST* list = List_Create();
  EXPECT_EQ(AudioDevice_EnumDevices(&dev, list, direction), MPC_S_OK);
  std::vector<Listed> out;
  for (ListNode* node = list->GetFirst(list); node != nullptr; node = list->GetNext(list)) {
    auto* info = static_cast<AudioDeviceInfo*>(node->data);
    char name[256] = {};
    AudioDevice_GetName(&dev, info, name, sizeof(name));
    EXPECT_EQ(info->isInput, direction == 1 ? 1u : 0u);
    out.push_back({name, info->isDefault == 1, info->isBluetooth == 1, info->isUSB == 1});
  }
  EXPECT_EQ(AudioDevice_FreeDeviceList(&dev, list), MPC_S_OK);
  return out;
}

class AudioDeviceListTest : public ::testing::Test {
 protected:
  // gtest builds a new fixture object for each test, so each starts with its own empty backend;
  // TearDown uninstalls it before the next test.
  void SetUp() override { platform::audio::SetAudioBackend(m_backend); }
  void TearDown() override { platform::audio::SetAudioBackend(nullptr); }

  uint32_t Add(std::string name, std::optional<Transport> transport, int in, int out) {
    VirtualDeviceSpec spec;
    // Has to come before the next line, which moves name away. "Two" gives "uid:Two".
    spec.uniqueId = "uid:" + name;
    spec.name = std::move(name);
    spec.transport = transport;
    spec.inputChannels = in;
    spec.outputChannels = out;
    return m_backend->AddDevice(spec);
  }

  std::shared_ptr<VirtualBackend> m_backend = std::make_shared<VirtualBackend>();
};

TEST_F(AudioDeviceListTest, LeavesOutNetworkUnreadableAndChannellessDevices) {
  Add("Built-in", Transport::Other, 2, 2);
  Add("AirPlay", Transport::Network, 0, 2);
  Add("Mystery", std::nullopt, 1, 1);
  Add("Speaker only", Transport::Usb, 0, 2);
  Add("Headset", Transport::Bluetooth, 1, 1);
  Add("Buds", Transport::BluetoothLe, 1, 0);
  uint32_t mic = Add("Desk mic", Transport::Usb, 1, 0);
  // The default is the device added last, and the expected input list still ends with it:
  // enumeration keeps the order of adding and does not move the default forward.
  m_backend->SetDefault(Direction::Input, mic);

  // AirPlay is missing from the outputs despite its two channels because its transport is Network,
  // and Mystery from both lists because it has no transport. Speaker only has 0 inputs and Buds 0
  // outputs, so each appears in one list.
  struct Case {
    int direction;
    std::vector<std::string> names;
  } cases[] = {
      {1, {"Built-in", "Headset", "Buds", "Desk mic"}},
      {0, {"Built-in", "Speaker only", "Headset"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> names;
    for (const Listed& listed : ListDevices(c.direction)) names.push_back(listed.name);
    EXPECT_EQ(names, c.names) << "direction " << c.direction;
  }
}

TEST_F(AudioDeviceListTest, MarksDefaultBluetoothAndUsb) {
  Add("Headset", Transport::Bluetooth, 1, 1);
  Add("Buds", Transport::BluetoothLe, 1, 0);
  uint32_t mic = Add("Desk mic", Transport::Usb, 1, 0);
  Add("Line in", Transport::Other, 1, 0);
  m_backend->SetDefault(Direction::Input, mic);

  std::vector<Listed> listed = ListDevices(1);
  // A wrong size ends the test here, since the loop below indexes the four rows of expected with
  // the same i.
  ASSERT_EQ(listed.size(), 4u);
  // Rows follow the order of adding. Bluetooth and BluetoothLe both set isBluetooth, and Desk mic
  // is default and USB at once.
  struct Expect {
    bool isDefault, isBluetooth, isUSB;
  } expected[] = {{false, true, false}, {false, true, false}, {true, false, true}, {false, false, false}};
  for (size_t i = 0; i < listed.size(); ++i) {
    EXPECT_EQ(listed[i].isDefault, expected[i].isDefault) << listed[i].name;
    EXPECT_EQ(listed[i].isBluetooth, expected[i].isBluetooth) << listed[i].name;
    EXPECT_EQ(listed[i].isUSB, expected[i].isUSB) << listed[i].name;
  }
}

TEST_F(AudioDeviceListTest, UnreadableListFailsAndNullListIsRefused) {
  AudioDevice dev;
  EXPECT_EQ(AudioDevice_EnumDevices(&dev, nullptr, 1), static_cast<MpcResult>(-1));
  EXPECT_EQ(AudioDevice_FreeDeviceList(&dev, nullptr), static_cast<MpcResult>(-1));
  m_backend->SetListReadable(false);
  _LIST* list = List_Create();
  EXPECT_EQ(AudioDevice_EnumDevices(&dev, list, 1), MPC_E_FAIL);
  AudioDevice_FreeDeviceList(&dev, list);
}

TEST_F(AudioDeviceListTest, NamesLoseOnlyLeadingAndTrailingBlanks) {
  struct Case {
    std::string raw, trimmed;
  } cases[] = {
      {" USB  Audio  ", "USB  Audio"},
      {"Plain", "Plain"},
      {"   ", ""},
      {std::string(300, 'x'), std::string(255, 'x')},
  };
  for (const Case& c : cases) {
    uint32_t id = Add(c.raw, Transport::Usb, 1, 1);
    char buffer[256];
    // Filling with 'z' shows that the call writes its own terminator. Of 300 characters 255 are
    // kept, and the last of the 256 bytes holds the null.
    std::memset(buffer, 'z', sizeof(buffer));
    ASSERT_EQ(AudioDevice_GetNameById(nullptr, id, buffer), 1);
    EXPECT_EQ(std::string(buffer), c.trimmed);
    m_backend->RemoveDevice(id);
  }
  EXPECT_EQ(AudioDevice_GetNameById(nullptr, 1, nullptr), 0);
}

TEST_F(AudioDeviceListTest, FindsDeviceByUniqueId) {
  Add("One", Transport::Usb, 1, 1);
  uint32_t two = Add("Two", Transport::Usb, 1, 1);
  AudioDevice dev;
  // 7 is a marker: a hit overwrites it, a miss must leave it as it was.
  uint32_t found = 7;
  EXPECT_EQ(AudioDevice_FindByUID(&dev, "uid:Two", &found), MPC_S_OK);
  EXPECT_EQ(found, two);
  found = 7;
  EXPECT_EQ(AudioDevice_FindByUID(&dev, "uid:Three", &found), MPC_E_FAIL);
  EXPECT_EQ(found, 7u);
  // Exactly enough for the seven characters of "uid:Two" and the terminator. With a size of 4 the
  // call must fail rather than report a shortened id as success.
  char uid[8] = {};
  EXPECT_EQ(AudioDevice_GetUID(&dev, two, uid, sizeof(uid)), 0);
  EXPECT_STREQ(uid, "uid:Two");
  EXPECT_EQ(AudioDevice_GetUID(&dev, two, uid, 4), -1);
  EXPECT_EQ(AudioDevice_GetUID(&dev, 9999, uid, sizeof(uid)), -1);
}

TEST_F(AudioDeviceListTest, EmptyIdMatchesNoDeviceWhoseIdCannotBeRead) {
  // An id longer than the 512-byte buffer cannot be read back.
  Add(std::string(600, 'x'), Transport::Usb, 1, 1);
  AudioDevice dev;
  uint32_t found = 7;
  EXPECT_EQ(AudioDevice_FindByUID(&dev, "", &found), MPC_E_FAIL);
  EXPECT_EQ(found, 7u);
}

// Counts listener calls; the test waits for a count with a bound.
struct CallCounter {
  std::mutex mutex;
  std::condition_variable changed;
  int calls = 0;

  static void OnChange(void* client) {
    auto* self = static_cast<CallCounter*>(client);
    {
      std::lock_guard<std::mutex> guard(self->mutex);
      ++self->calls;
    }
    // Notifies after the lock is released, so a woken waiter can take the mutex at once.
    self->changed.notify_all();
  }
  bool WaitFor(int count) {
    std::unique_lock<std::mutex> lock(mutex);
    // The predicate reads the running total, so a call that came before the wait still counts. A
    // false result means 5 seconds passed without reaching count.
    return changed.wait_for(lock, std::chrono::seconds(5), [&] { return calls >= count; });
  }
  int Calls() {
    std::lock_guard<std::mutex> guard(mutex);
    return calls;
  }
};

TEST_F(AudioDeviceListTest, ListenerHearsListAndEachDefaultChangeUntilRemoved) {
  uint32_t a = Add("A", Transport::Usb, 1, 1);
  uint32_t b = Add("B", Transport::Usb, 1, 1);
  CallCounter counter;
  AudioDevice dev;
  ASSERT_EQ(AudioDevice_AddListener(&dev, &CallCounter::OnChange, &counter), MPC_S_OK);

  m_backend->AddDevice(VirtualDeviceSpec{"uid:C", "C", Transport::Usb, 1, 1});
  ASSERT_TRUE(counter.WaitFor(1));
  m_backend->SetDefault(Direction::Input, a);
  ASSERT_TRUE(counter.WaitFor(2));
  m_backend->SetDefault(Direction::Output, b);
  ASSERT_TRUE(counter.WaitFor(3));

  EXPECT_EQ(AudioDevice_RemoveListener(&dev), MPC_S_OK);
  int before = counter.Calls();
  m_backend->SetDefault(Direction::Input, b);
  m_backend->RemoveDevice(a);
  // A listener added after the change hears the later ones: both earlier changes have
  // been dispatched by the time it hears its own.
  CallCounter probe;
  int token = m_backend->AddListener([&probe](platform::audio::Change) { CallCounter::OnChange(&probe); });
  m_backend->SetDefault(Direction::Output, a);
  ASSERT_TRUE(probe.WaitFor(1));
  // The lambda refers to probe, a local of this test, so the listener must go before probe does.
  m_backend->RemoveListener(token);
  EXPECT_EQ(counter.Calls(), before);
  EXPECT_EQ(AHPropertyListenerProc(0x12345678, &counter), 0);
  EXPECT_EQ(counter.Calls(), before);
}

}  // namespace
