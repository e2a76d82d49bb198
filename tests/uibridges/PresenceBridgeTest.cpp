// The presence bridge on the real online manager, whose fake connection fires from a
// thread of its own; and the presence objects.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/main_loop.h"
#include "tests/onlinemanager/PresenceFixture.h"
#include "ui/bridges/adaptors/PaasStatusUtilAdaptor.h"
#include "ui/bridges/adaptors/UserOnlineAdaptor.h"

namespace presencebridgetest {

// Writes each call as one line and notes whether it ran on the test's main thread.
class PresenceDelegate final : public UserOnlineDelegate {
 public:
  void OnQueryUserStatus(const std::shared_ptr<UserOnlineInfoObj>& info) override {
    Add("status " + std::to_string(info->userID));
    inMeeting.push_back(info->isInMeeting());
    if (onStatus) onStatus();
  }
  void OnUserStatusChanged(const std::vector<uint32_t>& ids) override {
    Add("changed " + (ids.empty() ? std::string("-") : std::to_string(ids[0])));
  }
  void OnRefreshUserStatusFinished(uint32_t requestId, int32_t) override { Add("refreshed " + std::to_string(requestId)); }
  void OnInviteIncome(uint32_t inviterId, uint32_t inviteId, const std::shared_ptr<InviteDataObj>&) override {
    Add("invite " + std::to_string(inviterId) + " " + std::to_string(inviteId));
    if (onInvite) onInvite();
  }
  void OnInviteAccepted(uint32_t, uint32_t) override { Add("accepted"); }
  void OnInviteRejected(uint32_t, uint32_t, int32_t) override { Add("rejected"); }
  void OnAbandonInvite(uint32_t, uint32_t, int32_t) override { Add("abandoned"); }

  void Add(std::string line) {
    lines.push_back(std::move(line));
    if (std::this_thread::get_id() != mainThread) offMain++;
  }
  std::vector<std::string> lines;  // main thread only, unless offMain says otherwise
  std::vector<bool> inMeeting;     // of each status answer
  std::function<void()> onStatus, onInvite;  // what the window does from inside a callback
  int offMain = 0;
  std::thread::id mainThread = std::this_thread::get_id();
};

size_t CountOf(const std::vector<std::string>& lines, const std::string& prefix) {
  size_t n = 0;
  for (const auto& line : lines) n += line.rfind(prefix, 0) == 0;
  return n;
}

std::shared_ptr<NSArray> Ids(std::vector<long long> ids) {
  std::vector<Id> items;
  for (long long id : ids) items.push_back(NSNumber::numberWithInteger(id));
  return NSArray::with(std::move(items));
}

}  // namespace presencebridgetest
using namespace presencebridgetest;

struct PresenceBridge : ::testing::Test {
  void SetUp() override {
    platform::ProcessMainLoop().RunUntilIdle();  // this thread is the main thread
    ASSERT_NE(presence.user, nullptr);
  }
  void Pump(const std::function<bool()>& done) { platform::ProcessMainLoop().PumpUntil(done, 5000); }

  onlinetest::PresenceRig presence;
  std::shared_ptr<PresenceDelegate> delegate = std::make_shared<PresenceDelegate>();
};

TEST_F(PresenceBridge, QueryAnswersEachIdBeforeReturningOnTheMainThread) {
  UserOnlineAdaptor adaptor(presence.user, delegate);
  adaptor.queryUserStatus(Ids({5, 6, 7}).get());
  EXPECT_EQ(delegate->lines, (std::vector<std::string>{"status 5", "status 6", "status 7"}));
  adaptor.queryUserStatus(Ids({}).get());
  adaptor.queryUserStatus(nullptr);
  EXPECT_EQ(delegate->lines.size(), 3u);
  EXPECT_EQ(delegate->offMain, 0);
}

TEST_F(PresenceBridge, ConnectionThreadEventsReachTheDelegateOnTheMainThread) {
  UserOnlineAdaptor adaptor(presence.user, delegate);
  auto& business = presence.Business();
  business.FireTerminalStateChanged("6", onlinetest::Terminal("pc", 1, "1"));
  business.FireInviteIncome("7", 55, nullptr);
  // The firing thread has returned: nothing ran there, and the main thread gets both.
  EXPECT_TRUE(delegate->lines.empty());
  Pump([&] { return CountOf(delegate->lines, "invite") == 1; });
  EXPECT_EQ(CountOf(delegate->lines, "changed 6"), 1u);
  EXPECT_EQ(CountOf(delegate->lines, "invite 7 55"), 1u);
  EXPECT_EQ(delegate->offMain, 0);
}

