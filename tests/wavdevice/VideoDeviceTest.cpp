// The video device created by class id through the framework, over the virtual cameras:
// when capture runs, the sink fan-out, the start/stop/placeholder rules and the encoder
// controls.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "Sonvix/WAVDevice/IAVDevManager.h"
#include "Sonvix/WAVDevice/VideoDevice.h"
#include "tests/support/CallbackLog.h"
#include "tests/support/FakeAudioEngine.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestFramework.h"
#include "tests/wavdevice/AVDeviceTestKit.h"

namespace {

using av_device::CVideoDevice;
using namespace std::chrono_literals;

// A bound on waits for encoded pictures, not a pause: under a sanitizer on a loaded
// two-core machine the first three pictures of the encoder took over 20 s.
constexpr auto kWait = 60s;

// Records what reaches it and whether two calls ever overlapped.
class RecordingSink final : public IVideoEncDataSink {
 public:
  // fetch_add returns the value before the addition, so anything but 0 means another call is still
  // inside. The mutex is taken only after m_inside has gone down again: taken at the top, it would
  // make the calls wait for one another and hide the overlap being looked for.
  void OnVideoEncFrame(const VideoEncodedFrame* frame) override {
    if (m_inside.fetch_add(1) != 0) m_overlaps.fetch_add(1);
    std::vector<uint8_t> keys;
    // The second bound keeps the loop within kVideoEncodedLayers whatever layerCount says.
    for (uint32_t i = 0; i < frame->layerCount && i < kVideoEncodedLayers; ++i)
      keys.push_back(frame->layers[i].keyFrame);
    // Gives another thread a chance to enter while this call still counts as inside.
    std::this_thread::yield();
    m_inside.fetch_sub(1);
    std::lock_guard<std::mutex> hold(m_mutex);
    // A picture without layers is recorded as 0, so m_keys has one entry per call and an index
    // into it is the picture's number.
    m_keys.push_back(keys.empty() ? 0 : keys[0]);
    m_changed.notify_all();
  }
  void OnEncBitrateRange(uint32_t, uint32_t, uint32_t) override { m_ranges.fetch_add(1); }
  void OnEncParamChanged(const VideoEncLayerParam*, int32_t) override {}

  size_t Frames() {
    std::lock_guard<std::mutex> hold(m_mutex);
    return m_keys.size();
  }
  // `count` is the total since the sink was made, not a number of new pictures. The predicate is
  // tested first, so a count already reached returns at once, and false means the bound passed
  // with too few.
  bool WaitFrames(size_t count, std::chrono::milliseconds bound = kWait) {
    std::unique_lock<std::mutex> hold(m_mutex);
    return m_changed.wait_for(hold, bound, [&] { return m_keys.size() >= count; });
  }
  // at() throws on an index not yet recorded, so callers first wait until the picture has arrived.
  uint8_t Key(size_t index) {
    std::lock_guard<std::mutex> hold(m_mutex);
    return m_keys.at(index);
  }
  int Overlaps() const { return m_overlaps.load(); }
  int Ranges() const { return m_ranges.load(); }

 private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::vector<uint8_t> m_keys;  // the first layer's key flag of each picture
  // Atomic because they change outside m_mutex.
  std::atomic<int> m_inside{0}, m_overlaps{0}, m_ranges{0};
};

// Events of a mode 5 record.
struct EventLog {
  std::mutex mutex;
  std::vector<std::pair<uint64_t, uint64_t>> events;  // (code, device index)
  // Static, so that it fits pCallback. The log's address travels as the record's nUserData and
  // comes back in `user`, so the log must live as long as events can arrive.
  static int Callback(uint32_t, uint64_t code, uint64_t index, uint32_t, uint64_t user, const WBASE_NOTIFY*) {
    auto* self = reinterpret_cast<EventLog*>(user);
    std::lock_guard<std::mutex> hold(self->mutex);
    self->events.emplace_back(code, index);
    return 1;
  }
  // Matches code and index together, so an event for another camera isn't counted.
  int Count(uint64_t code, uint64_t index) {
    std::lock_guard<std::mutex> hold(mutex);
    int n = 0;
    for (const auto& e : events) n += e.first == code && e.second == index;
    return n;
  }
};

// Waits on a condition polled with a bound.
template <typename Fn>
bool WaitFor(Fn done) {
  const auto end = std::chrono::steady_clock::now() + kWait;
  // The condition is tested before the deadline, so one that already holds returns without a
  // sleep.
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(2ms);
  }
  return true;
}

