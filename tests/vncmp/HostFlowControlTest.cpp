// The host's pacing with a driven clock: the relay's net-flow commands, the send backlog,
// and when update requests are made (full for a new viewer, else incremental).
#include <gtest/gtest.h>

#include <vector>

#include "Sonvix/WVncMP/host/HostFlowControl.h"

namespace {

using vnchost::HostFlowControl;
using Req = HostFlowControl::Request;

constexpr uint64_t kT0 = 100000;  // the time Init ran: the last send-buffer-full time

TEST(HostFlowControl, NetFlowCommandsMoveTheLevel) {
  struct Case {
    const char* name;
    int startLevel;
    uint64_t after;  // ms after kT0
    uint16_t cmd;
    int32_t queue;
    int level;
    bool notify;
  };
  const Case cases[] = {
      {"up, 15000 ms quiet: too soon", 2, 15000, 1, 0, 2, false},
      {"up, 15001 ms quiet", 2, 15001, 1, 0, 3, true},
      {"up with fragments waiting", 2, 20000, 1, 1, 2, false},
      {"up at the top stays", 12, 20000, 1, 0, 12, true},
      {"down half at level 5", 5, 10, 2, 0, 2, true},
      {"down half at level 1", 1, 10, 2, 3, 0, true},
      {"no command", 4, 20000, 0, 0, 4, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HostFlowControl flow;
    flow.Init(kT0, 0);
    while (flow.Level() < c.startLevel) flow.Calculator().UpFeedback();
    while (flow.Level() > c.startLevel) flow.Calculator().DownFeedback(1);
    const HostFlowControl::FeedbackResult r = flow.OnFeedBack(kT0 + c.after, 0, c.cmd, c.queue);
    EXPECT_EQ(flow.Level(), c.level);
    EXPECT_EQ(r.paramsChanged, c.notify);
    EXPECT_FALSE(r.wake) << "no viewers";
  }
}

TEST(HostFlowControl, RecentBacklogHoldsTheLevelUp) {
  HostFlowControl flow;
  flow.Init(kT0, 0);
  flow.Step(kT0 + 1000, 0);
  flow.Step(kT0 + 2000, 1);  // a fragment waited: the quiet time starts again
  EXPECT_FALSE(flow.OnFeedBack(kT0 + 16001, 0, 1, 0).paramsChanged);
  EXPECT_TRUE(flow.OnFeedBack(kT0 + 17001, 0, 1, 0).paramsChanged);
  EXPECT_EQ(flow.Level(), 3);
}

struct HcStep {
  uint64_t at;  // ms after kT0
  int32_t queue;
  int viewersBefore;  // feedback with this total just before the step, -1 for none
  Req request;
  bool down;
};

void HcRun(HostFlowControl& flow, const std::vector<HcStep>& steps) {
  for (const HcStep& s : steps) {
    SCOPED_TRACE(testing::Message() << "step at +" << s.at << " queue " << s.queue);
    if (s.viewersBefore >= 0) flow.OnFeedBack(kT0 + s.at, uint16_t(s.viewersBefore), 0, s.queue);
    const HostFlowControl::StepResult r = flow.Step(kT0 + s.at, s.queue);
    EXPECT_EQ(int(r.request), int(s.request));
    EXPECT_EQ(r.downFeedback, s.down);
  }
}

TEST(HostFlowControl, StepsRequestUpdatesByPacerIdleTimeAndBacklog) {
  HostFlowControl probe;
  probe.Init(kT0, 0);
  probe.Step(kT0, 0);
  const int fps = probe.PacerFrameRate();
  ASSERT_GT(fps, 1);
  const int32_t half = fps / 2, over = fps + 1;
  struct Case {
    const char* name;
    std::vector<HcStep> steps;
    int levelAfter;
  };
  const Case cases[] = {
      {"no viewers: a request only after more than 2000 ms",
       {{0, 0, -1, Req::kIncremental, false},
        {1000, 0, -1, Req::kNone, false},
        {2000, 0, -1, Req::kNone, false},
        {2001, 0, -1, Req::kIncremental, false}},
       2},
      {"backlog above half the frame rate for 4000 ms drops a level",
       {{0, half + 1, -1, Req::kIncremental, false},
        {3999, half + 1, -1, Req::kIncremental, false},
        {4000, half + 1, -1, Req::kNone, true},
        {4500, half + 1, -1, Req::kNone, false}},
       1},
      {"backlog at half the frame rate is no backlog",
       {{0, half, -1, Req::kIncremental, false}, {5000, half, -1, Req::kIncremental, false}},
       2},
      {"a backlog broken off starts its clock again",
       {{0, half + 1, -1, Req::kIncremental, false},
        {3000, 0, -1, Req::kIncremental, false},
        {5000, half + 1, -1, Req::kNone, false},
        {8999, half + 1, -1, Req::kIncremental, false},
        {9000, half + 1, -1, Req::kNone, true}},
       1},
      {"more queued than the frame rate: no request at all",
       {{0, over, -1, Req::kNone, false}, {2500, over, -1, Req::kNone, false}, {5000, over, -1, Req::kNone, true}},
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HostFlowControl flow;
    flow.Init(kT0, 0);
    HcRun(flow, c.steps);
    EXPECT_EQ(flow.Level(), c.levelAfter);
  }
}

TEST(HostFlowControl, ANewViewerGetsAFullUpdateAtMostEvery4000Ms) {
  HostFlowControl flow;
  flow.Init(kT0, 0);
  HcRun(flow, {
                  {0, 0, 1, Req::kFull, false},         // the first viewer
                  {200, 0, -1, Req::kIncremental, false},
                  {1000, 0, 2, Req::kIncremental, false},  // within 4000 ms of the last full one
                  {1200, 0, -1, Req::kIncremental, false},
                  {4300, 0, -1, Req::kFull, false},  // the second viewer's, once allowed
                  {4600, 0, -1, Req::kIncremental, false},
                  {5000, 0, 2, Req::kIncremental, false},  // same count: nobody new
                  {5300, 0, 1, Req::kIncremental, false},
                  {9500, 0, 2, Req::kFull, false},
              });
}

TEST(HostFlowControl, WithViewersRequestsFollowThePacer) {
  HostFlowControl flow;
  flow.Init(kT0, 1);
  flow.OnFeedBack(kT0, 1, 0, 0);
  int requests = 0;
  for (uint64_t t = 0; t < 2000; t += 5)
    if (flow.Step(kT0 + t, 0).request != Req::kNone) ++requests;
  const int fps = flow.PacerFrameRate();
  EXPECT_GE(requests, fps * 2 - 2);
  EXPECT_LE(requests, fps * 2 + 2);
}

}  // namespace
