// The signed-in user's data: the profile made from the sign-in name, the join options
// in the user defaults across a reopen, and the profile as the foundation's signed-in
// user.
#include <gtest/gtest.h>

#include "platform/foundation/NSUserDefaults.h"
#include "tests/support/TempHome.h"
#include "ui/app/cache/KQDataManager.h"
#include "ui/foundation/support/KQTools.h"

namespace {

// Each test gets its own home folder, defaults and profile. The sign-in name source reads a member
// of the fixture, so TearDown removes it, and the signed-in user, before the fixture goes.
class DataManager : public ::testing::Test {
 protected:
  void SetUp() override {
    NSUserDefaults::resetStandardUserDefaults();
    // The lambda reads signInName when it is called, so a test can change the member and see the
    // new name in the next profile without installing a source again.
    KQDataManager::setSignInUserNameSource([this] { return signInName; });
    KQDataManager::clearData();
  }
  void TearDown() override {
    KQDataManager::clearData();
    KQDataManager::setSignInUserNameSource(nullptr);
    UiServices::setSignedInUser(nullptr);
    NSUserDefaults::resetStandardUserDefaults();
  }
  testsupport::TempHome home;
  std::string signInName = "alice@example.com";
};

TEST_F(DataManager, AProfileAfterClearDataIsNewWithTheSignInName) {
  auto& data = KQDataManager::shared();
  const auto first = data.myUserInfo();
  EXPECT_EQ(first->displayName->utf8(), "alice@example.com");
  EXPECT_EQ(first->userName->utf8(), "");
  EXPECT_EQ(first->rep->nCode, -1);
  first->userId = 77;
  // This compares pointers: both calls must hand out one shared object, so the id 77 set through
  // it belongs to the manager's own profile.
  EXPECT_EQ(data.myUserInfo(), first) << "kept until cleared";
  signInName = "bob";
  KQDataManager::clearData();
  const auto second = data.myUserInfo();
  EXPECT_NE(second, first);
  EXPECT_EQ(second->displayName->utf8(), "bob");
  EXPECT_EQ(second->userId, 0);
}

TEST_F(DataManager, JoinOptionsSurviveAReopenOfTheDefaults) {
  struct Case {
    bool camera, microphone;
  };
  // The last pair follows two trues, so its false must have been written over a stored true; a
  // missing key could not pass for it.
  for (const Case c : {Case{true, false}, Case{false, true}, Case{true, true}, Case{false, false}}) {
    KQDataManager::shared().setIsOpenCamera(c.camera);
    KQDataManager::shared().setIsOpenMicrophone(c.microphone);
    // Written through at once: a new run reads the file.
    NSUserDefaults reopened(NSUserDefaults::standardUserDefaults().path());
    EXPECT_EQ(reopened.boolForKey("kJoinMeetingOpenCamera"), c.camera);
    EXPECT_EQ(reopened.boolForKey("kJoinMeetingOpenMicrophone"), c.microphone);
    // Dropping the shared defaults makes the getters below answer from what was stored.
    NSUserDefaults::resetStandardUserDefaults();
    EXPECT_EQ(KQDataManager::shared().isOpenCamera(), c.camera);
    EXPECT_EQ(KQDataManager::shared().isOpenMicrophone(), c.microphone);
  }
}

TEST_F(DataManager, IsTheFoundationsSignedInUserOnceInstalled) {
  EXPECT_EQ(KQTools::myUserID(), 0);
  KQDataManager::shared().installAsSignedInUser();
  KQDataManager::shared().myUserInfo()->userId = 1234;
  KQDataManager::shared().myUserInfo()->userName->setString("alice");
  EXPECT_EQ(KQTools::myUserID(), 1234);
  EXPECT_EQ(KQTools::myUserName(), "alice");
  EXPECT_EQ(KQTools::myNickName(), "alice@example.com");
  // The id falls from 1234 back to 0, the id of a fresh profile.
  KQDataManager::clearData();
  EXPECT_EQ(KQTools::myUserID(), 0);
}

}  // namespace