class VideoDeviceTest : public avdevicetest::DeviceFixture {
 protected:
  void SetUp() override {
    DeviceFixture::SetUp();
    // An ASSERT in the base SetUp returns from that function only. Without this check the code
    // below would go on with a device that may not exist.
    if (HasFatalFailure()) return;
    m_notify.nNotifyMode = WBASE_NOTIFYMODE_CALLBACK;
    m_notify.pCallback = &EventLog::Callback;
    m_notify.nUserData = reinterpret_cast<uint64_t>(&m_events);
    ASSERT_EQ(m_device->SetEventNotify(&m_notify), S_OK);
  }
  // Stores a camera and size for the next start.
  void UseCamera(int index, int width = 320, int height = 240) {
    // Fields not set here keep the defaults of Video_Param.
    Video_Param param;
    param.CapParam.nCapDevIndex = index;
    param.CapParam.nWidth = width;
    param.CapParam.nHeight = height;
    param.CapParam.nFrameRate = 30;
    ASSERT_EQ(m_device->SetParam(&param), S_OK);
  }
  // Pushes testsrc2 pictures into the camera, one at a time as a camera would, until the
  // sink has `count` pictures. The frame-rate limiters drop the first picture they see and
  // any picture that comes too soon, so a burst followed by a long wait can starve.
  bool FeedUntil(const std::string& camera, RecordingSink* sink, size_t count, int width = 640,
                 int height = 480) {
    const auto end = std::chrono::steady_clock::now() + kWait;
    // `count` is a total, so a caller that wants new pictures passes Frames() plus that number.
    while (sink->Frames() < count) {
      if (std::chrono::steady_clock::now() > end) return false;
      if (!m_cameras.PushTestSource(camera, width, height, 1)) return false;
      // The result is ignored because the loop tests the count again. Until the count is reached
      // each round waits the full 50 ms, longer than the 33 ms between pictures at 30 fps, so the
      // next push doesn't come too soon.
      sink->WaitFrames(count, 50ms);
    }
    return true;
  }
  // Until no picture has been encoded for `quiet`.
  bool WaitEncoderIdle(std::chrono::milliseconds quiet) {
    // Two clocks run here: `end` bounds the whole wait, while `since` starts again whenever the
    // encoded count moves. With a `quiet` of 500 ms, a picture encoded after 400 ms starts the 500
    // ms afresh. The caller must have stopped pushing pictures.
    const auto end = std::chrono::steady_clock::now() + kWait;
    uint32_t last = Impl()->EncodedFrames();
    auto since = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - since < quiet) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(10ms);
      if (const uint32_t now = Impl()->EncodedFrames(); now != last) {
        last = now;
        since = std::chrono::steady_clock::now();
      }
    }
    return true;
  }
  // The same pacing where no sink sees the pictures: until `done` holds.
  template <typename Fn>
  bool FeedWhileNot(const std::string& camera, Fn done) {
    const auto end = std::chrono::steady_clock::now() + kWait;
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      if (!m_cameras.PushTestSource(camera, 640, 480, 1)) return false;
      // 25 slices of 2 ms make the same 50 ms pause as in FeedUntil, but cut short as soon as
      // `done` holds.
      for (int slice = 0; slice < 25 && !done(); ++slice) std::this_thread::sleep_for(2ms);
    }
    return true;
  }

  WBASE_NOTIFY m_notify;
  EventLog m_events;
};

