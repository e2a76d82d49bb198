// The permission helpers over the real role-permission engine with the test's roles,
// the manager's rebuild and notifications, and its queue of operate-rights requests.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "clientcommon/meetingcore/CConfDataContainer.h"
#include "clientcommon/meetingcore/RolePermissionEngine.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSRunLoop.h"
#include "ui/bridges/permissions/PermissionHelpers.h"
#include "ui/bridges/permissions/RolePermissionManager.h"
#include "ui/foundation/support/KQNotificationNames.h"
#include "ui/foundation/support/KQObjectAdditions.h"

namespace permissionhelpers {

constexpr uint32_t kLocal = 6001;
constexpr uint32_t kOther = 6002;

class PermissionHelpers : public ::testing::Test {
 protected:
  void SetUp() override {
    RolePermissionEngine::InitRolePermissionStringTable();
    container.m_userMgr.SetLocalUserID(kLocal);
    AddUser(kLocal, "me");
    AddUser(kOther, "other");
    engine = new RolePermissionEngine;  // the container frees it
    ASSERT_TRUE(engine->Init(&container));
    container.m_pRolePermissionEngine = engine;
  }
  void TearDown() override { RolePermissionManager::shared().resetAdaptor(); }
  void AddUser(uint32_t id, const std::string& role) {
    RoomUserInfo user;
    user.dwUserID = id;
    user.strRole = role;
    container.m_userMgr.AddUser(user);
  }
  // The local user's role holds `mine`, the other user's role `others`.
  void Roles(std::vector<std::string> mine, std::vector<std::string> others = {}) {
    RoleInfo me{"me", {}};
    for (auto& name : mine) me.permissions.insert(name);
    RoleInfo other{"other", {}};
    for (auto& name : others) other.permissions.insert(name);
    engine->UpdateInitCompleted(std::make_shared<RoleList>(RoleList{me, other}), std::make_shared<RolePermissionMap>());
    RolePermissionManager::shared().resetAdaptor();
  }
  RolePermissionManager& Manager() { return RolePermissionManager::shared(); }