TEST_F(PresenceBridge, InAndOutOfAMeetingPublishOneThenNothing) {
  UserOnlineAdaptor adaptor(presence.user, delegate);
  adaptor.setInMeeting();
  adaptor.setLeaveMeeting();
  EXPECT_EQ(adaptor.setSelfCustomInfo(nullptr), 1);
  std::vector<std::string> sent;
  for (const auto& call : presence.Business().Calls())
    if (call.rfind("SetCustomState", 0) == 0) sent.push_back(call);
  EXPECT_EQ(sent, (std::vector<std::string>{"SetCustomState(1)", "SetCustomState()", "SetCustomState()"}));
}

TEST_F(PresenceBridge, InviteWithInviteIdZeroAnswersNo) {
  UserOnlineAdaptor adaptor(presence.user, delegate);
  InviteDataObj data;
  data.inviteCode = 12;
  presence.Business().SetInviteIds({0});
  EXPECT_FALSE(adaptor.inviteUsers(Ids({2}).get(), &data));
  presence.Business().SetInviteIds({801});
  EXPECT_TRUE(adaptor.inviteUsers(Ids({2}).get(), &data));
}

// Each sign-in makes a new adaptor; a released one takes its notify off the service.
TEST_F(PresenceBridge, TenSignInsLeaveOneRegistration) {
  std::unique_ptr<UserOnlineAdaptor> adaptor;
  for (int i = 0; i < 10; ++i) adaptor = std::make_unique<UserOnlineAdaptor>(presence.user, delegate);
  presence.Business().FireInviteIncome("7", 56, nullptr);
  platform::ProcessMainLoop().PumpFor(100);
  EXPECT_EQ(CountOf(delegate->lines, "invite 7 56"), 1u);
  adaptor.reset();
  presence.Business().FireInviteIncome("7", 57, nullptr);
  platform::ProcessMainLoop().PumpFor(100);
  EXPECT_EQ(CountOf(delegate->lines, "invite 7 57"), 0u);
}

// A posted event whose delegate is gone by the time the main thread runs is dropped.
TEST_F(PresenceBridge, EventsForAGoneDelegateAreDropped) {
  UserOnlineAdaptor adaptor(presence.user, delegate);
  presence.Business().FireInviteIncome("7", 58, nullptr);
  std::weak_ptr<PresenceDelegate> gone = delegate;
  delegate.reset();
  EXPECT_GE(platform::ProcessMainLoop().RunUntilIdle(), 1u);
  EXPECT_TRUE(gone.expired());
}

// Another participant's terminals change on the connection's thread: each change
// reaches the window on the main thread in the order it happened, and a status query
// then shows who is in a meeting.
TEST_F(PresenceBridge, AnotherParticipantsChangesArriveInOrder) {
  UserOnlineAdaptor adaptor(presence.user, delegate);
  auto& business = presence.Business();
  business.FireTerminalStateChanged("8", onlinetest::Terminal("pc", 1, "1"));
  business.FireTerminalStateChanged("6", onlinetest::Terminal("pc", 1, "3"));
  business.FireTerminalStateChanged("8", onlinetest::Terminal("pc", 1, "0"));
  business.FireTerminalStateChanged("6", onlinetest::Terminal("mobile", 1, "2"));
  Pump([&] { return CountOf(delegate->lines, "changed") == 4; });
  EXPECT_EQ(delegate->lines, (std::vector<std::string>{"changed 8", "changed 6", "changed 8", "changed 6"}));
  EXPECT_EQ(delegate->offMain, 0);
  delegate->lines.clear();
  adaptor.queryUserStatus(Ids({6, 8}).get());
  EXPECT_EQ(delegate->lines, (std::vector<std::string>{"status 6", "status 8"}));
  EXPECT_EQ(delegate->inMeeting, (std::vector<bool>{true, false}));
}

