// The record readers and writers through the roomxml tool, on fixture files: readers'
// records compared as JSON, writers' elements checked by xmllint.
#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <rapidjson/pointer.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <array>
#include <cstdio>
#include <ostream>
#include <string>

#include "tests/support/TempDir.h"

namespace {

// Standard output of a command and its exit status.
std::string RunCommand(const std::string& command, int* status) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  // Without a pipe *status is not written. The tests set it to -1 before their first command, so a
  // command that could not be started counts as failed.
  if (!pipe) return out;
  std::array<char, 4096> chunk;
  // The output is read to its end before pclose, so the child is not cut off by a closed pipe
  // while it still writes. What pclose returns is a wait status and not the bare exit code: an
  // exit code of 1 reads as 256 on Linux. The tests therefore compare it only with 0.
  size_t n = 0;
  while ((n = fread(chunk.data(), 1, chunk.size(), pipe)) > 0) out.append(chunk.data(), n);
  *status = pclose(pipe);
  return out;
}

// The slash is added here, so ROOMXML_DATA has to name the directory without one.
std::string Fixture(const char* name) { return std::string(ROOMXML_DATA) + "/" + name; }

// The command goes through the shell. The single quotes keep a path with spaces in one argument,
// but the path must not hold a single quote itself. Because of 2>&1 the tool's messages are part
// of the result, so a failing test can print and search them; it also means that a successful run
// must write nothing to standard error, or the text would no longer parse.
std::string Tool(const char* mode, const char* name, const char* fixture, int* status) {
  return RunCommand(std::string(ROOMXML_PATH) + " " + mode + " " + name + " '" + Fixture(fixture) + "' 2>&1", status);
}

// Both sides of a comparison pass through this compact writer, so line breaks and spaces between
// tokens in the expected texts do not matter. The order of members does matter, since rapidjson
// keeps it, and so does the form of a number: 1 and 1.0 give different texts.
std::string Json(const rapidjson::Value& v) {
  rapidjson::StringBuffer out;
  rapidjson::Writer<rapidjson::StringBuffer> w(out);
  v.Accept(w);
  return out.GetString();
}

struct ReadCase {
  const char* reader;
  const char* fixture;
  // A JSON Pointer into the tool's output. The empty pointer selects the whole record. A number is
  // a position in an array but a member name in an object, so /Screens/1 is the screen with the
  // key 1 and not the second one.
  const char* pointer;
  const char* expected;  // JSON
};

// A failing case is named by what it reads, not by its bytes.
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.reader << " " << c.fixture << " " << c.pointer; }

