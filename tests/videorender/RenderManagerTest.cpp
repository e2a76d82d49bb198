/*
 * Drives the manager through its public calls and checks the ids, the lookups and the calls that
 * reach a render's proxy. The proxy calls are recorded as text led by the render id, such as "1
 * Flush"; a test usually empties the record with Take, acts, and compares what was added, order
 * included. Much of it turns on the proxy being replaced when the type of the written frames
 * changes, while the render keeps its settings and passes them on. The last tests do this with a
 * callback that calls back into the manager and with a second thread at work.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Sonvix/WVideo/Render/render_proxy_manager.h"
#include "Sonvix/WVideo/WVideo.h"
#include "tests/support/CallbackLog.h"
#include "tests/videorender/RecordingRender.h"

namespace {

using rendertest::kWindow;

using wvideo::RenderProxyManager;


// A frame record together with the buffer it points into. A copy's frame would still point at the
// first object's bytes, so keep a Picture in place and alive during a write. The size is that of
// I420, one full plane and two quarter planes: 16 x 16 gives 384 bytes. The coded type uses the
// same filler.
struct Picture {
  explicit Picture(uint32_t type, uint32_t w = 16, uint32_t h = 16) : bytes(w * h * 3 / 2, 0x80) {
    frame.width = w;
    frame.height = h;
    frame.dataType = type;
    frame.data = bytes.data();
    frame.length = uint32_t(bytes.size());
  }
  std::vector<uint8_t> bytes;
  VideoSampleInfo frame{};
};

// Picks one render's calls in the order recorded and strips the id: "1 SetDisplayMode 3" becomes
// "SetDisplayMode 3". The space in the prefix keeps id 1 from matching "12 Flush", and rfind from
// position 0 accepts a match at the start alone.
std::vector<std::string> CallsOf(uint32_t id, const std::vector<std::string>& calls) {
  std::vector<std::string> out;
  const std::string prefix = std::to_string(id) + " ";
  for (const auto& c : calls) {
    if (c.rfind(prefix, 0) == 0) out.push_back(c.substr(prefix.size()));
  }
  return out;
}

class RenderManager : public ::testing::Test {
 protected:
  void SetUp() override {
    WVideo_Initialize(nullptr, testsupport::LogSourceLine, nullptr);
    testsupport::TakeCallbackLog();
  }
  rendertest::RecordingProxyScope m_scope;
};

TEST_F(RenderManager, RenderIdsStartAtOneWhicheverAddMadeThem) {
  // Both orders are tried because the two add functions have to draw from one counter; a new
  // manager begins again at 1.
  for (bool firstIsAdd2 : {false, true}) {
    RenderProxyManager manager;
    manager.SetThreadNum(2);
    const uint32_t first = firstIsAdd2 ? manager.AddRender2(nullptr, 7, 0)
                                       : manager.AddRender(kWindow, nullptr, 7, WVideo::FOURCC_I420);
    const uint32_t second = firstIsAdd2 ? manager.AddRender(kWindow, nullptr, 7, WVideo::FOURCC_I420)
                                        : manager.AddRender2(nullptr, 7, 0);
    EXPECT_EQ(first, 1u);
    EXPECT_EQ(second, 2u);
    manager.DestroyRender(first);
    EXPECT_EQ(manager.AddRender2(nullptr, 7, 0), 3u) << "ids are never reused";
  }
}

TEST_F(RenderManager, PreDestroyedRenderIsHiddenButStillDestroyed) {
  RenderProxyManager manager;
  const uint32_t id = manager.AddRender(kWindow, nullptr, 1, WVideo::FOURCC_I420);
  ASSERT_NE(manager.FindRender(id), nullptr);
  testsupport::TakeCallbackLog();

  manager.PreDestroyRender(id);
  EXPECT_EQ(manager.FindRender(id), nullptr);
  EXPECT_EQ(testsupport::CountCallbackLog("render is pre destoryed " + std::to_string(id)), 1u);
  // The single warning comes from the FindRender just above. The count is taken before WriteFrame,
  // which looks the hidden id up again.
  EXPECT_EQ(testsupport::CountCallbackLog("Warn Cannot find render id=" + std::to_string(id) + " object"), 1u);
  EXPECT_EQ(manager.GetRenderCount(), 0u);
  Picture raw(WVideo::FOURCC_I420);
  EXPECT_FALSE(manager.WriteFrame(id, &raw.frame));

  // Drops what was recorded so far, so the comparison covers DestroyRender alone: it still reaches
  // the hidden render and frees its proxy.
  rendertest::ProxyCalls().Take();
  manager.DestroyRender(id);
  const auto calls = CallsOf(id, rendertest::ProxyCalls().Take());
  EXPECT_EQ(calls, std::vector<std::string>{"~proxy"});
}

TEST_F(RenderManager, DestroyingAnUnknownIdLogsAndChangesNothing) {
  RenderProxyManager manager;
  const uint32_t id = manager.AddRender(kWindow, nullptr, 1, WVideo::FOURCC_I420);
  testsupport::TakeCallbackLog();
  manager.DestroyRender(99);
  EXPECT_EQ(testsupport::CountCallbackLog("DestroyRender renderid:99"), 1u);
  // The log line appears although no such render exists, so it is no sign that anything was
  // destroyed.
  EXPECT_EQ(manager.GetRenderCount(), 1u);
  EXPECT_NE(manager.FindRender(id), nullptr);
}

TEST_F(RenderManager, ThreadNumberZeroStartsNoExecutorAndStillTakesRendersOffExecutors) {
  RenderProxyManager manager;
  manager.SetThreadNum(0);
  const uint32_t shown = manager.AddRender(kWindow, nullptr, 1, WVideo::FOURCC_I420);
  // A window-less render goes onto an executor whatever the thread number.
  const uint32_t windowless = manager.AddRender2(nullptr, 2, 0);
  for (int i = 0; i < wvideo::CRenderExeCenter::kExecutors; ++i) {
    EXPECT_FALSE(manager.GetExeCenter()->GetExecutor(i)->IsRunning()) << i;
  }
  // Two renders exist but the count is 1: with thread number 0 the one added with a window is not
  // given to an executor.
  EXPECT_EQ(manager.GetExeCenter()->GetRenderCount(), 1u);
  manager.DestroyRender(windowless);
  EXPECT_EQ(manager.GetExeCenter()->GetRenderCount(), 0u) << "DestroyRender left the render on its executor";
  manager.DestroyRender(shown);
  EXPECT_EQ(manager.GetRenderCount(), 0u);
}

TEST_F(RenderManager, TypeChangeRebuildsTheProxyAndReplaysTheSettingsInOrder) {
  RenderProxyManager manager;
  const uint32_t id = manager.AddRender(kWindow, nullptr, 1, WVideo::FOURCC_H264);
  auto wrapper = manager.FindRender(id);
  ASSERT_NE(wrapper, nullptr);
  EXPECT_TRUE(wrapper->HasProxy()) << "coded video gets the coded-video proxy";

  // These settings arrive while the coded-video proxy is in place. The render has to remember
  // them, since the recording proxy that will be asked to repeat them does not exist yet.
  manager.PauseRender(id, true);
  manager.SetDisplayMode(id, 3);
  manager.SetRawDataCallback(id, 42, [](uint64_t, const VideoSampleInfo*) {}, nullptr);
  const wvideo::RenderRect rect{0, 0, 320, 240};
  manager.SetRenderRect(id, &rect);
  EXPECT_EQ(manager.StartStatistic(id), S_OK);
  manager.StartStuckStatistic(id);
  manager.StartFrameRateReport(id, 1000, 7);
  rendertest::ProxyCalls().Take();

  Picture raw(WVideo::FOURCC_I420);
  EXPECT_TRUE(manager.WriteFrame(id, &raw.frame));
  // SetSyncTime, SetReversedDataCallback and SetCommonDataSink are passed on although this test
  // never set them. The frame that caused the change comes last, when the new proxy is fully set
  // up.
  const std::vector<std::string> replay{"Start",
                                        "Show 1",
                                        "PauseRender 1",
                                        "SetDisplayMode 3",
                                        "SetRawDataCallback 42",
                                        "SetSyncTime",
                                        "SetReversedDataCallback",
                                        "SetCommonDataSink",
                                        "SetRenderRect 320",
                                        "StartStatistic",
                                        "StartStuckStatistic",
                                        "StartFrameRateReport 1000 7",
                                        "WriteFrame"};
  EXPECT_EQ(CallsOf(id, rendertest::ProxyCalls().Take()), replay);
  EXPECT_EQ(wrapper->GetDataFormat(), WVideo::FOURCC_I420);

  // Coded frames again: the raw proxy goes and a coded-video proxy takes its place.
  Picture coded(WVideo::FOURCC_H264);
  EXPECT_TRUE(manager.WriteFrame(id, &coded.frame));
  // Just the end of the raw proxy is seen, flushed first and then destroyed; setting up the
  // coded-video proxy leaves nothing in this record.
  EXPECT_EQ(CallsOf(id, rendertest::ProxyCalls().Take()), (std::vector<std::string>{"Flush", "~proxy"}));
  EXPECT_TRUE(wrapper->HasProxy());
  EXPECT_EQ(wrapper->GetDataFormat(), WVideo::FOURCC_H264);
}

// The render's own window is placed in the one it was given: the placement is kept by the
// render and given to the proxy a new picture type makes, a later one goes to the proxy at
// once; an unknown render takes none.
TEST_F(RenderManager, PlacementIsKeptUntilTheProxyIsMadeAndThenGoesStraightToIt) {
  RenderProxyManager manager;
  const uint32_t id = manager.AddRender(kWindow, nullptr, 5, WVideo::FOURCC_H264);
  const wvideo::RenderRect first{10, 20, 330, 260}, second{40, 50, 200, 170};
  EXPECT_TRUE(manager.SetRenderPos(id, &first));
  EXPECT_FALSE(manager.SetRenderPos(id + 100, &first));
  // A null rectangle is refused and leaves the earlier placement in force, as the count for
  // "SetRenderPos 10,330" below shows.
  EXPECT_FALSE(manager.SetRenderPos(id, nullptr));
  Picture raw(WVideo::FOURCC_I420);
  manager.WriteFrame(id, &raw.frame);
  const std::vector<std::string> made = CallsOf(id, rendertest::ProxyCalls().Take());
  // The recorded text holds the first and third values of the rectangle. The call appears once
  // among the settings given to the new proxy; the replay test above, which sets no placement, has
  // no such call.
  EXPECT_EQ(std::count(made.begin(), made.end(), "SetRenderPos 10,330"), 1) << testing::PrintToString(made);
  EXPECT_TRUE(manager.SetRenderPos(id, &second));
  // With a proxy in place the new position is the sole call, with no rebuild and no other setting
  // repeated.
  EXPECT_EQ(CallsOf(id, rendertest::ProxyCalls().Take()), (std::vector<std::string>{"SetRenderPos 40,200"}));
  manager.DestroyRender(id);
}

TEST_F(RenderManager, WindowlessRenderDropsFramesUntilItHasAWindowAndTheNextFrame) {
  RenderProxyManager manager;
  manager.SetThreadNum(2);
  const uint32_t id = manager.AddRender2(nullptr, 5, WVideo::FOURCC_I420);
  auto wrapper = manager.FindRender(id);
  Picture raw(WVideo::FOURCC_I420);
  manager.WriteFrame(id, &raw.frame);
  EXPECT_FALSE(wrapper->HasProxy());
  manager.SetRenderWnd(id, kWindow);
  EXPECT_FALSE(wrapper->HasProxy());
  // The frame written before there was a window is not kept for later: setting the window neither
  // makes a proxy nor delivers that frame.
  EXPECT_TRUE(rendertest::ProxyCalls().Take().empty());
  manager.WriteFrame(id, &raw.frame);
  EXPECT_TRUE(wrapper->HasProxy());
  // The settings come before it, so the test looks at the last call alone.
  EXPECT_EQ(CallsOf(id, rendertest::ProxyCalls().Take()).back(), "WriteFrame");
}

// At thread number 0 a window-less render sits on an executor that never starts; its
// redraw and its flush before destruction run at once instead of waiting there forever.
TEST_F(RenderManager, CallsForAnExecutorThatIsNotRunningRunAtOnce) {
  RenderProxyManager manager;
  manager.SetThreadNum(0);
  const uint32_t id = manager.AddRender2(nullptr, 5, WVideo::FOURCC_I420);
  Picture raw(WVideo::FOURCC_I420);
  // The window has to be set before the frame is written, or the frame would be dropped and there
  // would be no proxy to redraw or flush.
  manager.SetRenderWnd(id, kWindow);
  manager.WriteFrame(id, &raw.frame);
  rendertest::ProxyCalls().Take();
  EXPECT_TRUE(manager.OnDraw(id));
  manager.PreDestroyRender(id);
  // No waiting is needed, because both calls have run by the time OnDraw and PreDestroyRender
  // return.
  EXPECT_EQ(CallsOf(id, rendertest::ProxyCalls().Take()), (std::vector<std::string>{"DoDrawLastFrame", "Flush"}));
  manager.DestroyRender(id);
}

TEST_F(RenderManager, WriteDataTakesTheSizeFromTheHeaderWordOrTheFormat) {
  // word = height << 20 | width << 8 | key << 4
  const uint32_t word = (45u << 20) | (80u << 8) | (1u << 4);
  // The word is stored lowest byte first. Here it is 0x02D05010, stored as 10 50 D0 02: the bits
  // from 20 up give 0x2D, a height of 45, and the 12 bits from 8 give 0x50, a width of 80. The 9
  // is a byte of payload after it.
  const std::vector<uint8_t> header{uint8_t(word), uint8_t(word >> 8), uint8_t(word >> 16), uint8_t(word >> 24), 9};
  BITMAPINFOHEADER format{};
  format.biWidth = 640;
  format.biHeight = 360;
  struct Case {
    uint32_t length;
    const BITMAPINFOHEADER* format;
    uint32_t width, height;
    uint8_t key;
  };
  // A format overrides the size in the word, but the key flag still comes from the word, hence 640
  // x 360 with key 1. Four bytes are just enough to hold it; with two and no format, size and key
  // stay 0.
  const Case cases[] = {
      {5, nullptr, 80, 45, 1},
      {4, &format, 640, 360, 1},
      {2, nullptr, 0, 0, 0},  // shorter than the word: nothing is read past the end
  };
  for (const Case& c : cases) {
    const VideoSampleInfo frame = wvideo::BuildCodedFrameRecord(header.data(), c.length, c.format);
    EXPECT_EQ(frame.width, c.width) << c.length;
    EXPECT_EQ(frame.height, c.height) << c.length;
    EXPECT_EQ(frame.keyFrame, c.key) << c.length;
    EXPECT_EQ(frame.dataType, WVideo::FOURCC_H264);
    EXPECT_EQ(frame.length, c.length);
    EXPECT_EQ(frame.timeStamp, 0u);
  }
  RenderProxyManager manager;
  const uint32_t id = manager.AddRender(kWindow, nullptr, 1, WVideo::FOURCC_I420);
  EXPECT_TRUE(manager.WriteData(id, header.data(), 5, nullptr, false));
  // The render was added for raw pictures, yet data written this way is treated as coded video.
  EXPECT_EQ(testsupport::CountCallbackLog("dataType:" + std::to_string(WVideo::FOURCC_H264)), 1u);
  EXPECT_FALSE(manager.WriteData(77, header.data(), 5, nullptr, false));
}

// What the raw-data callback of the tests below does: it waits on the application's own
// lock and may write a coded frame to its render, which replaces the proxy it runs in.
struct CallbackScene {
  RenderProxyManager manager;
  uint32_t id = 0;
  std::mutex appLock;
  std::atomic<bool> inCallback{false};
  std::atomic<bool> writeCoded{false};
  std::atomic<int> calls{0};
  Picture coded{WVideo::FOURCC_H264};

  // The user value is the scene's address, as given to SetRawDataCallback.
  static void OnRawData(uint64_t user, const VideoSampleInfo*) {
    auto* scene = reinterpret_cast<CallbackScene*>(user);
    // Set before the lock is tried, because the other thread holds that lock until it sees this
    // flag; the other way round the two would wait for each other.
    scene->inCallback = true;
    { std::lock_guard<std::mutex> hold(scene->appLock); }
    // exchange clears the flag as it reads it, so the write from within the callback happens once.
    // The lock has been released by then.
    if (scene->writeCoded.exchange(false)) scene->manager.WriteFrame(scene->id, &scene->coded.frame);
    // Counted last, so a count stands for a callback that ran to its end, its own write included.
    ++scene->calls;
  }
};

// The callback waits for a thread that holds the application's lock while it calls the
// render, and then writes to the render itself. Neither may deadlock nor free the proxy
// the write runs in. Bounded: a deadlocked scene is left behind (leaked) and the test fails.
TEST_F(RenderManager, RawDataCallbackMayWaitOnACallerOfTheRenderAndCallItItself) {
  // On the heap because a deadlocked scene must outlive the test body, with both threads still
  // using it.
  auto* scene = new CallbackScene;
  scene->id = scene->manager.AddRender(kWindow, nullptr, 1, WVideo::FOURCC_I420);
  scene->manager.SetRawDataCallback(scene->id, reinterpret_cast<uint64_t>(scene), &CallbackScene::OnRawData, nullptr);
  scene->writeCoded = true;
  // Shared with the writer, so that a writer which finishes after the test gave up still has a
  // promise to set.
  auto done = std::make_shared<std::promise<void>>();
  std::future<void> finished = done->get_future();
  std::thread caller([scene] {
    std::lock_guard<std::mutex> hold(scene->appLock);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!scene->inCallback.load() && std::chrono::steady_clock::now() < end) std::this_thread::yield();
    // Called with the application's lock held while the callback waits for that lock. If the
    // render held a lock of its own around the callback and PauseRender needed it, neither thread
    // could go on.
    scene->manager.PauseRender(scene->id, true);
  });
  std::thread writer([scene, done] {
    Picture raw(WVideo::FOURCC_I420);
    scene->manager.WriteFrame(scene->id, &raw.frame);
    done->set_value();
  });
  if (finished.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    // Destroying a thread object that is still joinable ends the whole program, so both are
    // detached before FAIL leaves the test.
    caller.detach();
    writer.detach();
    FAIL() << "a write whose callback waits on a caller of the render never ended";
  }
  caller.join();
  writer.join();
  // The coded write made inside the callback did not call it a second time.
  EXPECT_EQ(scene->calls.load(), 1);
  auto wrapper = scene->manager.FindRender(scene->id);
  ASSERT_NE(wrapper, nullptr);
  EXPECT_EQ(wrapper->GetDataFormat(), WVideo::FOURCC_H264) << "the callback's own write replaced the proxy";
  EXPECT_TRUE(wrapper->HasProxy()) << "coded frames get the coded-video proxy";
  // Reached after both joins, so no thread uses the scene any more.
  delete scene;
}

// One thread writes pictures while another keeps switching the render between coded and
// raw frames, replacing its proxy each time; the sanitizers watch the proxies' lifetimes.
TEST_F(RenderManager, ProxyReplacedDuringAWriteOutlivesTheWrite) {
  // Can live on the stack here, since the writer is joined before the scene goes. writeCoded stays
  // false, so the callback merely counts.
  CallbackScene scene;
  scene.id = scene.manager.AddRender(kWindow, nullptr, 1, WVideo::FOURCC_I420);
  scene.manager.SetRawDataCallback(scene.id, reinterpret_cast<uint64_t>(&scene), &CallbackScene::OnRawData,
                                   nullptr);
  std::atomic<bool> stop{false};
  std::thread writer([&] {
    Picture raw(WVideo::FOURCC_I420);
    while (!stop.load()) scene.manager.WriteFrame(scene.id, &raw.frame);
  });
  Picture raw(WVideo::FOURCC_I420);
  for (int i = 0; i < 300; ++i) {
    // Each round replaces the proxy at least once, whatever the writer does in between. The
    // writer's raw frames may bring the raw proxy back before the next line does.
    scene.manager.WriteFrame(scene.id, &scene.coded.frame);
    scene.manager.WriteFrame(scene.id, &raw.frame);
    scene.manager.Show(scene.id, i % 2 == 0);
  }
  stop = true;
  writer.join();
  // The loop's own 300 raw writes are enough to reach this number; the writer's come on top.
  EXPECT_GE(scene.calls.load(), 300);
  // Done after the join and while the scene is whole, because the render's callback points into
  // it.
  scene.manager.DestroyRender(scene.id);
}

}  // namespace