TEST_F(VideoDeviceTest, CaptureRunsExactlyWhileASinkOrALocalRenderExists) {
  // Camera 1 rather than the default, so that the final check that cam0 was never opened proves
  // the stored index was used.
  UseCamera(1);
  RecordingSink a, b;
  WBASE_NOTIFY renderNotify;
  uint32_t render = 0;
  enum Op { kAddA, kAddB, kRemoveA, kRemoveB, kAddRender, kRemoveRender };
  struct Step {
    Op op;
    int sinks, renders;
  };
  // Every cell of sinks {0, 1, 2} x renders {0, 1}, entered from its neighbours.
  const Step steps[] = {
      {kAddA, 1, 0},      {kAddB, 2, 0},    {kAddRender, 2, 1}, {kRemoveA, 1, 1},   {kRemoveB, 0, 1},
      {kRemoveRender, 0, 0}, {kAddRender, 0, 1}, {kAddA, 1, 1}, {kRemoveRender, 1, 0}, {kRemoveA, 0, 0},
  };
  int starts = 0, stops = 0;
  bool wasCapturing = false;
  // `starts` and `stops` are running totals worked out from the table and compared after every
  // step, so an extra open or event in a step that should change nothing is caught too.
  for (size_t i = 0; i < std::size(steps); ++i) {
    SCOPED_TRACE(i);
    switch (steps[i].op) {
      case kAddA: EXPECT_EQ(m_source->AddEncDataSink(&a, 1, 0), S_OK); break;
      // Added through the device and removed through the source interface: both must reach the
      // same list of sinks.
      case kAddB: EXPECT_EQ(m_device->AddEncDataSink(&b, 2, 0), S_OK); break;
      case kRemoveA: EXPECT_EQ(m_source->RemoveEncDataSink(&a), S_OK); break;
      case kRemoveB: EXPECT_EQ(m_source->RemoveEncDataSink(&b), S_OK); break;
      case kAddRender: EXPECT_EQ(Impl()->AddRender(nullptr, &renderNotify, &render), S_OK); break;
      case kRemoveRender: EXPECT_EQ(Impl()->RemoveRender(render), S_OK); break;
    }
    // Step 0 gives the first start. Step 4 removes the last sink but a render remains, so nothing
    // stops until step 5. Step 6 starts again for a render alone, and step 9 gives the second
    // stop.
    const bool need = steps[i].sinks > 0 || steps[i].renders > 0;
    starts += need && !wasCapturing;
    stops += !need && wasCapturing;
    wasCapturing = need;
    EXPECT_EQ(Impl()->SinkCount(), size_t(steps[i].sinks));
    EXPECT_EQ(Impl()->IsCapturing(), need);
    EXPECT_EQ(m_cameras.Running("cam1"), need ? 1 : 0);
    EXPECT_EQ(m_cameras.Opened("cam1"), starts) << "the camera opens once per start";
    EXPECT_EQ(m_events.Count(av_device::kVideoEventCaptureStart, 1), starts);
    EXPECT_EQ(m_events.Count(av_device::kVideoEventCaptureStop, 1), stops);
  }
  EXPECT_EQ(m_cameras.Opened("cam0"), 0);
  // `a` was removed in the last step, so the device no longer knows it.
  EXPECT_EQ(m_source->RemoveEncDataSink(&a), E_FAIL) << "an unknown sink";
}

TEST_F(VideoDeviceTest, ASinkAddedTwiceStaysOnceAndTakesTheNewSvcMode) {
  RecordingSink sink;
  ASSERT_EQ(m_source->AddEncDataSink(&sink, 7, 0), S_OK);
  // Held across the second registration, so the mode read afterwards belongs to the same
  // processor: the switch must reach the one already in use, not a new one.
  auto processor = Impl()->Processor();
  ASSERT_NE(processor, nullptr);
  EXPECT_EQ(processor->GetEncodeMode(), WVideo::CVideoProcessor::kModeAvc);
  ASSERT_EQ(m_source->AddEncDataSink(&sink, 7, 1), S_OK);
  EXPECT_EQ(Impl()->SinkCount(), 1u);
  EXPECT_EQ(processor->GetEncodeMode(), WVideo::CVideoProcessor::kModeSvc);
  EXPECT_GE(sink.Ranges(), 2) << "every registration announces the bit-rate range";
}