// The window releases the adaptor from inside a status answer (the service is still
// inside the query) and from inside a posted invitation: nothing is freed under a
// caller, the remaining answers still come, and later events reach nobody.
TEST_F(PresenceBridge, AdaptorReleasedFromInsideItsOwnCallbacks) {
  auto adaptor = std::make_unique<UserOnlineAdaptor>(presence.user, delegate);
  delegate->onStatus = [&] { adaptor.reset(); };
  UserOnlineAdaptor* asking = adaptor.get();
  asking->queryUserStatus(Ids({5, 6, 7}).get());
  EXPECT_EQ(adaptor, nullptr);
  EXPECT_EQ(delegate->lines, (std::vector<std::string>{"status 5", "status 6", "status 7"}));
  presence.Business().FireInviteIncome("7", 60, nullptr);
  platform::ProcessMainLoop().PumpFor(100);
  EXPECT_EQ(CountOf(delegate->lines, "invite"), 0u);

  delegate->onStatus = nullptr;
  adaptor = std::make_unique<UserOnlineAdaptor>(presence.user, delegate);
  delegate->onInvite = [&] { adaptor.reset(); };
  presence.Business().FireInviteIncome("7", 61, nullptr);
  Pump([&] { return CountOf(delegate->lines, "invite 7 61") == 1; });
  EXPECT_EQ(adaptor, nullptr);
  presence.Business().FireInviteIncome("7", 62, nullptr);
  platform::ProcessMainLoop().PumpFor(100);
  EXPECT_EQ(CountOf(delegate->lines, "invite 7 62"), 0u);
  EXPECT_EQ(delegate->offMain, 0);
}

namespace {
std::shared_ptr<UserTerminalInfoObj> TerminalWith(const char* custom) {
  auto terminal = std::make_shared<UserTerminalInfoObj>();
  terminal->customInfo->setString(custom);
  return terminal;
}
}  // namespace

TEST(PresenceObjects, IsInMeeting) {
  const struct {
    uint64_t status;
    std::vector<const char*> customs;
    bool inMeeting;
  } cases[] = {
      {0, {"1"}, false}, {1, {"1"}, true}, {1, {"3"}, true},      {1, {"2"}, false},
      {1, {""}, false},  {1, {"-1"}, false}, {1, {}, false},      {1, {"2", "5"}, true},
      {2, {"abc"}, false},
  };
  for (const auto& c : cases) {
    UserOnlineInfoObj info;
    info.status = c.status;
    for (const char* custom : c.customs) info.terminalInfos->addObject(TerminalWith(custom));
    EXPECT_EQ(info.isInMeeting(), c.inMeeting) << c.status << " " << c.customs.size();
  }
}

TEST(PresenceObjects, Defaults) {
  UserTerminalInfoObj terminal;
  EXPECT_EQ(terminal.mutexTerminal->utf8(), "0");
  EXPECT_EQ(terminal.terminalType, 31);
  EXPECT_EQ(terminal.status, 0u);
  EXPECT_EQ(terminal.customInfo->utf8(), "");
  UserOnlineInfoObj info;
  EXPECT_EQ(info.terminalInfos->count(), 0u);
  EXPECT_FALSE(info.isInMeeting());
  InviteDataObj invite, other;
  ASSERT_NE(invite.inviter, nullptr);
  EXPECT_NE(invite.inviter, other.inviter);  // each its own
  EXPECT_EQ(invite.inviter->userID, 0u);
  EXPECT_EQ(invite.inviter->userName->utf8(), "");
  EXPECT_EQ(invite.inviter->terminal->utf8(), "");
}

TEST(PresenceObjects, StatusTextMakeRemoveAndExist) {
  auto text = NSMutableString::make();
  PaasStatusUtilAdaptor::makeWithStatus(1, text.get());
  EXPECT_EQ(text->utf8(), "1");
  PaasStatusUtilAdaptor::makeWithStatus(4, text.get());
  EXPECT_EQ(text->utf8(), "5");
  EXPECT_TRUE(PaasStatusUtilAdaptor::existWithCustomInfo(text.get(), 4));
  PaasStatusUtilAdaptor::removeWithStatus(5, text.get());
  EXPECT_EQ(text->utf8(), "");
  EXPECT_FALSE(PaasStatusUtilAdaptor::existWithCustomInfo(text.get(), 1));
  EXPECT_FALSE(PaasStatusUtilAdaptor::existWithCustomInfo(nullptr, 1));
}
