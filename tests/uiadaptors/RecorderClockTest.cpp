// The recording clock of ConfRecorderAdaptor on the virtual clock: a tick a second, a
// new file every two hours, pause and restore, the label after a stop, and the restart
// when the display changes size (through the notice's seam, and once live on Xvfb).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "clientcommon/meetingcore/RoomDevices.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/screen/DisplayChange.h"
#include "platform/screen/ScreenDamage.h"
#include "tests/support/XvfbServer.h"
#include "tests/wvncdesktop/DesktopXPeers.h"
#include "ui/bridges/adaptors/ConfRecorderAdaptor.h"

namespace recorderclock {

// The container's recorder as far as the adaptor drives it: keeps each call.
class CallKeepingRecorder final : public IConfRecorder {
 public:
  int32_t StartRecord() override {
    calls.push_back("start");
    return 1;
  }
  void StopRecord() override { calls.push_back("stop"); }
  void PauseRecord() override { calls.push_back("pause"); }
  void ResumeRecord() override { calls.push_back("resume"); }
  uint32_t GetRecordState() override { return 0; }
  void Reserved1() override {}
  void SetLocalAudioState(bool) override {}
  void Reserved2() override {}
  bool UpdateRecordStream(uint32_t, uint8_t, uint8_t, bool, uint32_t) override { return false; }
  std::string GetRecordFilePath() override { return {}; }
  uint64_t GetRecordTime() override { return 0; }
  void SetMixFlag(bool) override {}

  std::vector<std::string> calls;
};

class RecorderClock : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetDisplaySizeBaseline(640, 480);
    adaptor = std::make_shared<ConfRecorderAdaptor>(&recorder, nullptr);
    label = NSTextField::make();
    adaptor->setTimerLabel(label);
  }
  void TearDown() override {
    adaptor.reset();
    NSRunLoop::runUntilIdle();
  }
  // One second of the virtual clock, and the tick it brings through the pool.
  void Tick() {
    const std::string before = adaptor->clockText();
    NSRunLoop::advance(1000);
    ASSERT_TRUE(NSRunLoop::runUntil([&] { return adaptor->clockText() != before; }, 5000)) << "no tick at " << before;
  }
  void TickUntil(const std::string& clock) {
    while (adaptor->clockText() != clock && !HasFatalFailure()) Tick();
  }
  std::vector<std::string> TakeCalls() {
    std::vector<std::string> calls;
    calls.swap(recorder.calls);
    return calls;
  }

  CallKeepingRecorder recorder;
  std::shared_ptr<ConfRecorderAdaptor> adaptor;
  std::shared_ptr<NSTextField> label;
};

using Calls = std::vector<std::string>;

TEST_F(RecorderClock, EveryEvenHourStartsANewFileAndOddHoursDoNot) {
  ASSERT_EQ(adaptor->startRecord(), 1);
  EXPECT_EQ(TakeCalls(), Calls{"start"});
  struct Step {
    const char* clock;
    Calls calls;  // made by the tick that reached the clock
  };
  const Step steps[] = {{"01:00:00", {}},
                        {"01:59:59", {}},
                        {"02:00:00", {"stop", "start"}},
                        {"03:00:00", {}},
                        {"03:59:59", {}},
                        {"04:00:00", {"stop", "start"}}};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.clock);
    TickUntil(step.clock);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(label->stringValue(), step.clock);
    // Calls of the ticks before the last one of this step were checked at the step before.
    EXPECT_EQ(TakeCalls(), step.calls);
  }
}

TEST_F(RecorderClock, PauseAndRestoreTakeOneSecondOffTheWholeClock) {
  struct Case {
    const char* at;
    const char* afterRestore;
  };
  for (const Case& c : {Case{"00:00:00", "00:00:00"}, Case{"00:00:05", "00:00:04"}, Case{"01:00:00", "00:59:59"}}) {
    SCOPED_TRACE(c.at);
    ASSERT_EQ(adaptor->startRecord(), 1);
    TickUntil(c.at);
    ASSERT_FALSE(HasFatalFailure());
    adaptor->pauseRecord();
    EXPECT_TRUE(adaptor->isPause());
    // A paused clock stands still.
    NSRunLoop::advance(5000);
    NSRunLoop::runUntil([] { return false; }, 50);
    EXPECT_EQ(adaptor->clockText(), c.at);
    adaptor->restoreRecord();
    EXPECT_FALSE(adaptor->isPause());
    EXPECT_EQ(adaptor->clockText(), c.afterRestore);
    Tick();
    adaptor->stopRecord();
    NSRunLoop::runUntilIdle();
    EXPECT_EQ(TakeCalls(), (Calls{"start", "pause", "resume", "stop"}));
  }
}

