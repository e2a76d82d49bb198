// The record readers and layout helpers in process: what needs the clock hook, trees
// built without a parser, and the tables of the layout mode rules.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/WXmlParser.h"
#include "platform/clock.h"
#include "tests/support/TextLogRecorder.h"
#include "windows/client/meetingcore/AVParamRecords.h"
#include "windows/client/meetingcore/ChatRecords.h"
#include "windows/client/meetingcore/LayoutRecords.h"
#include "windows/client/meetingcore/RecordLog.h"
#include "windows/client/meetingcore/RolePermissionRecords.h"
#include "windows/client/meetingcore/RoomLoginRecords.h"

// Inside the records' namespace, so that their names win over the conference core's
// global records of the same names in a unity batch.
namespace meetingcore::record_readers_test {
namespace {

// Runs the record readers, the layout rules and the record copies directly on trees and structs
// built in memory. Child appends an element, gives it a val attribute if there is a value, and
// returns it so that calls can be nested into a tree. A test then calls a reader or helper and
// compares the fields of the result. Targets are often filled beforehand with odd values, which
// separates a field that was written from one left alone. The frozen clock and the record log
// outlive a test, so the tests that set them put them back.
TiXmlElement* Child(TiXmlElement* parent, const char* name, const char* value = nullptr) {
  // InsertEndChild stores a clone of the temporary and returns the stored node. The parent owns
  // it, so the returned pointer is good only as long as the parent's tree lives.
  TiXmlElement* e = parent->InsertEndChild(TiXmlElement(name))->ToElement();
  if (value) e->SetAttribute("val", value);
  return e;
}

TEST(RoomInfoReader, StartTimeIsNowLessTheServersElapsedTime) {
  // The expected values are computed from now before the reader runs. With a running clock, a
  // second that ended between the two would put the results off by one.
  platform::FreezeClockForTest();
  const int64_t now = int64_t(platform::WallUs() / 1000000u);
  // For 1000 and 1600 the elapsed time is 600, so the start is now - 600. If either time is
  // missing the start is now itself. In the wrapped row -2147483000 - 2147483000 is -4294966000,
  // and adding 2^32 gives 1296.
  struct Case {
    const char* start;
    const char* current;
    int64_t expected;
  } cases[] = {
      {"1000", "1600", now - 600},
      {"1000", nullptr, now},
      {nullptr, "1600", now},
      // A server clock that wrapped still gives the elapsed time.
      {"2147483000", "-2147483000", now - 1296},
  };
  for (const Case& c : cases) {
    TiXmlElement room("RoomInfo");
    if (c.start) Child(&room, "StartTime", c.start);
    if (c.current) Child(&room, "CurTime", c.current);
    RoomInfo info;
    RoomConfig config;
    ParseRoomInfo(&room, &info, &config);
    EXPECT_EQ(info.tmStartTime, c.expected) << (c.start ? c.start : "-") << " " << (c.current ? c.current : "-");
  }
  // The loop uses EXPECT and not ASSERT, so a mismatch does not leave the function early and this
  // line still gives the running clock back to later tests.
  platform::ResetClockForTest();
}

// A null element must end the readers before they write anything: 5 and 1 survive in the filled
// records, and the user record still shows its constructed values, 0 and 1000.
TEST(RoomInfoReader, MissingElementLeavesTheCallersRecords) {
  RoomInfo info;
  info.nCompanyID = 5;
  RoomConfig config;
  config.nVideoWidth = 1;
  ParseRoomInfo(nullptr, &info, &config);
  EXPECT_EQ(info.nCompanyID, 5);
  EXPECT_EQ(config.nVideoWidth, 1);
  RoomUserInfo user;
  ParseUserInfo(nullptr, &user);
  EXPECT_EQ(user.nBuyServer, 0);
  EXPECT_EQ(user.detail.dwSeatList, 1000u);
}

// The tree does hold a size and a codec, so 9 and 11 can only survive because the reader stops
// after a switch of 0, not because there was nothing to read.
TEST(VideoSettingReader, UnusedSettingChangesOnlyItsSwitch) {
  TiXmlElement av("AVSetting");
  Child(&av, "UseSetting", "0");
  Child(&av, "VideoSize", "8");
  Child(&av, "VideoCodec", "3");
  RoomDefaultAVConfig config;
  config.bUseSetting = 1;
  config.nVideoCodec = 9;
  config.nVideoWidth = 11;
  ParseVideoSetting(&av, &config);
  EXPECT_EQ(config.bUseSetting, 0);
  EXPECT_EQ(config.nVideoCodec, 9);
  EXPECT_EQ(config.nVideoWidth, 11);
  Child(&av, "UseSetting", "1");  // a second child: the first one counts
  // The codec would become 3 if the later UseSetting of 1 were taken; 9 shows that the switch was
  // read as 0 again.
  ParseVideoSetting(&av, &config);
  EXPECT_EQ(config.nVideoCodec, 9);
}

// The engine's name table as the meeting core keeps it: names in the order first met.
class TestNames : public IRolePermissionIndex {
 public:
  explicit TestNames(std::vector<std::wstring> known) : m_names(std::move(known)) {}
  // Looks the name up first and appends it on a miss. Entries are only added at the end, so an
  // index once handed out stays valid for the life of the object.
  int32_t GetRolePermissionIndex(const std::wstring& name) override {
    for (size_t i = 0; i < m_names.size(); ++i)
      if (m_names[i] == name) return int32_t(i);
    m_names.push_back(name);
    return int32_t(m_names.size() - 1);
  }