// Arrays are compared position by position. The layout names come in text order, with WV12 and
// WV16 before WV2, and a new name has to be put in its place in that order. Expected values are
// JSON themselves, so a text needs its own quotes inside the literal, as "Ana" has. Keys such as
// Heigth and VideoStandand must be typed exactly as they are, because they are part of the
// compared output.
const ReadCase kReadCases[] = {
    // Room login reply.
    {"ParseRoomInfo", "room_no_config.xml", "/RoomConfig/Layout",
     R"(["W1","WV1","WV12","WV16","WV2","WV3","WV4","WV6","WV9","WVA","WVP","WVT"])"},
    {"ParseRoomInfo", "room_no_config.xml", "/RoomConfig",
     R"({"EnableWB":1,"EnableWeb":1,"EnableApp":1,"EnableMedia":1,"EnableChat":1,"EnableFile":1,"EnableVote":1,
         "EnableAudio":1,"EnableVideo":1,"EnableMultiVideo":0,"EnableDualDisp":0,"EnableAVMix":0,"WndMode":0,
         "AudioBrdCount":16,"VideoBrdCount":16,"VideoRcvCountChair":16,"VideoRcvCountAttender":16,"VideoWidth":720,
         "VideoHeight":576,"VideoBitrate":1000,"VideoFrameRate":30,"VideoBitrate2":1000,
         "Layout":["W1","WV1","WV12","WV16","WV2","WV3","WV4","WV6","WV9","WVA","WVP","WVT"]})"},
    {"ParseRoomInfo", "room_no_config.xml", "/RoomInfo/EnableAssistUser", "1"},
    {"ParseRoomInfo", "room_no_config.xml", "/RoomInfo/EnableMultiDataSharer", "1"},
    {"ParseRoomInfo", "room_no_config.xml", "/RoomInfo/CompanyID", "7"},
    {"ParseRoomConfig", "room_layout_w2.xml", "/Layout", R"(["W1"])"},
    {"ParseRoomConfig", "room_layout_w2_wv4.xml", "/Layout", R"(["W2","WV4"])"},
    {"ParseRoomConfig", "room_brd1.xml", "/Layout", R"(["W1","WV1","WVA","WVP","WVT"])"},
    {"ParseRoomConfig", "room_brd50.xml", "/Layout",
     R"(["W1","WV1","WV12","WV16","WV2","WV25","WV3","WV36","WV4","WV49","WV6","WV64","WV9","WVA","WVP","WVT"])"},
    {"ParseRoomConfig", "room_brd50.xml", "/EnableWB", "0"},
    {"ParseRoomConfig", "room_brd50.xml", "/VideoWidth", "1280"},
    {"ParseVideoSetting", "av_size7.xml", "", R"({"UseSetting":1,"VideoCodec":2,"VideoEncoderMode":0,"VideoQuality":0,
         "VideoBitrate":900,"Width":1280,"Height":720})"},
    {"ParseVideoSetting", "av_size9.xml", "/Width", "352"},
    {"ParseVideoSetting", "av_size9.xml", "/Height", "288"},
    {"ParseVideoSetting", "av_unused.xml", "", R"({"UseSetting":0,"VideoCodec":0,"VideoEncoderMode":0,"VideoQuality":0,
         "VideoBitrate":0,"Width":0,"Height":0})"},
    {"ParseUserInfo", "user_bare.xml", "/SeatList", "1000"},
    {"ParseUserInfo", "user_bare.xml", "/BuyServer", "-1"},
    {"ParseUserInfo", "user_bare.xml", "/DisplayName", R"("Ana")"},
    {"ReadStringListXml", "user_permission.xml", "", R"([["Audio",1],["Chat",0]])"},
    {"ParseDeptList", "dept.xml", "",
     R"([{"NodeType":1,"NodeID":"n1","NodeName":"Sales","ParentNodeID":""},
         {"NodeType":1,"NodeID":"n2","NodeName":"","ParentNodeID":"n1"}])"},
    // Role permissions.
    {"ParseRolePermission", "roles_tree.xml", "/Record/Roles",
     R"([{"RoleCode":"chair","Permissions":["A","B"]},{"RoleCode":"guest","Permissions":["A"]}])"},
    {"ParseRolePermission", "roles_tree.xml", "/Record/Table",
     R"([{"Code":"A","Index":0,"Parent":""},{"Code":"B","Index":1,"Parent":"A"}])"},
    {"ParseRolePermission", "roles_tree.xml", "/RoleEnd", "false"},
    {"ParseRolePermission", "roles_end.xml", "/RoleEnd", "true"},
    // Audio and video parameters.
    {"ReadAudioParamXml", "empty.xml", "",
     R"({"AutoAdjust":0,"CapVolumeAutoAdjust":0,"CapDevId":0,"PlayDevId":0,"CapInput":0,"CapVolume":0,"PlayVolume":0,
         "EncoderID":0,"AEC":0,"ANS":0,"FEC":0,"AGC":0,"VAD":0,"AudioEngine":0})"},
    {"ReadVideoParamXml", "empty.xml", "",
     R"({"EncoderID":0,"EncoderMode":0,"FrameRate":0,"VBRQuality":0,"Bitrate":0,"KeyFrameInterval":0,"CapDevId":0,
         "Width":0,"Heigth":0,"VideoInput":0,"VideoStandand":0,"Member12":0,"Denoise":0,"VSlip":0,"HSlip":0,
         "ShowSysTime":0,"ShowUserName":0,"DefCamera":0,"Member19":1,"VideoModal":0,"BeautyLevel":0})"},
    // Layouts.
    {"ReadLayoutUsersXml", "layout_screens_509.xml", "/Screens/1/LayoutMode", "1"},
    {"ReadLayoutUsersXml", "layout_screens_509.xml", "/Screens/0/LayoutMode", "2"},
    {"ReadLayoutUsersXml", "layout_screens_509.xml", "/Screens/2/LayoutMode", "3"},
    {"ReadLayoutUsersXml", "layout_screens_509.xml", "/ValidFullMode", "1"},
    {"ReadLayoutUsersXml", "layout_screens_509.xml", "/Form", "2"},
    {"ReadLayoutUsersXml", "layout_screens_509.xml", "/User", "3"},
    {"ReadLayoutUsersXml", "layout_no_zero.xml", "/Screens", "{}"},
    {"ReadLayoutUsersXml", "layout_areas.xml", "/Screens/0/Area1",
     R"({"ID":1,"ScreenID":0,"Style":1,"UserData":0,"Items":[]})"},
    {"ReadLayoutUsersXml", "layout_areas.xml", "/Screens/0/Area2",
     R"({"ID":2,"ScreenID":0,"Style":2,"UserData":0,"Items":[
         {"Pos":4,"Type":7,"Data":13,"UserData":1},{"Pos":5,"Type":6,"Data":14,"UserData":2}]})"},
    {"ReadLayoutUsersXml", "layout_old_mode2_full1.xml", "/Screens/0/LayoutMode", "2"},
    {"ReadLayoutUsersXml", "layout_old_mode2_full1.xml", "/Screens/0/FullArea", "[1]"},
    {"ReadLayoutUsersXml", "layout_old_mode2_full1.xml", "/Screens/0/Area2/Items",
     R"([{"Pos":2,"Type":6,"Data":21,"UserData":1}])"},
    {"ReadLayoutUsersXml", "layout_old_mode2_full1.xml", "/ValidFullMode", "1"},
    {"ReadLayoutUsersXml", "layout_old_mode2_full1.xml", "/Form", "0"},
    {"ReadLayoutUsersXml", "layout_old_v2.xml", "/Form", "1"},
    {"ReadLayoutUsersXml", "layout_old_v2.xml", "/Screens/0/FullStyle", "3"},
    {"ReadLayoutUsersXml", "layout_old_v2.xml", "/Screens/0/FullArea", "[1,2]"},
    {"ReadLayoutUsersXml", "layout_old_no_mode.xml", "/Screens", "{}"},
    // The parts on their own: the data areas of one V3, the videos of the older form
    // and one permission tree.
    {"ReadLayoutDataAreaXml", "layout_v3_areas.xml", "/Area2/Items",
     R"([{"Pos":3,"Type":6,"Data":13,"UserData":0},{"Pos":1,"Type":7,"Data":14,"UserData":2}])"},
    {"ReadLayoutDataAreaXml", "layout_v3_areas.xml", "/Area1/UserData", "0"},
    {"ReadLayoutVideoXml", "layout_old_mode2_full1.xml", "/Area2/Items",
     R"([{"Pos":2,"Type":6,"Data":21,"UserData":1}])"},
    {"ReadRolePermissionTreeXml", "permissions_tree.xml", "",
     R"({"Roles":[{"RoleCode":"","Permissions":["A","B"]}],"Table":[{"Code":"A","Index":0,"Parent":""},
         {"Code":"B","Index":1,"Parent":"A"}]})"},
};

