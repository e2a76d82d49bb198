// Installing the REST client's configuration and the service URL table from the
// bundle: the working copy in Documents is replaced only for another "ConfigVersion"
// (read back with xmllint) or when it does not parse, always whole and private, and a
// stored URL table of the bundle's "Version" stays.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/paths.h"
#include "tests/support/TempDir.h"
#include "tests/support/TempHome.h"
#include "ui/app/front/MeetingFrontManager.h"

namespace {

std::string Config(const std::string& version, const std::string& marker) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root><ConfigVersion>" + version +
         "</ConfigVersion><Marker>" + marker + "</Marker></root>\n";
}

void Write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// What xmllint reads at the path, "" when it reads nothing.
std::string XPath(const std::string& file, const std::string& expression) {
  const std::string command = "xmllint --xpath '" + expression + "' '" + file + "' 2>/dev/null";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
  std::string out;
  char buffer[256];
  while (pipe && std::fgets(buffer, sizeof(buffer), pipe.get())) out += buffer;
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

class ConfigInstall : public ::testing::Test {
 protected:
  void SetUp() override {
    NSUserDefaults::resetStandardUserDefaults();
    ::setenv("CORVA_UI_RESOURCES", bundle.path().c_str(), 1);
    Write(bundle.path() + "/meetingMgrCfg.xml", Config("7", "bundle"));
    Write(bundle.path() + "/MeetingFrontURL",
          "{\"MeetingFrontURL\": {\"Version\": \"3\", \"JWP_ACCESS\": \"http://127.0.0.1:1/\"}}");
    platform::EnsureDir(platform::DocumentsDir());
    working = platform::DocumentsDir() + "meetingMgrCfg.xml";
  }
  void TearDown() override {
    ::unsetenv("CORVA_UI_RESOURCES");
    NSUserDefaults::resetStandardUserDefaults();
  }
  static void Install() { MeetingFrontManager::instance()->initMeetingManager(); }

  testsupport::TempHome home;
  testsupport::TempDir bundle;
  std::string working;
};

TEST_F(ConfigInstall, WorkingCopyIsReplacedOnlyForAnotherVersionOrWhenItDoesNotParse) {
  struct Case {
    const char* name;
    const char* working;  // null: no working copy
    const char* version;
    const char* marker;
  } cases[] = {
      {"missing: copied", nullptr, "7", "bundle"},
      {"same version, other content: kept", "<root><ConfigVersion>7</ConfigVersion><Marker>mine</Marker></root>", "7",
       "mine"},
      {"another version: replaced", "<root><ConfigVersion>6</ConfigVersion><Marker>mine</Marker></root>", "7",
       "bundle"},
      {"does not parse: replaced", "<root><ConfigVersion>7</Config", "7", "bundle"},
      {"no version: replaced", "<root><Marker>mine</Marker></root>", "7", "bundle"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::remove(working.c_str());
    if (c.working) Write(working, c.working);
    Install();
    EXPECT_EQ(XPath(working, "string(/root/ConfigVersion)"), c.version);
    EXPECT_EQ(XPath(working, "string(/root/Marker)"), c.marker);
  }
}

TEST_F(ConfigInstall, CopiedWorkingCopyIsPrivate) {
  Write(working, Config("1", "old"));
  ::chmod(working.c_str(), 0644);
  Install();
  struct stat info {};
  ASSERT_EQ(::stat(working.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(XPath(working, "string(/root/Marker)"), "bundle");
}

TEST_F(ConfigInstall, StoredUrlTableOfTheBundlesVersionStays) {
  struct Case {
    const char* name;
    const char* storedVersion;  // null: nothing stored
    const char* expectedAccess;
  } cases[] = {
      {"nothing stored: seeded", nullptr, "http://127.0.0.1:1/"},
      {"same version: kept", "3", "http://127.0.0.1:9/"},
      {"other version: replaced", "2", "http://127.0.0.1:1/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NSUserDefaults& defaults = NSUserDefaults::standardUserDefaults();
    defaults.removeObjectForKey("MeetingFrontURL");
    if (c.storedVersion) {
      auto stored = NSMutableDictionary::make();
      stored->setObject(NSString::from(c.storedVersion), NSString::from("Version"));
      stored->setObject(NSString::from("http://127.0.0.1:9/"), NSString::from("JWP_ACCESS"));
      defaults.setObject(stored, "MeetingFrontURL");
    }
    Install();
    auto table = NSUserDefaults::standardUserDefaults().dictionaryForKey("MeetingFrontURL");
    ASSERT_TRUE(table);
    auto access = ns_cast<NSString>(table->objectForKey("JWP_ACCESS"));
    ASSERT_TRUE(access);
    EXPECT_EQ(access->utf8(), c.expectedAccess);
  }
}

TEST(BundleUrlTable, ShipsLoopbackPlaceholdersWithAVersion) {
  const std::string resources = CORVA_UI_RESOURCES_DIR;
  auto bundle = NSBundle::bundleWithPath(resources);
  ASSERT_TRUE(bundle);
  auto resource = bundle->dictionaryForResource("MeetingFrontURL", "");
  ASSERT_TRUE(resource);
  auto table = ns_cast<NSDictionary>(resource->objectForKey("MeetingFrontURL"));
  ASSERT_TRUE(table);
  EXPECT_TRUE(table->objectForKey("Version"));
  for (const char* kind : {"OAUTH_GET_TOKEN", "JWP_ACCESS", "ANALYSIS_HOMEPAGE", "CONFIG_HOMEPAGE", "OPS_HOMEPAGE"}) {
    auto url = ns_cast<NSString>(table->objectForKey(kind));
    ASSERT_TRUE(url) << kind;
    EXPECT_NE(url->utf8().find("127.0.0.1"), std::string::npos) << kind;
  }
  EXPECT_EQ(MeetingFrontManager::getConfigXMLVersion(bundle->pathForResource("meetingMgrCfg", "xml")), "1");
}

}  // namespace
