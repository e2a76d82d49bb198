// CommonMsgHandler: which bus messages reach the bound action, with what, and what the
// handler answers, with and without an action.
#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "clientcommon/meetingcore/CommonMsgHandler.h"
#include "clientcommon/meetingcore/IConfEventCallback.h"
#include "platform/main_loop.h"

namespace {

struct HandlerRecorder final : IConfEventCallback {
  std::vector<std::string> calls;
  void Add(const std::string& name, uint64_t a) { calls.push_back(name + "(" + std::to_string(a) + ")"); }
  void Add(const std::string& name, uint64_t a, uint64_t b) {
    calls.push_back(name + "(" + std::to_string(a) + "," + std::to_string(b) + ")");
  }
  void OnAVMPLoginResult(uint32_t result) override { Add("OnAVMPLoginResult", result); }
  void OnFileServerLoginResult(uint32_t result) override { Add("OnFileServerLoginResult", result); }
  void OnUpdateResult(uint32_t result) override { Add("OnUpdateResult", result); }
  void OnBusMessage210(uint64_t code, uint64_t param) override { Add("OnBusMessage210", code, param); }
  void OnBusMessage217(uint64_t code, uint64_t param) override { Add("OnBusMessage217", code, param); }
  void OnBusMessage218(uint64_t code, uint64_t param) override { Add("OnBusMessage218", code, param); }
  void OnBusMessage219(uint64_t code) override { Add("OnBusMessage219", code); }
  void OnJoinMeetingResult(uint32_t result) override { Add("OnJoinMeetingResult", result); }
  void OnBusMessage1128(uint64_t code) override { Add("OnBusMessage1128", code); }
  void OnVncHostNotify(uint32_t code, uint64_t param1, uint64_t param2) override {
    calls.push_back("OnVncHostNotify(" + std::to_string(code) + "," + std::to_string(param1) + "," +
                    std::to_string(param2) + ")");
  }
};

struct HandlerCase {
  uint32_t msgId;
  uint64_t code;
  uint64_t param;
  bool answer;
  const char* call;  // empty: nothing forwarded
};

const HandlerCase kCases[] = {
    {203, 0, 0, true, "OnAVMPLoginResult(4097)"},
    {203, 1, 0, true, "OnAVMPLoginResult(0)"},
    {203, 0xFFFFFFFF, 0, true, "OnAVMPLoginResult(0)"},
    {204, 3, 0, true, ""},
    {205, 3, 0, true, ""},
    {206, 3, 0, true, "OnVncHostNotify(0,3,0)"},
    {207, 3, 0, false, ""},
    {208, 7, 0, true, "OnFileServerLoginResult(7)"},
    {209, 4, 0, true, "OnUpdateResult(4)"},
    {210, 5, 6, true, "OnBusMessage210(5,6)"},
    {211, 1, 0, false, ""},
    {212, 1, 0, false, ""},
    {213, 1, 0, false, ""},
    {214, 1, 0, false, ""},
    {215, 1, 0, false, ""},
    {216, 1, 0, false, ""},
    {217, 8, 9, false, "OnBusMessage217(8,9)"},
    {218, 8, 9, false, "OnBusMessage218(8,9)"},
    {219, 8, 9, false, "OnBusMessage219(8)"},
    {220, 2, 0, true, "OnJoinMeetingResult(2)"},
    {1128, 12, 0, true, "OnBusMessage1128(12)"},
    {1125, 0, 0, false, ""},
};

class CommonMsgHandlerTest : public ::testing::Test {
 protected:
  std::unique_ptr<platform::MainLoop> loop = platform::CreateMainLoop(platform::MainLoopKind::kVirtual);
  MsgMgr bus{*loop};
};

TEST_F(CommonMsgHandlerTest, ForwardsEachMessageAndAnswersAsListed) {
  HandlerRecorder action;
  CommonMsgHandler handler(&action, &bus);
  for (const HandlerCase& c : kCases) {
    SCOPED_TRACE(c.msgId);
    action.calls.clear();
    HandlerMsg msg{c.msgId, c.code, c.param, nullptr};
    EXPECT_EQ(handler.HandleMsg(&msg), c.answer);
    EXPECT_EQ(action.calls, std::string(c.call).empty() ? std::vector<std::string>{}
                                                        : std::vector<std::string>{c.call});
  }
  EXPECT_FALSE(handler.HandleMsg(nullptr));
}

TEST_F(CommonMsgHandlerTest, WithoutActionAnswersTheSameAndForwardsNothing) {
  CommonMsgHandler handler(nullptr, &bus);
  for (const HandlerCase& c : kCases) {
    HandlerMsg msg{c.msgId, c.code, c.param, nullptr};
    EXPECT_EQ(handler.HandleMsg(&msg), c.answer) << c.msgId;
  }
}

TEST_F(CommonMsgHandlerTest, NotifiesPostFromAnyThreadAndDeliverOnTheMainThread) {
  HandlerRecorder action;
  auto handler = std::make_unique<CommonMsgHandler>(&action, &bus);
  WBASE_NOTIFY media, update, host, view;
  handler->GetMediaNotify(&media);
  handler->GetUpdateNotify(&update);
  handler->GetVncHostNotify(&host);
  handler->GetVncViewNotify(&view);
  EXPECT_EQ(host.nMessage, 206u);
  EXPECT_EQ(view.nMessage, 207u);
  std::thread worker([&] {
    EXPECT_TRUE(WBASELIB::WBaseNotifyDeliver(&media, 0, 0, 0));
    EXPECT_TRUE(WBASELIB::WBaseNotifyDeliver(&update, 3, 0, 0));
  });
  worker.join();
  EXPECT_TRUE(action.calls.empty());  // nothing before the main thread delivers
  loop->RunUntilIdle();
  EXPECT_EQ(action.calls, (std::vector<std::string>{"OnAVMPLoginResult(4097)", "OnUpdateResult(3)"}));
  // Gone from the bus with the handler.
  handler.reset();
  bus.PostMsg(203, 0, 0, nullptr);
  loop->RunUntilIdle();
  EXPECT_EQ(action.calls.size(), 2u);
}

// The host calls its notify as (message, param1, param2, code, user, record) from its
// worker; the code is what tells login, refusal, bye, the worker's end and new
// parameters apart, so it must reach the action with the two parameters.
TEST_F(CommonMsgHandlerTest, HostNotifiesReachTheActionWithTheirCodeAndParameters) {
  HandlerRecorder action;
  CommonMsgHandler handler(&action, &bus);
  WBASE_NOTIFY host, media;
  handler.GetVncHostNotify(&host);
  handler.GetMediaNotify(&media);
  ASSERT_EQ(host.nNotifyMode, WBASE_NOTIFYMODE_CALLBACK);
  struct Notice {
    uint32_t code;
    uint64_t param1, param2;
  };
  const Notice notices[] = {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}, {8, 15, 4}, {8, 25, 6}};
  std::thread worker([&] {
    for (const Notice& n : notices)
      EXPECT_EQ(host.pCallback(host.nMessage, n.param1, n.param2, n.code, host.nUserData, &host), 1);
    // Another component's notice on the same bus keeps its meaning.
    EXPECT_TRUE(WBASELIB::WBaseNotifyDeliver(&media, 0, 0, 0));
  });
  worker.join();
  loop->RunUntilIdle();
  EXPECT_EQ(action.calls, (std::vector<std::string>{"OnVncHostNotify(1,0,0)", "OnVncHostNotify(2,0,0)",
                                                    "OnVncHostNotify(3,0,0)", "OnVncHostNotify(4,0,0)",
                                                    "OnVncHostNotify(8,15,4)", "OnVncHostNotify(8,25,6)",
                                                    "OnAVMPLoginResult(4097)"}));
}

