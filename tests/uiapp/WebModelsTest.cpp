// The web data models: initial values from their property tables, the reply envelope,
// the derived invitation code, schedule and instant-meeting texts (on a held clock, in
// two time zones), the user functions, and archiving of join records and department
// trees, with foreign and damaged archives decoding to nil.
#include <gtest/gtest.h>

#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/NSData.h"
#include "platform/foundation/NSKeyedArchiver.h"
#include "tests/support/ZoneAndClock.h"
#include "ui/app/models/BLTreeNodeModel.h"
#include "ui/app/models/ContactObjects.h"
#include "ui/app/models/DeptObjects.h"
#include "ui/app/models/InstantRoomObjects.h"
#include "ui/app/models/JoinMeetingObjects.h"
#include "ui/app/models/RecordFileObjects.h"
#include "ui/app/models/RoomObjects.h"
#include "ui/app/models/ScheduleObjects.h"
#include "ui/app/models/UserObjects.h"

namespace {

using testsupport::ClockAt;
using testsupport::ZoneScope;

// Returns the base type for every T, so the address of each instance fits the one pointer type in
// ModelClass.
template <class T>
std::shared_ptr<ValueObject> Make() {
  return std::make_shared<T>();
}

// Pairs a class name with a function that makes the object, so that one loop can go through
// unrelated reply classes.
struct ModelClass {
  const char* name;
  std::shared_ptr<ValueObject> (*make)();
};

// The classes here have a property named rep, and each name must equal the object's className().
// The list is kept by hand, so a new reply class is tested only once it is added.
const ModelClass kReplyClasses[] = {
    {"TagUserInfoObj", &Make<TagUserInfoObj>},
    {"TagPaasAuthInfoObj", &Make<TagPaasAuthInfoObj>},
    {"TagMobileAvailableObj", &Make<TagMobileAvailableObj>},
    {"TagUserFunctionObj", &Make<TagUserFunctionObj>},
    {"TagRoomSampleInfoObj", &Make<TagRoomSampleInfoObj>},
    {"TagRoomListObj", &Make<TagRoomListObj>},
    {"TagDeptListObj", &Make<TagDeptListObj>},
    {"TagOnlineUserListObj", &Make<TagOnlineUserListObj>},
    {"TagPageUserListObj", &Make<TagPageUserListObj>},
    {"TagGroupListObj", &Make<TagGroupListObj>},
    {"TagInstantRoomDetailInfoObj", &Make<TagInstantRoomDetailInfoObj>},
    {"TagInstantRoomListObj", &Make<TagInstantRoomListObj>},
    {"TagScheduleListObj", &Make<TagScheduleListObj>},
    {"TagPageRecordFileListObj", &Make<TagPageRecordFileListObj>},
    {"TagJoinMeetingInfoObj", &Make<TagJoinMeetingInfoObj>},
    {"TagProductLogParamObj", &Make<TagProductLogParamObj>},
};

TEST(WebModels, EveryReplyStartsWithItsOwnEnvelopeExceptTheProductLogNotice) {
  // A fresh envelope has code -1 and an empty message. The envelopes inside the replies are held
  // to the same code below.
  auto envelope = std::make_shared<TagRespondInfoObj>();
  EXPECT_EQ(envelope->nCode, -1);
  EXPECT_EQ(envelope->strMessage->utf8(), "");
  std::vector<std::shared_ptr<TagRespondInfoObj>> seen;  // kept alive, so no address is reused
  for (const auto& model : kReplyClasses) {
    SCOPED_TRACE(model.name);
    auto object = model.make();
    EXPECT_STREQ(object->className(), model.name);
    // The envelope is reached through the property table and not through a member, since the loop
    // knows the objects only by their base type.
    const ObjProperty* rep = FindProperty(object->propertyTable(), "rep");
    ASSERT_NE(rep, nullptr);
    auto value = ns_cast<TagRespondInfoObj>(rep->get(*object));
    // The product log notice is the exception: both its envelope and its file list start as nil.
    if (std::string(model.name) == "TagProductLogParamObj") {
      EXPECT_EQ(value, nullptr);
      EXPECT_EQ(FindProperty(object->propertyTable(), "recordFileInfoList")->get(*object), nullptr);
      continue;
    }
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->nCode, -1);
    // Compares pointers, not contents. A shared envelope would let one reply's code show up in
    // another.
    for (const auto& other : seen) EXPECT_NE(other, value) << "two replies share one envelope";
    seen.push_back(value);
  }
}