TEST_F(VideoDeviceTest, WithOutputDisabledPicturesAreEncodedButNoSinkSeesThem) {
  RecordingSink sink;
  ASSERT_EQ(m_source->AddEncDataSink(&sink, 0, 0), S_OK);
  // One picture must get through first; otherwise a sink that never worked would pass the check at
  // the end.
  ASSERT_TRUE(FeedUntil("cam0", &sink, 1));
  ASSERT_EQ(m_source->EnableEncDataOutput(false), S_OK);
  const size_t seen = sink.Frames();
  const uint32_t encoded = Impl()->EncodedFrames();
  // The sink can't serve as the signal here, so the encoder's own counter is polled until three
  // more pictures have been encoded.
  ASSERT_TRUE(FeedWhileNot("cam0", [&] { return Impl()->EncodedFrames() >= encoded + 3; }));
  EXPECT_GE(Impl()->EncodedFrames(), encoded + 3);
  EXPECT_EQ(sink.Frames(), seen);
}

TEST_F(VideoDeviceTest, ATextStreamGetsAWindowlessTextRenderAndTheProcessorTheWindow) {
  Video_Param param;
  param.CapParam.nVideoCsp = 13;
  ASSERT_EQ(m_device->SetParam(&param), S_OK);
  WBASE_NOTIFY notify;
  uint32_t render = 0;
  // A made-up handle, there only to be recognised in the log line below.
  void* const window = reinterpret_cast<void*>(0x5151);
  ASSERT_EQ(Impl()->AddRender(window, &notify, &render), S_OK);
  auto wrapper = Impl()->Renders().FindRender(render);
  ASSERT_NE(wrapper, nullptr);
  EXPECT_EQ(wrapper->GetDataFormat(), WVideo::MakeFourCC('T', 'E', 'X', 'T'));
  EXPECT_TRUE(Impl()->IsCapturing());
  // The video module logs through the module's bridge or the fixture's callback,
  // whichever set it up last.
  const std::string handed = "SetRenderHwnd hWnd[0x5151]";
  // The line may land in either log, so the two counts are added and one hit in total is enough.
  EXPECT_GE(avdevicetest::LoggedContaining(handed) + int(testsupport::CountCallbackLog(handed)), 1);
  // A null notify record is refused. `render` is passed again on purpose: the removal below works
  // only if the refused call left the id alone.
  EXPECT_EQ(Impl()->AddRender(window, nullptr, &render), E_FAIL);
  EXPECT_EQ(Impl()->RemoveRender(render), S_OK);
  EXPECT_FALSE(Impl()->IsCapturing());
}

TEST_F(VideoDeviceTest, ANotifyRecordOfModeFourGivesNoCallbacks) {
  // Differs from m_notify in the mode alone. The callback and its user data are still set, so
  // silence can come only from the mode.
  WBASE_NOTIFY four = m_notify;
  four.nNotifyMode = WBASE_NOTIFYMODE_INTERFACE;
  ASSERT_EQ(m_device->SetEventNotify(&four), S_OK);
  EXPECT_EQ(m_device->SetEventNotify(nullptr), E_FAIL);
  Video_Param param;
  ASSERT_EQ(m_device->StartCapture(&param), S_OK);
  ASSERT_EQ(m_device->StopCapture(), S_OK);
  // The callback writes this list under the same mutex.
  std::lock_guard<std::mutex> hold(m_events.mutex);
  EXPECT_TRUE(m_events.events.empty());
}