TEST_F(CommonMsgHandlerTest, NoticeOnItsWayWhenTheHandlerGoesReachesOnlyTheBus) {
  struct Seen final : MsgHandler {
    std::vector<uint32_t> ids;
    bool HandleMsg(HandlerMsg* msg) override {
      ids.push_back(msg->msgId);
      return false;
    }
  } seen;
  bus.RegisterHandler(&seen);
  HandlerRecorder action;
  WBASE_NOTIFY media, update;
  alignas(CommonMsgHandler) unsigned char storage[sizeof(CommonMsgHandler)];
  auto* handler = new (storage) CommonMsgHandler(&action, &bus);
  handler->GetMediaNotify(&media);
  handler->GetUpdateNotify(&update);
  // One notice already queued on the bus, the other still held by the component's thread.
  std::thread([&] { EXPECT_TRUE(WBASELIB::WBaseNotifyDeliver(&media, 0, 0, 0)); }).join();
  handler->~CommonMsgHandler();
  std::memset(storage, 0, sizeof storage);  // the memory taken for something else
  std::thread([&] { EXPECT_TRUE(WBASELIB::WBaseNotifyDeliver(&update, 3, 0, 0)); }).join();
  loop->RunUntilIdle();
  EXPECT_EQ(seen.ids, (std::vector<uint32_t>{BUS_MSG_AVMP_LOGIN, BUS_MSG_UPDATE}));
  EXPECT_TRUE(action.calls.empty());
  bus.UnregisterHandler(&seen);
}

}  // namespace
