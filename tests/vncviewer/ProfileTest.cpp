// Stored profiles on a defaults file of the test's own: filling in older profiles,
// decoding, the default profile and the editor's model steps.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Sonvix/WVncMP/vncviewer/PrefController.h"
#include "Sonvix/WVncMP/vncviewer/Profile.h"
#include "Sonvix/WVncMP/vncviewer/ProfileDataManager.h"
#include "Sonvix/WVncMP/vncviewer/ProfileManager.h"
#include "Sonvix/WVncMP/vncviewer/ViewerSupport.h"
#include "platform/foundation/NSUserDefaults.h"
#include "tests/support/TempDir.h"
#include "tests/vncviewer/ViewerFakes.h"

namespace vncviewer {
namespace {

using testing::JsonDictionary;

// Each test gets fresh members, so no stored profile carries over to the next test. A test calls
// Open first; until then prefs and data are null.
class ProfileStore : public ::testing::Test {
 protected:
  // Stores the profiles as a current version would, then opens them.
  void Open(const std::shared_ptr<NSDictionary>& profiles) {
    // Both keys are written before the controller is built on the defaults, so it starts with them
    // in place. Calling Open again overwrites them, which gives each pass of a loop unchanged
    // profiles.
    defaults.setInteger(2, "Version");
    defaults.setObject(profiles, "ConnectProfiles");
    prefs = std::make_unique<PrefController>(defaults);
    data = std::make_shared<ProfileDataManager>(*prefs);
  }
  // The default profile under `name`, beside the given others.
  std::shared_ptr<NSMutableDictionary> WithDefault(const std::string& name,
                                                    const std::vector<std::pair<std::string, Id>>& others = {}) {
    auto profiles = NSMutableDictionary::make();
    // The name is free: the sorting test calls this profile "zz top" and still expects it back as
    // the default, so the store cannot be going by the name "Default".
    SetValue(*profiles, name, Profile::DefaultProfile());
    for (const auto& [other, profile] : others) SetValue(*profiles, other, profile);
    return profiles;
  }