TEST_F(RecorderClock, ASecondStartAnswersZeroAndChangesNothing) {
  EXPECT_EQ(adaptor->startRecord(), 1);
  auto timer = adaptor->recorderTimer();
  EXPECT_EQ(adaptor->startRecord(), 0);
  EXPECT_EQ(adaptor->recorderTimer(), timer);
  EXPECT_EQ(TakeCalls(), Calls{"start"});
}

TEST_F(RecorderClock, AStopShowsTheResetClockAfterOneTurnOfTheMainQueue) {
  adaptor->startRecord();
  for (int i = 0; i < 3; ++i) Tick();
  EXPECT_EQ(label->stringValue(), "00:00:03");
  adaptor->stopRecord();
  EXPECT_FALSE(adaptor->isRecording());
  EXPECT_EQ(adaptor->clockText(), "00:00:00");
  EXPECT_EQ(label->stringValue(), "00:00:03");  // posted, not shown yet
  NSRunLoop::runUntilIdle();
  EXPECT_EQ(label->stringValue(), "00:00:00");
  // No tick comes after the stop.
  NSRunLoop::advance(3000);
  NSRunLoop::runUntil([] { return false; }, 50);
  EXPECT_EQ(adaptor->clockText(), "00:00:00");
  EXPECT_EQ(TakeCalls(), (Calls{"start", "stop"}));
}

// The pool hands a tick to the main queue; a stop or pause that comes before the main
// loop runs it must not let that tick move the clock.
TEST_F(RecorderClock, ATickOnItsWayWhenTheClockStopsOrPausesIsDropped) {
  for (const bool stop : {true, false}) {
    SCOPED_TRACE(stop ? "stop" : "pause");
    adaptor->startRecord();
    Tick();
    Tick();
    // The firing runs within advance; the pool's tick may reach the main queue after it.
    NSRunLoop::advance(1000);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const std::string shown = adaptor->clockText();
    if (stop) adaptor->stopRecord();
    else adaptor->pauseRecord();
    NSRunLoop::runUntilIdle();
    EXPECT_EQ(adaptor->clockText(), stop ? std::string("00:00:00") : shown);
    adaptor->stopRecord();
    NSRunLoop::runUntilIdle();
    TakeCalls();
  }
}

TEST_F(RecorderClock, EachChangeOfTheDisplaySizeRestartsARecordingOnce) {
  struct Case {
    const char* name;
    bool recording;
    std::vector<std::pair<int, int>> sizes;
    Calls calls;
  };
  const Case cases[] = {
      {"two changes while recording", true, {{800, 600}, {1024, 768}}, {"stop", "start", "stop", "start"}},
      {"the same size again", true, {{640, 480}, {640, 480}}, {}},
      {"a change while not recording", false, {{1280, 720}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::SetDisplaySizeBaseline(640, 480);
    if (c.recording) adaptor->startRecord();
    TakeCalls();
    for (const auto& [width, height] : c.sizes) platform::NoteDisplaySize(width, height);
    EXPECT_EQ(recorder.calls, Calls{}) << "restarted before the main loop ran";
    NSRunLoop::runUntilIdle();
    EXPECT_EQ(TakeCalls(), c.calls);
    EXPECT_EQ(adaptor->isRecording(), c.recording);
    if (c.recording) adaptor->stopRecord();
    NSRunLoop::runUntilIdle();
  }
}

TEST_F(RecorderClock, AListenerGoneBeforeTheNoticeRunsIsNotCalled) {
  adaptor->startRecord();
  TakeCalls();
  platform::NoteDisplaySize(800, 600);
  adaptor->stopRecord();
  adaptor.reset();
  NSRunLoop::runUntilIdle();
  EXPECT_EQ(TakeCalls(), Calls{"stop"});
}

// Xvfb's own screen keeps its size under RandR; Xephyr's, shown on it, follows xrandr -s.
TEST_F(RecorderClock, AnXServerResizedByXrandrRestartsTheRecording) {
  testsupport::XvfbServer xvfb("1024x768x24");
  ASSERT_FALSE(xvfb.display().empty());
  wvncdesktoptest::NestedXServer nested(xvfb.display(), "640x480");
  ASSERT_FALSE(nested.display().empty());
  platform::ScreenDamage damage;
  ASSERT_TRUE(damage.Open(nested.display().c_str()));
  adaptor->startRecord();
  TakeCalls();
  ASSERT_TRUE(nested.Resize(800, 600));
  platform::ScreenRect rects[platform::ScreenDamage::kMaxRects];
  bool changed = false;
  int width = 0, height = 0;
  ASSERT_TRUE(NSRunLoop::runUntil(
      [&] {
        bool now = false;
        damage.Poll(rects, &now, &width, &height);
        changed = changed || now;
        return changed;
      },
      10000));
  EXPECT_EQ(width, 800);
  EXPECT_EQ(height, 600);
  NSRunLoop::runUntilIdle();
  EXPECT_EQ(TakeCalls(), (Calls{"stop", "start"}));
  adaptor->stopRecord();
}

}  // namespace recorderclock