// The local preview as the user interface reaches it: the device's IVideoRenderManager.
TEST_F(VideoDeviceTest, ThePreviewAnswersThroughItsRenderManagerInterface) {
  // QueryInterface hands out a reference, given back by the Release at the end. The void pointer
  // must be cast to exactly the interface that was asked for.
  void* out = nullptr;
  ASSERT_EQ(m_device->QueryInterface(IID_IVideoRenderManager, &out), S_OK);
  auto* preview = static_cast<IVideoRenderManager*>(out);
  EXPECT_EQ(preview->GetRenderStreamId(0), 0u);
  EXPECT_EQ(preview->GetRenderStreamId(7), 0u);
  // A marker value: AddRender3 answers S_OK yet must neither write an id nor add a render.
  uint32_t untouched = 77;
  EXPECT_EQ(preview->AddRender3(nullptr, &untouched), S_OK);
  EXPECT_EQ(untouched, 77u);
  EXPECT_EQ(Impl()->Renders().GetRenderCount(), 0u);

  WBASE_NOTIFY notify;
  uint32_t first = 0, second = 0;
  ASSERT_EQ(preview->AddRender(nullptr, &notify, &first), S_OK);
  ASSERT_EQ(preview->AddRender2(nullptr, &notify, &second, nullptr), S_OK);
  EXPECT_NE(first, second);
  EXPECT_EQ(Impl()->Renders().GetRenderCount(), 2u);
  EXPECT_TRUE(Impl()->IsCapturing());

  // An id that belongs to neither render, for the `missing` column.
  const uint32_t unknown = second + 100;
  VideoRenderState state{};
  VideoRenderRect rect{};
  struct Case {
    const char* name;
    HRESULT known, missing;
    std::function<HRESULT(uint32_t)> call;
  };
  // Each call is made with a live id and then with an unknown one. Only Show, SetDisplayMode and
  // GetState tell the two apart; the others must give the same answer for both. The two null rows
  // expect E_POINTER even for the unknown id, so a bad pointer is reported ahead of a bad id.
  const std::vector<Case> cases = {
      {"Show", S_OK, E_FAIL, [&](uint32_t id) { return preview->Show(id, true); }},
      {"SetDisplayMode", S_OK, E_FAIL, [&](uint32_t id) { return preview->SetDisplayMode(id, 3); }},
      {"GetState", S_OK, E_FAIL, [&](uint32_t id) { return preview->GetState(id, &state); }},
      {"GetState null", E_POINTER, E_POINTER, [&](uint32_t id) { return preview->GetState(id, nullptr); }},
      {"GetWndRect null", E_POINTER, E_POINTER, [&](uint32_t id) { return preview->GetWndRect(id, nullptr); }},
      {"SetRenderWnd", S_OK, S_OK, [&](uint32_t id) { return preview->SetRenderWnd(id, nullptr); }},
      {"SetRawDataCallback", S_OK, S_OK,
       [&](uint32_t id) { return preview->SetRawDataCallback(id, 0, nullptr, nullptr); }},
      {"SetSyncTime", wvideo::kRenderNotImpl, wvideo::kRenderNotImpl, [&](uint32_t id) { return preview->SetSyncTime(id, nullptr); }},
      {"ReadLastFrame", wvideo::kRenderNotImpl, wvideo::kRenderNotImpl, [&](uint32_t id) { return preview->ReadLastFrame(id, nullptr, nullptr); }},
      {"SetRenderPos", S_OK, S_OK, [&](uint32_t id) { return preview->SetRenderPos(id, &rect); }},
      {"PauseRender", S_OK, S_OK, [&](uint32_t id) { return preview->PauseRender(id, true); }},
      {"SetCommonDataSink", S_OK, S_OK, [&](uint32_t id) { return preview->SetCommonDataSink(id, nullptr); }},
      {"StartStatistic", E_FAIL, E_FAIL, [&](uint32_t id) { return preview->StartStatistic(id); }},
      {"GetStuckStatistic", E_FAIL, E_FAIL, [&](uint32_t id) { return preview->GetStuckStatistic(id, "", nullptr); }},
      {"StartFrameRateReport", E_FAIL, E_FAIL, [&](uint32_t id) { return preview->StartFrameRateReport(id, 100, 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.call(first), c.known);
    EXPECT_EQ(c.call(unknown), c.missing);
  }

  EXPECT_EQ(preview->RemoveRender(first), S_OK);
  // The second render alone must keep the capture going.
  EXPECT_TRUE(Impl()->IsCapturing());
  EXPECT_EQ(preview->RemoveRender(second), S_OK);
  EXPECT_FALSE(Impl()->IsCapturing());
  preview->Release();
}

// What a still picture source delivers, seen through the capture-frame callback.
struct FrameSizes {
  // Atomic because the callback may run on another thread than the test that polls them. The two
  // are stored one after the other, so a reader may briefly see a new width with an old height;
  // the test polls until both fit.
  std::atomic<uint32_t> width{0}, height{0};
  static void Callback(void* context, VideoSampleInfo* sample) {
    auto* self = static_cast<FrameSizes*>(context);
    self->width.store(sample->width);
    self->height.store(sample->height);
  }
};

TEST_F(VideoDeviceTest, CaptureControlEdgeCases) {
  testsupport::TempDir dir;
  const std::string picture = dir / "off.png";
  // The picture's own size differs from the 640 x 480 expected later, so a source that passed it
  // through unscaled would be noticed.
  ASSERT_EQ(testsupport::Shell("ffmpeg -v error -f lavfi -i color=blue:s=200x100 -frames:v 1 " + picture), 0);
  FrameSizes sizes;
  ASSERT_EQ(m_device->SetCaptureVideoFrameCallback(&sizes, &FrameSizes::Callback), S_OK);

  struct Case {
    const char* name;
    std::function<void()> run;
  };
  // The cases share one device and must run in this order. The first two need it idle, the third
  // starts camera 0, and the later ones rely on that capture and on what the case before them
  // left.
  const Case cases[] = {
      {"SetParam before a start only stores",
       [&] {
         Video_Param param;
         param.CapParam.nCapDevIndex = 1;
         param.CapParam.nWidth = 352;
         ASSERT_EQ(m_device->SetParam(&param), S_OK);
         EXPECT_FALSE(Impl()->IsCapturing());
         EXPECT_EQ(m_cameras.Opened("cam1"), 0);
         Video_Param back;
         ASSERT_EQ(m_device->GetParam(&back), S_OK);
         EXPECT_EQ(back.CapParam.nWidth, 352);
         EXPECT_EQ(back.CapParam.nCapDevIndex, 1);
         EXPECT_EQ(m_device->WriteVideoSample(0, nullptr, 0), E_FAIL) << "not capturing";
       }},
      {"SetVideoInput by index stores the index",
       [&] {
         // The call reports failure, yet the index must be stored, as the read-back of 3 shows.
         EXPECT_EQ(m_device->SetVideoInput(3, 7, true), E_FAIL) << "not capturing";
         Video_Param back;
         ASSERT_EQ(m_device->GetParam(&back), S_OK);
         EXPECT_EQ(back.CapParam.nVideoInputIndex, 3);
       }},
      {"StartCapture while capturing is a parameter change and sends 4100 again",
       [&] {
         Video_Param param;
         param.CapParam.nCapDevIndex = 0;
         ASSERT_EQ(m_device->StartCapture(&param), S_OK);
         // The same source pointer and a single open show that the second start didn't restart the
         // camera, while the event count still rises to 2.
         IVideoDevSource* source = Impl()->CurrentSource();
         ASSERT_EQ(m_device->StartCapture(&param), S_OK);
         EXPECT_EQ(Impl()->CurrentSource(), source);
         EXPECT_EQ(m_cameras.Opened("cam0"), 1);
         EXPECT_EQ(m_events.Count(av_device::kVideoEventCaptureStart, 0), 2);
         EXPECT_EQ(m_device->WriteVideoSample(1.5, nullptr, 0), S_OK) << "a null buffer writes nothing";
       }},
      {"Enable2 (false, null) answers S_FALSE and keeps the camera",
       [&] {
         IVideoDevSource* source = Impl()->CurrentSource();
         // S_FALSE is a success code, so a SUCCEEDED test wouldn't tell it from S_OK; the exact
         // value matters.
         EXPECT_EQ(m_device->Enable2(false, nullptr), S_FALSE);
         EXPECT_EQ(Impl()->CurrentSource(), source);
         EXPECT_EQ(m_cameras.Running("cam0"), 1);
       }},
      {"Enable2 (false, path) switches to 640 x 480 placeholder pictures at once",
       [&] {
         EXPECT_EQ(m_device->Enable2(false, picture.c_str()), S_OK);
         EXPECT_TRUE(Impl()->IsCapturing());
         EXPECT_EQ(m_cameras.Running("cam0"), 0);
         // The picture arrives through the callback some time after Enable2 returns, hence the
         // poll. This test pushes nothing into the camera, so the size can come only from the
         // placeholder.
         EXPECT_TRUE(WaitFor([&] { return sizes.width.load() == 640 && sizes.height.load() == 480; }));
       }},
      {"Enable2 (true, null) brings the camera back",
       [&] {
         EXPECT_EQ(m_device->Enable2(true, nullptr), S_OK);
         EXPECT_EQ(m_cameras.Running("cam0"), 1);
         EXPECT_EQ(Impl()->CurrentSource() != nullptr, true);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // An ASSERT inside a case leaves only its lambda, so the remaining cases still run.
    c.run();
  }
}

TEST_F(VideoDeviceTest, AKeyFrameAskedForWhileTheDeviceLockIsBusyStillComes) {
  RecordingSink sink;
  ASSERT_EQ(m_source->AddEncDataSink(&sink, 0, 0), S_OK);
  ASSERT_TRUE(FeedUntil("cam0", &sink, 3));
  // Settle after the opening key frame.
  size_t before = sink.Frames();
  // Feeds one picture at a time until the newest is not a key frame, for at most 20 rounds. With
  // `before` at 3 it looks at Key(2); if that is a key frame it feeds a fourth picture and looks
  // at Key(3).
  for (int round = 0; round < 20 && sink.Key(before - 1) != 0; ++round) {
    ASSERT_TRUE(FeedUntil("cam0", &sink, before + 1));
    before = sink.Frames();
  }
  ASSERT_EQ(sink.Key(before - 1), 0);
  // A picture pushed while the feeding above waited may still be in the encoder, begun
  // before the request: let the encoder fall idle first.
  ASSERT_TRUE(WaitEncoderIdle(500ms));

  std::mutex mutex;
  std::condition_variable changed;
  bool held = false, release = false;
  // The lock is taken and released on this one thread, which sits on the condition variable in
  // between. The test thread is thus a stranger to the lock for the whole request.
  std::thread holder([&] {
    Impl()->DeviceLock().Lock();
    {
      std::unique_lock<std::mutex> hold(mutex);
      held = true;
      changed.notify_all();
      changed.wait(hold, [&] { return release; });
    }
    Impl()->DeviceLock().UnLock();
  });
  {
    std::unique_lock<std::mutex> hold(mutex);
    // Without this wait the request could run before the holder has the lock, and the busy case
    // would go untested.
    changed.wait(hold, [&] { return held; });
  }
  // Must return while the lock is still held: `release` is set only further down, so a call that
  // waited for the lock would hang the test.
  EXPECT_EQ(m_source->ForceEncodeVideoKeyFrame(), 1);
  // Also the index of the next picture: with 5 recorded, the one asked for is Key(5). This holds
  // only because the encoder was idle before the request.
  const size_t asked = sink.Frames();
  // The lock is still held here, so pictures must be encoded and delivered without it.
  ASSERT_TRUE(FeedUntil("cam0", &sink, asked + 1));
  EXPECT_NE(sink.Key(asked), 0) << "the next encoded picture is a key frame";
  {
    std::lock_guard<std::mutex> hold(mutex);
    release = true;
    changed.notify_all();
  }
  holder.join();
}

TEST_F(VideoDeviceTest, CallsFromSeveralThreadsWhileEncodingNeverDeadlock) {
  RecordingSink sink, other;
  // This sink stays registered throughout, so removing `other` in each round doesn't stop the
  // capture.
  ASSERT_EQ(m_source->AddEncDataSink(&sink, 0, 0), S_OK);
  std::atomic<bool> stop{false};
  std::thread feeder([&] {
    // Three pictures at a time at about a camera's pace.
    while (!stop.load()) {
      m_cameras.PushTestSource("cam0", 640, 480, 3);
      std::this_thread::sleep_for(30ms);
    }
  });
  // Each round switches the SVC mode through i % 2, asks for a key frame, moves the bit rate
  // between 300000 and 329000 and reads the parameters back. Return values are left unchecked
  // because the point is that the calls come back; a deadlock would hang the join.
  std::thread controller([&] {
    for (int i = 0; i < 30; ++i) {
      m_source->AddEncDataSink(&other, 0, i % 2);
      m_source->ForceEncodeVideoKeyFrame();
      m_source->SetV0NetBitRate(300000 + 1000 * uint32_t(i));
      Video_Param param;
      m_device->GetParam(&param);
      m_source->RemoveEncDataSink(&other);
    }
  });
  controller.join();
  // Set only after the controller has finished, so pictures keep coming during all of its calls.
  stop.store(true);
  feeder.join();
  EXPECT_TRUE(Impl()->IsCapturing());
  EXPECT_EQ(sink.Overlaps(), 0);
  // The encoder thread goes on; the sink on this stack must be gone from the fan-out.
  EXPECT_EQ(m_source->RemoveEncDataSink(&sink), S_OK);
}

// Both devices reach the one camera table through the module's environment.
TEST_F(VideoDeviceTest, AnUnpluggedCameraStopsCleanlyAndTheOtherKeepsItsIndex) {
  void* out = nullptr;
  ASSERT_EQ(testsupport::Framework()->CreateComponent(CLSID_VideoDevice, IID_IVideoDevice, nullptr, &out), S_OK);
  // The void pointer holds the IVideoDevice asked for, so it goes back to that type first and only
  // then down to the class.
  auto* second = static_cast<IVideoDevice*>(out);
  auto* secondImpl = static_cast<CVideoDevice*>(second);
  VideoCapDevInfo shared[12];
  ASSERT_EQ(second->GetCurCapDeviceInfo(shared, 12), 2) << "the first device's camera table serves the second";
  UseCamera(0);
  Video_Param param;
  param.CapParam.nCapDevIndex = 1;
  ASSERT_EQ(second->SetParam(&param), S_OK);
  RecordingSink sink0, sink1;
  ASSERT_EQ(m_source->AddEncDataSink(&sink0, 0, 0), S_OK);
  ASSERT_EQ(secondImpl->AddEncDataSink(&sink1, 0, 0), S_OK);
  // The second stream must be running before the unplugging, or its survival would prove nothing.
  ASSERT_TRUE(FeedUntil("cam1", &sink1, 1));

  // cam0 is left out of the new set; the device learns of it through the NotifyCapDeviceChange
  // call below.
  Plug({"cam1"});
  ASSERT_EQ(m_device->NotifyCapDeviceChange(), S_OK);
  EXPECT_EQ(m_cameras.Running("cam0"), 0) << "the unplugged camera's stream ends";
  VideoCapDevInfo list[12];
  ASSERT_EQ(m_device->GetCurCapDeviceInfo(list, 12), 1);
  // The list has shrunk to one entry, yet that entry still says 1: a camera's position in the list
  // is not its device index.
  EXPECT_EQ(list[0].nDevIndex, 1);
  const size_t before = sink1.Frames();
  EXPECT_TRUE(FeedUntil("cam1", &sink1, before + 1)) << "the other camera streams on";
  // The stream has already ended with its camera, and stopping must still answer S_OK.
  EXPECT_EQ(m_device->StopCapture(), S_OK);
  // The sink lives on this stack, so it is taken out before the last reference held here is
  // released.
  EXPECT_EQ(secondImpl->RemoveEncDataSink(&sink1), S_OK);
  second->Release();
}

}  // namespace
