/*
 * Feeds canned server replies to the reply parsers and compares what they produce with expected
 * texts. Most checks run through one table: a fixture file is read, handed to a parser by name,
 * printed as JSON together with its error record, and searched for fragments that must or must not
 * be there. A second test holds that table against the list of parser names, so a new parser needs
 * a row. The remaining tests call the parser singleton, the date helper or the command line
 * program directly, for limits, time zones, masking and exit codes. Time zone changes go through a
 * scope guard, because the zone is state of the whole process.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <ctime>

#include "clientcommon/MeetingManager/CMeetingMgrRespondProcess.h"
#include "clientcommon/MeetingManager/ReplyValues.h"
#include "tests/support/ReplyPrinter.h"
#include "tests/support/TempDir.h"

namespace {

using meetingmanager::CMeetingMgrRespondProcess;

std::string Fixture(const std::string& name) {
  return testsupport::ReadFile(std::string(CORVA_TEST_DATA) + "/replies/" + name + ".json");
}

// Runs TZ-dependent code under a fixed zone and puts the old one back.
class ZoneGuard {
 public:
  // The old value is copied into a string before setenv runs, because the pointer getenv returns
  // may become invalid once the variable changes. tzset then makes the C library's time functions
  // take up the new zone. The environment belongs to the whole process, so a guard must not be
  // used while other threads read the zone or the environment.
  explicit ZoneGuard(const char* zone) {
    if (const char* old = std::getenv("TZ")) m_old = old, m_had = true;
    setenv("TZ", zone, 1);
    tzset();
  }
  // Runs on every way out of the scope, including the early return of a failed ASSERT, so one
  // failing test does not shift the zone for the tests after it.
  ~ZoneGuard() {
    // An unset TZ is not the same as an empty one: unset means the system's default zone, so a
    // variable that was missing has to be removed again, not set to an empty text.
    if (m_had)
      setenv("TZ", m_old.c_str(), 1);
    else
      unsetenv("TZ");
    // Without this second call the C library could go on using the guard's zone after the variable
    // is restored.
    tzset();
  }

 private:
  std::string m_old;
  // Tells "TZ was not set" from "TZ was set to an empty text"; m_old is empty in both cases.
  bool m_had = false;
};

// One row of the table. The same fixture may appear under several parsers, as envelope_error_info
// does, to show how each parser treats the same body.
struct FixtureCase {
  const char* parser;
  const char* fixture;
  // Matched as plain substrings of the printed JSON, so key order, spacing and number format
  // count: a text such as "productName":"Pro","roomId":77 also proves that the two fields are
  // printed next to each other.
  std::vector<std::string> expected;  // texts the printed record and error record hold
  // The default lets a row leave out its third list. Rows use it for entries the parser has to
  // drop, such as roomId 3 in the schedule list.
  std::vector<std::string> absent = {};
};

// One table for every parser: each reply fixture with what its record must hold.
const FixtureCase kCases[] = {
    // The envelope and the error record.
    {"Respond", "envelope_ok", {"\"resCode\":1,\"resMessage\":\"ok\"", "\"errInfo\":{}"}},
    {"Respond", "envelope_without_message", {"\"resCode\":-1"}},
    {"Respond", "envelope_code_as_string", {"\"resCode\":-1,\"resMessage\":\"\""}},
    {"Respond", "envelope_error_info", {"\"resCode\":2,\"resMessage\":\"refused\"", "\"errInfo\":{\"detail\":\"x\",\"reason\":\"denied\"}"}},
    {"Respond", "envelope_oauth_error", {"\"resCode\":0", "\"error\":\"invalid_grant\"", "\"error_description\":\"locked\"",
                                         "\"grant_code\":\"5\"", "\"grant_wait_time\":\"30\""}, {"grant_error_count"}},
    {"Respond", "envelope_not_json", {"\"resCode\":-1", "\"errInfo\":{}"}},
    {"Respond", "envelope_invalid_utf8", {"\"resCode\":-1"}},
    {"Respond", "envelope_nested_too_deep", {"\"resCode\":-1"}},
    // Accounts.
    {"ProductInfo", "product_info", {"\"productName\":\"Pro\",\"roomId\":77"}},
    {"ProductInfo", "product_info_without_room", {"\"resCode\":-1", "\"productName\":\"\""}},
    {"ProductInfo", "envelope_error_info", {"\"resCode\":2", "\"reason\":\"denied\""}},
    {"MobileAvailable", "envelope_ok", {"\"hadBind\":true"}},
    {"MobileAvailable", "envelope_error_info", {"\"hadBind\":false"}},
    {"UserLevel", "user_level_text", {"\"userLevel\":3"}},
    {"UserLevel", "user_level_number", {"\"userLevel\":255"}},
    {"UserFunction", "user_function", {"\"userFunction\":[\"a\",\"b\"]"}},
    {"RemindMessage", "remind_message", {"\"remindInfo\":\"renew\",\"telephone\":\"\""}},
    {"RemindMessage", "envelope_not_json", {"\"resCode\":-1"}},
    {"UserInfo", "user_info", {"\"userName\":\"bob\",\"password\":\"pw\",\"userLevel\":\"2\",\"userId\":9,\"telephone\":\"1\","
                               "\"mobile\":\"2\",\"sex\":\"m\",\"email\":\"e@x\",\"displayName\":\"Bob\",\"companyId\":4,"
                               "\"address\":\"a\",\"depName\":\"R&D\""}},
    {"UserInfo", "user_info_without_sex", {"\"resCode\":-1", "\"userName\":\"\""}},
    {"UserInfo", "user_info_absent", {"\"resCode\":1", "\"userName\":\"\""}},
    {"BindInfo", "bind_info", {"\"items\":[{\"id\":1,\"bindType\":3,\"bindingValue\":\"v\",\"thirdPartyToken\":\"t\"},"
                               "{\"id\":3,\"bindType\":0,\"bindingValue\":\"u\",\"thirdPartyToken\":\"\"}]"}},
    {"PaasAuthInfo", "paas_auth_info", {"\"appId\":\"app\",\"token\":\"tok\"", "\"PC\":4", "\"Car\":7", "\"TV\":1", "\"iOS\":2",
                                        "\"Android\":2", "\"MAC\":1", "\"RoomPanel\":3", "\"MeetingBox\":1"}},
    {"PaasAuthInfo", "paas_auth_info_without_token", {"\"resCode\":-1", "\"terminalInfo\":{}"}},
    {"PaasAuthInfo", "envelope_ok", {"\"resCode\":1", "\"terminalInfo\":{}"}},
    // Rooms.
    {"RoomList", "room_list", {"\"roomList\":[{\"roomId\":3,\"nodeId\":\"n\",\"roomName\":\"R\",\"curUserCount\":1,"
                               "\"maxUserCount\":9,\"userId\":8,\"inviteCode\":\"ic\"}],\"totalCount\":5"}},
    {"RoomList", "room_list_object", {"\"resCode\":1", "\"roomList\":[],\"totalCount\":5"}},
    {"RoomList", "room_list_without_total", {"\"resCode\":-1"}},
    {"RoomSampleInfo", "room_sample_info", {"\"roomId\":3,\"companyId\":2,\"meetingType\":1,\"roomName\":\"R\",\"roomDesc\":\"D\""}},
    {"RoomSampleInfo", "room_sample_info_absent", {"\"resCode\":-1"}},
    {"RoomDetailInfo", "room_detail_info", {"\"roomId\":3,\"roomName\":\"R\",\"curUserCount\":1,\"maxUserCount\":9,\"userId\":42,"
                                            "\"verifyMode\":2,\"ifChairPwd\":1,\"ifRoomPwd\":0,\"regUserAttendURL\":\"r\","
                                            "\"nonRegUserAttendURL\":\"n\",\"userRight\":\"all\""}},
    {"RoomDetailInfo", "room_detail_info_number_mode", {"\"resCode\":-1", "\"roomId\":0"}},
    {"JoinMeetingInfo", "join_meeting_info", {"\"items\":[{\"id\":1,\"joinValue\":\"v\",\"roomName\":\"R\",\"joinTime\":\"2020-05-01 09:30:00\"}]"}},
    // Lists.
    {"ScheduleList", "schedule_list", {"{\"roomId\":1,\"roomName\":\"R\",\"hopeStartTime\":1588325400,\"hopeEndTime\":1588329000,",
                                       "{\"roomId\":2,\"roomName\":\"S\",\"hopeStartTime\":0,\"hopeEndTime\":1588330800,",
                                       "\"recentDays\":7,\"pageSize\":20,\"totalRowsAmount\":9"}, {"\"roomId\":3"}},
    {"ScheduleList", "schedule_list_without_result", {"\"resCode\":-1"}},
    {"InstantRoomDetailInfo", "instant_room_detail", {"\"meetingName\":\"M\",\"roomId\":5,\"creatorId\":1,\"verifyMode\":0,"
                                                      "\"maxUserCount\":10,\"meetingTemplate\":2,\"createTime\":1588325400,"
                                                      "\"createTimeText\":\"2020-05-01 09:30:00\",\"inviteCode\":\"ic\","
                                                      "\"userInfos\":[{\"userId\":3,\"userName\":\"ann\",\"displayName\":\"Ann\"}]"}},
    {"InstantRoomDetailInfo", "instant_room_detail_without_invite", {"\"resCode\":-1", "\"meetingName\":\"\""}},
    {"InstantRoomList", "instant_room_list_array", {"\"roomId\":5", "\"roomId\":6", "\"meetingType\":1"}},
    {"InstantRoomList", "instant_room_list_object", {"\"roomId\":5", "\"meetingType\":2"}},
    {"OnlineUserList8", "online_user_list", {"{\"userId\":3,\"deptId\":0,\"sortId\":4,\"name\":\"ann\",\"nickname\":\"Ann\","
                                             "\"depName\":\"\",\"type\":8,\"status\":0}",
                                             "{\"userId\":4,\"deptId\":0,\"sortId\":0,"}, {"\"userId\":5"}},
    {"OnlineUserList1", "online_user_list", {"\"type\":1"}},
    {"OnlineUserList2", "online_user_list_object", {"\"resCode\":-1"}},
    {"PageUserList", "page_user_list", {"\"currentPage\":1,\"pageSize\":50,\"totalRowsAmount\":300,\"userList\":[{\"userId\":3,"
                                        "\"deptId\":2,\"sortId\":7,\"name\":\"ann\",\"nickname\":\"Ann\",\"depName\":\"\","
                                        "\"type\":16,\"status\":0}]"}},
    {"PageUserList", "page_user_list_without_items", {"\"resCode\":-1", "\"totalRowsAmount\":0"}},
    {"GroupList", "group_list", {"{\"id\":1,\"name\":\"G\",\"type\":1,\"userNum\":4,\"userCount\":0}",
                                 "{\"id\":2,\"name\":\"C\",\"type\":0,\"userNum\":0,", "{\"id\":3,\"name\":\"E\",\"type\":2,\"userNum\":0,",
                                 "{\"id\":4,\"name\":\"O\",\"type\":-1,"}, {"\"bad\""}},
    {"DeptList", "dept_list", {"{\"depth\":0,\"depId\":1,\"depName\":\"Root\",\"parentDepId\":0,\"children\":2}",
                               "{\"depth\":1,\"depId\":2,\"depName\":\"A\",\"parentDepId\":1,\"children\":1}",
                               "{\"depth\":2,\"depId\":4,\"depName\":\"A1\",\"parentDepId\":2,\"children\":0}",
                               "{\"depth\":1,\"depId\":0,\"depName\":\"\",\"parentDepId\":0,\"children\":0}"}, {"lost"}},
    {"DeptList", "dept_list_without_name", {"\"resCode\":-1"}},
    // Live rooms and recordings.
    {"LiveRoomInfo", "live_room_info", {"\"id\":1,\"liveName\":\"L\",\"status\":2,\"verifyMode\":1,\"companyId\":3,\"liveUri\":\"u\","
                                        "\"anchorName\":\"a\",\"liveInfo\":\"i\",\"startTime\":1588325400000,\"endTime\":1588329000000,"
                                        "\"confRoomId\":4,\"confRoomName\":\"C\",\"depId\":5,\"depName\":\"D\",\"isClientPush\":true"}},
    {"LiveRoomInfo", "live_room_info_without_data", {"\"resCode\":-1"}},
    {"LiveStatus", "live_status", {"\"liveRoomId\":1,\"confRoomId\":2,\"liveNo\":\"n\",\"pushStatus\":1,\"activeTime\":99,"
                                   "\"hasData\":true,\"isClientPush\":false"}},
    {"LiveStatus", "live_status_null_data", {"\"resCode\":1", "\"hasData\":false"}},
    {"LiveConfig", "live_config", {"\"videoCount\":2,\"videoQuality\":3,\"videoWidth\":1280,\"videoHeight\":720,\"videoKbps\":512.0,"
                                   "\"videoLayoutConfig\":{\"direction\":2,\"layout\":1,\"position\":3},"
                                   "\"videoAndShareLayoutConfig\":{\"direction\":0,\"layout\":4,\"position\":0}"}},
    {"LiveConfig", "live_config_integer_kbps", {"\"videoKbps\":0.0"}},
    {"LivePushUrl", "live_push_url", {"\"pushUrl\":\"rtmp://x/y\""}},
    {"LiveProductInfo", "live_product_info", {"\"masterStatus\":1,\"dataFlow\":12345678901,\"roomCount\":3,\"clientRoomCount\":1,\"duration\":60"}},
    {"PageRecordFileList", "page_record_file_list", {"\"page\":1,\"pageSize\":10,\"rowCount\":42,\"recordFileInfoList\":[{\"rescId\":7,"
                                                     "\"roomId\":3,\"roomName\":\"R\",\"rescTitle\":\"T\",\"rescPath\":\"/p\",\"nickname\":\"n\","
                                                     "\"deptName\":\"d\",\"startTime\":\"2020-05-01 09:30:00\",\"endTime\":\"e\","
                                                     "\"recordDuration\":\"00:10\",\"videoType\":1,\"taskState\":2,\"videoDuration\":600,"
                                                     "\"recordUserType\":3,\"shareId\":4,\"owner\":5}]"}},
};

// The printed text covers the record and the error record at once, so a row can check both with
// the same search.
TEST(ReplyParsers, EachFixtureGivesItsRecord) {
  // The table holds times as epoch seconds, which depend on the zone. Under UTC "2020-05-01
  // 09:30:00" is 1588325400, as the instant room row shows; in another zone the same text would
  // give a different number and the row would fail.
  ZoneGuard utc("UTC");
  for (const FixtureCase& c : kCases) {
    const std::string body = Fixture(c.fixture);
    // An empty body would otherwise go to the parser as if it were a reply and could pass for one
    // of the malformed ones that expect resCode -1. ASSERT leaves the whole test, so the rows
    // after this one do not run either.
    ASSERT_FALSE(body.empty()) << c.fixture;
    std::string json;
    ASSERT_TRUE(testsupport::PrintParsedReply(c.parser, body, &json)) << c.parser;
    // EXPECT instead of ASSERT lets the loop go on, so one run lists every text that is missing,
    // each with parser, fixture and the full JSON.
    for (const std::string& text : c.expected) EXPECT_NE(json.find(text), std::string::npos) << c.parser << " " << c.fixture << ": " << text << "\n" << json;
    for (const std::string& text : c.absent) EXPECT_EQ(json.find(text), std::string::npos) << c.parser << " " << c.fixture << ": " << text << "\n" << json;
  }
}

// Guards the table itself: a parser name that is registered but has no row fails here. It asks for
// one row per parser, not for any particular fixture.
TEST(ReplyParsers, EveryParserCoversTheFixtureTable) {
  std::set<std::string> covered;
  for (const FixtureCase& c : kCases) covered.insert(c.parser);
  // rfind with position 0 only tries the start of the name, so it is a prefix test. The
  // OnlineUserList parsers differ by the number at the end, and OnlineUserList8 stands for the
  // family: OnlineUserList4, for example, may be without a row, but OnlineUserList8 may not.
  for (const std::string& name : testsupport::ReplyParserNames())
    if (name.rfind("OnlineUserList", 0) != 0 || name == "OnlineUserList8") {
      // count gives 1 or 0 here, because the set keeps a parser once however many rows it has.
      EXPECT_TRUE(covered.count(name)) << name;
    }
}

// Covers merging into a record that already has entries. The body also carries an "error" item,
// but the entry that was there first must win; in the envelope_oauth_error row, where nothing is
// preset, the body's own text is printed.
TEST(ReplyParsers, OAuthItemsComeFromABodyWithoutAnErrorInfoObject) {
  meetingmanager::RespondErrorInfo error;
  error.errInfo["error"] = "kept";
  CMeetingMgrRespondProcess::Instance().ParseErrorInfo(
      "{\"error\":\"invalid_grant\",\"responseInfo\":{\"code\":5,\"waitTime\":30,\"loginErrorCount\":2}}", &error);
  // Numbers arrive as text under new keys: code 5 becomes grant_code "5", waitTime 30 becomes
  // grant_wait_time "30" and loginErrorCount 2 becomes grant_error_count "2". Comparing the whole
  // map also fails on any extra key.
  const std::map<std::string, std::string> expected = {
      {"error", "kept"}, {"grant_code", "5"}, {"grant_error_count", "2"}, {"grant_wait_time", "30"}};
  EXPECT_EQ(error.errInfo, expected);
}

// The limit counts characters, not bytes. The characters used take three bytes each in UTF-8, so
// 255 of them are 765 bytes; a cut at 255 bytes would leave only 85.
TEST(ReplyParsers, WideTextsAreCutAt255Characters) {
  std::string json;
  ASSERT_TRUE(testsupport::PrintParsedReply("OnlineUserList4", Fixture("user_info_wide"), &json));
  std::string expected;
  // 127 pairs make 254 characters and the single one after the loop makes 255. Ending on the first
  // half of a pair shows that the cut falls exactly there.
  for (int i = 0; i < 127; ++i) expected += "张三";
  expected += "张";
  // The quotes on both sides pin the length: one character more or less before the closing quote
  // and the text is not found.
  EXPECT_NE(json.find("\"nickname\":\"" + expected + "\""), std::string::npos) << json;
}

// Uses the date command as an independent reference instead of fixed numbers, so the test needs a
// GNU date and the zone data for the three zones on the machine.
TEST(ReplyParsers, DateTimeTextsAreLocalTimeAsGnuDateReadsThem) {
  // The texts sit on both sides of the 2021 clock changes in Berlin (March 28, October 31) and New
  // York (March 14, November 7). In Berlin 01:30 and 03:30 on March 28 are 3600 seconds apart, not
  // 7200. Times that are skipped or occur twice, such as 02:30 on those Berlin days, are left out
  // because they have no single right answer.
  const char* texts[] = {"2020-05-01 09:30:00", "2021-03-28 01:30:00", "2021-03-28 03:30:00", "2021-10-31 01:30:00",
                         "2021-10-31 03:30:00", "2021-03-14 01:59:59", "2021-03-14 03:00:00", "2021-11-07 00:59:59",
                         "2021-11-07 02:00:00", "1999-12-31 23:59:59"};
  for (const char* zone : {"UTC", "Europe/Berlin", "America/New_York"}) {
    // The guard sets the zone for the parser in this process, while the command below names its
    // zone itself. It ends with each turn of the loop, so every zone starts from the original
    // setting.
    ZoneGuard guard(zone);
    for (const char* text : texts) {
      const std::string gnu =
          testsupport::ShellOutput(std::string("TZ=") + zone + " date -d '" + text + "' +%s");
      EXPECT_EQ(meetingmanager::reply::DateTimeSeconds(text), std::atoll(gnu.c_str())) << zone << " " << text;
    }
    // A text without a time part, or an empty one, gives 0. That is also the value of the epoch
    // itself, so callers cannot tell the two apart.
    EXPECT_EQ(meetingmanager::reply::DateTimeSeconds("2020-05-01"), 0);
    EXPECT_EQ(meetingmanager::reply::DateTimeSeconds(""), 0);
  }
}

// Probes both sides of the depth limit. The outer object is a level of its own, so kMaxReplyDepth
// brackets inside it go one level too deep.
TEST(ReplyParsers, TheBodyIsParsedOnceWithItsLimits) {
  // Nested deeper than the limit, or not UTF-8: not JSON.
  const std::string deep = "{\"resCode\":1,\"resMessage\":\"\",\"x\":" +
                           std::string(meetingmanager::reply::kMaxReplyDepth, '[') +
                           std::string(meetingmanager::reply::kMaxReplyDepth, ']') + "}";
  // One bracket fewer, plus the outer object, lands exactly on the limit, which is still accepted.
  const std::string shallow = "{\"resCode\":1,\"resMessage\":\"\",\"x\":" +
                              std::string(meetingmanager::reply::kMaxReplyDepth - 1, '[') +
                              std::string(meetingmanager::reply::kMaxReplyDepth - 1, ']') + "}";
  // The same record serves all three calls, so the 1 expected after the second call must have been
  // written over the -1 of the first.
  meetingmanager::RespondInfo record;
  CMeetingMgrRespondProcess::Instance().ParseRespondInfo(deep, &record);
  EXPECT_EQ(record.resCode, -1);
  CMeetingMgrRespondProcess::Instance().ParseRespondInfo(shallow, &record);
  EXPECT_EQ(record.resCode, 1);
  // Brackets inside strings do not count.
  CMeetingMgrRespondProcess::Instance().ParseRespondInfo(
      "{\"resCode\":1,\"resMessage\":\"" + std::string(5000, '[') + "\\\"\"}", &record);
  // The text of brackets ends with an escaped quote before the real closing one. A depth scan that
  // took the escaped quote for the end of the string would lose track of what is inside and
  // outside it.
  EXPECT_EQ(record.resCode, 1);
}

// The body printed for a room reply without "roomInfo" goes out masked.
TEST(ReplyParsers, ARoomReplyWithoutRoomInfoIsPrintedMasked) {
  // The body says resCode 1, yet the record must end with -1, since a room reply needs its
  // "roomInfo".
  meetingmanager::RoomDetailInfo room;
  meetingmanager::RespondErrorInfo error;
  testing::internal::CaptureStdout();
  CMeetingMgrRespondProcess::Instance().ParseRoomDetailInfo(
      "{\"resCode\":1,\"resMessage\":\"ok\",\"access_token\":\"tok-4711-secret\",\"inviteCode\":\"55443322\"}", &room,
      &error);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(room.resCode, -1);
  // Proves that the body was printed at all. Without this check the two searches below would also
  // pass on empty output.
  EXPECT_NE(out.find("JSON :"), std::string::npos);
  EXPECT_EQ(out.find("tok-4711-secret"), std::string::npos) << out;
  EXPECT_EQ(out.find("55443322"), std::string::npos) << out;
}

}  // namespace

namespace {

// Runs the real program in a shell. ShellOutput hands back only text, so the echo adds the exit
// status to it, and 2>&1 brings error output into the same text.
TEST(CoreCliReply, PrintsTheParsedRecordAndItsErrorRecordAsJson) {
  const std::string out = testsupport::ShellOutput(std::string(CORECLI_PATH) + " reply PageUserList " + CORVA_TEST_DATA +
                                                   "/replies/page_user_list.json 2>&1; echo exit=$?");
  // Position 0 makes this a prefix check, so a stray message printed before the JSON fails the
  // test.
  EXPECT_EQ(out.rfind("{\"record\":{\"resCode\":1,\"resMessage\":\"ok\",\"currentPage\":1,", 0), 0u) << out;
  // The three closing braces end errInfo, the error record and the whole object; the line break
  // must follow before the status, so nothing may be printed after the JSON.
  EXPECT_NE(out.find(",\"error\":{\"timeout\":false,\"curlCode\":0,\"errInfo\":{}}}\nexit=0"), std::string::npos) << out;
  EXPECT_NE(testsupport::ShellOutput(std::string(CORECLI_PATH) + " reply NoSuchParser /dev/null 2>&1; echo exit=$?")
                .find("exit=2"),
            std::string::npos);
}

}  // namespace
