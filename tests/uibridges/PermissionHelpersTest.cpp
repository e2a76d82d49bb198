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
#include "ui/foundation/support/UiLog.h"

namespace permissionhelpers {

constexpr uint32_t kLocal = 6001;
constexpr uint32_t kOther = 6002;

class PermissionHelpers : public ::testing::Test {
 protected:
  // The order counts: the string table, the local user id and both users are in place before the
  // engine is initialised on the container. No roles are loaded yet, so a test that skips Roles
  // sees the state before they arrive.
  void SetUp() override {
    RolePermissionEngine::InitRolePermissionStringTable();
    container.m_userMgr.SetLocalUserID(kLocal);
    AddUser(kLocal, "me");
    AddUser(kOther, "other");
    engine = new RolePermissionEngine;  // the container frees it
    ASSERT_TRUE(engine->Init(&container));
    container.m_pRolePermissionEngine = engine;
  }
  // The manager is shared by all tests while the container and engine belong to one. This runs
  // before the fixture's members are destroyed, so the manager drops its adaptor while they still
  // exist.
  void TearDown() override { RolePermissionManager::shared().resetAdaptor(); }
  void AddUser(uint32_t id, const std::string& role) {
    RoomUserInfo user;
    user.dwUserID = id;
    user.strRole = role;
    container.m_userMgr.AddUser(user);
  }
  // The local user's role holds `mine`, the other user's role `others`.
  void Roles(std::vector<std::string> mine, std::vector<std::string> others = {}) {
    // The role names must match those given to AddUser in SetUp, since that is how the two users
    // get these permissions. A call replaces both roles entirely, so permissions from an earlier
    // call do not linger.
    RoleInfo me{"me", {}};
    for (auto& name : mine) me.permissions.insert(name);
    RoleInfo other{"other", {}};
    for (auto& name : others) other.permissions.insert(name);
    engine->UpdateInitCompleted(std::make_shared<RoleList>(RoleList{me, other}), std::make_shared<RolePermissionMap>());
    // Drops the manager's adaptor, so that the next helper asked for is made against the roles
    // just loaded.
    RolePermissionManager::shared().resetAdaptor();
  }
  RolePermissionManager& Manager() { return RolePermissionManager::shared(); }

