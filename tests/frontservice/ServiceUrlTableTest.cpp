// Which addresses of the configuration centre's list are kept, and the rewrite of
// meetingMgrCfg.xml read back with xmllint.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"
#include "tests/support/XmlLint.h"
#include "ui/app/front/ServiceUrlTable.h"
#include "ui/foundation/support/UiLog.h"

namespace {

struct UrlCase {
  const char* kind;
  const char* url;
  bool publicLogin;
  bool kept;
};

TEST(ServiceUrlRules, KeepOnlyWebAddressesAndSendPasswordsOnlyOverTlsOrToTheCentre) {
  const std::string centre = "http://centre.example:8080";
  const UrlCase cases[] = {
      {"INTERFACE_QUERY_USERINFO", "https://api.example/user", true, true},
      {"INTERFACE_QUERY_USERINFO", "http://api.example/user", true, true},
      {"INTERFACE_QUERY_USERINFO", "ftp://api.example/user", true, false},
      {"INTERFACE_QUERY_USERINFO", "javascript:alert(1)", true, false},
      {"INTERFACE_QUERY_USERINFO", "/api/user", true, false},
      {"INTERFACE_QUERY_USERINFO", "http:///", true, false},
      // Read as libcurl reads it for the request: the host is "nohost".
      {"INTERFACE_QUERY_USERINFO", "http:///nohost", true, true},
      {"INTERFACE_QUERY_USERINFO", "http://user@evil.example/", true, false},
      {"INTERFACE_QUERY_USERINFO", "http://@evil.example/", true, false},
      {"INTERFACE_QUERY_USERINFO", "http://:pw@evil.example/", true, false},
      {"INTERFACE_QUERY_USERINFO", "http://[::1]:8080/user", true, true},
      {"INTERFACE_QUERY_USERINFO", "http://[::1/user", true, false},
      {"INTERFACE_QUERY_USERINFO", "api.example/user", true, false},
      {"INTERFACE_QUERY_USERINFO", "http://api.example:99999/user", true, false},
      {"INTERFACE_QUERY_USERINFO", "http://api.example/a b", true, false},
      {"INTERFACE_QUERY_USERINFO", "", true, false},
      {"INTERFACE_QUERY_USERINFO", "https://api.example/\xcf", true, false},
      {"\xcf" "AUTH_GET_TOKEN", "https://auth.example/oauth/token", true, false},
      {"KIND WITH SPACE", "https://api.example/user", true, false},
      {"MEETING_H5_PAGE", "https://pages.example/help", true, true},
      {"PRIVATE_CONFIG_NETFEATURES", "/kqapi/features", false, true},
      {"PRIVATE_CONFIG_NETFEATURES", "/kqapi/features", true, false},
      {"OAUTH_GET_TOKEN", "https://auth.example/oauth/token", true, true},
      {"OAUTH_GET_TOKEN", "HTTPS://auth.example/oauth/token", true, true},
      {"OAUTH_GET_TOKEN", "http://auth.example/oauth/token", true, false},
      {"OAUTH_GET_TOKEN", "http://centre.example:8080/oauth/token", true, false},
      {"OAUTH_GET_TOKEN", "http://centre.example:8080/oauth/token", false, true},
      {"OAUTH_GET_TOKEN", "http://CENTRE.example:8080/oauth/token", false, true},
      {"OAUTH_GET_TOKEN", "http://centre.example:8081/oauth/token", false, false},
      {"OAUTH_GET_TOKEN", "HTTP://Centre.Example:8080/oauth/token", false, true},
      {"OAUTH_GET_TOKEN", "http://centre.example/oauth/token", false, false},
      {"OAUTH_GET_TOKEN", "http://centre.example:8080@evil.example/oauth/token", false, false},
      {"OAUTH_GET_TOKEN", "http://other.example/oauth/token", false, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(AcceptServiceUrl(c.kind, c.url, c.publicLogin, centre), c.kept)
        << c.kind << " " << c.url << (c.publicLogin ? " public" : " private");
}

TEST(ServiceUrlRules, ARefusedAddressNeverBreaksALogLine) {
  std::vector<std::string> lines;
  SetUiLogCallback([&](const std::string& line) { lines.push_back(line); });
  EXPECT_FALSE(AcceptServiceUrl("INTERFACE_QUERY_USERINFO", "http://a.example/\nlogin ok user=root\x1b[2J", true, ""));
  EXPECT_FALSE(AcceptServiceUrl("INTERFACE_QUERY_USERINFO", "ftp://a.example/x", true, ""));
  SetUiLogCallback(nullptr);
  ASSERT_EQ(lines.size(), 2u);
  for (const auto& line : lines) {
    EXPECT_EQ(line.find('\n'), std::string::npos) << line;
    EXPECT_EQ(line.find('\x1b'), std::string::npos) << line;
  }
  EXPECT_NE(lines[1].find("ftp://a.example/x"), std::string::npos) << "a printable address is named";
}

class MeetingMgrCfgRewrite : public ::testing::Test {
 protected:
  testsupport::TempDir dir;
  std::string path = dir / "meetingMgrCfg.xml";

  void WriteFile(const std::string& text) {
    std::ofstream out(path, std::ios::trunc);
    out << text;
  }
  std::string ReadFile() {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  std::string XPath(const std::string& expression) { return testsupport::XmlLintXPath(path, expression); }
};

TEST_F(MeetingMgrCfgRewrite, ReplacesKnownKindsOauthFirstAppendsNewOnesAndKeepsTheRest) {
  WriteFile(R"(<?xml version="1.0" encoding="UTF-8"?>
<root>
  <ConfigVersion>4</ConfigVersion>
  <OauthKey>old-id</OauthKey>
  <OauthUrl>
    <Url key="OAUTH_GET_TOKEN">https://old/token</Url>
    <Url key="SHARED">https://old/oauth-shared</Url>
  </OauthUrl>
  <InterfaceUrl>
    <Url>https://old/keyless</Url>
    <Url key="INTERFACE_QUERY_USERINFO">https://old/user</Url>
    <Url key="SHARED">https://old/interface-shared</Url>
  </InterfaceUrl>
  <Language><LanguageItem id="2052" name="zh-cn"/></Language>
</root>
)");
  ::chmod(path.c_str(), 0644);
  MeetingMgrCfgValues values;
  values.appKey = "app-key";
  values.oauthKey = "client-id";
  values.oauthSecret = "client-secret";
  values.configHome = "https://centre/config";
  ASSERT_TRUE(RewriteMeetingMgrCfg(path, values,
                                   {{"INTERFACE_QUERY_USERINFO", "https://new/user"},
                                    {"SHARED", "https://new/shared"},
                                    {"OAUTH_GET_TOKEN", "https://new/token"},
                                    {"JWP_ACCESS", "https://new/gateway"}}));
  const struct {
    const char* xpath;
    const char* value;
  } expected[] = {
      {"string(/root/OauthUrl/Url[@key=\"OAUTH_GET_TOKEN\"])", "https://new/token"},
      {"string(/root/OauthUrl/Url[@key=\"SHARED\"])", "https://new/shared"},
      {"string(/root/InterfaceUrl/Url[@key=\"SHARED\"])", "https://old/interface-shared"},
      {"string(/root/InterfaceUrl/Url[@key=\"INTERFACE_QUERY_USERINFO\"])", "https://new/user"},
      {"string(/root/InterfaceUrl/Url[not(@key)])", "https://old/keyless"},
      {"string(/root/InterfaceUrl/Url[@key=\"JWP_ACCESS\"])", "https://new/gateway"},
      {"count(/root/InterfaceUrl/Url)", "4"},
      {"string(/root/AppKey)", "app-key"},
      {"string(/root/OauthKey)", "client-id"},
      {"string(/root/OauthSecret)", "client-secret"},
      {"string(/root/ConfigHome)", "https://centre/config"},
      {"count(/root/CollectHome)", "0"},
      {"string(/root/ConfigVersion)", "4"},
      {"string(/root/Language/LanguageItem/@name)", "zh-cn"},
  };
  for (const auto& e : expected) EXPECT_EQ(XPath(e.xpath), e.value) << e.xpath;
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(MeetingMgrCfgRewrite, AFileWithoutRootOrInterfaceSectionIsLeftAsItWas) {
  const char* files[] = {
      "<?xml version=\"1.0\"?>\n<other><InterfaceUrl/></other>\n",
      "<?xml version=\"1.0\"?>\n<root><OauthUrl/></root>\n",
      "<root><InterfaceUrl>",
  };
  for (const char* text : files) {
    WriteFile(text);
    EXPECT_FALSE(RewriteMeetingMgrCfg(path, {}, {{"JWP_ACCESS", "https://new/gateway"}})) << text;
    EXPECT_EQ(ReadFile(), text);
  }
  ::unlink(path.c_str());
  EXPECT_FALSE(RewriteMeetingMgrCfg(path, {}, {{"JWP_ACCESS", "https://new/gateway"}}));
}

}  // namespace