// Holds no state; it only gives the suite its name and its parameter type. The rows are copied
// into the test generator, which is fine because their pointers refer to string literals.
class RoomXmlRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(RoomXmlRead, RecordHoldsTheExpectedValues) {
  const ReadCase& c = GetParam();
  int status = -1;
  const std::string out = Tool("read", c.reader, c.fixture, &status);
  // Stops here on a failed run, because the output is then an error message and parsing it would
  // only hide the cause.
  ASSERT_EQ(status, 0) << out;
  rapidjson::Document record;
  ASSERT_FALSE(record.Parse(out.c_str()).HasParseError()) << out;
  // Get returns a pointer into record, so the document has to stay alive and unchanged until the
  // comparison. It returns null when the path does not exist, which the next check reports with
  // the whole output.
  const rapidjson::Value* value = rapidjson::Pointer(c.pointer).Get(record);
  ASSERT_NE(value, nullptr) << c.pointer << " in " << out;
  rapidjson::Document expected;
  ASSERT_FALSE(expected.Parse(c.expected).HasParseError()) << c.expected;
  EXPECT_EQ(Json(*value), Json(expected)) << c.reader << " " << c.fixture << " " << c.pointer;
}

// Makes one test of each row and names it by its index, for example
// Fixtures/RoomXmlRead.RecordHoldsTheExpectedValues/0. A row inserted in the middle shifts the
// numbers of those after it, which matters to a filter that picks tests by number.
INSTANTIATE_TEST_SUITE_P(Fixtures, RoomXmlRead, ::testing::ValuesIn(kReadCases));

