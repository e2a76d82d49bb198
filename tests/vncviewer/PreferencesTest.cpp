// Registered values, the migration of older preferences, deep copies and the password
// key chain over a file store of the test's own.
#include <sys/stat.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Sonvix/WVncMP/vncviewer/KeyChain.h"
#include "Sonvix/WVncMP/vncviewer/PlistDeepCopier.h"
#include "Sonvix/WVncMP/vncviewer/PrefController.h"
#include "Sonvix/WVncMP/vncviewer/Profile.h"
#include "Sonvix/WVncMP/vncviewer/ViewerSupport.h"
#include "platform/foundation/JsonValues.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/secrets/SecretStore.h"
#include "rfb/LogWriter.h"
#include "rfb/Logger.h"
#include "tests/support/TempDir.h"
#include "tests/vncviewer/ViewerFakes.h"

namespace vncviewer {
namespace {

using testing::JsonValue;

std::string Text(const Id& value) { return value ? jsonvalues::EncodeText(value.get()) : "nil"; }

class Migration : public ::testing::Test {
 protected:
  std::shared_ptr<NSDictionary> Profiles() { return defaults.dictionaryForKey("ConnectProfiles"); }
  testsupport::TempDir dir;
  NSUserDefaults defaults{dir / "defaults.json"};
};

TEST_F(Migration, WithoutAVersionOldProfilesGainEncodingEntries) {
  defaults.setObject(JsonValue(R"({"old": {"EnabledEncodings": 5, "Encodings": [0, 1, 2]}})"), "ConnectProfiles");
  defaults.setObject(JsonValue(R"({"x": []})"), "KeyEquivalentScenarios");
  PrefController prefs(defaults);
  EXPECT_EQ(Text(Profiles()->objectForKey("old")),
            Text(JsonValue(R"({"Encodings": [{"ID": 7, "Enabled": true}, {"ID": 6, "Enabled": false},
                                         {"ID": 16, "Enabled": true}],
                          "PixelFormat": 0, "EnableCopyRect": true})")));
  EXPECT_EQ(defaults.integerForKey("Version"), 2);
  EXPECT_FALSE(defaults.objectForKey("KeyEquivalentScenarios"));
}

TEST_F(Migration, EveryOldPositionMapsToItsEncodingAndPositionsOutsideTheTableAreDropped) {
  defaults.setObject(JsonValue(R"({"old": {"EnabledEncodings": 255, "Encodings": [0, 1, 2, 3, 4, 5, 6, 7, 8, -1, {"ID": 9}]}})"),
                     "ConnectProfiles");
  PrefController prefs(defaults);
  auto encodings = ns_cast<NSArray>(ns_cast<NSDictionary>(Profiles()->objectForKey("old"))->objectForKey("Encodings"));
  ASSERT_TRUE(encodings);
  std::vector<long long> ids;
  for (const auto& item : encodings->items()) ids.push_back(IntegerIn(*ns_cast<NSDictionary>(item), "ID"));
  EXPECT_EQ(ids, (std::vector<long long>{7, 6, 16, 8, 5, 2, 4, 0, 9}));
}

TEST_F(Migration, TheOldDefaultProfileMovesToTheDefaultNameAndProfilesWithoutEncodingsGo) {
  defaults.setObject(JsonValue(R"({"default": {"EnabledEncodings": 1, "Encodings": [0], "EnableCopyRect": "yes"},
                             "broken": {"PixelFormat": 3}})"),
                     "ConnectProfiles");
  PrefController prefs(defaults);
  auto profiles = Profiles();
  EXPECT_FALSE(profiles->objectForKey("default"));
  EXPECT_FALSE(profiles->objectForKey("broken"));
  auto moved = ns_cast<NSDictionary>(profiles->objectForKey(LocalizedText("defaultProfileName")));
  ASSERT_TRUE(moved);
  EXPECT_TRUE(BoolIn(*moved, "IsDefault"));
  EXPECT_TRUE(BoolIn(*moved, "EnableCopyRect"));
}

TEST_F(Migration, VersionsOneAndTwoLeaveProfilesAlone) {
  const struct {
    int version;
    bool scenariosKept;
  } cases[] = {{1, false}, {2, true}};
  for (const auto& c : cases) {
    const auto old = JsonValue(R"({"old": {"EnabledEncodings": 5, "Encodings": [0, 1, 2]}})");
    defaults.setObject(old, "ConnectProfiles");
    defaults.setObject(JsonValue(R"({"x": []})"), "KeyEquivalentScenarios");
    defaults.setInteger(c.version, "Version");
    PrefController prefs(defaults);
    EXPECT_EQ(Text(Profiles()), Text(old)) << c.version;
    EXPECT_EQ(defaults.objectForKey("KeyEquivalentScenarios") != nullptr, c.scenariosKept) << c.version;
    EXPECT_EQ(defaults.integerForKey("Version"), 2);
  }
}

TEST_F(Migration, RegisteredValuesAnswerUntilSomethingIsStored) {
  defaults.setInteger(2, "Version");
  PrefController prefs(defaults);
  EXPECT_TRUE(prefs.displayFullScreenWarning());
  EXPECT_FLOAT_EQ(prefs.fullscreenAutoscrollIncrement(), 26.0f);
  EXPECT_FALSE(prefs.fullscreenHasScrollbars());
  EXPECT_EQ(prefs.PS_MAXRECTS(), 128);
  EXPECT_EQ(prefs.PS_THRESHOLD(), 10000);
  EXPECT_TRUE(prefs.usesRendezvous());
  EXPECT_FLOAT_EQ(prefs.frontFrameBufferUpdateSeconds(), 0.0f);
  EXPECT_FLOAT_EQ(prefs.otherFrameBufferUpdateSeconds(), 0.9f);
  EXPECT_TRUE(prefs.autoReconnect());
  EXPECT_FLOAT_EQ(prefs.intervalBeforeReconnect(), 30.0f);
  EXPECT_EQ(Text(prefs.defaultProfileDict()), Text(Profile::DefaultProfile()));
  EXPECT_EQ(Text(prefs.profileDict()->objectForKey(LocalizedText("defaultProfileName"))),
            Text(Profile::DefaultProfile()));

  prefs.otherInverseCPUSliderChanged(0.25, 1.0);
  prefs.autoscrollSpeedChanged(12.5);
  prefs.toggleUseRendezvous();
  EXPECT_FLOAT_EQ(prefs.otherFrameBufferUpdateSeconds(), 0.75f);
  EXPECT_FLOAT_EQ(prefs.fullscreenAutoscrollIncrement(), 13.0f);
  EXPECT_FALSE(prefs.usesRendezvous());

  // Registered values are never written to the file.
  defaults.synchronize();
  NSUserDefaults reopened(defaults.path());
  EXPECT_FALSE(reopened.objectForKey("PS_MAXRECTS"));
  EXPECT_TRUE(reopened.objectForKey("OtherFrameBufferUpdateSeconds"));
}

TEST(PlistDeepCopy, CopiesAreMutableAtEveryLevelAndShareTheLeaves) {
  auto original = ns_cast<NSDictionary>(JsonValue(R"({"a": [1, {"b": 2}]})"));
  auto copy = ns_cast<NSMutableDictionary>(PlistDeepCopier::deepMutableCopy(original));
  ASSERT_TRUE(copy);
  EXPECT_NE(copy.get(), original.get());
  auto array = ns_cast<NSMutableArray>(copy->objectForKey("a"));
  ASSERT_TRUE(array);
  auto originalArray = ns_cast<NSArray>(original->objectForKey("a"));
  EXPECT_NE(array.get(), originalArray.get());
  auto inner = ns_cast<NSMutableDictionary>(array->objectAtIndex(1));
  ASSERT_TRUE(inner);
  EXPECT_NE(inner.get(), ns_cast<NSDictionary>(originalArray->objectAtIndex(1)).get());
  // Numbers are shared, not copied.
  EXPECT_EQ(array->objectAtIndex(0).get(), originalArray->objectAtIndex(0).get());
  EXPECT_EQ(inner->objectForKey("b").get(), ns_cast<NSDictionary>(originalArray->objectAtIndex(1))->objectForKey("b").get());

  inner->setObject(NSNumber::numberWithInteger(3), NSString::from("b"));
  EXPECT_EQ(Text(original), Text(JsonValue(R"({"a": [1, {"b": 2}]})")));
  EXPECT_TRUE(ns_cast<NSMutableArray>(PlistDeepCopier::deepMutableCopy(originalArray)));
  EXPECT_EQ(ns_cast<NSDictionary>(PlistDeepCopier::deepMutableCopy(NSNumber::numberWithInteger(1)))->count(), 0u);
}

class KeyChainTest : public ::testing::Test {
 protected:
  testsupport::TempDir dir;
  platform::SecretStore store{nullptr, dir / "secrets"};
  KeyChain chain{store};
};

TEST_F(KeyChainTest, EmptyAccountsServicesAndPasswords) {
  store.Store("vnc", "", "direct");
  const struct {
    const char* service;
    const char* account;
  } empties[] = {{"vnc", ""}, {"", "me"}, {"", ""}};
  for (const auto& e : empties) {
    EXPECT_FALSE(chain.setGenericPassword("pw", e.service, e.account));
    EXPECT_EQ(chain.genericPasswordForService(e.service, e.account), "") << e.service << "/" << e.account;
  }
  EXPECT_TRUE(chain.setGenericPassword("secret", "vnc", "me"));
  EXPECT_EQ(chain.genericPasswordForService("vnc", "me"), "secret");
  // An empty password removes the stored one.
  EXPECT_TRUE(chain.setGenericPassword("", "vnc", "me"));
  EXPECT_EQ(chain.genericPasswordForService("vnc", "me"), "");
  EXPECT_EQ(store.Lookup("vnc", "me"), "");
}

TEST_F(KeyChainTest, PasswordsLongerThanTheStoreTakesAreRefusedNotCut) {
  ASSERT_TRUE(chain.setGenericPassword("old", "vnc", "me"));
  EXPECT_TRUE(chain.setGenericPassword(std::string(127, 'x'), "vnc", "me"));
  EXPECT_EQ(chain.genericPasswordForService("vnc", "me"), std::string(127, 'x'));
  EXPECT_FALSE(chain.setGenericPassword(std::string(128, 'y'), "vnc", "me"));
  EXPECT_EQ(chain.genericPasswordForService("vnc", "me"), std::string(127, 'x'));
  struct stat info {};
  ASSERT_EQ(stat(store.fallbackPath().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(KeyChainTest, ALookupTakesPasswordsUpToTheLimit) {
  ASSERT_TRUE(chain.setGenericPassword("0123456789", "vnc", "me"));
  const std::pair<uint32_t, std::string> cases[] = {{11, "0123456789"}, {10, "0123456789"}, {9, ""}, {0, ""}};
  for (const auto& [limit, expected] : cases) {
    chain.setMaxPasswordLength(limit);
    EXPECT_EQ(chain.genericPasswordForService("vnc", "me"), expected) << limit;
  }
  chain.removeGenericPasswordForService("vnc", "me");
  chain.setMaxPasswordLength(127);
  EXPECT_EQ(chain.genericPasswordForService("vnc", "me"), "");
}

// Keeps what the viewer's log channel writes while it lives.
class ViewerLogLines : public rfb::Logger {
 public:
  ViewerLogLines() : rfb::Logger("ViewerTestLog") {
    Register();
    ViewerLog().setLog(this);
    ViewerLog().setLevel(rfb::LogWriter::LEVEL_DEBUG);
  }
  ~ViewerLogLines() override { ViewerLog().setLog(nullptr); }
  void write(int, const char*, const char* text) override {
    std::lock_guard<std::mutex> hold(m_lock);
    m_lines.emplace_back(text);
  }
  std::vector<std::string> Lines() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_lines;
  }

 private:
  std::mutex m_lock;
  std::vector<std::string> m_lines;
};

TEST_F(KeyChainTest, PasswordsNeverReachTheLog) {
  ViewerLogLines log;
  const std::string secret = "hunter2-open-sesame";
  ASSERT_TRUE(chain.setGenericPassword(secret, "vnc", "me"));
  // Refused as too long, read back past a lower limit, and a store that cannot write.
  EXPECT_FALSE(chain.setGenericPassword(secret + std::string(200, 'z'), "vnc", "me"));
  chain.setMaxPasswordLength(4);
  EXPECT_EQ(chain.genericPasswordForService("vnc", "me"), "");
  testsupport::WriteFile(dir / "plain", "a file, not a folder");
  platform::SecretStore unwritable{nullptr, dir / "plain" + "/secrets"};
  EXPECT_FALSE(KeyChain(unwritable).setGenericPassword(secret, "vnc", "me"));

  const auto lines = log.Lines();
  EXPECT_GE(lines.size(), 3u) << "each failure is logged";
  for (const auto& line : lines) EXPECT_EQ(line.find("hunter2"), std::string::npos) << line;
}

}  // namespace
}  // namespace vncviewer