TEST(WebModels, TextsListsAndDictionariesStartEmptyAndOwnedByEachObject) {
  // Two objects of one class are needed to see whether a text belongs to each object or is shared
  // between them.
  auto first = std::make_shared<TagUserInfoObj>();
  auto second = std::make_shared<TagUserInfoObj>();
  // Going through the property table covers text properties added to the class later without a
  // change here.
  for (const ObjProperty& property : first->propertyTable()) {
    if (property.kind != PropertyKind::kString) continue;
    auto text = ns_cast<NSMutableString>(property.get(*first));
    ASSERT_NE(text, nullptr) << property.name;
    EXPECT_EQ(text->length(), 0u) << property.name;
    EXPECT_NE(text, property.get(*second)) << property.name;
  }
  // The two classes start verifyMode differently, 1 in the room info and 0 in the creation info,
  // so neither default can stand for the other.
  EXPECT_EQ(std::make_shared<TagInstantRoomInfoObj>()->verifyMode, 1u);
  EXPECT_EQ(std::make_shared<CreateInstantRoomInfo>()->verifyMode, 0);
  EXPECT_NE(std::make_shared<TagDeptNodeObj>()->data, nullptr);
  EXPECT_NE(std::make_shared<TagDeptListObj>()->root, nullptr);
  EXPECT_NE(std::make_shared<TagInstantRoomDetailInfoObj>()->roomInfo, nullptr);
  // The date text starts as nil, unlike the texts above. It is filled when dateStr() first works
  // it out.
  EXPECT_EQ(std::make_shared<TagInstantRoomInfoObj>()->m_dateStr, nullptr);
}

TEST(WebModels, CredentialsNeverShowInDescriptions) {
  // The values are easy to recognise, so finding one anywhere in the description would show that
  // the property was printed.
  auto user = std::make_shared<TagUserInfoObj>();
  user->userPwd->setString("s3cret-pass");
  auto auth = std::make_shared<TagPaasAuthInfoObj>();
  auth->token->setString("tok-123456");
  EXPECT_EQ(user->description().find("s3cret-pass"), std::string::npos);
  EXPECT_EQ(auth->description().find("tok-123456"), std::string::npos);
}

