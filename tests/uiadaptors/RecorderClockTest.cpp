// The recording clock of ConfRecorderAdaptor on the virtual clock, over the real
// container's recorder and the fake kit's screen recorder: a tick a second, a new file
// every two hours, pause and restore, the label after a stop, a start the recorder
// refuses, and the restart when the display changes size (through the notice's seam, and
// live on Xvfb with and without a desktop share reading the notice).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "clientcommon/meetingcore/ConfConfig.h"
#include "clientcommon/meetingcore/CoreLog.h"
#include "clientcommon/meetingcore/RoomDevices.h"
#include "clientcommon/meetingcore/UserConfigRecords.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/screen/DisplayChange.h"
#include "platform/screen/DisplaySizeWatch.h"
#include "platform/screen/ScreenDamage.h"
#include "tests/confcontainer/ContainerFixture.h"
#include "tests/support/FakeComponents.h"
#include "tests/support/TextLogRecorder.h"
#include "tests/support/XvfbServer.h"
#include "tests/wvncdesktop/DesktopXPeers.h"
#include "ui/bridges/adaptors/ConfRecorderAdaptor.h"

namespace recorderclock {

class RecorderClock : public containertest::ContainerFixture {
 protected:
  void SetUp() override {
    // The seam alone reports sizes here; a live case sets its own display.
    const char* display = std::getenv("DISPLAY");
    m_hadDisplay = display != nullptr;
    if (display) m_savedDisplay = display;
    unsetenv("DISPLAY");
    meetingcore::SetCoreLog(&coreLog);
    ContainerFixture::SetUp();
    Start();
    ASSERT_TRUE(m_container->CreateComponent());
    m_container->UpdateAudioDevice();
    ASSERT_TRUE(m_container->InitRecordComponent());
    // Audio only, into the home folder: no screen is needed to record.
    RecordParam param;
    param.nRecordType = 4;
    param.strRecordPath = m_home / "rec";
    m_container->GetConfConfig()->WriteRecordParam(param);
    kit.Trace().Clear();
    platform::SetDisplaySizeBaseline(640, 480);
    adaptor = std::make_shared<ConfRecorderAdaptor>(m_container->GetConfRecorder(), m_container->GetConfConfig());
    label = NSTextField::make();
    adaptor->setTimerLabel(label);
    adaptor->setRecordingEndedHandler([this] { ++ended; });
  }
  void TearDown() override {
    adaptor.reset();
    NSRunLoop::runUntilIdle();
    if (m_container) m_container->DestroyComponent();
    ContainerFixture::TearDown();
    meetingcore::SetCoreLog(nullptr);
    if (m_hadDisplay) setenv("DISPLAY", m_savedDisplay.c_str(), 1);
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
  // The kit's screen recorders' calls since the last take: "start", "stop", "pause"
  // and "resume".
  std::vector<std::string> TakeCalls() {
    std::vector<std::string> calls;
    for (const std::string& call : kit.Trace().CallsOf("ScreenRecorder.")) {
      if (call.rfind("ScreenRecorder.StartRecord(", 0) == 0) calls.push_back("start");
      else if (call == "ScreenRecorder.StopRecord()") calls.push_back("stop");
      else if (call == "ScreenRecorder.PauseRecord(1)") calls.push_back("pause");
      else if (call == "ScreenRecorder.PauseRecord(0)") calls.push_back("resume");
    }
    kit.Trace().Clear();
    return calls;
  }

  testsupport::TextLogRecorder coreLog;
  testsupport::FakeComponents kit;
  std::shared_ptr<ConfRecorderAdaptor> adaptor;
  std::shared_ptr<NSTextField> label;
  int ended = 0;

 private:
  std::string m_savedDisplay;
  bool m_hadDisplay = false;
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
  // The recording keeps the display's size read until it stops.
  EXPECT_EQ(platform::DisplaySizeWatch::Count(), 1);
  adaptor->stopRecord();
  EXPECT_EQ(platform::DisplaySizeWatch::Count(), 0);
  TakeCalls();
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
    EXPECT_EQ(kit.Trace().CallsOf("ScreenRecorder."), Calls{}) << "restarted before the main loop ran";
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

// A pause before any recording pauses nothing: the next recording's clock runs.
TEST_F(RecorderClock, APauseWhileNotRecordingLeavesTheNextClockRunning) {
  adaptor->pauseRecord();
  EXPECT_FALSE(adaptor->isPause());
  ASSERT_EQ(adaptor->startRecord(), 1);
  Tick();
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_EQ(label->stringValue(), "00:00:01");
  adaptor->stopRecord();
  NSRunLoop::runUntilIdle();
  EXPECT_EQ(TakeCalls(), (Calls{"start", "stop"}));
}

// A start the recorder refuses is answered as such and starts no clock.
TEST_F(RecorderClock, AStartTheRecorderRefusesStartsNothing) {
  kit.SetResult("ScreenRecorder.StartRecord", E_FAIL);
  EXPECT_NE(adaptor->startRecord(), 1);
  EXPECT_FALSE(adaptor->isRecording());
  EXPECT_EQ(adaptor->recorderTimer(), nullptr);
  EXPECT_EQ(platform::DisplaySizeWatch::Count(), 0);
  NSRunLoop::advance(3000);
  NSRunLoop::runUntil([] { return false; }, 50);
  EXPECT_EQ(adaptor->clockText(), "00:00:00");
  EXPECT_EQ(m_container->GetConfRecorder()->GetRecordState(), 0u);
}

// The recorder refusing the next file, at the two-hour split or at the restart after a
// display change, ends the recording: the clock stops at 00:00:00 and the interface is
// told, instead of a clock running over no recording.
TEST_F(RecorderClock, ARefusedRestartEndsTheRecordingAndTellsTheInterface) {
  for (const bool split : {true, false}) {
    SCOPED_TRACE(split ? "two-hour split" : "display change");
    ended = 0;
    kit.SetResult("ScreenRecorder.StartRecord", S_OK);
    ASSERT_EQ(adaptor->startRecord(), 1);
    if (split) TickUntil("01:59:59");
    else Tick();
    ASSERT_FALSE(HasFatalFailure());
    TakeCalls();
    kit.SetResult("ScreenRecorder.StartRecord", E_FAIL);
    if (split) {
      Tick();
    } else {
      platform::SetDisplaySizeBaseline(640, 480);
      platform::NoteDisplaySize(800, 600);
    }
    NSRunLoop::runUntilIdle();
    const Calls calls = TakeCalls();
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(Calls(calls.begin(), calls.begin() + 2), (Calls{"stop", "start"}));
    EXPECT_FALSE(adaptor->isRecording());
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(label->stringValue(), "00:00:00");
    EXPECT_EQ(adaptor->recorderTimer(), nullptr);
    EXPECT_EQ(m_container->GetConfRecorder()->GetRecordState(), 0u);
    NSRunLoop::advance(3000);
    NSRunLoop::runUntil([] { return false; }, 50);
    EXPECT_EQ(adaptor->clockText(), "00:00:00");
  }
}

// With no desktop share reading the size notice, the recording itself keeps it read.
TEST_F(RecorderClock, AResizeWithoutADesktopShareRestartsTheRecording) {
  testsupport::XvfbServer xvfb("1024x768x24");
  ASSERT_FALSE(xvfb.display().empty());
  wvncdesktoptest::NestedXServer nested(xvfb.display(), "640x480");
  ASSERT_FALSE(nested.display().empty());
  setenv("DISPLAY", nested.display().c_str(), 1);
  ASSERT_EQ(adaptor->startRecord(), 1);
  TakeCalls();
  EXPECT_TRUE(NSRunLoop::runUntil([] { return platform::DisplaySizeWatch::IsReading(); }, 10000));
  ASSERT_TRUE(nested.Resize(800, 600));
  Calls calls;
  EXPECT_TRUE(NSRunLoop::runUntil(
      [&] {
        for (const std::string& call : TakeCalls()) calls.push_back(call);
        return calls.size() >= 2;
      },
      10000));
  EXPECT_EQ(calls, (Calls{"stop", "start"}));
  EXPECT_TRUE(adaptor->isRecording());
  adaptor->stopRecord();
  EXPECT_FALSE(platform::DisplaySizeWatch::IsReading());
  unsetenv("DISPLAY");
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