  // dir has to stay above defaults, whose initialiser takes its path from it; members are built in
  // declaration order.
  testsupport::TempDir dir;
  NSUserDefaults defaults{dir / "defaults.json"};
  std::unique_ptr<PrefController> prefs;
  std::shared_ptr<ProfileDataManager> data;
};

TEST_F(ProfileStore, AProfileWithoutEmulationKeysGainsTheDefaultsAndOthersStayAsTheyAre) {
  auto old = JsonDictionary(R"({"PixelFormat": 0, "EnableCopyRect": true, "Encodings": []})");
  // One emulation key is enough for a profile to be left alone. This one holds only
  // Button2EmulationScenario, so its missing button 3 and tap count keys must stay missing instead
  // of being filled in.
  auto chosen = JsonDictionary(R"({"PixelFormat": 0, "Encodings": [], "Button2EmulationScenario": 2})");
  Open(WithDefault("Default", {{"old", old}, {"chosen", chosen}}));

  auto filled = data->profileForKey("old");
  auto registered = Profile::DefaultProfile();
  for (const char* key : Profile::ButtonEmulationKeys()) {
    ASSERT_TRUE(filled->objectForKey(key)) << key;
    EXPECT_TRUE(filled->objectForKey(key)->isEqual(registered->objectForKey(key).get())) << key;
  }
  auto kept = data->profileForKey("chosen");
  EXPECT_EQ(IntegerIn(*kept, "Button2EmulationScenario"), 2);
  EXPECT_FALSE(kept->objectForKey("Button3EmulationScenario"));
  EXPECT_FALSE(kept->objectForKey("MultiTapCountForButton2"));
}

TEST(ProfileDecoding, AZeroDelayOrSpeedReadsAsTheKeyRepeatThreshold) {
  const struct {
    double stored;
    double decoded;
  } cases[] = {{0.0, KeyRepeatThreshold()}, {0.25, 0.25}, {1.5, 1.5}};
  for (const auto& c : cases) {
    auto dictionary = Profile::DefaultProfile();
    // The same number goes under a delay, a speed and a timeout key, so one case shows that the
    // first two replace a zero while the timeout keeps it.
    for (const char* key : {"MultiTapDelayForButton2", "TapAndClickButtonSpeedForButton3", "TapAndClickTimeoutForButton2"})
      SetValue(*dictionary, key, NSNumber::numberWithDouble(c.stored));
    const Profile profile(dictionary, "p");
    EXPECT_DOUBLE_EQ(profile.multiTapDelayForButton(2), c.decoded);
    EXPECT_DOUBLE_EQ(profile.tapAndClickButtonSpeedForButton(3), c.decoded);
    // The timeout is taken as stored.
    EXPECT_DOUBLE_EQ(profile.tapAndClickTimeoutForButton(2), c.stored);
  }
  // Were the threshold 0, the first case would pass even if a stored 0 came back unreplaced.
  EXPECT_GT(KeyRepeatThreshold(), 0.0);
}

TEST(ProfileDecoding, KeysEncodingsAndScenariosOfTheDefaultProfile) {
  const Profile profile(Profile::DefaultProfile(), "Default");
  EXPECT_EQ(profile.profileName(), "Default");
  EXPECT_EQ(profile.commandKeyCode(), 0xFFE9u);
  EXPECT_EQ(profile.altKeyCode(), 0xFFE7u);
  EXPECT_EQ(profile.controlKeyCode(), 0xFFE3u);
  EXPECT_EQ(profile.shiftKeyCode(), 0xFFE1u);
  EXPECT_TRUE(profile.useServerNativeFormat());
  // Two places for the copy rectangle, then the eight encodings in order.
  ASSERT_EQ(profile.numberOfEnabledEncodings(), 10);
  // Places 2 to 9 hold these ids. The last id is itself 0, and so is the answer for index 10, one
  // past the end, so only numberOfEnabledEncodings tells where the list stops.
  const uint32_t order[] = {16, 7, 6, 8, 5, 4, 2, 0};
  for (unsigned i = 0; i < 8; ++i) EXPECT_EQ(profile.encodingAtIndex(2 + i), order[i]);
  EXPECT_EQ(profile.encodingAtIndex(10), 0u);
  EXPECT_EQ(profile.button2EmulationScenario(), 0);
  EXPECT_EQ(profile.button3EmulationScenario(), 1);
  EXPECT_EQ(profile.tapAndClickModifierForButton(2), 0x80000u);
  EXPECT_EQ(profile.tapAndClickModifierForButton(3), 0x20000u);
  EXPECT_EQ(profile.multiTapCountForButton(4), 0u);
}

TEST(ProfileDecoding, MoreEnabledEncodingsThanPlacesKeepTheFirstTwenty) {
  auto dictionary = Profile::DefaultProfile();
  auto encodings = NSMutableArray::make();
  // Ids 100 to 124 make 25 enabled entries, five more than fit. With EnableCopyRect off no places
  // go to the copy rectangle, so id 100 sits at index 0 and 119 at index 19, and 120 to 124 are
  // dropped.
  for (int id = 100; id < 125; ++id) {
    auto entry = NSMutableDictionary::make();
    SetValue(*entry, "ID", NSNumber::numberWithInteger(id));
    SetValue(*entry, "Enabled", NSNumber::numberWithBool(true));
    encodings->addObject(entry);
  }
  SetValue(*dictionary, "Encodings", encodings);
  SetValue(*dictionary, "EnableCopyRect", NSNumber::numberWithBool(false));
  const Profile profile(dictionary, "many");
  ASSERT_EQ(profile.numberOfEnabledEncodings(), 20);
  EXPECT_EQ(profile.encodingAtIndex(0), 100u);
  EXPECT_EQ(profile.encodingAtIndex(19), 119u);
}

TEST(ProfileDecoding, ModifierKeyIndicesPickFromTheKeySymbolTable) {
  // Indices 0 to 4 select a symbol; 5 and -1 lie outside the table and give 0. 65536 + 4 gives the
  // same symbol as 4, so the bits above the low 16 do not count.
  const std::pair<long long, uint32_t> cases[] = {{0, 0xFFE9}, {1, 0xFFE7}, {2, 0xFFE3},
                                                  {3, 0xFFE1}, {4, 0xFFEB}, {5, 0},
                                                  {-1, 0},     {65536 + 4, 0xFFEB}};
  for (const auto& [index, keysym] : cases) {
    auto dictionary = Profile::DefaultProfile();
    SetValue(*dictionary, "NewCommandKey", NSNumber::numberWithInteger(index));
    EXPECT_EQ(Profile(dictionary, "p").commandKeyCode(), keysym) << index;
  }
}

TEST_F(ProfileStore, TheEditorListsTheDefaultProfileFirst) {
  // The default profile's name sorts last, so an editor list that merely kept the sorted order
  // would fail below.
  Open(WithDefault("zz top", {{"beta", JsonDictionary(R"({"Encodings": []})")}, {"Alpha", JsonDictionary(R"({"Encodings": []})")}}));
  EXPECT_EQ(data->defaultProfileName(), "zz top");
  EXPECT_EQ(data->sortedKeyArray(), (std::vector<std::string>{"Alpha", "beta", "zz top"}));
  ProfileManager editor(data);
  EXPECT_EQ(editor.profileNames(), (std::vector<std::string>{"zz top", "Alpha", "beta"}));
  EXPECT_EQ(editor.selectedProfileName(), "zz top");
  EXPECT_EQ(editor.profileNamed("nobody")->profileName(), "zz top");
}

TEST_F(ProfileStore, DraggingAnEncodingInsertsItAtTheDropRow) {
  // dropRow counts rows as they are before the move. Id 6 starts at row 2; dropped at 5 it lands
  // before id 4, then the old row 5, and ends at index 4 once its own row closes up. Row 8 means
  // after the last entry. Rows 2 and 3 would leave it in place and 9 is past the end, so these
  // return false.
  const struct {
    size_t dropRow;
    bool moves;
    std::vector<int> order;
  } cases[] = {
      {0, true, {6, 16, 7, 8, 5, 4, 2, 0}},
      {5, true, {16, 7, 8, 5, 6, 4, 2, 0}},
      {8, true, {16, 7, 8, 5, 4, 2, 0, 6}},
      {2, false, {16, 7, 6, 8, 5, 4, 2, 0}},
      {3, false, {16, 7, 6, 8, 5, 4, 2, 0}},
      {9, false, {16, 7, 6, 8, 5, 4, 2, 0}},
  };
  for (const auto& c : cases) {
    Open(WithDefault("Default"));
    ProfileManager editor(data);
    EXPECT_EQ(editor.moveEncoding(2, c.dropRow), c.moves) << c.dropRow;
    EXPECT_EQ(editor.encodingOrder(), c.order) << c.dropRow;
  }
  // The move is stored.
  Open(WithDefault("Default"));
  ProfileManager editor(data);
  editor.moveEncoding(2, 0);
  // A second manager on the same preferences sees the new order, so it does not live only in the
  // editor or in data.
  ProfileDataManager reread(*prefs);
  EXPECT_EQ(IntegerIn(*ns_cast<NSDictionary>(ns_cast<NSArray>(reread.defaultProfile()->objectForKey("Encodings"))
                                                ->objectAtIndex(0)),
                      "ID"),
            6);
}

TEST_F(ProfileStore, ButtonsFollowTheNameField) {
  Open(WithDefault("Default", {{"work", JsonDictionary(R"({"Encodings": []})")}}));
  ProfileManager editor(data);
  // New needs a non-empty name that no profile has; Delete needs the name of an existing profile
  // other than the default.
  const struct {
    const char* field;
    bool newEnabled, deleteEnabled;
  } cases[] = {{"Default", false, false}, {"work", false, true}, {"home", true, false}, {"", false, false}};
  for (const auto& c : cases) {
    editor.setNameFieldText(c.field);
    EXPECT_EQ(editor.isNewButtonEnabled(), c.newEnabled) << c.field;
    EXPECT_EQ(editor.isDeleteButtonEnabled(), c.deleteEnabled) << c.field;
  }
}

TEST_F(ProfileStore, AddedProfilesAreCopiesWithoutTheDefaultMarkAndTheDefaultIsNeverDeleted) {
  Open(WithDefault("Default"));
  auto editor = std::make_shared<ProfileManager>(data);
  editor->setNameFieldText("home");
  editor->addProfile();
  EXPECT_EQ(editor->selectedProfileName(), "home");
  auto home = data->profileForKey("home");
  ASSERT_TRUE(home);
  EXPECT_FALSE(home->objectForKey("IsDefault"));
  EXPECT_NE(home, data->profileForKey("Default"));
  EXPECT_EQ(data->defaultProfileName(), "Default");

  // home was fetched before the toggle and is read after it, so the editor must be changing the
  // very dictionary the store handed out.
  editor->toggleEncodingEnabled(0);
  EXPECT_FALSE(BoolIn(*ns_cast<NSDictionary>(ns_cast<NSArray>(home->objectForKey("Encodings"))->objectAtIndex(0)),
                      "Enabled"));
  // The nested encoding entries must be copied too: if home shared them with Default, the toggle
  // would show here as well.
  EXPECT_TRUE(BoolIn(*ns_cast<NSDictionary>(
                         ns_cast<NSArray>(data->profileForKey("Default")->objectForKey("Encodings"))->objectAtIndex(0)),
                     "Enabled"));

  editor->deleteProfile();
  EXPECT_FALSE(data->profileForKey("home"));
  editor->deleteProfile();  // now the default one is selected
  EXPECT_TRUE(data->profileForKey("Default"));
  EXPECT_EQ(data->count(), 1u);
}

TEST_F(ProfileStore, WithoutADefaultProfileTheNameIsEmptyAndNothingAborts) {
  Open(JsonDictionary(R"({"a": {"Encodings": []}})"));
  // Having profiles is not enough: none here is marked as the default, so callers must test the
  // pointer before use.
  EXPECT_EQ(data->defaultProfileName(), "");
  EXPECT_FALSE(data->defaultProfile());
}

}  // namespace
}  // namespace vncviewer