// The tool turns such a tree into a failed run with a message, whereas ParseRolePermission called
// directly reads the first 64 levels and logs that the rest was left out. Both behaviours are
// tested, the other one in process.
TEST(RoomXmlTool, RefusesATreeNestedDeeperThanTheReadersGo) {
  int status = -1;
  const std::string out = Tool("read", "ParseRolePermission", "roles_deep200.xml", &status);
  EXPECT_NE(status, 0);
  EXPECT_NE(out.find("nest deeper"), std::string::npos) << out;
}

// The expected text is what xmllint prints for the expression, so it is plain text without JSON
// quotes. The expression is placed between double quotes on a shell command line: its own string
// constants must use single quotes, and it must not contain a double quote, a dollar sign or a
// backtick.
struct WriteCase {
  const char* writer;
  const char* fixture;
  const char* xpath;  // evaluated as a string
  const char* expected;
};

void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.writer << " " << c.fixture << " " << c.xpath; }

const WriteCase kWriteCases[] = {
    {"WriteChatMsgXml", "chat_nofont.json", "count(/cmd/Font)", "0"},
    {"WriteChatMsgXml", "chat_nofont.json", "count(/cmd/*)", "4"},
    {"WriteChatMsgXml", "chat_font.json", "string(/cmd/Font/@Italic)", "1"},
    {"WriteChatMsgXml", "chat_font.json", "string(/cmd/Font/@CharSet)", "134"},
    {"WriteChatMsgXml", "chat_font.json", "string(/cmd/Font/@Underline)", "255"},
    {"WriteChatMsgXml", "chat_font.json", "string(/cmd/Font/@Name)", "宋体"},
    {"WriteChatMsgXml", "chat_font.json", "string(/cmd/Font/@Height)", "-12"},
    {"WriteChatMsgXml", "chat_font.json", "string(/cmd/Font/@Weight)", "700"},
    {"WriteChatMsgXml", "chat_font.json", "string(/cmd/Text/@val)", "Grüße"},
    {"WriteChatMsgXml", "chat_font.json", "string(/cmd/Color/@val)", "16711680"},
    // 6512 holds exactly these, in this order: never SerialNumber or NeedCheck.
    {"WriteChatMsgXml", "chat_font.json", "concat(name(/cmd/*[1]),name(/cmd/*[2]),name(/cmd/*[3]),name(/cmd/*[4]),"
     "name(/cmd/*[5]),count(/cmd/*))", "SrcUserIDDstUserIDColorTextFont5"},
    {"WriteChatMsgXml", "chat_live_id0.json", "count(/cmd/*)", "4"},
    {"WriteChatMsgXml", "chat_dst0.json", "concat(/cmd/SrcUserType/@val,'|',/cmd/SrcLiveUserId/@val,'|',"
     "/cmd/SrcLiveUserName/@val,'|',/cmd/DstUserType/@val,'|',/cmd/DstLiveUserId/@val)", "3|7|Zoë|0|0"},
    {"WriteChatMsgXml", "chat_src_max.json", "concat(/cmd/SrcUserID/@val,'|',/cmd/DstUserID/@val,'|',"
     "/cmd/Color/@val)", "-1|-2147483648|-1"},
    {"WriteChatMsgXml", "chat_name600.json", "concat(count(/cmd/SrcLiveUserName),'|',"
     "string-length(/cmd/SrcLiveUserName/@val))", "1|0"},
    {"WriteChatMsgXml", "chat_name511.json", "string-length(/cmd/SrcLiveUserName/@val)", "0"},
    {"WriteChatMsgXml", "chat_name510.json", "string-length(/cmd/SrcLiveUserName/@val)", "510"},
    {"WriteVideoParamXml", "video_modal3.json", "string(/cmd/AutoAdjust/@val)", "0"},
    {"WriteVideoParamXml", "video_modal1.json", "string(/cmd/AutoAdjust/@val)", "1"},
    {"WriteVideoParamXml", "video_modal3.json", "concat(count(/cmd/BeautyLevel),'|',/cmd/Heigth/@val,'|',"
     "/cmd/VideoStandand/@val,'|',name(/cmd/*[last()]),'|',count(/cmd/*))", "0|720|1|AutoAdjust|19"},
    {"WriteAudioParamXml", "audio_all.json", "concat(name(/cmd/*[1]),name(/cmd/*[6]),name(/cmd/*[14]),'|',"
     "/cmd/CapDevId/@val,/cmd/AudioEngine/@val,/cmd/CapVolumeAutoAdjust/@val)", "CapDevIdCapVolumeAutoAdjustAudioEngine|3142"},
    {"WriteLayoutInfoXml", "screen_positions.json", "concat(/cmd/V3/DataArea[2]/Item[1]/Pos/@val,"
     "/cmd/V3/DataArea[2]/Item[2]/Pos/@val,/cmd/V3/DataArea[2]/Item[3]/Pos/@val,'|',count(/cmd/V3/DataArea[2]/Item))", "123|3"},
    {"WriteLayoutInfoXml", "screen_positions.json", "concat(/cmd/V3/DataArea[2]/Item[2]/Data/@val,"
     "/cmd/V3/DataArea[2]/Item[3]/Data/@val,'|',/cmd/V3/ValidFullMode/@val,'|',count(/cmd/V3/FullArea))", "2030|1|0"},
    {"WriteLayoutInfoXml", "screen_full_area1.json", "concat(/cmd/V3/FullArea/ID/@val,'|',count(/cmd/V3/FullArea/*))", "1|3"},
    {"WriteLayoutScreenXml", "screen_full_area1.json", "concat(/cmd/Mode/@val,'|',/cmd/VideoRelayID/@val,'|',"
     "/cmd/Full/@val,'|',/cmd/DataActive/@val,'|',/cmd/FullVideoID/@val,'|',/cmd/ValidFullMode/@val,'|',"
     "count(/cmd/Video),'|',/cmd/Video/UserID/@val)", "2|3|1|5|41|1|1|41"},
    // Both forms: the V3 screens, then the merged screen, which takes screen 1's video
    // after screen 0's own, sorted; its one full area then sets video-full again.
    {"WriteMeetingLayoutXml", "layout_two_screens.json", "concat(/cmd/User/@val,'|',count(/cmd/V3),'|',/cmd/Mode/@val,'|',"
     "/cmd/VideoRelayID/@val,'|',/cmd/Video[1]/UserID/@val,/cmd/Video[1]/Pos/@val,'-',/cmd/Video[2]/UserID/@val,"
     "/cmd/Video[2]/Pos/@val,'-',/cmd/Video[3]/UserID/@val,/cmd/Video[3]/Pos/@val)", "5|2|2|3|80-71-92"},
};

