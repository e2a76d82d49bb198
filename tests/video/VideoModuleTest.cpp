/*
 * Checks how the WVideo module sets itself up and lets go again, then the notify call and the
 * layout of the picture record. A fake framework hands out two fake services whose AddRef and
 * Release move one shared counter, which tells a test how many references the module holds. The
 * module's state outlives a single test, so the fixture releases it before and after each one.
 * Tests whose framework hands out services also release the module themselves, while that
 * framework still exists.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <future>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Sonvix/WVideo/VideoDefs.h"
#include "Sonvix/WVideo/VideoNotify.h"
#include "Sonvix/WVideo/WVideo.h"
#include "gantrel/framework/iconfigcenter.h"
#include "gantrel/framework/itimermanager.h"
#include "tests/support/CallbackLog.h"

namespace {

std::vector<std::string> TakeLog() { return testsupport::TakeCallbackLog(); }

bool Logged(const std::vector<std::string>& lines, const std::string& text) {
  for (const std::string& line : lines) {
    if (line.find(text) != std::string::npos) return true;
  }
  return false;
}

// References the module still holds on the fake services.
std::atomic<int> g_serviceRefs{0};

// Lives inside FakeFramework, so Release only moves the shared counter and frees nothing.
class FakeTimerManager final : public IJwTimerManager {
 public:
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  uint32_t AddRef() override { return uint32_t(++g_serviceRefs); }
  uint32_t Release() override { return uint32_t(--g_serviceRefs); }
  std::shared_ptr<IJwTimer> CreateTimer() override { return nullptr; }
  std::shared_ptr<IJwGroupTimer> CreateGroupTimer(uint8_t, uint16_t) override { return nullptr; }
  int DumpFreeNodes() override { return 1; }
  int DumpTimers() override { return 1; }
  void DestroyTimer(std::shared_ptr<IJwTimer>& timer) override { timer.reset(); }
};

// Holds no settings: lookups fail and counts are 0. It shares g_serviceRefs with the timer
// manager, so the expected count of 2 stands for one reference on each.
class FakeConfigCenter final : public IConfigCenter {
 public:
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  uint32_t AddRef() override { return uint32_t(++g_serviceRefs); }
  uint32_t Release() override { return uint32_t(--g_serviceRefs); }
  bool Set(const char*, const char*) override { return false; }
  bool Get(const char*, char*, uint32_t*) override { return false; }
  bool Remove(const char*) override { return false; }
  bool Clear() override { return false; }
  uint32_t GetCount() override { return 0; }
  bool LocalRemove(const char*) override { return false; }
  bool LocalClear() override { return false; }
  uint32_t LocalGetCount() override { return 0; }
  bool LocalSet(const char*, const ConditionPair*, uint32_t, const char*) override { return false; }
  bool LocalGet(const char*, char*, uint32_t*) override { return false; }
  bool SetPropInquiryInterface(IGetClientProperty*) override { return false; }
  bool GetPropInquiryInterface(IGetClientProperty**) override { return false; }
  bool GetBool(const char*, bool*) override { return false; }
  bool GetInt64(const char*, int64_t*) override { return false; }
  bool GetDouble(const char*, double*) override { return false; }
  bool LocalGetBool(const char*, bool*) override { return false; }
  bool LocalGetInt64(const char*, int64_t*) override { return false; }
  bool LocalGetDouble(const char*, double*) override { return false; }
  int64_t IncreaseCounter(const char*, int64_t) override { return 0; }
  int64_t DecreaseCounter(const char*, int64_t) override { return 0; }
};

// A framework object answering the two services, or refusing them. With holdFirstQuery
// its timer-manager query waits (bounded) for a second caller to arrive, so that two
// set-ups running at once are seen.
class FakeFramework final : public IUnknown {
 public:
  explicit FakeFramework(bool answers, bool holdFirstQuery = false)
      : m_answers(answers), m_hold(holdFirstQuery) {}
  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (!m_answers) return E_NOINTERFACE;
    if (iid == IID_IJwTimerManager) {
      const int inside = ++m_inside;
      int seen = m_maxInside.load();
      // Raises the maximum to inside. A failed exchange, which the weak form may also report
      // without a real change, reloads seen, so the loop ends once the stored value is at least
      // inside.
      while (inside > seen && !m_maxInside.compare_exchange_weak(seen, inside)) {
      }
      if (m_hold) {
        // Waits for up to 100 sleeps of 1 ms, and stops early once two callers have been inside
        // together. If set-ups run one at a time, each goes through the whole wait.
        for (int i = 0; i < 100 && m_maxInside.load() < 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      --m_inside;
      // A pointer from QueryInterface carries a reference, which the caller has to release.
      m_timers.AddRef();
      *out = static_cast<IJwTimerManager*>(&m_timers);
      return S_OK;
    }
    if (iid == IID_IConfigCenter) {
      m_config.AddRef();
      *out = static_cast<IConfigCenter*>(&m_config);
      return S_OK;
    }
    return E_NOINTERFACE;
  }
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 1; }

  IJwTimerManager* timers() { return &m_timers; }
  IConfigCenter* config() { return &m_config; }
  int maxInside() const { return m_maxInside.load(); }

 private:
  const bool m_answers;
  const bool m_hold;
  std::atomic<int> m_inside{0};
  std::atomic<int> m_maxInside{0};
  FakeTimerManager m_timers;
  FakeConfigCenter m_config;
};

// The centers given to the codec loader hook, in call order; a null entry means the loader's
// center was cleared.
std::vector<IConfigCenter*> g_loaderCenters;
int g_loaderUnloads = 0;

class VideoModule : public ::testing::Test {
 protected:
  void SetUp() override {
    // Comes before the resets, because a release can drop references and so move g_serviceRefs.
    WVideo_Release();
    TakeLog();
    g_serviceRefs = 0;
    g_loaderCenters.clear();
    g_loaderUnloads = 0;
    // Static, so that the hook outlives SetUp: the module calls it later, during the test.
    static const WVideoCodecLoaderHook hook{[](IConfigCenter* center) { g_loaderCenters.push_back(center); },
                                            [] { ++g_loaderUnloads; }};
    WVideo_SetCodecLoaderHook(&hook);
  }
  void TearDown() override {
    // The hook is still in place here, so an unload during this release reaches it; only then is
    // it taken away.
    WVideo_Release();
    WVideo_SetCodecLoaderHook(nullptr);
  }
};

TEST_F(VideoModule, WithoutAFrameworkBothServicesAreAbsent) {
  EXPECT_EQ(WVideo_Initialize(reinterpret_cast<void*>(7), testsupport::LogSourceLine, nullptr), 1);
  EXPECT_EQ(WVideo_GetTimerManager(), nullptr);
  EXPECT_EQ(WVideo_GetConfigCenter(), nullptr);
  EXPECT_EQ(WVideo_GetModuleHandle(), reinterpret_cast<void*>(7));
  EXPECT_TRUE(g_loaderCenters.empty());
  EXPECT_TRUE(Logged(TakeLog(), "Sonvix/WVideo/WVideo: Initialized video,Module = 7.\n"));
}

TEST_F(VideoModule, SetsUpAgainUntilMarkedDoneAndAfterRelease) {
  FakeFramework framework(true);
  EXPECT_EQ(WVideo_Initialize(nullptr, testsupport::LogSourceLine, &framework), 1);
  EXPECT_EQ(WVideo_GetTimerManager(), framework.timers());
  EXPECT_EQ(WVideo_GetConfigCenter(), framework.config());
  // The null logger leaves the first one in use: the release line is still found in the log
  // further down.
  EXPECT_EQ(WVideo_Initialize(nullptr, nullptr, &framework), 1) << "not marked done: set up again";
  // One reference per service; a set-up that kept the old ones as well would leave 4.
  EXPECT_EQ(g_serviceRefs.load(), 2) << "the second set-up gave back what the first took";
  // From here Initialize answers 0 and takes no new references, until a release.
  EXPECT_EQ(WVideo_SetInitialized(), 1);
  EXPECT_EQ(WVideo_Initialize(nullptr, nullptr, &framework), 0);
  EXPECT_EQ(g_serviceRefs.load(), 2);

  EXPECT_EQ(WVideo_GetFramework(), &framework);
  WVideo_Release();
  EXPECT_EQ(g_serviceRefs.load(), 0);
  EXPECT_EQ(WVideo_GetTimerManager(), nullptr);
  EXPECT_EQ(WVideo_GetConfigCenter(), nullptr);
  EXPECT_EQ(WVideo_GetFramework(), nullptr) << "the released framework is not handed out";
  ASSERT_FALSE(g_loaderCenters.empty());
  EXPECT_EQ(g_loaderCenters.back(), nullptr) << "the loader's copy is cleared";
  EXPECT_EQ(g_loaderUnloads, 1);
  EXPECT_TRUE(Logged(TakeLog(), "Release video.\n"));

  // The release also cleared the done mark, so this set-up runs in full and gives the loader its
  // center again.
  EXPECT_EQ(WVideo_Initialize(nullptr, nullptr, &framework), 1);
  EXPECT_EQ(WVideo_GetConfigCenter(), framework.config());
  EXPECT_EQ(g_loaderCenters.back(), framework.config());
  WVideo_Release();  // before the framework goes
}

// A refused timer manager does not end the set-up: the config center is still asked for, and the
// result is 1 as with both services present.
TEST_F(VideoModule, AFailedQueryIsLoggedAndTheSetUpStillAnswersOne) {
  FakeFramework framework(false);
  EXPECT_EQ(WVideo_Initialize(nullptr, testsupport::LogSourceLine, &framework), 1);
  EXPECT_EQ(WVideo_GetTimerManager(), nullptr);
  EXPECT_EQ(WVideo_GetConfigCenter(), nullptr);
  const std::vector<std::string> lines = TakeLog();
  EXPECT_TRUE(Logged(lines, "QueryInterface IJwTimerManager Component failed.\n"));
  EXPECT_TRUE(Logged(lines, "WVideo_Initialize QueryInterface ConfigCenter Component failed.\n"));
  EXPECT_TRUE(Logged(lines, "Initialized video"));
}

TEST_F(VideoModule, TwoFirstCallersAtOnceSetUpOneAfterTheOther) {
  FakeFramework framework(true, true);
  std::vector<std::thread> callers;
  // Neither caller marks the module done, so both set-ups run in full and return 1. The later one
  // gives back what the earlier one took, which leaves 2 references.
  for (int i = 0; i < 2; ++i) callers.emplace_back([&] { EXPECT_EQ(WVideo_Initialize(nullptr, testsupport::LogSourceLine, &framework), 1); });
  for (std::thread& caller : callers) caller.join();
  EXPECT_EQ(framework.maxInside(), 1) << "both set-ups ran at once";
  EXPECT_EQ(g_serviceRefs.load(), 2);
  WVideo_Release();
  EXPECT_EQ(g_serviceRefs.load(), 0);
}

// A logger that asks the module back on another thread, waiting a bounded time for it.
std::atomic<int> g_logCallbacks{0};
std::atomic<int> g_blockedLogCallbacks{0};
// If the module called its logger with its lock held, the helper thread would block in
// WVideo_GetConfigCenter, the wait would run out after 2 seconds and g_blockedLogCallbacks would
// go up. The helper shares ownership of the promise, since it can outlive this call.
void AskingLog(const char*, int, const char*, ...) {
  ++g_logCallbacks;
  // Detached: under the lock it can only finish once the caller lets the lock go.
  auto answered = std::make_shared<std::promise<void>>();
  std::future<void> asked = answered->get_future();
  std::thread([answered] {
    WVideo_GetConfigCenter();
    answered->set_value();
  }).detach();
  if (asked.wait_for(std::chrono::seconds(2)) != std::future_status::ready) ++g_blockedLogCallbacks;
}

TEST_F(VideoModule, TheLogCallbackRunsOutsideTheModulesLock) {
  FakeFramework framework(false);
  g_logCallbacks = 0;
  g_blockedLogCallbacks = 0;
  EXPECT_EQ(WVideo_Initialize(nullptr, AskingLog, &framework), 1);
  WVideo_Release();
  // Called just to replace the logger; without a framework it takes no services.
  WVideo_Initialize(nullptr, testsupport::LogSourceLine, nullptr);  // the other tests' logger back
  EXPECT_GE(g_logCallbacks.load(), 4) << "two failed queries, the set-up and the release";
  EXPECT_EQ(g_blockedLogCallbacks.load(), 0) << "the logger ran under the lock";
}

// The callback is a lambda without captures, so it reports through these globals.
int g_notifyCalls = 0;
uint32_t g_notifyArgs[4];
uint64_t g_notifyUser = 0;

TEST(VideoNotify, ModeFiveCallsTheTargetWithMessageEventValueAndUser) {
  WBASE_NOTIFY notify;
  notify.nNotifyMode = WBASE_NOTIFYMODE_CALLBACK;
  notify.pCallback = [](uint32_t message, uint64_t event, uint64_t value, uint32_t reserved, uint64_t user,
                        const WBASE_NOTIFY*) {
    ++g_notifyCalls;
    g_notifyArgs[0] = message;
    g_notifyArgs[1] = uint32_t(event);
    g_notifyArgs[2] = uint32_t(value);
    g_notifyArgs[3] = reserved;
    g_notifyUser = user;
    return 1;
  };
  notify.nMessage = 77;
  // Wider than 32 bits, so a cut on the way to the callback would show.
  notify.nUserData = 0x1122334455ull;
  EXPECT_TRUE(WVideo::NotifyEvent(notify, 4100, 9));
  EXPECT_EQ(g_notifyCalls, 1);
  EXPECT_EQ(g_notifyArgs[0], 77u);
  EXPECT_EQ(g_notifyArgs[1], 4100u);
  EXPECT_EQ(g_notifyArgs[2], 9u);
  EXPECT_EQ(g_notifyArgs[3], 0u);
  EXPECT_EQ(g_notifyUser, 0x1122334455ull);

  // In this mode NotifyEvent returns false and does not run the callback, even though pCallback is
  // still set.
  notify.nNotifyMode = WBASE_NOTIFYMODE_INTERFACE;
  EXPECT_FALSE(WVideo::NotifyEvent(notify, 4101, 0));
  EXPECT_EQ(g_notifyCalls, 1);
}

TEST(VideoDefs, PictureFormatIsTheFortyByteRecordAndFourCCsAreLittleEndian) {
  EXPECT_EQ(sizeof(BITMAPINFOHEADER), 40u);
  EXPECT_EQ(offsetof(BITMAPINFOHEADER, biCompression), 16u);
  EXPECT_EQ(offsetof(BITMAPINFOHEADER, biSizeImage), 20u);
  EXPECT_EQ(WVideo::FOURCC_I420, 0x30323449u);
  EXPECT_EQ(WVideo::FOURCC_H264, 0x34363248u);
}

}  // namespace