TEST(WebModels, InvitationCodeShowsNineCharactersInThreeGroupsAndIsKept) {
  struct Case {
    const char* code;
    const char* shown;
  };
  // Only exactly nine characters are grouped; eight, ten and none are shown as they are. The
  // Chinese code takes 27 bytes in UTF-8, so it is grouped only if characters are counted and not
  // bytes.
  const Case cases[] = {{"12345678", "12345678"}, {"123456789", "123-456-789"}, {"", ""}, {"1234567890", "1234567890"},
                        {"一二三四五六七八九", "一二三-四五六-七八九"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    auto room = std::make_shared<TagRoomInfoObj>();
    auto instant = std::make_shared<TagInstantRoomInfoObj>();
    auto schedule = std::make_shared<TagScheduleInfoObj>();
    room->inviteCode->setString(c.code);
    instant->inviteCode->setString(c.code);
    schedule->inviteCode->setString(c.code);
    EXPECT_EQ(room->inviteCodeFormatStr()->utf8(), c.shown);
    EXPECT_EQ(instant->inviteCodeFormatStr()->utf8(), c.shown);
    EXPECT_EQ(schedule->inviteCodeFormatStr()->utf8(), c.shown);
    // A code set after the text was read does not change it.
    room->inviteCode->setString("987654321");
    // Here the whole string object is replaced and not edited, so the kept text must not depend on
    // which object holds the code.
    instant->inviteCode = NSMutableString::make("987654321");
    schedule->inviteCode->setString("987654321");
    // This holds for the empty code as well: an empty text that was once read counts as worked out
    // and is not made again.
    EXPECT_EQ(room->inviteCodeFormatStr()->utf8(), c.shown);
    EXPECT_EQ(instant->inviteCodeFormatStr()->utf8(), c.shown);
    EXPECT_EQ(schedule->inviteCodeFormatStr()->utf8(), c.shown);
    // Setting the text itself does.
    room->setInviteCodeFormatStr(nullptr);
    // Setting nil drops the kept text, so the next read builds it from the code the room has now.
    EXPECT_EQ(room->inviteCodeFormatStr()->utf8(), "987-654-321");
  }
}

// Seconds since 1970 of a wall time in the zone the process runs under.
int64_t LocalTime(int year, int month, int day, int hour, int minute) {
  // std::tm counts years from 1900 and months from 0, so March 2026 is stored as 126 and 2.
  std::tm parts{};
  parts.tm_year = year - 1900;
  parts.tm_mon = month - 1;
  parts.tm_mday = day;
  parts.tm_hour = hour;
  parts.tm_min = minute;
  // A value of -1 lets mktime find out whether daylight saving time applies. New York is already
  // on it on 10 March 2026, so a fixed 0 would shift the result by an hour.
  parts.tm_isdst = -1;
  return static_cast<int64_t>(std::mktime(&parts));
}

TEST(WebModels, ScheduleTextsFollowTheZoneAndTheHeldClock) {
  for (const char* zone : {"Asia/Shanghai", "America/New_York"}) {
    SCOPED_TRACE(zone);
    ZoneScope scope(zone);
    // Makes the C library read the zone again, because not every time conversion does that by
    // itself.
    tzset();
    const int64_t nine = LocalTime(2026, 3, 10, 9, 0);  // a Tuesday
    // The clock stands at 07:30 on the same local day, ninety minutes before the start. That makes
    // the date read Today while the meeting is not yet running.
    ClockAt now(double(LocalTime(2026, 3, 10, 7, 30)));
    auto today = std::make_shared<TagScheduleInfoObj>();
    today->hopeStartTime = nine;
    // One hour of 3600 seconds turns 09:00 into 10:00.
    today->hopeEndTime = nine + 3600;
    EXPECT_EQ(today->dateStr()->utf8(), "Today");
    EXPECT_EQ(today->startTimeStr()->utf8(), "09:00");
    EXPECT_EQ(today->endTimeStr()->utf8(), "10:00");
    EXPECT_EQ(today->weekStr()->utf8(), "Tuesday");
    EXPECT_FALSE(today->isProcessing());

    auto tomorrow = std::make_shared<TagScheduleInfoObj>();
    // Neither zone changes its clocks between 10 and 11 March 2026, so 86400 seconds lead to the
    // same wall time on the next day. Being one day ahead, it shows the date and not Today.
    tomorrow->hopeStartTime = nine + 86400;
    tomorrow->hopeEndTime = nine + 86400 + 60;
    EXPECT_EQ(tomorrow->dateStr()->utf8(), "2026-03-11");
    EXPECT_EQ(tomorrow->weekStr()->utf8(), "Wednesday");

    auto instant = std::make_shared<TagInstantRoomInfoObj>();
    // Five minutes after nine. An instant room shows the full date and time even when it was made
    // on the current day.
    instant->createTime = nine + 5 * 60;
    EXPECT_EQ(instant->dateStr()->utf8(), "2026-03-10 09:05");
    instant->createTime = 0;
    EXPECT_EQ(instant->dateStr()->utf8(), "2026-03-10 09:05") << "kept once worked out";
  }
  // Every ZoneScope has ended by now, so the library reads the zone again and later tests do not
  // run under New York time.
  tzset();
}

// Tries each limit from both sides, then asks the same object again at a much later time to tell a
// kept answer from a fresh one.
TEST(WebModels, ScheduleRunsWithBothLimitsIncludedAndStaysRunning) {
  const int64_t start = 1'800'000'000;
  struct Case {
    const char* name;
    int64_t now;
    bool running;
  };
  const Case cases[] = {
      {"a second before the start", start - 1, false}, {"at the start", start, true},
      {"at the end", start + 600, true},               {"a second after the end", start + 601, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto schedule = std::make_shared<TagScheduleInfoObj>();
    schedule->hopeStartTime = start;
    schedule->hopeEndTime = start + 600;
    {
      // The extra 0.75 shows that whole seconds are compared. At start + 600.75 the meeting still
      // counts as running, and at start - 0.25 it has not begun.
      ClockAt now(double(c.now) + 0.75);  // within the second
      EXPECT_EQ(schedule->isProcessing(), c.running);
    }
    // Long after the 600 seconds are over, a schedule already seen running still says yes. One
    // that was not running is worked out again and is still outside its limits.
    ClockAt later(double(start + 10'000));
    EXPECT_EQ(schedule->isProcessing(), c.running) << "YES stays, NO is worked out again";
  }
  // The other half of the rule: a no is not kept. The same object says no 100 seconds before the
  // start and yes one second after it.
  auto notYet = std::make_shared<TagScheduleInfoObj>();
  notYet->hopeStartTime = start;
  notYet->hopeEndTime = start + 600;
  {
    ClockAt before(double(start - 100));
    EXPECT_FALSE(notYet->isProcessing());
  }
  ClockAt during(double(start + 1));
  EXPECT_TRUE(notYet->isProcessing());
}

TEST(WebModels, UserFunctionsScanTheListOncePerName) {
  struct Case {
    std::vector<const char*> functions;
    bool schedule, now, call;
  };
  // Names must match exactly. The last case differs only in capitals and a trailing space, and
  // switches nothing on.
  const Case cases[] = {
      {{"meeting_now"}, false, true, false},
      {{"schedule_meeting", "online_call"}, true, false, true},
      {{}, false, false, false},
      {{"Meeting_Now", "meeting_now "}, false, false, false},
  };
  for (const auto& c : cases) {
    auto functions = std::make_shared<TagUserFunctionObj>();
    for (const char* name : c.functions) functions->userFunction->addObject(NSString::from(name));
    EXPECT_EQ(functions->isScheduleMeeting(), c.schedule);
    EXPECT_EQ(functions->isMeetingNow(), c.now);
    EXPECT_EQ(functions->isOnlineCall(), c.call);
    // The number field follows the answer, but only after the question above has been asked.
    EXPECT_EQ(functions->scheduleMeeting, c.schedule ? 1 : 0);
    // One entry for each of the three names asked about, so a no is stored as well as a yes.
    EXPECT_EQ(functions->userFunctionDict->count(), 3u);
  }
  auto functions = std::make_shared<TagUserFunctionObj>();
  // Asking while the list is empty stores a no, which a name added afterwards does not change.
  EXPECT_FALSE(functions->isMeetingNow());
  functions->userFunction->addObject(NSString::from("meeting_now"));
  EXPECT_FALSE(functions->isMeetingNow()) << "the kept answer holds";
  // Removing the stored answer is what makes the next question scan the list again, and now the
  // name is found.
  functions->userFunctionDict->removeObjectForKey(*NSString::from("meeting_now"));
  EXPECT_TRUE(functions->isMeetingNow());
}

TEST(WebModelsArchive, AJoinRecordSurvivesArchivingWithAllFourFields) {
  auto record = TagJoinMeetingRecordObj::make();
  // Larger than 32 bits can hold, so an archive that narrowed the number would show.
  record->recordId = 9'000'000'001;
  record->joinValue->setString("123456789");
  // The quotes and the Chinese characters must survive being written into the archive's text and
  // read back.
  record->roomName->setString("周会 \"weekly\"");
  record->joinTime->setString("2026-03-10 09:00");
  auto data = NSKeyedArchiver::archivedDataWithRootObject(record);
  ASSERT_NE(data, nullptr);
  auto back = NSKeyedUnarchiver::unarchivedObjectOfClass<TagJoinMeetingRecordObj>(*data);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->recordId, 9'000'000'001);
  EXPECT_EQ(back->joinValue->utf8(), "123456789");
  EXPECT_EQ(back->roomName->utf8(), "周会 \"weekly\"");
  EXPECT_EQ(back->joinTime->utf8(), "2026-03-10 09:00");
  // The decoded record must have a text of its own, so that editing one does not change the other.
  EXPECT_NE(back->roomName, record->roomName);
  // A record of an older archive without a text key still has its text.
  NSCoder coder;
  // Only the number is encoded, so the record has to be made without its three text keys.
  coder.encodeInteger(3, "recordId");
  auto old = TagJoinMeetingRecordObj::initWithCoder(coder);
  EXPECT_EQ(old->recordId, 3);
}

// Makes a node without children. The parent is only a stored number; the tree itself is formed by
// adding nodes to nextNodes.
std::shared_ptr<BLTreeNodeModel> Node(int64_t id, int64_t parent, int64_t level, const char* name) {
  auto node = std::make_shared<BLTreeNodeModel>();
  node->nodeId = id;
  node->parentNodeId = parent;
  node->nodeLevel = level;
  node->name->setString(name);
  return node;
}

TEST(WebModelsArchive, ADepartmentTreeThreeLevelsDeepSurvivesArchiving) {
  auto root = Node(1, 0, 1, "公司");
  auto sales = Node(10, 1, 2, "Sales");
  auto east = Node(100, 10, 3, "East");
  auto west = Node(101, 10, 3, "West");
  sales->nextNodes->addObject(east);
  sales->nextNodes->addObject(west);
  root->nextNodes->addObject(sales);
  // A second department after Sales makes the order of the children visible when the tree is read
  // back.
  root->nextNodes->addObject(Node(11, 1, 2, "R&D"));
  auto data = NSKeyedArchiver::archivedDataWithRootObject(root);
  ASSERT_NE(data, nullptr);
  auto back = NSKeyedUnarchiver::unarchivedObjectOfClass<BLTreeNodeModel>(*data);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->name->utf8(), "公司");
  // The count is asserted first because the lines below take children by index.
  ASSERT_EQ(back->nextNodes->count(), 2u);
  auto backSales = ns_cast<BLTreeNodeModel>(back->nextNodes->objectAtIndex(0));
  ASSERT_NE(backSales, nullptr);
  EXPECT_EQ(backSales->nodeLevel, 2);
  ASSERT_EQ(backSales->nextNodes->count(), 2u);
  auto backWest = ns_cast<BLTreeNodeModel>(backSales->nextNodes->objectAtIndex(1));
  ASSERT_NE(backWest, nullptr);
  EXPECT_EQ(backWest->nodeId, 101);
  EXPECT_EQ(backWest->parentNodeId, 10);
  EXPECT_EQ(backWest->nodeLevel, 3);
  EXPECT_EQ(backWest->name->utf8(), "West");
  EXPECT_EQ(ns_cast<BLTreeNodeModel>(back->nextNodes->objectAtIndex(1))->name->utf8(), "R&D");
}

// A tree deeper than an archive holds is refused whole: a cut one would read back as a
// smaller tree with no sign that departments are missing.
TEST(WebModelsArchive, ATreeTooDeepToArchiveIsRefusedNotCut) {
  // Builds a chain in which each node has one child, with the level as its id; chain(3) gives the
  // nodes 1, 2 and 3. It is exactly as many levels deep as asked for.
  const auto chain = [](int levels) {
    auto root = Node(1, 0, 1, "root");
    auto last = root;
    for (int level = 2; level <= levels; ++level) {
      auto next = Node(level, level - 1, level, "level");
      // Adds to the deepest node so far and then moves on to the new one. The root is kept apart,
      // because it is what gets archived.
      last->nextNodes->addObject(next);
      last = next;
    }
    return root;
  };
  // A chain of 32 levels is still accepted, and must come back with all of them.
  auto deepest = NSKeyedArchiver::archivedDataWithRootObject(chain(32));
  ASSERT_NE(deepest, nullptr);
  auto back = NSKeyedUnarchiver::unarchivedObjectOfClass<BLTreeNodeModel>(*deepest);
  ASSERT_NE(back, nullptr);
  int levels = 1;
  // Counting starts at 1 for the root and adds one for each step down, so 31 steps give 32. The
  // walk stops at the leaf, which has no children.
  for (auto node = back; node->nextNodes->count() == 1; ++levels)
    node = ns_cast<BLTreeNodeModel>(node->nextNodes->objectAtIndex(0));
  EXPECT_EQ(levels, 32);
  EXPECT_EQ(NSKeyedArchiver::archivedDataWithRootObject(chain(40)), nullptr);
  // What reads back archives again: a stored tree whose deepest node has no values
  // would be read with an empty list of children it could not be archived with.
  const auto stored = [](int depth) {
    // Written by hand from the inside out: the deepest node has no values, and each pass wraps the
    // text in a parent holding it as its only child. For a depth of 32 that is 31 wraps around one
    // node.
    std::string text = R"({"c":"BLTreeNodeModel","v":{}})";
    for (int level = 1; level < depth; ++level)
      text = R"({"c":"BLTreeNodeModel","v":{"nextNodes":{"a":[)" + text + "]}}}";
    text = R"({"archive":1,"root":)" + text + "}";
    return NSData::dataWithBytes(text.data(), text.size());
  };
  auto fits = NSKeyedUnarchiver::unarchiveObjectWithData(*stored(32));
  ASSERT_NE(fits, nullptr);
  EXPECT_NE(NSKeyedArchiver::archivedDataWithRootObject(fits), nullptr);
  // One level more is refused on reading as well. Otherwise a tree could be loaded that could not
  // be saved again.
  EXPECT_EQ(NSKeyedUnarchiver::unarchiveObjectWithData(*stored(33)), nullptr);
}

TEST(WebModelsArchive, ForeignDamagedAndUnknownArchivesDecodeToNil) {
  auto record = TagJoinMeetingRecordObj::make();
  record->joinValue->setString("42");
  auto recordData = NSKeyedArchiver::archivedDataWithRootObject(record);
  auto treeData = NSKeyedArchiver::archivedDataWithRootObject(Node(1, 0, 1, "root"));
  ASSERT_TRUE(recordData && treeData);
  // Both archives are sound, but each is asked for as the other's class. The answer must be nil
  // and not an object of the wrong type.
  EXPECT_EQ(NSKeyedUnarchiver::unarchivedObjectOfClass<BLTreeNodeModel>(*recordData), nullptr);
  EXPECT_EQ(NSKeyedUnarchiver::unarchivedObjectOfClass<TagJoinMeetingRecordObj>(*treeData), nullptr);
  auto text = [](const std::string& s) { return NSData::dataWithBytes(s.data(), s.size()); };
  // From the top: no bytes, text that is not JSON, an unknown class, a different archive number, a
  // plain string among child nodes, text behind the JSON, and 100,000 nested brackets. The last
  // could use up the stack of a reader that recurses once for each bracket.
  const std::string damaged[] = {
      "",
      "not json",
      R"({"archive":1,"root":{"c":"NoSuchClass","v":{}}})",
      R"({"archive":2,"root":{"c":"TagJoinMeetingRecordObj","v":{}}})",
      R"({"archive":1,"root":{"c":"BLTreeNodeModel","v":{"nextNodes":{"a":[{"s":"not a node"}]}}}})",
      R"({"archive":1,"root":{"c":"TagJoinMeetingRecordObj","v":{"recordId":{"i":"x"}}}} trailing)",
      std::string(100000, '[') + std::string(100000, ']'),
  };
  for (const auto& bytes : damaged) {
    // Cut to 80 bytes so that a failure in the case of 200,000 brackets does not flood the log.
    SCOPED_TRACE(bytes.substr(0, 80));
    // This call names no class, so nil comes from the bytes themselves and not from a type that
    // does not match.
    EXPECT_EQ(NSKeyedUnarchiver::unarchiveObjectWithData(*text(bytes)), nullptr);
  }
}

}  // namespace