  CConfDataContainer container;
  RolePermissionEngine* engine = nullptr;
};

TEST_F(PermissionHelpers, BroadcastingOwnAudioIsDirectAfterApplyingOrNot) {
  // Two names decide the answer once the audio ones are held: ApplyBroadcastOwnAudio alone gives
  // 2, together with BroadcastOwnAudio it gives 1, and BroadcastOwnAudio alone gives 0. A helper
  // also answers 0 before the roles arrive.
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
  // Viewing one's own video needs no permission, so it is true even though "Video" is not held and
  // the helper as a whole is not enabled.
  EXPECT_TRUE(Manager().videoHelper()->viewOwnVideo());
  EXPECT_FALSE(Manager().videoHelper()->enable());
  EXPECT_TRUE(Manager().participantHelper()->modifyUserInfo());
  EXPECT_FALSE(Manager().participantHelper()->modifyOtherUserInfo());
  // ApplyPresenter by itself gives 2; with ConfigOthersPresenter added in the second set of roles
  // the answer becomes 1.
  EXPECT_EQ(Manager().presenterHelper()->applyPresenter(), 2);
  EXPECT_TRUE(Manager().audioHelper()->broadcastOtherAudio());
  // The other user lacks "AudioCanBeBroadcasted".
  EXPECT_FALSE(Manager().audioHelper()->broadcastOtherAudioWithOtherUserId(kOther));
  // The local user keeps both audio permissions from the first set, so the changed answer for the
  // other user comes from that user's role alone, which now has "AudioCanBeBroadcasted".
  Roles({"ApplyPresenter", "ConfigOthersPresenter", "Audio", "BroadcastOthersAudio"},
        {"Audio", "AudioCanBeBroadcasted"});
  EXPECT_EQ(Manager().presenterHelper()->applyPresenter(), 1);
  EXPECT_TRUE(Manager().audioHelper()->broadcastOtherAudioWithOtherUserId(kOther));
}

TEST_F(PermissionHelpers, TheMemberMenuHasAnEntryWithOnlyKickUser) {
  // With an empty role there is nothing to put in the menu; KickUser is then the only permission
  // held, so it must be enough by itself.
  Roles({});
  EXPECT_FALSE(Manager().participantHelper()->more());
  Roles({"KickUser"});
  EXPECT_TRUE(Manager().participantHelper()->more());
}

TEST_F(PermissionHelpers, BeforeTheRolesArriveEveryAnswerIsFalseOrZero) {
  // The engine has been initialised but has no role tables, because Roles is not called here. The
  // helpers are built by hand on the adaptor, as the manager would not supply them in this state.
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
  // The one exception to the false answers: it does not depend on the roles, so it holds before
  // they arrive too.
  EXPECT_TRUE(video->viewOwnVideo());
  auto share = initWithAdaptor<SharePermissionHelper>(adaptor);
  auto chat = initWithAdaptor<ChatPermissionHelper>(adaptor);
  auto invitation = initWithAdaptor<InvitationPermissionHelper>(adaptor);
  // Each answer is asked for only if those before it were false, so the whole expression is false
  // only when every one of them is.
  EXPECT_FALSE(share->enable() || share->whiteBoard() || share->screenShareOther() || share->meidaShareOther() ||
               share->voteShare() || share->closeOtherScreen());
  EXPECT_FALSE(chat->enable() || chat->publicChat() || chat->privateChat() || chat->isTipChatMessage());
  EXPECT_FALSE(invitation->isOnlineInvitation() || invitation->isPhoneInvitation());
  // Before the tables arrive the lists are empty objects and not null, so callers can count them
  // without a check.
  EXPECT_EQ(adaptor->getRoleInfoList()->count(), 0u);
  EXPECT_EQ(adaptor->getSystemRoleSet()->count(), 0u);
  // The manager makes no helpers until the roles are there.
  EXPECT_FALSE(Manager().audioHelper() && Manager().audioHelper()->adaptor() == adaptor);
}

TEST_F(PermissionHelpers, APermissionChangePostsItsNoticesAndObserversRunOnceEach) {
  Roles({"Audio"});
  auto owner = std::make_shared<NSObject>();
  std::vector<std::string> heard;
  // One observer is registered for a whole list of permissions. It must still hear each post once,
  // and not once for every permission in the list.
  kq_addObserverWithPermissions(owner, LocalPermissionHelper::audioAndVideoSettingNotifyName(),
                                [&](const Id&, const NSNotification& note) { heard.push_back(note.name()); });
  Manager().postNotifyWithPermission("Audio");
  Manager().postPermissionChangeNotify();
  // The run loop is drained before looking at what was heard, so notices that were queued and not
  // delivered at once are counted as well.
  NSRunLoop::runUntilIdle();
  EXPECT_EQ(heard, (std::vector<std::string>{"KQAudioNotify", kNotificationPermissionChange}));
  EXPECT_EQ(Manager().adaptor()->getRolePermissionStringWithType(11)->utf8(), "Video");
}

TEST_F(PermissionHelpers, TheQueueKeepsTheNewestRequestsAndAnswersTheOldestNo) {
  std::vector<std::string> ran;
  // The manager is shared, so requests left over from elsewhere would upset the counts below.
  Manager().clearOperateRights();
  const size_t extra = 3;
  // With three requests more than the queue holds, numbers 0, 1 and 2 are pushed out. Each is
  // answered at once with NO and a null reply, which the callback writes as "0-nil" and so on, so
  // no caller is left waiting.
  for (size_t i = 0; i < RolePermissionManager::kMaxPendingOperateRights + extra; ++i)
    Manager().requestOperateRights(1, 5, 7, 0, [&ran, i](bool granted, const std::shared_ptr<OperateRightsDataObj>& reply) {
      ran.push_back(std::to_string(i) + (granted ? "+" : "-") + (reply ? "" : "nil"));
    });
  EXPECT_EQ(Manager().operateRights().size(), RolePermissionManager::kMaxPendingOperateRights);
  EXPECT_EQ(ran, (std::vector<std::string>{"0-nil", "1-nil", "2-nil"}));
  // The reply repeats the operation, rights and user of the requests, 1, 5 and 7, so it applies to
  // all those still queued.
  auto reply = std::make_shared<OperateRightsDataObj>();
  reply->operate = 1;
  reply->rights = 5;
  reply->user = 7;
  ran.clear();
  // Result 0 means granted. One reply answers every matching request, the newest first: the front
  // is the last one made and the back is number 3, the oldest that was kept.
  Manager().OnOperateRightsWithResult(0, reply);
  ASSERT_EQ(ran.size(), RolePermissionManager::kMaxPendingOperateRights);
  EXPECT_EQ(ran.front(), std::to_string(RolePermissionManager::kMaxPendingOperateRights + extra - 1) + "+");
  EXPECT_EQ(ran.back(), std::to_string(extra) + "+");
  EXPECT_TRUE(Manager().operateRights().empty());
}

TEST_F(PermissionHelpers, ARebuildBeforeTheTablesKeepsTheHelpersLogsAndStillPosts) {
  Roles({"Chat"});
  auto chat = Manager().chatHelper();
  // Initialised but never given its role tables, this engine stands for a rebuild that comes too
  // early. It lives on the stack, while the container frees the engine it points to, so the
  // fixture's own must be put back before the test ends.
  RolePermissionEngine incomplete;
  ASSERT_TRUE(incomplete.Init(&container));
  container.m_pRolePermissionEngine = &incomplete;
  std::vector<std::string> logged;
  // The callback writes to a local vector, so it is taken off again below before that vector goes
  // away.
  SetUiLogCallback([&](const std::string& line) { logged.push_back(line); });
  auto owner = std::make_shared<NSObject>();
  std::vector<std::string> heard;
  // 44 is the number of "Chat", so this observer is tied to a permission whose helper already
  // exists.
  kq_addObserverWithPermissions(owner, {NSNumber::numberWithInteger(44)},
                                [&](const Id&, const NSNotification& note) { heard.push_back(note.name()); });
  Manager().postPermissionChangeNotify();
  NSRunLoop::runUntilIdle();
  SetUiLogCallback(nullptr);
  container.m_pRolePermissionEngine = engine;
  // The same object as before, not an equal new one: a rebuild that cannot finish leaves the
  // existing helpers in use.
  EXPECT_EQ(Manager().chatHelper(), chat);
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_NE(logged.front().find("RolePermissionEngine \u672a\u5b8c\u6210\u521d\u59cb\u5316"), std::string::npos)
      << logged.front();
  // The change is announced once even though the rebuild was refused, so observers still get their
  // chance to refresh.
  EXPECT_EQ(heard, std::vector<std::string>{kNotificationPermissionChange});
  // The observer holds a reference to the local vector above and the notification centre outlives
  // this test, so it has to be removed here.
  NSNotificationCenter::defaultCenter().removeObserver(owner.get());
}

TEST_F(PermissionHelpers, PermissionNamesByNumberAndNumbersByName) {
  Roles({});
  auto adaptor = Manager().adaptor();
  // The built-in numbers run from 1 to 93, and one outside that range gives null. The checks at 0,
  // 1, 93 and 94 pin both ends.
  EXPECT_EQ(adaptor->getRolePermissionStringWithType(0), nullptr);
  EXPECT_EQ(adaptor->getRolePermissionStringWithType(1)->utf8(), "Audio");
  EXPECT_EQ(adaptor->getRolePermissionStringWithType(93)->utf8(), "DisableModifySelfUserInfo");
  EXPECT_EQ(adaptor->getRolePermissionStringWithType(94), nullptr);
  EXPECT_EQ(RolePermissionEngineAdaptor::getRolePermissionWithPer(NSString::from("Chat").get()), 44u);
  // Asking for an unknown name is not a pure lookup: it adds the name under the next free number,
  // here 94, which the following line can then read back.
  EXPECT_EQ(RolePermissionEngineAdaptor::getRolePermissionWithPer(NSString::from("Doodle").get()), 94u);
  EXPECT_EQ(adaptor->getRolePermissionStringWithType(94)->utf8(), "Doodle");
  // Rebuilding the table drops the added name, so 94 is unknown again and later tests do not see
  // it.
  RolePermissionEngineAdaptor::initRolePermissionStringTable();
  EXPECT_EQ(adaptor->getRolePermissionStringWithType(94), nullptr);
}

TEST_F(PermissionHelpers, AMultiPermissionCheckFillsOneNumberPerTypeInOrder) {
  Roles({"Chat", "Audio"});
  auto results = NSMutableArray::make();
  // The numbers stand for Chat, Video and Audio. The role holds the first and last, so the results
  // read (1, 0, 1), in the order asked and not in numeric order.
  auto types = NSArray::with({NSNumber::numberWithInteger(44), NSNumber::numberWithInteger(11),
                              NSNumber::numberWithInteger(1)});
  // The call returns true although Video is refused, so the return value does not say that
  // everything is permitted; each answer must be read from the results.
  EXPECT_TRUE(Manager().adaptor()->checkUserPermissionWithRet(results.get(), types.get(), kLocal));
  EXPECT_EQ(results->description(), "(1, 0, 1)");
  // The same array is passed again and still ends with three numbers, so a check replaces earlier
  // results and does not append to them.
  EXPECT_TRUE(Manager().adaptor()->checkRolePermissionWithRet(results.get(), types.get(), NSString::from("me").get()));
  EXPECT_EQ(results->description(), "(1, 0, 1)");
  EXPECT_TRUE(Manager().adaptor()->checkRolePermissionWithRet(results.get(), types.get(), nullptr));
  EXPECT_EQ(results->description(), "(1, 0, 1)");
}

TEST_F(PermissionHelpers, RoleTablesCrossAsObjectsBothWays) {
  Roles({"Chat", "Audio"}, {"Video"});
  auto roles = Manager().roleInfoList();
  ASSERT_EQ(roles->count(), 2u);
  auto me = ns_cast<RoleInfoObj>(roles->objectAtIndex(0));
  EXPECT_EQ(me->code->utf8(), "me");
  // The permissions were given as Chat, Audio and come back sorted, so the order they were listed
  // in does not survive.
  EXPECT_EQ(me->permissions->description(), "{(Audio, Chat)}");
  // Written back with a role more, the engine answers from the new table.
  auto extra = std::make_shared<RoleInfoObj>();
  extra->code->setString("guest");
  extra->permissions->addObject(NSString::from("Whiteboard"));
  auto list = NSMutableArray::make();
  // The update replaces the whole role table, so the existing roles are copied in ahead of the new
  // one. Without them the later checks on "me" would have no role to work on.
  list->addObjectsFromArray(*roles);
  list->addObject(extra);
  auto map = NSMutableDictionary::make();
  map->setObject(std::make_shared<RolePermissionInfoObj>(29, NSMutableString::make("Whiteboard"), nullptr),
                 NSString::from("Whiteboard"));
  Manager().adaptor()->updateInitCompletedWithRoleInfoList(list.get(), map.get());
  EXPECT_TRUE(Manager().adaptor()->checkRolePermissionWithType(29, NSString::from("guest").get()));
  auto back = Manager().adaptor()->getRolePermissionInfoMap();
  // Roles loads an empty permission map, so finding this entry shows that the map went into the
  // engine and came back out with its number 29.
  auto node = ns_cast<RolePermissionInfoObj>(back->objectForKey("Whiteboard"));
  ASSERT_TRUE(node);
  EXPECT_EQ(node->rolePermissionType, 29);
  // One grant and one withdrawal through the data objects.
  auto grant = std::make_shared<RolePermissionDataObj>();
  grant->rolePermissionType = 11;
  grant->status = true;
  // No role list is given, and the grant of 11, which is Video, reaches the local user: the video
  // helper is enabled right after.
  EXPECT_TRUE(Manager().adaptor()->updateRolePermissionWithRolePermissionData(grant.get(), nullptr));
  EXPECT_TRUE(Manager().videoHelper()->enable());
  // The status is left at its default, which makes this a withdrawal. It names the role "me"
  // explicitly and takes away 44, Chat, which that role held from the start.
  auto withdraw = std::make_shared<RolePermissionDataObj>();
  withdraw->rolePermissionType = 44;
  EXPECT_TRUE(Manager().adaptor()->updateRolePermissionWithMultiRolePermissionData(
      NSArray::with({withdraw}).get(), NSArray::with({NSString::from("me")}).get()));
  EXPECT_FALSE(Manager().chatHelper()->enable());
}

TEST_F(PermissionHelpers, RoleTests) {
  // The three tests do not nest: "super" is a manager but no presenter, while "presenter" and
  // "old_presenter" are both. "Admin" counts as a manager just like "admin".
  struct Case {
    const char* role;
    bool super, manager, presenter;
  } cases[] = {
      {"super", true, true, false},         {"presenter", false, true, true}, {"old_presenter", false, true, true},
      {"admin", false, true, false},        {"chairman", false, true, false}, {"Admin", false, true, false},
      {"data_sharer", false, false, false}, {"attendee", false, false, false},
  };
  for (const Case& c : cases) {
    auto role = NSString::from(c.role);
    EXPECT_EQ(RolePermissionEngineAdaptor::isSupperManagerWithRole(role.get()), c.super) << c.role;
    EXPECT_EQ(RolePermissionEngineAdaptor::isManagerWithRole(role.get()), c.manager) << c.role;
    EXPECT_EQ(RolePermissionEngineAdaptor::isPresenterWithRole(role.get()), c.presenter) << c.role;
  }
}

TEST_F(PermissionHelpers, ObserverListsComeInTheirOrder) {
  // Comparing descriptions checks the order along with the members; the first list, for one, is
  // not in ascending order, so sorting it would break the match.
  const auto numbers = [](const std::vector<Id>& list) { return NSArray::with(list)->description(); };
  EXPECT_EQ(numbers(SharePermissionHelper::mainVCShareNotifyName()), "(30, 38, 29, 37, 51)");
  EXPECT_EQ(numbers(SharePermissionHelper::shareCloseOtherNotifyName()), "(78, 79, 80)");
  EXPECT_EQ(numbers(SharePermissionHelper::shareToolNotifyName()), "(31, 29, 83)");
  EXPECT_EQ(numbers(ChatPermissionHelper::publicChatNotifyName()), "(45)");
  EXPECT_EQ(numbers(ChatPermissionHelper::privateChatNotifyName()), "(46)");
  EXPECT_EQ(numbers(InvitationPermissionHelper::invitationNotifyName()), "(53, 55)");
}

}  // namespace permissionhelpers
