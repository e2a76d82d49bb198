// The "KQAVDev" module's entries: its table, class table, first-create set-up and unload.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "Sonvix/WAVDevice/AVEnv.h"
#include "Sonvix/WAVDevice/AudioGroupWrap.h"
#include "Sonvix/WAVDevice/AudioProcessWrap.h"
#include "Sonvix/WAVDevice/IAudioDevice.h"
#include "Sonvix/WAVDevice/ISystemSoundSource.h"
#include "Sonvix/WAVDevice/IVideoRenderManager.h"
#include "Sonvix/WAVDevice/VideoDevice.h"
#include "Sonvix/WAVDevice/WAVDeviceModule.h"
#include "tests/log/LogTestUtil.h"
#include "tests/support/FakeAudioEngine.h"
#include "tests/support/TestFramework.h"
#include "tests/wavdevice/AVDeviceTestKit.h"

namespace {

// The size has to be set before the call, because the module checks it and refuses a table of the
// wrong size; the zeroed rest lets a test see whether an entry was filled in.
ModuleFunctionTable Filled() {
  ModuleFunctionTable table;
  std::memset(&table, 0, sizeof table);
  table.size = kComponentModuleTableSize;
  EXPECT_EQ(av_device::AVDeviceFillModuleTable(&table), S_OK);
  return table;
}

// The line the module logs when it sets itself up. Counting it tells a test how many set-ups have
// run.
std::string VersionLine() {
  return std::string("WDllCreateComponent,Module Version = ") + av_device::AVDeviceModuleVersionText() + ".\n";
}

// Gives each test a module that is not set up, a fake audio engine and an empty log record. The
// engine goes in before anything is created, since the first create also makes the module's
// environment. The record starts last, so that it holds only what the test itself causes.
class AVDeviceModule : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::FakeAudioEngine::Install(true);
    m_table = Filled();
    // Start from a module not set up (the framework's own objects keep it loaded).
    m_table.CanUnloadNow();
    ASSERT_FALSE(av_device::AVDeviceModuleInitialized());
    avdevicetest::StartLogRecord();
  }
  void TearDown() override {
    avdevicetest::StopLogRecord();
    // Unloading comes before the fake engine is taken out, so the module lets go of its
    // environment while the engine is still installed. The answer is ignored: the framework's live
    // objects make it a refusal, but the state is released anyway.
    m_table.CanUnloadNow();
    testsupport::FakeAudioEngine::Install(false);
  }
  // Returns a reference that the caller must release, or null when the create fails.
  IUnknown* Create(REFCLSID clsid) {
    void* out = nullptr;
    if (m_table.CreateInstance(clsid, IID_IUnknown, nullptr, testsupport::Framework(), &out) != S_OK) return nullptr;
    return static_cast<IUnknown*>(out);
  }

  ModuleFunctionTable m_table;
};

TEST(AVDeviceModuleTable, SizeAndNullChecksAndTheClassTable) {
  ModuleFunctionTable table;
  std::memset(&table, 0, sizeof table);
  table.size = kFrameworkModuleTableSize;
  EXPECT_EQ(av_device::AVDeviceFillModuleTable(&table), E_FAIL);
  // A refused table is left untouched: the entry is still null from the memset.
  EXPECT_EQ(table.GetVersion, nullptr);
  EXPECT_EQ(av_device::AVDeviceFillModuleTable(nullptr), E_POINTER);

  table = Filled();
  uint32_t version = 0, second = 0, third = 5;
  EXPECT_EQ(table.GetVersion(&version, &second, &third), S_OK);
  EXPECT_EQ(version, 0x01000001u);
  // Both out pointers may be null; the call still succeeds.
  EXPECT_EQ(table.GetClassTable(nullptr, nullptr), S_OK);
  const ComponentClassEntry* rows = nullptr;
  uint32_t count = 0;
  ASSERT_EQ(table.GetClassTable(&rows, &count), S_OK);
  ASSERT_EQ(count, 7u);
  const char* names[] = {"VideoRenderManager", "VideoDevice", "AudioDevice", "AudioProcessor",
                         "AudioGroup",         "AVEnv",       "SystemSoundSource"};
  const GUID* ids[] = {&CLSID_VideoRenderManager, &CLSID_VideoDevice, &CLSID_AudioDevice, &CLSID_AudioProcessor,
                       &CLSID_AudioGroup, &CLSID_AVEnv, &CLSID_SystemSoundSource};
  // The rows have a fixed order, so names and ids must list the classes in that same order; a new
  // class needs an entry in both and a new count.
  for (uint32_t i = 0; i < count; ++i) {
    SCOPED_TRACE(i);
    EXPECT_STREQ(rows[i].name, names[i]);
    EXPECT_TRUE(*rows[i].clsid == *ids[i]);
    EXPECT_EQ(rows[i].category, nullptr);
    EXPECT_NE(rows[i].creator, nullptr) << "every row has its creator";
  }
}

