// The recent rooms of a user who has not signed in: one list per server address in the
// user defaults, at most five, newest first; damaged items; deletes by room number.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/NSData.h"
#include "platform/foundation/NSKeyedArchiver.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSUserDefaults.h"
#include "tests/support/TempHome.h"
#include "ui/app/cache/KQDataManager.h"
#include "ui/app/front/LoginRecords.h"
#include "ui/app/front/MeetingFrontService.h"
#include "ui/app/join/KQJoinDropdownService.h"

namespace {

using Service = KQJoinDropdownService;

std::shared_ptr<TagJoinMeetingRecordObj> Entry(const std::string& value) {
  auto record = TagJoinMeetingRecordObj::make();
  record->joinValue = NSMutableString::make(value);
  return record;
}

std::vector<std::string> Listed() {
  std::vector<std::string> values;
  bool answered = false;
  Service::joinMeetingDropdownList([&](const std::vector<Service::Record>& list) {
    answered = true;
    for (const auto& r : list) values.push_back(r->joinValue->utf8());
  });
  EXPECT_TRUE(answered) << "the local list answers at once";
  return values;
}

class JoinHistory : public ::testing::Test {
 protected:
  void SetUp() override {
    NSUserDefaults::resetStandardUserDefaults();
    KQDataManager::shared().setIsLogin(false);
    MeetingFrontService::instance()->loginInfo->setAddress(NSString::from("meet.example.org"));
  }
  void TearDown() override { NSUserDefaults::resetStandardUserDefaults(); }
  // The stored items as the defaults file holds them, read again.
  static void Reopen() {
    NSUserDefaults::standardUserDefaults().synchronize();
    NSUserDefaults::resetStandardUserDefaults();
  }
  testsupport::TempHome home;
};

TEST_F(JoinHistory, SixJoinsKeepFiveNewestFirstAndARejoinMovesToTheFront) {
  for (const char* room : {"101", "102", "103", "104", "105", "106"}) Service::addJoinMeeting(Entry(room));
  Reopen();
  EXPECT_EQ(Listed(), (std::vector<std::string>{"106", "105", "104", "103", "102"}));
  Service::addJoinMeeting(Entry("104"));
  EXPECT_EQ(Listed(), (std::vector<std::string>{"104", "106", "105", "103", "102"}));
  // A rejoin of the newest changes nothing; a full list with a rejoin loses nothing.
  Service::addJoinMeeting(Entry("104"));
  EXPECT_EQ(Listed(), (std::vector<std::string>{"104", "106", "105", "103", "102"}));
}

TEST_F(JoinHistory, EachServerAddressKeepsItsOwnList) {
  auto info = MeetingFrontService::instance()->loginInfo;
  Service::addJoinMeeting(Entry("801"));
  EXPECT_EQ(Service::joinMeetingHistoryKey(), "config_joinMeetingHistorymeet.example.org");
  info->setAddress(NSString::from("other.example.org"));
  EXPECT_EQ(Listed(), std::vector<std::string>{});
  Service::addJoinMeeting(Entry("902"));
  EXPECT_EQ(Listed(), std::vector<std::string>{"902"});
  info->setAddress(NSString::from("meet.example.org"));
  EXPECT_EQ(Listed(), std::vector<std::string>{"801"});
  Service::logOutDeleteAll();
  EXPECT_EQ(Listed(), std::vector<std::string>{});
  info->setAddress(NSString::from("other.example.org"));
  EXPECT_EQ(Listed(), std::vector<std::string>{"902"});
}

TEST_F(JoinHistory, AnItemThatDoesNotDecodeIsSkippedNotTheEndOfTheList) {
  auto account = std::make_shared<AccountInfoObj>();
  account->userName = NSString::from("alice");
  auto items = NSArray::with({NSKeyedArchiver::archivedDataWithRootObject(Entry("301")),
                              NSData::dataWithBytes("{\"archive\": 1, \"root\": {\"c\"", 27),
                              NSKeyedArchiver::archivedDataWithRootObject(account), NSString::from("not data"),
                              NSKeyedArchiver::archivedDataWithRootObject(Entry("302"))});
  NSUserDefaults::standardUserDefaults().setObject(items, Service::joinMeetingHistoryKey());
  EXPECT_EQ(Listed(), (std::vector<std::string>{"301", "302"}));
  // An add and a delete walk past the damaged items too.
  Service::addJoinMeeting(Entry("302"));
  EXPECT_EQ(Listed(), (std::vector<std::string>{"302", "301"}));
  Service::logOutDeleteDropdownId(301);
  EXPECT_EQ(Listed(), std::vector<std::string>{"302"});
}

TEST_F(JoinHistory, DeletesCompareWholeRoomNumbers) {
  for (const char* value : {"12", "0012", "12ab", "123", "abc"}) Service::addJoinMeeting(Entry(value));
  ASSERT_EQ(Listed(), (std::vector<std::string>{"abc", "123", "12ab", "0012", "12"}));
  struct Case {
    const char* deleted;  // a record's join value, as the room field's delete hands it
    std::vector<std::string> left;
  } cases[] = {
      {"12ab", {"abc", "123", "12ab", "0012", "12"}},  // not a number: nothing
      {"abc", {"abc", "123", "12ab", "0012", "12"}},
      {"", {"abc", "123", "12ab", "0012", "12"}},
      {"99999999999999999999", {"abc", "123", "12ab", "0012", "12"}},
      {"12", {"abc", "123", "12ab", "0012"}},  // the last of the equal numbers
      {"12", {"abc", "123", "12ab"}},          // "0012" is 12 too
      {"123", {"abc", "12ab"}},
  };
  for (const auto& c : cases) {
    Service::deleteJoinMeetingDropdownValue(c.deleted);
    EXPECT_EQ(Listed(), c.left) << "after deleting \"" << c.deleted << "\"";
  }
}

}  // namespace