  CConfDataContainer container;
  RolePermissionEngine* engine = nullptr;
};

TEST_F(PermissionHelpers, BroadcastingOwnAudioIsDirectAfterApplyingOrNot) {
  struct Case {
    std::vector<std::string> held;
    int expected;
  } cases[] = {
      {{"Audio", "AudioCanBeBroadcasted", "ApplyBroadcastOwnAudio"}, 2},
      {{"Audio", "AudioCanBeBroadcasted", "ApplyBroadcastOwnAudio", "BroadcastOwnAudio"}, 1},
      {{"Audio", "AudioCanBeBroadcasted", "BroadcastOwnAudio"}, 0},
  };
  for (const auto& c : cases) {
    Roles(c.held);
    EXPECT_EQ(Manager().audioHelper()->broadcastOwnAudio(), c.expected) << c.held.size();
  }
}

TEST_F(PermissionHelpers, AnswersOfTheOtherHelpers) {
  Roles({"ViewUserInfo", "ModifyUserInfo", "DisableModifySelfUserInfo", "ApplyPresenter", "Audio",
         "BroadcastOthersAudio"},
        {"Audio"});
  EXPECT_TRUE(Manager().videoHelper()->viewOwnVideo());
  EXPECT_FALSE(Manager().videoHelper()->enable());
  EXPECT_TRUE(Manager().participantHelper()->modifyUserInfo());
  EXPECT_FALSE(Manager().participantHelper()->modifyOtherUserInfo());
  EXPECT_EQ(Manager().presenterHelper()->applyPresenter(), 2);
  EXPECT_TRUE(Manager().audioHelper()->broadcastOtherAudio());
  // The other user lacks "AudioCanBeBroadcasted".
  EXPECT_FALSE(Manager().audioHelper()->broadcastOtherAudioWithOtherUserId(kOther));
  Roles({"ApplyPresenter", "ConfigOthersPresenter", "Audio", "BroadcastOthersAudio"},
        {"Audio", "AudioCanBeBroadcasted"});
  EXPECT_EQ(Manager().presenterHelper()->applyPresenter(), 1);
  EXPECT_TRUE(Manager().audioHelper()->broadcastOtherAudioWithOtherUserId(kOther));
}

TEST_F(PermissionHelpers, TheMemberMenuHasAnEntryWithOnlyKickUser) {
  Roles({});
  EXPECT_FALSE(Manager().participantHelper()->more());
  Roles({"KickUser"});
  EXPECT_TRUE(Manager().participantHelper()->more());
}

TEST_F(PermissionHelpers, BeforeTheRolesArriveEveryAnswerIsFalseOrZero) {
  Manager().resetAdaptor();
  auto adaptor = Manager().adaptor();
  auto audio = initWithAdaptor<AudioPermissionHelper>(adaptor);
  auto video = initWithAdaptor<VideoPermissionHelper>(adaptor);
  auto presenter = initWithAdaptor<PresenterPermissionHelper>(adaptor);
  auto participant = initWithAdaptor<ParticipantPermissionHelper>(adaptor);
  auto local = initWithAdaptor<LocalPermissionHelper>(adaptor);
  auto layout = initWithAdaptor<LayoutPermissionHelper>(adaptor);
  EXPECT_EQ(audio->broadcastOwnAudio(), 0);
  EXPECT_FALSE(audio->enable());
  EXPECT_EQ(video->broadcastOwnVideo(), 0);
  EXPECT_FALSE(video->audioAndVideoEnable());
  EXPECT_EQ(presenter->applyPresenter(), 0);
  EXPECT_FALSE(participant->more());
  EXPECT_FALSE(local->audioAndVideoSetting());
  EXPECT_FALSE(layout->broadcastLayout());
  EXPECT_TRUE(video->viewOwnVideo());
  // The manager makes no helpers until the roles are there.
  EXPECT_FALSE(Manager().audioHelper() && Manager().audioHelper()->adaptor() == adaptor);
}

TEST_F(PermissionHelpers, APermissionChangePostsItsNoticesAndObserversRunOnceEach) {
  Roles({"Audio"});
  auto owner = std::make_shared<NSObject>();
  std::vector<std::string> heard;
  kq_addObserverWithPermissions(owner, LocalPermissionHelper::audioAndVideoSettingNotifyName(),
                                [&](const Id&, const NSNotification& note) { heard.push_back(note.name()); });
  Manager().postNotifyWithPermission("Audio");
  Manager().postPermissionChangeNotify();
  NSRunLoop::runUntilIdle();
  EXPECT_EQ(heard, (std::vector<std::string>{"KQAudioNotify", kNotificationPermissionChange}));
  EXPECT_EQ(Manager().adaptor()->getRolePermissionStringWithType(11)->utf8(), "Video");
}

TEST_F(PermissionHelpers, AnswersRunTheMatchingRequestsNewestFirstWithSuccessOnlyForZero) {
  std::vector<std::string> ran;
  auto block = [&](const std::string& name) {
    return [&ran, name](bool success, const std::shared_ptr<OperateRightsDataObj>&) {
      ran.push_back(name + (success ? "+" : "-"));
    };
  };
  Manager().clearOperateRights();
  Manager().requestOperateRights(1, 5, 7, 0, block("a"));
  Manager().requestOperateRights(1, 4, 7, 0, block("b"));
  Manager().requestOperateRights(1, 5, 8, 0, block("c"));
  Manager().requestOperateRights(0, 5, 7, 0, block("d"));
  auto answer = std::make_shared<OperateRightsDataObj>();
  answer->operate = 1;
  answer->rights = 5;
  Manager().OnOperateRightsWithResult(0, answer);
  EXPECT_EQ(ran, (std::vector<std::string>{"c+", "a+"}));
  EXPECT_EQ(Manager().pendingOperateRights(), 2u);
  answer->rights = 4;
  Manager().OnOperateRightsWithResult(-3, answer);
  EXPECT_EQ(ran.back(), "b-");
  EXPECT_EQ(Manager().pendingOperateRights(), 1u);
  // Requests never answered do not pile up: the oldest goes first.
  ran.clear();
  Manager().clearOperateRights();
  for (size_t i = 0; i < RolePermissionManager::kMaxPendingOperateRights + 10; ++i)
    Manager().requestOperateRights(1, 5, int32_t(i), 0, block(std::to_string(i)));
  EXPECT_EQ(Manager().pendingOperateRights(), RolePermissionManager::kMaxPendingOperateRights);
  answer->rights = 5;
  Manager().OnOperateRightsWithResult(0, answer);
  ASSERT_EQ(ran.size(), RolePermissionManager::kMaxPendingOperateRights);
  EXPECT_EQ(ran.back(), "10+");
  Manager().clearOperateRights();
}

}  // namespace permissionhelpers