// The writer's lines containing `part`, waited for with a bound (the log centre writes
// on a thread of its own) until there are `count`.
size_t WaitForLoggerLines(logtest::RecordingWriter& writer, const std::string& part, size_t count) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (;;) {
    size_t found = 0;
    for (const std::string& line : writer.Lines()) found += line.find(part) != std::string::npos;
    // The lines are counted before the deadline is looked at, so even a late call counts once. On
    // a timeout the smaller number is returned, and the caller's comparison fails instead of the
    // test hanging.
    if (found >= count || std::chrono::steady_clock::now() > end) return found;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

TEST_F(AVDeviceModule, EveryBuiltRowCreatesItsComponentAndTheFirstCreateLogsTheVersionOnce) {
  logtest::RecordingWriter logger;
  // The writer is added before the first create, because the version line is logged only during
  // the set-up.
  ASSERT_TRUE(Corvalink::GetLogMgr()->AddLogWriterByName("KQAVDev", &logger));
  const ComponentClassEntry* rows = nullptr;
  uint32_t count = 0;
  ASSERT_EQ(m_table.GetClassTable(&rows, &count), S_OK);
  // The objects are kept until every row has been tried, so all the components exist side by side.
  std::vector<IUnknown*> made;
  for (uint32_t i = 0; i < count; ++i) {
    SCOPED_TRACE(rows[i].name);
    IUnknown* object = Create(*rows[i].clsid);
    if (rows[i].creator) {
      EXPECT_NE(object, nullptr);
    } else {
      EXPECT_EQ(object, nullptr) << "not built yet";
    }
    if (object) made.push_back(object);
  }
  EXPECT_EQ(avdevicetest::LoggedCount(VersionLine()), 1);
  // The search text leaves out the final newline of VersionLine.
  EXPECT_EQ(WaitForLoggerLines(logger, VersionLine().substr(0, VersionLine().size() - 1), 1), 1u) << "the module's logger is KQAVDev";
  EXPECT_TRUE(av_device::AVDeviceModuleInitialized());
  for (IUnknown* object : made) object->Release();
  // The writer is a local object and the log centre writes on another thread, so it is taken off
  // the list before it goes out of scope.
  Corvalink::GetLogMgr()->RemoveLogWriterByName("KQAVDev", &logger);
}

// The set-up makes the environment before the first component and keeps it: components
// that let go of it leave it alive for the next, until the unload.
TEST_F(AVDeviceModule, TheSetUpKeepsTheModulesOwnEnvironmentUntilTheUnload) {
  const std::string made = "Call Interface CAVEnv::CreateInstance\n";
  IUnknown* first = Create(CLSID_VideoDevice);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(avdevicetest::LoggedCount(made), 1);
  first->Release();
  // The only device is gone, so the environment can be alive only through the module's own
  // reference.
  EXPECT_NE(testsupport::FakeAudioEngine::Last(), nullptr) << "the module holds the environment";
  IUnknown* second = Create(CLSID_VideoDevice);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(avdevicetest::LoggedCount(made), 1) << "the same environment serves the next device";
  second->Release();
  // A refusal does not mean that nothing happened: the module has dropped its environment even
  // though it must stay loaded.
  EXPECT_NE(m_table.CanUnloadNow(), S_OK) << "the framework's own objects live on";
  EXPECT_EQ(testsupport::FakeAudioEngine::Last(), nullptr) << "the unload released the environment";
  IUnknown* again = Create(CLSID_AudioGroup);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(avdevicetest::LoggedCount(made), 2) << "the next set-up makes a new one";
  again->Release();
}

// In a process of its own and without the framework, whose services are live objects
// too: the count starts at zero.
TEST(AVDeviceModuleUnload, UnloadWaitsForLiveObjectsAndTheNextCreateSetsUpAgain) {
  ModuleFunctionTable table = Filled();
  // Unloading succeeds only with no live object in the process, so one left over from elsewhere
  // would spoil the checks below.
  ASSERT_EQ(FRAMEWORKSDK::CFrameBaseObject::GetLiveObjectCount(), 0);
  avdevicetest::StartLogRecord();
  // Passes no framework, unlike the fixture's Create, and the component must be created all the
  // same.
  auto create = [&table](REFCLSID clsid) {
    void* out = nullptr;
    return table.CreateInstance(clsid, IID_IUnknown, nullptr, nullptr, &out) == S_OK ? static_cast<IUnknown*>(out)
                                                                                     : nullptr;
  };
  IUnknown* device = create(CLSID_VideoDevice);
  ASSERT_NE(device, nullptr);
  EXPECT_TRUE(av_device::AVDeviceModuleInitialized());
  // The device outlives the module's state here and is released only afterwards, so a component
  // must cope with being released after that state has gone.
  EXPECT_NE(table.CanUnloadNow(), S_OK) << "an object lives";
  EXPECT_FALSE(av_device::AVDeviceModuleInitialized()) << "its state is released all the same";
  device->Release();
  EXPECT_EQ(table.CanUnloadNow(), S_OK);
  IUnknown* again = create(CLSID_AudioGroup);
  ASSERT_NE(again, nullptr);
  EXPECT_TRUE(av_device::AVDeviceModuleInitialized());
  EXPECT_EQ(avdevicetest::LoggedCount(VersionLine()), 2) << "set up again after the unload";
  again->Release();
  EXPECT_EQ(table.CanUnloadNow(), S_OK);
  avdevicetest::StopLogRecord();
}

TEST_F(AVDeviceModule, TwoThreadsCreatingAtOnceSetTheModuleUpOnce) {
  testsupport::Framework();  // the shared test framework is made once, before the race
  std::vector<std::thread> threads;
  // One slot per thread, sized in advance: each thread writes only its own element and the vector
  // never moves, so no lock is needed.
  std::vector<IUnknown*> made(4, nullptr);
  // Half reach the entry through the framework, which holds its own lock when it calls in.
  for (size_t t = 0; t < made.size(); ++t)
    threads.emplace_back([this, t, &made] {
      // Threads 0 and 1 call the module directly for AVEnv and AudioGroup; 2 and 3 ask for the
      // same two through the framework. Both classes thus race on both routes.
      const CLSID& clsid = t % 2 ? CLSID_AudioGroup : CLSID_AVEnv;
      if (t < 2) {
        made[t] = Create(clsid);
      } else {
        void* out = nullptr;
        // The result code is not looked at; a failed create shows as a null slot in the check
        // after the joins.
        testsupport::Framework()->CreateComponent(clsid, IID_IUnknown, nullptr, &out);
        made[t] = static_cast<IUnknown*>(out);
      }
    });
  // The slots are read only after all the joins, which make the threads' writes visible here.
  for (std::thread& thread : threads) thread.join();
  for (IUnknown* object : made) {
    EXPECT_NE(object, nullptr);
    if (object) object->Release();
  }
  // Four creates but one version line: the threads that lost the race used the set-up already
  // made.
  EXPECT_EQ(avdevicetest::LoggedCount(VersionLine()), 1);
}

}  // namespace