class RoomXmlWrite : public ::testing::TestWithParam<WriteCase> {};

// The tool's output is saved to a file and goes through xmllint twice, first to check that it is
// well formed and then to evaluate the expression. The test therefore needs xmllint on the search
// path.
TEST_P(RoomXmlWrite, ElementIsWellFormedAndHoldsTheValues) {
  const WriteCase& c = GetParam();
  int status = -1;
  const std::string out = Tool("write", c.writer, c.fixture, &status);
  ASSERT_EQ(status, 0) << out;
  testsupport::TempDir dir;
  const std::string path = dir / "out.xml";
  FILE* f = fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  fwrite(out.data(), 1, out.size(), f);
  // Closing flushes the buffered bytes. xmllint is another process and could otherwise find a file
  // that is empty or cut short.
  fclose(f);
  // Run apart from the query so that broken XML is reported with the parser's own message and the
  // tool's output, and not as a wrong value.
  const std::string lint = RunCommand("xmllint --noout '" + path + "' 2>&1", &status);
  ASSERT_EQ(status, 0) << lint << out;
  // An error in the expression lands in value through 2>&1, so it fails the comparison below with
  // its text visible.
  std::string value = RunCommand("xmllint --xpath \"" + std::string(c.xpath) + "\" '" + path + "' 2>&1", &status);
  // xmllint may end its result with a line break that the expected texts do not have. The test for
  // an empty string has to come first, since back() on one is undefined.
  if (!value.empty() && value.back() == '\n') value.pop_back();
  EXPECT_EQ(value, c.expected) << c.writer << " " << c.fixture << "\n" << out;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, RoomXmlWrite, ::testing::ValuesIn(kWriteCases));

