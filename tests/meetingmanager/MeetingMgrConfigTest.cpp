// Loading meetingMgrCfg.xml: the credentials, the URL table, the language table and
// the cloud-type switch; and the template shipped with the program.
#include <gtest/gtest.h>

#include <string>

#include "clientcommon/MeetingManager/CMeetingMgrDataContainer.h"
#include "clientcommon/MeetingManager/MeetingMgrKeys.h"
#include "clientcommon/MeetingManager/MeetingMgrLog.h"
#include "tests/support/TempDir.h"
#include "tests/support/TextLogRecorder.h"

namespace {

using meetingmanager::CMeetingMgrDataContainer;

const std::string kCredentials = "<OauthKey>id-1</OauthKey><OauthSecret>secret-1</OauthSecret>";

struct LoadCase {
  const char* name;
  std::string body;  // inside <root>
  bool loads;
  int32_t languageId;
  std::string language;
  std::string key;  // a key and the URL it must have ("" for none)
  std::string url;
};

TEST(MeetingMgrConfig, LoadingTable) {
  const LoadCase cases[] = {
      {"no Language", kCredentials + "<OauthUrl><Url key=\"A\">u-a</Url></OauthUrl>", false, 1033, "", "A", "u-a"},
      {"no LanguageItem", kCredentials + "<Language/>", true, 2052, "en-us", "", ""},
      {"known id", kCredentials + "<Language><LanguageItem id=\"1033\" name=\"en-us\"/>"
                                  "<LanguageItem id=\"2052\" name=\"zh-cn\"/></Language>",
       true, 2052, "zh-cn", "", ""},
      {"unknown id takes the smallest", kCredentials + "<Language><LanguageItem id=\"2052\" name=\"zh-cn\"/>"
                                                       "<LanguageItem id=\"1028\" name=\"zh-tw\"/></Language>",
       true, 9999, "zh-tw", "", ""},
      {"a key under both lists keeps its OauthUrl URL",
       kCredentials + "<OauthUrl><Url key=\"K\">oauth</Url></OauthUrl>"
                      "<InterfaceUrl><Url key=\"K\">interface</Url></InterfaceUrl><Language/>",
       true, 1033, "en-us", "K", "oauth"},
      {"a non-Url sibling under InterfaceUrl counts",
       kCredentials + "<InterfaceUrl><Url key=\"A\">a</Url><Other key=\"B\">b</Other></InterfaceUrl><Language/>",
       true, 1033, "en-us", "B", "b"},
      {"a non-Url sibling under OauthUrl does not",
       kCredentials + "<OauthUrl><Url key=\"A\">a</Url><Other key=\"B\">b</Other></OauthUrl><Language/>", true,
       1033, "en-us", "B", ""},
      {"a Url without key is skipped", kCredentials + "<InterfaceUrl><Url>x</Url><Url key=\"C\">c</Url>"
                                                      "</InterfaceUrl><Language/>",
       true, 1033, "en-us", "C", "c"},
      {"no OauthKey", "<OauthSecret>s</OauthSecret><Language/>", false, 1033, "", "", ""},
      {"empty OauthSecret", "<OauthKey>k</OauthKey><OauthSecret></OauthSecret><Language/>", false, 1033, "", "", ""},
  };
  testsupport::TempDir dir;
  for (const auto& c : cases) {
    auto& container = CMeetingMgrDataContainer::GetInstance();
    container.ResetForTest();
    testsupport::WriteFile(dir / "cfg.xml", "<root>" + c.body + "</root>");
    EXPECT_EQ(container.LoadConfig(dir / "cfg.xml"), c.loads) << c.name;
    if (!c.key.empty()) {
      EXPECT_EQ(container.GetUrl(c.key), c.url) << c.name;
    }
    if (c.loads) {
      container.SetLanguage(c.languageId);
      EXPECT_EQ(container.GetLanguage(), c.language) << c.name;
    }
  }
}

TEST(MeetingMgrConfig, AnUnreadableFileOrOneWithoutRootFailsToLoad) {
  testsupport::TempDir dir;
  auto& container = CMeetingMgrDataContainer::GetInstance();
  EXPECT_FALSE(container.LoadConfig(dir / "missing.xml"));
  testsupport::WriteFile(dir / "other.xml", "<other>" + kCredentials + "<Language/></other>");
  EXPECT_FALSE(container.LoadConfig(dir / "other.xml"));
  testsupport::WriteFile(dir / "broken.xml", "<root>" + kCredentials);
  EXPECT_FALSE(container.LoadConfig(dir / "broken.xml"));
}

TEST(MeetingMgrConfig, TheCloudTypeSwitchesCredentialsOnlyWhenAnElementMatches) {
  testsupport::TempDir dir;
  auto& container = CMeetingMgrDataContainer::GetInstance();
  container.ResetForTest();
  testsupport::WriteFile(dir / "cfg.xml", "<root>" + kCredentials +
                                              "<OauthKey key=\"private\">id-private</OauthKey>"
                                              "<OauthSecret key=\"private\">secret-private</OauthSecret>"
                                              "<Language/></root>");
  ASSERT_TRUE(container.LoadConfig(dir / "cfg.xml"));
  EXPECT_EQ(container.GetOauthKeyAndSecret(), std::make_pair(std::string("id-1"), std::string("secret-1")));
  EXPECT_TRUE(container.UpdateCloudType(true));  // no "public" element: the loaded pair stays
  EXPECT_EQ(container.GetOauthKeyAndSecret().first, "id-1");
  EXPECT_TRUE(container.UpdateCloudType(false));
  EXPECT_EQ(container.GetOauthKeyAndSecret(),
            std::make_pair(std::string("id-private"), std::string("secret-private")));
}

TEST(MeetingMgrConfig, TheSecretIsMaskedInTheLog) {
  testsupport::TextLogRecorder log;
  meetingmanager::SetMeetingMgrLogForTest(&log);
  testsupport::TempDir dir;
  auto& container = CMeetingMgrDataContainer::GetInstance();
  testsupport::WriteFile(dir / "cfg.xml", "<root>" + kCredentials +
                                              "<OauthSecret key=\"public\">public-secret-2</OauthSecret>"
                                              "<Language/></root>");
  ASSERT_TRUE(container.LoadConfig(dir / "cfg.xml"));
  container.UpdateCloudType(true);
  meetingmanager::SetMeetingMgrLogForTest(nullptr);
  EXPECT_EQ(log.CountContaining("CMeetingMgrDataContainer: OauthKey :id-1"), 1u);
  EXPECT_EQ(log.CountContaining("OauthSecret :***"), 2u);
  EXPECT_EQ(log.CountContaining("secret-1"), 0u);
  EXPECT_EQ(log.CountContaining("public-secret-2"), 0u);
}

TEST(MeetingMgrConfig, AccountWritesOfAnOlderLoginGenerationAreDropped) {
  auto& container = CMeetingMgrDataContainer::GetInstance();
  meetingmanager::RespondTokenInfo token{"a", "Bearer", 60, "r"};
  const uint64_t generation = container.GetAccountGeneration();
  container.ClearAccount();
  EXPECT_FALSE(container.SetAccountOfGeneration(token, generation));
  EXPECT_TRUE(container.GetAccount().refresh_token.empty());
  EXPECT_TRUE(container.SetAccountOfGeneration(token, container.GetAccountGeneration()));
  EXPECT_EQ(container.GetAccount().access_token, "a");
}

TEST(MeetingMgrConfig, TheShippedTemplateHasALoopbackUrlForEveryKeyAndThreeLanguages) {
  auto& container = CMeetingMgrDataContainer::GetInstance();
  container.ResetForTest();
  ASSERT_TRUE(container.LoadConfig(std::string(CORVA_RESOURCES) + "/meetingMgrCfg.xml"));
  for (const char* key : meetingmanager::kInterfaceKeys)
    EXPECT_EQ(container.GetUrl(key).rfind("http://127.0.0.1:", 0), 0u) << key;
  EXPECT_EQ(container.GetOauthKeyAndSecret().first, "placeholder-client-id");
  for (const auto& [id, name] : {std::pair{2052, "zh-cn"}, {1028, "zh-tw"}, {1033, "en-us"}}) {
    container.SetLanguage(id);
    EXPECT_EQ(container.GetLanguage(), name);
  }
}

}  // namespace