 private:
  std::vector<std::wstring> m_names;
};

// The names start as A, Known and B with indexes 0 to 2. Known is therefore found at 1, while
// Fresh is not in the list and is appended at 3.
TEST(RolePermissionReader, NewNamesTakeTheNextIndexOfTheEngine) {
  TiXmlElement cmd("cmd");
  TiXmlElement* role = Child(&cmd, "Role");
  Child(role, "RoleCode", "chair");
  TiXmlElement* permissions = Child(role, "Permissions");
  Child(permissions, "Known", "1");
  Child(permissions, "Fresh", "1");
  TestNames names({L"A", L"Known", L"B"});
  std::list<RoleInfo> roles;
  RolePermissionTable table;
  // False does not mean failure here: the roles and the table are filled all the same, as the
  // checks below rely on.
  EXPECT_FALSE(ParseRolePermission(&cmd, &roles, &table, &names));
  // The size is checked before the lookups with [], which on a standard map would add a missing
  // name and so hide that it was absent.
  ASSERT_EQ(table.size(), 2u);
  EXPECT_EQ(table[L"Known"].nIndex, 1);
  EXPECT_EQ(table[L"Fresh"].nIndex, 3);
  // A node met again keeps its index and parent.
  TiXmlElement again("cmd");
  TiXmlElement* second = Child(&again, "Role");
  Child(second, "RoleCode", "guest");
  Child(Child(Child(second, "Permissions"), "Other", "1"), "Fresh", "1");
  EXPECT_FALSE(ParseRolePermission(&again, &roles, &table, &names));
  EXPECT_EQ(table[L"Fresh"].nIndex, 3);
  // Fresh now sits below Other, yet its parent stays empty, as recorded when it was first met at
  // the top level.
  EXPECT_EQ(table[L"Fresh"].strParentCode, L"");
  // The second call adds to the same list, so back() is the guest role. Its set is flat: a nested
  // permission stands beside the one above it.
  EXPECT_EQ(roles.back().setPermission, (std::set<std::wstring>{L"Other", L"Fresh"}));
  EXPECT_FALSE(ParseRolePermission(&cmd, &roles, nullptr, &names));
}

TEST(RolePermissionReader, TreeIsReadToSixtyFourLevelsAndTheRestLogged) {
  TiXmlElement cmd("cmd");
  TiXmlElement* role = Child(&cmd, "Role");
  Child(role, "RoleCode", "deep");
  TiXmlElement* level = Child(role, "Permissions");
  // Builds one chain, P0 to P199, each the child of the one before. The Permissions element itself
  // does not count as a level, so P0 is level 1 and P63 is level 64.
  for (int i = 0; i < 200; ++i) level = Child(level, ("P" + std::to_string(i)).c_str(), "1");
  // Fifty more permissions on the last level read, each with one below it: fifty-one
  // subtrees left out still make one log line.
  TiXmlElement* last = role->FirstChildElement("Permissions");
  // Takes 63 steps down from Permissions and ends on P62. The Q elements added to it next are
  // siblings of P63 on level 64, and each R lies on level 65.
  for (int i = 0; i < kMaxPermissionDepth - 1; ++i) last = last->FirstChildElement();
  for (int i = 0; i < 50; ++i) Child(Child(last, ("Q" + std::to_string(i)).c_str(), "1"), "R", "1");
  TestNames names({});
  std::list<RoleInfo> roles;
  RolePermissionTable table;
  testsupport::TextLogRecorder log;
  SetRecordLog(&log);
  ParseRolePermission(&cmd, &roles, &table, &names);
  // The recorder is a local object, so the log pointer is cleared before it goes out of scope, and
  // ahead of the ASSERT, which may return early.
  SetRecordLog(nullptr);
  ASSERT_EQ(roles.size(), 1u);
  // 64 + 50 = 114 names: P0 to P63 and Q0 to Q49. P64 and the fifty R elements are the fifty-one
  // subtrees left out.
  EXPECT_EQ(roles.front().setPermission.size(), size_t(kMaxPermissionDepth + 50));
  EXPECT_EQ(table.count(L"P63"), 1u);
  EXPECT_EQ(table.count(L"Q49"), 1u);
  EXPECT_EQ(table.count(L"R"), 0u);
  EXPECT_EQ(table.count(L"P64"), 0u);
  EXPECT_EQ(table[L"P63"].strParentCode, L"P62");
  EXPECT_EQ(log.Lines().size(), 1u);
  EXPECT_EQ(log.CountContaining("left out"), 1u);
}

// Tests the bound from its other side: the chain ends at P63. The one element on level 65 has the
// value 0, so the reader must look at the value before it reports a loss.
TEST(RolePermissionReader, TreeOfExactlySixtyFourLevelsIsReadWholeWithoutALogLine) {
  TiXmlElement cmd("cmd");
  TiXmlElement* role = Child(&cmd, "Role");
  Child(role, "RoleCode", "deep");
  TiXmlElement* level = Child(role, "Permissions");
  for (int i = 0; i < kMaxPermissionDepth; ++i) level = Child(level, ("P" + std::to_string(i)).c_str(), "1");
  Child(level, "Refused", "0");  // below the bound, but not granted: nothing left out
  TestNames names({});
  std::list<RoleInfo> roles;
  RolePermissionTable table;
  testsupport::TextLogRecorder log;
  SetRecordLog(&log);
  ParseRolePermission(&cmd, &roles, &table, &names);
  SetRecordLog(nullptr);
  ASSERT_EQ(roles.size(), 1u);
  EXPECT_EQ(roles.front().setPermission.size(), size_t(kMaxPermissionDepth));
  EXPECT_TRUE(log.Lines().empty());
}

// The limit is neither bytes nor characters. Fifteen emoji and a "b" are 61 bytes and 16
// characters but 15 * 2 + 1 = 31 units, and are kept; sixteen emoji are 32 units, and the entry is
// dropped whole, not shortened.
TEST(RolePermissionReader, NamesCountUtf16UnitsUpToThirtyOne) {
  struct Case {
    std::string name;
    bool kept;
  } cases[] = {
      {std::string(31, 'a'), true},
      {std::string(32, 'a'), false},
      // 15 characters of two units each and one of one: 31 units.
      {std::string(15 * 4, '\0') + "b", true},
      {std::string(16 * 4, '\0'), false},
  };
  for (Case& c : cases) {
    // Overwrites each group of four zero bytes with the four UTF-8 bytes of one emoji, so the
    // length stays the same and the step of 4 stays aligned. It stops at the first byte that is
    // not zero, which leaves the "a" names and the final "b" alone.
    for (size_t i = 0; i + 4 <= c.name.size() && c.name[i] == '\0'; i += 4) c.name.replace(i, 4, "\xF0\x9F\x98\x80");
    TiXmlElement list("UserPermission");
    Child(&list, c.name.c_str(), "1");
    PermissionList read;
    ReadStringListXml(&list, &read);
    EXPECT_EQ(read.size(), c.kept ? 1u : 0u) << c.name;
  }
}

// The limit counts UTF-16 units, while chars counts wchar_t, here one for each code point. So 1020
// letters and an emoji are 1022 units and arrive as 1021 wide characters; one more letter makes
// 1023 units, and the text arrives empty, not cut.
TEST(StringValueW, TextsOfMoreThan1022UnitsArriveEmpty) {
  struct Case {
    std::string text;
    size_t chars;  // 0: empty
  } cases[] = {
      {std::string(1022, 'x'), 1022},
      {std::string(1023, 'x'), 0},
      {std::string(1020, 'x') + "\xF0\x9F\x98\x80", 1021},  // 1022 units
      {std::string(1021, 'x') + "\xF0\x9F\x98\x80", 0},     // 1023 units
      {"\xC3\x28", 0},                                       // malformed
      {"\xED\xA0\x80", 0},                                   // a lone surrogate
  };
  for (const Case& c : cases) {
    TiXmlElement cmd("cmd");
    Child(&cmd, "Name", c.text.c_str());
    // Filled beforehand because the function must clear the output when it returns false; a caller
    // never sees an old value after a failure.
    std::wstring out = L"stale";
    EXPECT_EQ(WXmlParser_GetStringValueW(&cmd, "Name", &out), c.chars > 0);
    EXPECT_EQ(out.size(), c.chars);
  }
  std::wstring out = L"stale";
  TiXmlElement cmd("cmd");
  EXPECT_FALSE(WXmlParser_GetStringValueW(&cmd, "Missing", &out));
  EXPECT_TRUE(out.empty());
}

// The field has room for 31 units and a terminator. Thirty letters and a pair need 32 units, and
// cutting at 31 would leave half a pair, so the name ends after 30. With 29 letters the pair fits
// exactly.
TEST(ChatFontRecord, FaceNameIsCutWithoutSplittingAPair) {
  ChatFont font;
  font.SetFaceName(std::wstring(30, L'a') + L"\U0001F600");  // would need 32 units
  EXPECT_EQ(font.FaceName(), std::wstring(30, L'a'));
  EXPECT_EQ(font.lfFaceName[30], 0);
  font.SetFaceName(std::wstring(29, L'a') + L"\U0001F600");
  EXPECT_EQ(font.FaceName(), std::wstring(29, L'a') + L"\U0001F600");
  EXPECT_EQ(font.lfFaceName[31], 0);
}

// Sends one record through the writer and the reader. The receiving record starts with values that
// differ from the sender's, 5 against 9 and -1 against 4, so a field that is carried, cleared or
// left alone gives three different results.
TEST(VideoParamRecord, BeautyLevelIsNotCarried) {
  VideoParam sent;
  sent.nBeautyLevel = 4;
  sent.nVideoModal = 1;
  sent.nHeight = 720;
  sent.nSpare12 = 9;
  TiXmlElement cmd("cmd");
  WriteVideoParamXml(&cmd, sent);
  VideoParam read;
  read.nSpare12 = 5;
  read.nBeautyLevel = -1;
  ReadVideoParamXml(&cmd, &read);
  EXPECT_EQ(read.nBeautyLevel, -1) << "not written, so the reader's own value stands";
  EXPECT_EQ(read.nHeight, 720);
  EXPECT_EQ(read.nVideoModal, 1);
  EXPECT_EQ(read.nRemoteSet, 1);
  EXPECT_EQ(read.nSpare12, 5);  // not carried, left as it was
}

LayoutScreen ScreenWithFull(std::vector<uint8_t> full) {
  LayoutScreen s;
  s.vecFullArea = std::move(full);
  // The rule under test sets 1, 2 or 3 in these cases, so a 7 afterwards means that the mode was
  // not touched.
  s.nLayoutMode = 7;
  return s;
}

// A single area 1 gives mode 2 and relay 3, a single area 2 gives mode 3 and relay 4, and another
// single id gives mode 1. Two entries give mode 1 and relay 3 even if they are equal; three fall
// back to relay 4. An empty list keeps the mode but still sets relay 4.
TEST(LayoutModeRules, UpdateLayoutModeFromFull) {
  struct Case {
    std::vector<uint8_t> full;
    int32_t mode;
    int32_t relay;
  } cases[] = {
      {{}, 7, 4}, {{1}, 2, 3}, {{2}, 3, 4}, {{5}, 1, 4}, {{1, 2}, 1, 3}, {{2, 2}, 1, 3}, {{1, 2, 1}, 1, 4},
  };
  for (const Case& c : cases) {
    LayoutScreen s = ScreenWithFull(c.full);
    UpdateLayoutModeFromFull(&s);
    EXPECT_EQ(s.nLayoutMode, c.mode) << c.full.size();
    EXPECT_EQ(s.area2.nUserData, c.relay) << c.full.size();
  }
}

// With full 1 the mode is kept and picks the areas: 1 gives both, 3 gives area 2, and 2 and 5 give
// area 1. Full 2 and 3 force that mode whatever was passed in. Full 4 and 5 give mode 1 with both
// areas and differ only in the style. Full 0 and 6 change nothing, so 7, 9 and the empty list
// remain.
TEST(LayoutModeRules, SetLayoutModeAndFull) {
  struct Case {
    int32_t mode, full;
    int32_t layoutMode, style;
    std::vector<uint8_t> ids;
  } cases[] = {
      {1, 1, 1, 0, {1, 2}}, {3, 1, 3, 0, {2}},   {2, 1, 2, 0, {1}},    {5, 1, 5, 0, {1}}, {3, 2, 2, 0, {1}},
      {1, 3, 3, 0, {2}},    {2, 4, 1, 3, {1, 2}}, {3, 5, 1, 0, {1, 2}}, {2, 0, 7, 9, {}},  {2, 6, 7, 9, {}},
  };
  for (const Case& c : cases) {
    LayoutScreen s;
    s.nLayoutMode = 7;
    s.nFullStyle = 9;
    SetLayoutModeAndFull(&s, c.mode, c.full);
    EXPECT_EQ(s.nLayoutMode, c.layoutMode) << c.mode << "/" << c.full;
    EXPECT_EQ(s.nFullStyle, c.style) << c.mode << "/" << c.full;
    EXPECT_EQ(s.vecFullArea, c.ids) << c.mode << "/" << c.full;
  }
}

LayoutItem Video(uint8_t pos, int32_t user) { return LayoutItem{pos, kLayoutVideoType, user, 1}; }

// Screen 0 lists its videos out of order. They are sorted by position and numbered anew, so
// positions 0 and 2 become 0 and 1, and the video of screen 1 follows at 2 although it was at 0 on
// its own screen.
TEST(LayoutMerge, VideoFullScreensMergeIntoOneNormalScreen) {
  std::map<uint8_t, LayoutScreen> screens;
  screens[0].nLayoutMode = 2;
  screens[0].area2.lsItem = {Video(2, 20), Video(0, 10)};
  screens[1].bScreenID = 1;
  screens[1].area2.lsItem = {Video(0, 30)};
  LayoutScreen merged;
  MeetingLayoutInfo::MergeScreen(screens, &merged);
  EXPECT_EQ(merged.nLayoutMode, 1);
  EXPECT_EQ(merged.area2.nUserData, 0);
  std::vector<std::pair<int, int>> videos;
  for (const LayoutItem& v : merged.area2.lsItem) videos.emplace_back(v.bPos, v.nData);
  EXPECT_EQ(videos, (std::vector<std::pair<int, int>>{{0, 10}, {1, 20}, {2, 30}}));
}

// A lone screen keeps its mode and video positions, but its id becomes 0. The active data changes
// from an index into the list to the data of that item: index 1 selects the second item, 52.
TEST(LayoutMerge, SingleOrNormalScreenIsCopiedWithItsActiveDataResolved) {
  std::map<uint8_t, LayoutScreen> screens;
  screens[3].bScreenID = 3;
  screens[3].nLayoutMode = 2;
  screens[3].area1.lsItem = {LayoutItem{0, 1, 51, 0}, LayoutItem{1, 1, 52, 0}};
  screens[3].area1.nUserData = 1;
  screens[3].area2.lsItem = {Video(4, 20)};
  LayoutScreen merged;
  merged.area1.lsItem = {LayoutItem{0, 1, 99, 0}};
  MeetingLayoutInfo::MergeScreen(screens, &merged);
  EXPECT_EQ(merged.bScreenID, 0);
  EXPECT_EQ(merged.nLayoutMode, 2);
  EXPECT_EQ(merged.area1.nUserData, 52);
  ASSERT_EQ(merged.area1.lsItem.size(), 1u);  // the target's data list stays
  EXPECT_EQ(merged.area2.lsItem.front().bPos, 4);
  screens[3].area1.nUserData = 5;  // past the list
  MeetingLayoutInfo::MergeScreen(screens, &merged);
  // Index 5 has no item in a list of two, so the value becomes 1 and not the 52 left by the merge
  // before.
  EXPECT_EQ(merged.area1.nUserData, 1);
  LayoutScreen untouched;
  untouched.nLayoutMode = 3;
  // With no screens at all the target is left as it was.
  MeetingLayoutInfo::MergeScreen({}, &untouched);
  EXPECT_EQ(untouched.nLayoutMode, 3);
}

// Here the copy is changed and the source is checked, once for each kind of nesting: a plain
// string, a map inside a member struct, and a map of records.
TEST(RoomUserRecord, CopyIsIndependentOfItsSource) {
  RoomUserInfo source;
  source.strName = L"Ana";
  source.audioChannel.mapAudioSource[1] = 7;
  source.mapVideoChannel[1].strName = L"cam";
  RoomUserInfo copy = source;
  copy.strName = L"Bo";
  copy.audioChannel.mapAudioSource[1] = 8;
  copy.mapVideoChannel[1].strName = L"other";
  EXPECT_EQ(source.strName, L"Ana");
  EXPECT_EQ(source.audioChannel.mapAudioSource[1], 7u);
  EXPECT_EQ(source.mapVideoChannel[1].strName, L"cam");
  GroupRoomInfo group;
  EXPECT_EQ(group.nMaxUserCount, -1);
  EXPECT_EQ(group.bEnableJoin, 1);
  EXPECT_EQ(group.bEnableLeave, 1);
}

}  // namespace
}  // namespace meetingcore::record_readers_test