// 4294967296 is one more than the largest unsigned 32-bit number, and -2147483649 is one less than
// the smallest signed one. The other rows give a text where a number belongs, a number where a
// text belongs, and bytes that are not valid UTF-8. The tool has to refuse each of them and not
// store a wrapped or converted value.
TEST(RoomXmlTool, RefusesAValueItsFieldCannotHold) {
  const struct {
    const char* json;
    const char* member;
  } cases[] = {
      {R"({"SrcUserID":4294967296})", "SrcUserID"},
      {R"({"SrcUserID":-2147483649})", "SrcUserID"},
      {R"({"Color":"red"})", "Color"},
      {R"({"Text":7})", "Text"},
      {"{\"Font\":{\"Name\":\"\xED\xA0\x80\"}}", "Name"},  // an encoded surrogate is no UTF-8 text
  };
  testsupport::TempDir dir;
  const std::string path = dir / "in.json";
  for (const auto& c : cases) {
    // All cases use the same path. Opening with "wb" empties the file first, so nothing of a
    // longer case before it remains, and the bytes are written unchanged.
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fputs(c.json, f);
    fclose(f);
    // Set anew for each case, so that the status of the case before cannot count for this one.
    int status = -1;
    // Calls RunCommand directly because Tool would put the fixture directory in front of the path,
    // and this input lies in the temporary directory.
    const std::string out =
        RunCommand(std::string(ROOMXML_PATH) + " write WriteChatMsgXml '" + path + "' 2>&1", &status);
    EXPECT_NE(status, 0) << c.json << "\n" << out;
    // The message must name the innermost member. For the nested case that is Name and not Font,
    // the object around it.
    EXPECT_NE(out.find(std::string("member ") + c.member), std::string::npos) << c.json << "\n" << out;
  }
}

}  // namespace
