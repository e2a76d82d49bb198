// The reply conversions: every reply fixture the parsers read, converted and printed
// from the property tables, against its golden JSON; then the rules a golden file does
// not show on its own (empty texts, emptied and appended lists, a deep department
// tree, a long wide name).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/JsonValues.h"
#include "tests/support/FrontModelReaders.h"
#include "tests/support/TempDir.h"
#include "ui/app/front/FrontConversions.h"
#include "ui/app/front/ModelPropertyTree.h"

namespace {

namespace mm = meetingmanager;

// The fixture name serves twice: it is the file stem of the reply under replies/ and of the golden
// under front_models/, so one row ties an input to its expected output. The kind is passed to
// ReadFrontModel as it stands.
struct FixtureCase {
  const char* fixture;
  const char* kind;  // FrontModelReaders.h
};

// Kinds repeat so that one reader meets several shapes of reply, such as room_list and
// room_list_object. A new row needs both its reply and its golden file.
const FixtureCase kFixtures[] = {
    {"envelope_ok", "RespondInfo"},
    {"envelope_code_as_string", "RespondInfo"},
    {"envelope_invalid_utf8", "RespondInfo"},
    {"envelope_nested_too_deep", "RespondInfo"},
    {"envelope_not_json", "RespondInfo"},
    {"envelope_without_message", "RespondInfo"},
    {"envelope_error_info", "ErrorInfo"},
    {"envelope_oauth_error", "ErrorInfo"},
    {"dept_list", "DeptList"},
    {"dept_list_without_name", "DeptList"},
    {"group_list", "GroupList"},
    {"instant_room_detail", "InstantRoomDetailInfo"},
    {"instant_room_detail_without_invite", "InstantRoomDetailInfo"},
    {"instant_room_list_array", "InstantRoomList"},
    {"instant_room_list_object", "InstantRoomList"},
    {"join_meeting_info", "JoinMeetingInfo"},
    {"online_user_list", "OnlineUserList"},
    {"online_user_list_object", "OnlineUserList"},
    {"paas_auth_info", "PaasAuthInfo"},
    {"paas_auth_info_without_token", "PaasAuthInfo"},
    {"page_record_file_list", "PageRecordFileList"},
    {"page_user_list", "PageUserList"},
    {"page_user_list_without_items", "PageUserList"},
    {"room_list", "RoomList"},
    {"room_list_object", "RoomList"},
    {"room_list_without_total", "RoomList"},
    {"room_sample_info", "RoomSampleInfo"},
    {"room_sample_info_absent", "RoomSampleInfo"},
    {"schedule_list", "ScheduleList"},
    {"schedule_list_without_result", "ScheduleList"},
    {"user_function", "UserFunction"},
    {"user_info", "UserInfo"},
    {"user_info_absent", "UserInfo"},
    {"user_info_wide", "UserInfo"},
    {"user_info_without_sex", "UserInfo"},
};

// Compared as decoded values, so key order and spacing of the golden file do not count.
TEST(FrontConversions, EveryReplyFixturePrintsAsItsGoldenModel) {
  const std::string data = CORVA_TEST_DATA;
  // Only the presence of the variable counts: set to an empty text it still switches writing on.
  const bool write = std::getenv("CORVA_WRITE_GOLDEN") != nullptr;
  for (const FixtureCase& c : kFixtures) {
    SCOPED_TRACE(c.fixture);
    const std::string actual = ModelPropertyJson(testsupport::ReadFrontModel(c.kind, testsupport::ReadFile(data + "/replies/" + c.fixture + ".json")));
    const std::string goldenPath = data + "/front_models/" + c.fixture + ".json";
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the next one reads the same path back.
    if (write) std::ofstream(goldenPath) << actual << "\n";
    Id golden = jsonvalues::DecodeText(testsupport::ReadFile(goldenPath));
    // A golden that cannot be decoded ends the whole test here, so the rows after it are not run.
    // A mismatch below is only an EXPECT, and the loop goes on to the next fixture.
    ASSERT_TRUE(golden) << "no golden file " << goldenPath << "; the model prints as\n" << actual;
    EXPECT_EQ(jsonvalues::EncodeText(jsonvalues::DecodeText(actual).get()), jsonvalues::EncodeText(golden.get()))
        << actual;
  }
}

// The two helpers are tried first on a bare string, then through one whole-record conversion each.
// ConvertUserInfo shows the keep-if-empty rule on userName, ConvertOnlineUserInfo the overwrite
// rule on name.
TEST(FrontConversions, EmptyTextKeepsTheModelsTextAndEmptyWideTextEmptiesIt) {
  struct Case {
    const char* name;
    std::function<void(NSMutableString*)> convert;
    const char* expected;
  } cases[] = {
      {"empty text", [](NSMutableString* s) { StdStringToNSStringIfNotEmpty("", s); }, "before"},
      {"text", [](NSMutableString* s) { StdStringToNSStringIfNotEmpty("新", s); }, "新"},
      {"empty wide text", [](NSMutableString* s) { WideStringToMutableString(L"", s); }, ""},
      {"wide text", [](NSMutableString* s) { WideStringToMutableString(L"Ünï", s); }, "Ünï"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a fresh string holding "before", so the first row proves the old text
    // survived and not merely that the result is non-empty.
    auto target = NSMutableString::make("before");
    c.convert(target.get());
    EXPECT_EQ(target->utf8(), c.expected);
  }

  mm::UserInfo user;  // every text empty
  // The one field that is not at its default shows that the conversion did run: without userId
  // arriving as 9, a kept name could also mean that nothing was converted.
  user.userId = 9;
  TagUserInfoObj model;
  model.userName->setString("kept");
  ASSERT_TRUE(ConvertUserInfo(user, &model));
  EXPECT_EQ(model.userName->utf8(), "kept");
  EXPECT_EQ(model.userId, 9);

  mm::OnlineUserInfo contact;  // every wide text empty
  TagOnlineUserInfoObj contactModel;
  // Here the old text has to go: an empty wide text in the record overwrites "old" with "", where
  // ConvertUserInfo above left "kept" alone.
  contactModel.name->setString("old");
  ASSERT_TRUE(ConvertOnlineUserInfo(contact, &contactModel));
  EXPECT_EQ(contactModel.name->utf8(), "");
}

// The bool result is how these functions report a missing object; they must return and not
// dereference it. In the last call the nil is the source, because ConvertProductLogParam goes from
// the model to the record. Its record is a temporary that lives until the end of the statement,
// long enough for the call.
TEST(FrontConversions, NilTargetAnswersFalse) {
  EXPECT_FALSE(StdStringToNSStringIfNotEmpty("x", nullptr));
  EXPECT_FALSE(WideStringToMutableString(L"x", nullptr));
  EXPECT_FALSE(UIntVectorToNSArray({1}, nullptr));
  EXPECT_FALSE(ConvertRoomList(mm::RoomList{}, nullptr));
  EXPECT_FALSE(ConvertDeptList(mm::DeptList{}, nullptr));
  EXPECT_FALSE(ConvertProductLogParam(nullptr, *std::make_unique<mm::ProductLogParam>()));
}

// Converting the same record twice into one model shows which lists start afresh.
TEST(FrontConversions, SomeListsAreEmptiedBeforeFillingAndTheOthersAppended) {
  // Each function builds its own record and model, so no row sees the leavings of another. A count
  // equal to the record's length means the list was emptied first, and double that means it was
  // appended to: two rooms give 2, two online users give 4.
  struct Case {
    const char* name;
    std::function<size_t()> countAfterTwoConversions;
    size_t expected;
  } cases[] = {
      {"roomList", [] {
         mm::RoomList r;
         r.roomList.resize(2);
         TagRoomListObj m;
         ConvertRoomList(r, &m);
         ConvertRoomList(r, &m);
         return m.roomList->count();
       }, 2},
      {"errInfo", [] {
         mm::RespondErrorInfo r;
         r.errInfo = {{"error", "a"}, {"error_description", "b"}};
         TagRespondErrorInfoObj m;
         ConvertRespondErrorInfo(r, &m);
         ConvertRespondErrorInfo(r, &m);
         return m.errInfo->count();
       }, 2},
      {"userFunction", [] {
         mm::UserFunction r;
         // The empty text is an entry like the other one: the expected 2 would be 1 if empty texts
         // were dropped.
         r.userFunction = {"meeting_now", ""};
         TagUserFunctionObj m;
         ConvertUserFunction(r, &m);
         ConvertUserFunction(r, &m);
         return m.userFunction->count();
       }, 2},
      {"UIntVectorToNSArray", [] {
         auto a = NSMutableArray::make();
         UIntVectorToNSArray({1, 2, 3}, a.get());
         UIntVectorToNSArray({1, 2, 3}, a.get());
         return a->count();
       }, 3},
      {"userList of an online list", [] {
         mm::OnlineUserList r;
         r.userList.resize(2);
         TagOnlineUserListObj m;
         ConvertOnlineUserList(r, &m);
         ConvertOnlineUserList(r, &m);
         return m.userList->count();
       }, 4},
      {"groupList", [] {
         mm::GroupList r;
         r.groupList.resize(1);
         TagGroupListObj m;
         ConvertGroupList(r, &m);
         ConvertGroupList(r, &m);
         return m.groupList->count();
       }, 2},
      {"scheduleList", [] {
         mm::ScheduleList r;
         r.scheduleList.resize(3);
         TagScheduleListObj m;
         ConvertScheduleList(r, &m);
         ConvertScheduleList(r, &m);
         return m.scheduleList->count();
       }, 6},
      {"recordFileInfoList", [] {
         mm::PageRecordFileList r;
         r.recordFileInfoList.resize(1);
         TagPageRecordFileListObj m;
         ConvertPageRecordFileList(r, &m);
         ConvertPageRecordFileList(r, &m);
         return m.recordFileInfoList->count();
       }, 2},
      {"terminalInfo keys", [] {
         mm::PaasAuthInfo r;
         // Entries are kept by key, so a second conversion of PC lands on the same key. The 1
         // therefore does not by itself tell whether the dictionary was emptied first.
         r.terminalInfo = {{"PC", 1}};
         TagPaasAuthInfoObj m;
         ConvertPaasAuthInfo(r, &m);
         ConvertPaasAuthInfo(r, &m);
         return m.terminalInfo->count();
       }, 1},
      {"NSNumberArrayToIntVector", [] {
         // This goes the other way, from array to vector, and converts once. The 7 already in the
         // vector stays and 5 and -1 follow it, which makes 3; a vector cleared first would hold
         // 2.
         auto a = NSArray::with({NSNumber::numberWithInteger(5), NSNumber::numberWithInteger(-1)});
         std::vector<int32_t> v{7};
         NSNumberArrayToIntVector(a.get(), v);
         return v.size();
       }, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.countAfterTwoConversions(), c.expected);
  }
}

// The tree is root 1 with children 10 and 11, which have one leaf each, 100 and 101.
TEST(FrontConversions, DepartmentTreeThreeLevelsDeepKeepsItsOrder) {
  mm::DeptList list;
  list.root.depId = 1;
  list.root.depName = L"根";
  for (int i = 0; i < 2; ++i) {
    mm::DeptNode child;
    child.depId = 10 + i;
    child.parentDepId = 1;
    child.depName = i == 0 ? L"A" : L"B";
    mm::DeptNode grandchild;
    grandchild.depId = 100 + i;
    grandchild.parentDepId = child.depId;
    grandchild.depName = L"leaf";
    // push_back stores a copy, so the leaf must be in the child before the child is added to the
    // root; a later change to the local child would not reach the tree.
    child.subDepartments.push_back(grandchild);
    list.root.subDepartments.push_back(child);
  }
  TagDeptListObj model;
  ASSERT_TRUE(ConvertDeptList(list, &model));
  // No total is set on the record above, so 5 has to come from the nodes themselves, root
  // included: 1 + 2 + 2.
  EXPECT_EQ(model.totalCount, 5);
  EXPECT_EQ(model.root->data->name->utf8(), "根");
  ASSERT_EQ(model.root->children->count(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    auto child = ns_cast<TagDeptNodeObj>(model.root->children->objectAtIndex(i));
    ASSERT_TRUE(child);
    EXPECT_EQ(child->data->deptID, 10 + static_cast<int64_t>(i));
    EXPECT_EQ(child->data->parentID, 1);
    ASSERT_EQ(child->children->count(), 1u);
    auto leaf = ns_cast<TagDeptNodeObj>(child->children->objectAtIndex(0));
    ASSERT_TRUE(leaf);
    EXPECT_EQ(leaf->data->deptID, 100 + static_cast<int64_t>(i));
    // The leaf is checked against its own branch, so 100 must sit under 10 and 101 under 11;
    // leaves attached to the wrong child would fail here.
    EXPECT_EQ(leaf->data->parentID, child->data->deptID);
    // A leaf still carries a children array, which is empty and not nil, so code walking the tree
    // can ask for its count without a check.
    EXPECT_EQ(leaf->children->count(), 0u);
  }
}

// 300 CJK characters are 900 UTF-8 bytes: a 256-byte buffer would keep 85 and split the 86th.
TEST(FrontConversions, LongCjkNameComesThroughWhole) {
  std::wstring wide;
  std::string utf8;
  for (int i = 0; i < 300; ++i) {
    // The code points run from 0x4E00 to 0x4F2B, so each fits in a single wchar_t whether that
    // type has 16 or 32 bits.
    wide += static_cast<wchar_t>(0x4E00 + i);
    const uint32_t c = 0x4E00 + i;
    // The expected bytes are built by hand so that they do not depend on the conversion under
    // test. The three-byte form holds for 0x0800 to 0xFFFF outside the surrogates: 0x4E00 gives
    // 0xE4, 0xB8, 0x80.
    utf8 += static_cast<char>(0xE0 | (c >> 12));
    utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    utf8 += static_cast<char>(0x80 | (c & 0x3F));
  }
  mm::OnlineUserInfo user;
  user.name = wide;
  TagOnlineUserInfoObj model;
  ASSERT_TRUE(ConvertOnlineUserInfo(user, &model));
  EXPECT_EQ(model.name->utf8(), utf8);
  EXPECT_EQ(model.name->utf8().size(), 900u);
}

// The values differ from field to field, so two fields exchanged in the conversion would show up
// as well as one left out.
TEST(FrontConversions, ProductLogParameterCarriesEveryField) {
  TagProductLogParamObj log;
  log.userId = 7;
  log.roomId = 8;
  log.logType = 3;
  log.userName->setString("u");
  log.productName->setString("p");
  log.productVersion->setString("1.2");
  log.devId->setString("d");
  log.displayName->setString("显示");
  log.downloadUrl->setString("https://127.0.0.1/x");
  log.logName = nullptr;  // a nil text leaves the field empty
  log.createTime->setString("2026-01-01");
  mm::ProductLogParam record;
  ASSERT_TRUE(ConvertProductLogParam(&log, record));
  EXPECT_EQ(record.userId, 7);
  EXPECT_EQ(record.roomId, 8);
  EXPECT_EQ(record.logType, 3);
  // Joining the four texts checks them in one comparison: "u", "p", "1.2" and "d" give "up1.2d",
  // and swapping any two changes the result.
  EXPECT_EQ(record.userName + record.productName + record.productVersion + record.devId, "up1.2d");
  EXPECT_EQ(record.displayName, "显示");
  EXPECT_EQ(record.downloadUrl, "https://127.0.0.1/x");
  EXPECT_EQ(record.logName, "");
  EXPECT_EQ(record.createTime, "2026-01-01");
}

}  // namespace
