// The meeting manager's start-up on the framework, reload, cloud type from the
// configuration centre, and the token reply reader.
#include <gtest/gtest.h>

#include <string>

#include "clientcommon/MeetingManager/CMeetingMgrDataContainer.h"
#include "clientcommon/MeetingManager/CMeetingMgrRespondProcess.h"
#include "clientcommon/MeetingManager/MeetingManager.h"
#include "gantrel/framework/iconfigcenter.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestFramework.h"

namespace {

const std::string kManagerConfig =
    "<root><OauthKey>id</OauthKey><OauthSecret>secret</OauthSecret><ChannelCoding>chan</ChannelCoding>"
    "<OauthKey key=\"public\">id-public</OauthKey><OauthSecret key=\"public\">secret-public</OauthSecret>"
    "<Language><LanguageItem id=\"2052\" name=\"zh-cn\"/></Language></root>";

TEST(MeetingManagerStartUp, AFailedLoadLeavesNoFrontManagerAndMayBeRepeated) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir / "bad.xml", "<root><OauthKey>id</OauthKey></root>");
  testsupport::WriteFile(dir / "good.xml", kManagerConfig);
  meetingmanager::MeetingManager manager;
  IUnknown* notAFactory = nullptr;
  EXPECT_EQ(manager.InitMeetingManager(notAFactory, nullptr, dir / "good.xml", 2052), 1);
  EXPECT_EQ(manager.InitMeetingManager(testsupport::Framework(), nullptr, dir / "bad.xml", 2052), 1);
  EXPECT_EQ(manager.GetMeetingFrontManager(), nullptr);
  EXPECT_EQ(manager.InitMeetingManager(testsupport::Framework(), nullptr, dir / "good.xml", 2052), 0);
  ASSERT_NE(manager.GetMeetingFrontManager(), nullptr);
  EXPECT_EQ(manager.GetChannelCode(), "chan");
  EXPECT_EQ(manager.GetAccountAuthentication(), "");
  EXPECT_EQ(meetingmanager::CMeetingMgrDataContainer::GetInstance().GetLanguage(), "zh-cn");
  EXPECT_EQ(manager.ReloadConfig(dir / "bad.xml"), 1);
  EXPECT_EQ(manager.ReloadConfig(dir / "good.xml"), 0);
}

TEST(MeetingManagerStartUp, TheStoresComeWithTheFrontManagerAndASecondStartUpKeepsThem) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir / "bad.xml", "<root><OauthKey>id</OauthKey></root>");
  testsupport::WriteFile(dir / "good.xml", kManagerConfig);
  meetingmanager::MeetingManager manager;
  EXPECT_EQ(manager.InitMeetingManager(testsupport::Framework(), nullptr, dir / "bad.xml", 2052), 1);
  EXPECT_EQ(manager.GetContactManager(), nullptr);
  EXPECT_EQ(manager.GetInviteRecordManager(), nullptr);
  EXPECT_EQ(manager.GetRecordFileManager(), nullptr);
  ASSERT_EQ(manager.InitMeetingManager(testsupport::Framework(), nullptr, dir / "good.xml", 2052), 0);
  meetingmanager::IContactManager* contacts = manager.GetContactManager();
  meetingmanager::IInviteRecordManager* invitations = manager.GetInviteRecordManager();
  meetingmanager::IRecordFileManager* recordings = manager.GetRecordFileManager();
  ASSERT_NE(contacts, nullptr);
  ASSERT_NE(invitations, nullptr);
  ASSERT_NE(recordings, nullptr);
  contacts->AddContact(meetingmanager::OnlineUserInfo{});
  ASSERT_EQ(manager.InitMeetingManager(testsupport::Framework(), nullptr, dir / "good.xml", 2052), 0);
  EXPECT_EQ(manager.GetContactManager(), contacts);
  EXPECT_EQ(manager.GetInviteRecordManager(), invitations);
  EXPECT_EQ(manager.GetRecordFileManager(), recordings);
  EXPECT_EQ(manager.GetContactManager()->GetContactCount(), 1u);
}

TEST(MeetingManagerStartUp, TheCloudTypeComesFromTheConfigurationCentre) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir / "good.xml", kManagerConfig);
  meetingmanager::MeetingManager manager;
  EXPECT_EQ(manager.UpdateCloudTypeFromFeature(), 1);  // no factory yet
  ASSERT_EQ(manager.InitMeetingManager(testsupport::Framework(), nullptr, dir / "good.xml", 1033), 0);
  IConfigCenter* config = nullptr;
  ASSERT_EQ(testsupport::Framework()->QueryInterface(IID_IConfigCenter, reinterpret_cast<void**>(&config)), S_OK);
  config->Set("public.cloud.type", "True");
  EXPECT_EQ(manager.UpdateCloudTypeFromFeature(), 0);
  EXPECT_EQ(meetingmanager::CMeetingMgrDataContainer::GetInstance().GetOauthKeyAndSecret().first, "id-public");
  config->Remove("public.cloud.type");
  config->Release();
}

struct TokenCase {
  const char* body;
  bool taken;
};

TEST(MeetingManagerStartUp, ATokenReplyIsTakenOnlyWithAllFourMembersOfTheirTypes) {
  const TokenCase cases[] = {
      {R"({"access_token":"a2","token_type":"Bearer","expires_in":7200,"refresh_token":"r2"})", true},
      {R"({"access_token":"a2","token_type":"Bearer","expires_in":7200.0,"refresh_token":"r2"})", false},
      {R"({"access_token":"a2","token_type":"Bearer","refresh_token":"r2"})", false},
      {R"({"access_token":"a2","token_type":"Bearer","expires_in":"7200","refresh_token":"r2"})", false},
      {R"({"error":"invalid_grant"})", false},
      {"not json", false},
  };
  for (const auto& c : cases) {
    meetingmanager::RespondTokenInfo token{"a1", "t1", 5, "r1"};
    meetingmanager::CMeetingMgrRespondProcess::Instance().ParseTokenInfo(c.body, &token);
    if (c.taken) {
      EXPECT_EQ(token.access_token, "a2") << c.body;
      EXPECT_EQ(token.expires_in, 7200) << c.body;
      EXPECT_EQ(token.refresh_token, "r2") << c.body;
    } else {
      EXPECT_EQ(token.access_token, "a1") << c.body;
      EXPECT_EQ(token.expires_in, 5) << c.body;
      EXPECT_EQ(token.refresh_token, "") << c.body;
    }
  }
}

}  // namespace
