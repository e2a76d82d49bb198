// The user-to-user command 6700: the envelope as the meeting event processor reads it,
// each sub-message writer's exact element and what the reader makes of it, and the
// vote sub-messages' edge cases.
#include <gtest/gtest.h>
#include <tinyxml.h>

#include <functional>
#include <list>
#include <string>

#include "tests/winsessions/ProtocolKit.h"
#include "windows/client/meetingcore/SessionEventProcess.h"
#include "windows/client/meetingcore/UserMsgProtocol.h"

// Inside the meeting core's namespace, so its record names win over the conference
// core's of the same names in a unity build.
namespace meetingcore::usermsgtest {
namespace {

namespace Proto = MeetingServerProtocol;
using sessiontest::Printed;
using sessiontest::Reply;

// Chosen so that no byte group reads the same when swapped; comparing with it checks the parsing
// of all the fields.
constexpr GUID kGuid = {0x01234567, 0x89AB, 0xCDEF, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}};
// The written form of kGuid: braces, upper case, the first three fields as numbers, then the eight
// trailing bytes split into two and six.
constexpr const char* kGuidText = "{01234567-89AB-CDEF-0123-456789ABCDEF}";

// What the meeting event processor posts for a received 6700 text: null when nothing.
std::shared_ptr<UserMsg> Receive(const std::string& text) {
  // Parses the text the way a received command arrives; process and data are local, so calls do
  // not affect one another.
  Reply reply(text);
  SessionData data;
  MeetingServerEventProcess process;
  // A refused message gives null without a test failure, because several tables expect exactly
  // that.
  if (!process.Process(&reply.cmd, &data)) return nullptr;
  auto outer = std::dynamic_pointer_cast<UserMsg>(data.message);
  // EXPECT and not ASSERT, since ASSERT needs a function returning void. If something other than a
  // UserMsg was posted, the failure is recorded and the caller gets null.
  EXPECT_NE(outer, nullptr) << text;
  EXPECT_EQ(data.commandId, 6700u);
  return outer;
}

// Sender 5 and receiver 7 unless told otherwise. dst is inserted as raw XML, so a case can pass an
// empty string to leave the receiver out or a DstUserList to replace it.
std::string Envelope(const std::string& msg, const std::string& dst = "<DstUserID val=\"7\"/>") {
  return "<cmd id=\"6700\"><SrcUserID val=\"5\"/>" + dst + msg + "</cmd>";
}

// Picks the inner record, the fourth tuple element, and casts it to the expected type. A null
// outer just gives null, while a missing inner record or one of another type is also recorded as a
// failure.
template <class Message>
std::shared_ptr<Message> Inner(const std::shared_ptr<UserMsg>& outer) {
  if (!outer) return nullptr;
  auto inner = std::dynamic_pointer_cast<Message>(std::get<3>(outer->data));
  EXPECT_NE(inner, nullptr);
  return inner;
}

// Separates three outcomes: nothing posted, an envelope posted with a null inner record, and an
// envelope with its inner record read.
TEST(UserMsgEnvelope, WhatIsPosted) {
  struct Case {
    const char* name;
    std::string text;
    // When this is false the three fields after it are not looked at, so the dropped cases leave
    // them at their defaults.
    bool posted;
    uint32_t id = 0;
    uint32_t dst = 0;
    bool inner = false;
  };
  // An envelope without DstUserID, or with a receiver list in its place, reports receiver
  // 0xFFFFFFFF, whereas an explicit 0 stays 0. Unknown ids and ids without a reader are still
  // posted, but 6738 is dropped, as is a message lacking sender, msg or msg id. The id 99999999999
  // does not fit and is held at 0x7FFFFFFF, that is 2147483647.
  const Case cases[] = {
      {"no DstUserID", Envelope("<msg id=\"6708\"/>", ""), true, 6708, 0xFFFFFFFFu, false},
      {"unknown id", Envelope("<msg id=\"6999\"><x val=\"1\"/></msg>"), true, 6999, 7, false},
      {"6718 has no reader", Envelope("<msg id=\"6718\"/>"), true, 6718, 7, false},
      {"6748 has no reader", Envelope("<msg id=\"6748\"/>", "<DstUserID val=\"0\"/>"), true, 6748, 0, false},
      {"a receiver list", Envelope("<msg id=\"6701\"><state val=\"1\"/></msg>",
                                   "<DstUserList><UserID val=\"7\"/></DstUserList>"),
       true, 6701, 0xFFFFFFFFu, true},
      {"id past the integer range", Envelope("<msg id=\"99999999999\"/>"), true, 0x7FFFFFFFu, 7, false},
      {"6738 is dropped", Envelope("<msg id=\"6738\"><UserID val=\"3\"/></msg>"), false},
      {"6701 without state", Envelope("<msg id=\"6701\"/>"), false},
      {"no SrcUserID", "<cmd id=\"6700\"><DstUserID val=\"7\"/><msg id=\"6708\"/></cmd>", false},
      {"SrcUserID without val", "<cmd id=\"6700\"><SrcUserID/><msg id=\"6708\"/></cmd>", false},
      {"msg without id", Envelope("<msg/>"), false},
      {"no msg", Envelope(""), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto outer = Receive(c.text);
    // Stops on a mismatch; after it, a null outer can only mean the case expected nothing.
    ASSERT_EQ(outer != nullptr, c.posted);
    if (!outer) continue;
    // The tuple's order is sub-message id, sender, receiver, inner record. Other tests here rely
    // on the same positions through std::get.
    const auto& [id, src, dst, inner] = outer->data;
    EXPECT_EQ(id, c.id);
    // A constant is enough, because the posted cases are all built by Envelope with its sender 5.
    EXPECT_EQ(src, 5u);
    EXPECT_EQ(dst, c.dst);
    EXPECT_EQ(inner != nullptr, c.inner);
  }
}

// One writer: its exact element, and a check of what the reader made of it.
struct WriterCase {
  const char* name;
  std::function<bool(TiXmlElement*)> write;
  // Compared as a whole string, so element order, attribute quoting and the printer's space before
  // the closing slash all count.
  std::string printed;
  std::function<void(const UserMsg&)> check;
};

// Takes each case through one round trip: write into an empty cmd, print it, compare the text,
// then give that text to the reader and let the case check the record.
void RunWriterCases(const std::vector<WriterCase>& cases) {
  for (const WriterCase& c : cases) {
    SCOPED_TRACE(c.name);
    TiXmlElement cmd("cmd");
    ASSERT_TRUE(c.write(&cmd));
    const std::string printed = Printed(cmd);
    // EXPECT lets the case go on after a text mismatch, so the output also shows how the reader
    // copes with what was really written.
    EXPECT_EQ(printed, c.printed);
    // Reads the actual output rather than the expected text; the check therefore covers writer and
    // reader together.
    auto outer = Receive(printed);
    // Leaves this function on null, so the remaining cases of the table are not run.
    ASSERT_NE(outer, nullptr);
    c.check(*outer);
  }
}

TEST(UserMsgWriters, ExactElementsAndWhatTheReaderMakesOfThem) {
  RemotePTZCameraParam camera;
  camera.dwMediaID = 2;
  // Non-ASCII and ASCII in one name, to see both converted to UTF-8 on writing and back on
  // reading.
  camera.strName = L"\u524d\u7f6e PTZ";
  camera.nDevIndex = 1;
  camera.nType = 3;
  camera.nPort = 4;
  camera.nBaudRate = 9600;
  camera.nAddrCode = 6;
  // In order: sender 5, moved user 9, room 801, invite code 1234, type 2. The values are all
  // different, so a mix-up between the fields would show in the printed element.
  TransferUserParam transfer{5, 9, 801, 1234, 2};
  RunWriterCases({
      {"6701", [](TiXmlElement* c) { return Proto::WriteVNCControlState(c, 5, 7, 2); },
       R"(<cmd id="6700"><SrcUserID val="5" /><DstUserID val="7" /><msg id="6701"><state val="2" /></msg></cmd>)",
       [](const UserMsg& m) {
         EXPECT_EQ(std::get<0>(m.data), 6701u);
         EXPECT_EQ(std::get<1>(m.data), 5u);
         EXPECT_EQ(std::get<2>(m.data), 7u);
         // Inner wants a shared pointer, so the message is copied into one. The copy shares the
         // inner record, which is itself held by a shared pointer.
         EXPECT_EQ(Inner<VNCControlStateMsg>(std::make_shared<UserMsg>(m))->data, 2);
       }},
      {"6702", [](TiXmlElement* c) { return Proto::WriteControlCamera(c, 5, 7, 12, 1); },
       R"(<cmd id="6700"><SrcUserID val="5" /><DstUserID val="7" /><msg id="6702"><cmd val="12" /><ID val="1" /></msg></cmd>)",
       [](const UserMsg& m) {
         auto inner = Inner<ControlCameraMsg>(std::make_shared<UserMsg>(m));
         // Inside msg the element named cmd is the camera command, 12 here, and not another
         // envelope.
         EXPECT_EQ(inner->data, std::make_tuple(12u, uint8_t(1)));
       }},
      {"6706", [](TiXmlElement* c) { return Proto::WriteRecvFileState(c, 5, 7, kGuid, 3); },
       std::string(R"(<cmd id="6700"><SrcUserID val="5" /><DstUserID val="7" /><msg id="6706"><Guid val=")") +
           kGuidText + R"(" /><RecvState val="3" /></msg></cmd>)",
       [](const UserMsg& m) {
         auto inner = Inner<RecvFileStateMsg>(std::make_shared<UserMsg>(m));
         EXPECT_TRUE(std::get<0>(inner->data) == kGuid);
         EXPECT_EQ(std::get<1>(inner->data), 3);
       }},
      {"6707", [](TiXmlElement* c) { return Proto::WriteSetVVDev(c, 5, 7, -2); },
       R"(<cmd id="6700"><SrcUserID val="5" /><DstUserID val="7" /><msg id="6707"><VVDev val="-2" /></msg></cmd>)",
       [](const UserMsg& m) { EXPECT_EQ(Inner<SetVVDevMsg>(std::make_shared<UserMsg>(m))->data, -2); }},
      {"6708", [](TiXmlElement* c) { return Proto::WriteCameraParamReq(c, 5, 7); },
       R"(<cmd id="6700"><SrcUserID val="5" /><DstUserID val="7" /><msg id="6708" /></cmd>)",
       [](const UserMsg& m) { EXPECT_EQ(std::get<3>(m.data), nullptr); }},
      {"6709", [&](TiXmlElement* c) { return Proto::WriteCameraParamRep(c, 5, 7, {camera, RemotePTZCameraParam{}}); },
       "<cmd id=\"6700\"><SrcUserID val=\"5\" /><DstUserID val=\"7\" /><msg id=\"6709\"><ParamItem>"
       "<Name val=\"\xe5\x89\x8d\xe7\xbd\xae PTZ\" /><MediaID val=\"2\" /><DevIndex val=\"1\" /><Type val=\"3\" />"
       "<Port val=\"4\" /><BaudRate val=\"9600\" /><AddrCode val=\"6\" /></ParamItem><ParamItem><Name val=\"\" />"
       "<MediaID val=\"0\" /><DevIndex val=\"0\" /><Type val=\"0\" /><Port val=\"0\" /><BaudRate val=\"0\" />"
       "<AddrCode val=\"0\" /></ParamItem></msg></cmd>",
       [&](const UserMsg& m) {
         auto inner = Inner<CameraParamRepMsg>(std::make_shared<UserMsg>(m));
         // Both items are kept, although the second is a default record with an empty name and
         // zeros. Camera items are not filtered by name, unlike video items, which need a device.
         ASSERT_EQ(inner->data.size(), 2u);
         const RemotePTZCameraParam& read = inner->data.front();
         EXPECT_EQ(read.strName, camera.strName);
         EXPECT_EQ(read.dwMediaID, 2u);
         EXPECT_EQ(read.nBaudRate, 9600);
         EXPECT_EQ(read.nAddrCode, 6);
         EXPECT_EQ(inner->data.back().strName, L"");
       }},
      {"6710", [&](TiXmlElement* c) { return Proto::WriteSetCameraParam(c, 5, 7, camera); },
       "<cmd id=\"6700\"><SrcUserID val=\"5\" /><DstUserID val=\"7\" /><msg id=\"6710\">"
       "<Name val=\"\xe5\x89\x8d\xe7\xbd\xae PTZ\" /><MediaID val=\"2\" /><DevIndex val=\"1\" /><Type val=\"3\" />"
       "<Port val=\"4\" /><BaudRate val=\"9600\" /><AddrCode val=\"6\" /></msg></cmd>",
       [&](const UserMsg& m) {
         auto inner = Inner<SetCameraParamMsg>(std::make_shared<UserMsg>(m));
         EXPECT_EQ(inner->data.strName, camera.strName);
         EXPECT_EQ(inner->data.nType, 3);
         EXPECT_EQ(inner->data.nPort, 4);
         EXPECT_EQ(inner->data.nDevIndex, 1);
       }},
      {"6718", [](TiXmlElement* c) { return Proto::WriteAudioParamReq(c, 5, 7); },
       R"(<cmd id="6700"><SrcUserID val="5" /><DstUserID val="7" /><msg id="6718" /></cmd>)",
       [](const UserMsg& m) { EXPECT_EQ(std::get<3>(m.data), nullptr); }},
      {"6721", [](TiXmlElement* c) { return Proto::WriteStartQuickRollCall(c, 5, {7, 8}, kGuid, 30); },
       std::string(R"(<cmd id="6700"><SrcUserID val="5" /><DstUserList><UserID val="7" /><UserID val="8" />)"
                   R"(</DstUserList><msg id="6721"><GUID val=")") +
           kGuidText + R"(" /><Duration val="30" /></msg></cmd>)",
       [](const UserMsg& m) {
         // With a receiver list the single receiver field reads 0xFFFFFFFF, the same as when no
         // receiver is given at all; the ids 7 and 8 are not in the tuple.
         EXPECT_EQ(std::get<2>(m.data), 0xFFFFFFFFu);
         auto inner = Inner<StartQuickRollCallMsg>(std::make_shared<UserMsg>(m));
         EXPECT_TRUE(std::get<0>(inner->data) == kGuid);
         EXPECT_EQ(std::get<1>(inner->data), 30u);
       }},
      {"6722", [](TiXmlElement* c) { return Proto::WriteStopQuickRollCall(c, 5, {7}, kGuid); },
       std::string(R"(<cmd id="6700"><SrcUserID val="5" /><DstUserList><UserID val="7" /></DstUserList>)"
                   R"(<msg id="6722"><GUID val=")") +
           kGuidText + R"(" /></msg></cmd>)",
       [](const UserMsg& m) { EXPECT_TRUE(Inner<RollCallGuidMsg>(std::make_shared<UserMsg>(m))->data == kGuid); }},
      {"6723", [](TiXmlElement* c) { return Proto::WriteAckQuickRollCall(c, 5, 7, kGuid); },
       std::string(R"(<cmd id="6700"><SrcUserID val="5" /><DstUserID val="7" /><msg id="6723"><GUID val=")") +
           kGuidText + R"(" /></msg></cmd>)",
       [](const UserMsg& m) { EXPECT_TRUE(Inner<RollCallGuidMsg>(std::make_shared<UserMsg>(m))->data == kGuid); }},
      {"6724", [](TiXmlElement* c) { return Proto::WriteStartManualRollCall(c, 5, 7, kGuid, ManualRollCallType(2)); },
       std::string(R"(<cmd id="6700"><SrcUserID val="5" /><DstUserList><UserID val="7" /></DstUserList>)"
                   R"(<msg id="6724"><GUID val=")") +
           kGuidText + R"(" /><Type val="2" /></msg></cmd>)",
       [](const UserMsg& m) {
         // This writer takes one receiver but still writes it as a list of one, so the single
         // receiver field is not filled for 6724 either. 6722 and 6723 share one record type, and
         // only the id in the envelope tells them apart.
         auto inner = Inner<StartManualRollCallMsg>(std::make_shared<UserMsg>(m));
         EXPECT_EQ(std::get<1>(inner->data), ManualRollCallType(2));
       }},
      {"6737", [](TiXmlElement* c) { return Proto::WriteVideoParamReq(c, 5, 7); },
       R"(<cmd id="6700"><SrcUserID val="5" /><DstUserID val="7" /><msg id="6737"><SupportSettings><SVC val="1" /></SupportSettings></msg></cmd>)",
       [](const UserMsg& m) { EXPECT_TRUE(Inner<VideoParamReqMsg>(std::make_shared<UserMsg>(m))->data); }},
      {"6748", [](TiXmlElement* c) { return Proto::WriteUserCmd6748(c, 5); },
       R"(<cmd id="6700"><SrcUserID val="5" /><DstUserID val="0" /><msg id="6748" /></cmd>)",
       [](const UserMsg& m) {
         EXPECT_EQ(std::get<0>(m.data), 6748u);
         // Null is the expected result for an id without a reader; whoever handles 6748 has just
         // the envelope to go by.
         EXPECT_EQ(std::get<3>(m.data), nullptr);
       }},
      {"6749", [](TiXmlElement* c) { return Proto::WriteUserCmd6749(c, 5, 7); },
       R"(<cmd id="6700"><SrcUserID val="5" /><DstUserID val="7" /><msg id="6749"><UserID val="5" /></msg></cmd>)",
       [](const UserMsg& m) {
         EXPECT_EQ(std::get<0>(m.data), 6749u);
         // The UserID inside msg repeats the sender and is not read, so the asking user has to be
         // taken from the envelope.
         EXPECT_EQ(std::get<3>(m.data), nullptr);
       }},
      {"6758", [&](TiXmlElement* c) { return Proto::WriteTransferUser(c, transfer); },
       R"(<cmd id="6700"><SrcUserID val="5" /><DstUserID val="9" /><msg id="6758"><SrcUserID val="5" />)"
       R"(<UserID val="9" /><RoomID val="801" /><DstInviteCode val="1234" /><Type val="2" /></msg></cmd>)",
       [](const UserMsg& m) {
         // The writer gets no separate addresses: it fills the envelope from the record, sender
         // from dwSrcUserID and receiver from dwUserID.
         EXPECT_EQ(std::get<1>(m.data), 5u);
         EXPECT_EQ(std::get<2>(m.data), 9u);
         // The reference outlives the temporary pointer Inner returns, because m still holds the
         // same inner record.
         const TransferUserParam& read = Inner<TransferUserMsg>(std::make_shared<UserMsg>(m))->data;
         EXPECT_EQ(read.dwSrcUserID, 5u);
         EXPECT_EQ(read.dwUserID, 9u);
         EXPECT_EQ(read.dwRoomID, 801u);
         EXPECT_EQ(read.dwDstInviteCode, 1234u);
         EXPECT_EQ(read.bType, 2);
       }},
      {"6759", [](TiXmlElement* c) { return Proto::WriteTransferUserResult(c, 9, 5, 4); },
       R"(<cmd id="6700"><SrcUserID val="9" /><DstUserID val="5" /><msg id="6759"><UserID val="9" /><RetCode val="4" /></msg></cmd>)",
       [](const UserMsg& m) {
         auto inner = Inner<TransferUserResultMsg>(std::make_shared<UserMsg>(m));
         // The user reported on, 9, is also the sender of this answer; 4 is the result code passed
         // to the writer.
         EXPECT_EQ(inner->data, std::make_tuple(9u, 4u));
       }},
  });
}

TEST(UserMsgWriters, RollCallWithoutReceiversWritesNothing) {
  TiXmlElement cmd("cmd");
  // The empty list is refused before the element is touched: the writer returns false and cmd
  // prints with no id and no children.
  EXPECT_FALSE(Proto::WriteStartQuickRollCall(&cmd, 5, {}, kGuid, 30));
  EXPECT_EQ(Printed(cmd), "<cmd />");
}

TEST(UserMsgReaders, RequiredAndDefaultFields) {
  struct Case {
    const char* name;
    std::string msg;
    bool posted;
  };
  // Separates fields a message cannot do without from those with a default. A GUID that does not
  // parse, such as {123}, is refused like a missing one for 6721, while 6706, 6758 and 6739 are
  // posted even when empty.
  const Case cases[] = {
      {"6702 without cmd", "<msg id=\"6702\"><ID val=\"1\"/></msg>", false},
      {"6707 without VVDev", "<msg id=\"6707\"/>", false},
      {"6721 without GUID", "<msg id=\"6721\"><Duration val=\"3\"/></msg>", false},
      {"6721 with a GUID that is no GUID", "<msg id=\"6721\"><GUID val=\"{123}\"/></msg>", false},
      {"6722 without GUID", "<msg id=\"6722\"/>", false},
      {"6724 without GUID", "<msg id=\"6724\"><Type val=\"1\"/></msg>", false},
      {"6759 without RetCode", "<msg id=\"6759\"><UserID val=\"9\"/></msg>", false},
      {"6759 without UserID", "<msg id=\"6759\"><RetCode val=\"0\"/></msg>", false},
      {"6740 without ID", "<msg id=\"6740\"/>", false},
      {"6743 without ID", "<msg id=\"6743\"><Giveup val=\"0\"/></msg>", false},
      {"6706 empty is still posted", "<msg id=\"6706\"/>", true},
      {"6758 empty is still posted", "<msg id=\"6758\"/>", true},
      {"6739 empty is still posted", "<msg id=\"6739\"/>", true},
  };
  // Only the fact of posting is compared here; the default values are checked below.
  for (const Case& c : cases) EXPECT_EQ(Receive(Envelope(c.msg)) != nullptr, c.posted) << c.name;

  auto file = Inner<RecvFileStateMsg>(Receive(Envelope("<msg id=\"6706\"/>")));
  // An absent Guid reads as all zeros and an absent state as 0, so a receiver cannot tell these
  // from values that were sent.
  EXPECT_TRUE(std::get<0>(file->data) == GUID{});
  EXPECT_EQ(std::get<1>(file->data), 0);
  auto camera = Inner<ControlCameraMsg>(Receive(Envelope("<msg id=\"6702\"><cmd val=\"4\"/></msg>")));
  EXPECT_EQ(std::get<1>(camera->data), 0) << "camera id 0 when absent";
  auto roll = Inner<StartQuickRollCallMsg>(Receive(Envelope(std::string("<msg id=\"6721\"><GUID val=\"") +
                                                             "{01234567-89ab-cdef-0123-456789abcdef}\"/></msg>")));
  // Parsing the GUID ignores letter case, although the writer here produces upper case.
  EXPECT_TRUE(std::get<0>(roll->data) == kGuid) << "lower case as the other client writes it";
  // Duration is optional for 6721, unlike the GUID, and reads as 0 when absent.
  EXPECT_EQ(std::get<1>(roll->data), 0u);
  // The flag needs a nested SVC element with a non-zero value; leaving out the parent and sending
  // 0 both give false.
  EXPECT_FALSE(Inner<VideoParamReqMsg>(Receive(Envelope("<msg id=\"6737\"/>")))->data)
      << "no SupportSettings: no SVC";
  EXPECT_FALSE(
      Inner<VideoParamReqMsg>(Receive(Envelope("<msg id=\"6737\"><SupportSettings><SVC val=\"0\"/></SupportSettings></msg>")))
          ->data);
}

// Gives the fields the values 1 to 14, each used once, so an element read into the wrong field
// changes the printed comparison.
AudioParam SomeAudio() {
  AudioParam a;
  a.nAutoAdjust = 1;
  a.nCapVolumeAutoAdjust = 2;
  a.nCapDevId = 3;
  a.nPlayDevId = 4;
  a.nCapInput = 5;
  a.nCapVolume = 6;
  a.nPlayVolume = 7;
  a.nEncoderID = 8;
  a.nAEC = 9;
  a.nANS = 10;
  a.nFEC = 11;
  a.nAGC = 12;
  a.nVAD = 13;
  a.nAudioEngine = 14;
  return a;
}

// Gives the 18 listed fields consecutive values starting at base. With base 100, nWidth is 107,
// nHeight 108 and nVideoModal 117. Fields outside the list, such as nBeautyLevel, keep their
// defaults.
VideoParam SomeVideo(int32_t base) {
  VideoParam v;
  int32_t VideoParam::*members[] = {&VideoParam::nEncoderID,    &VideoParam::nEncoderMode, &VideoParam::nFrameRate,
                                    &VideoParam::nVBRQuality,   &VideoParam::nBitrate,     &VideoParam::nKeyFrameInterval,
                                    &VideoParam::nCapDevId,     &VideoParam::nWidth,       &VideoParam::nHeight,
                                    &VideoParam::nVideoInput,   &VideoParam::nVideoStandard, &VideoParam::nDenoise,
                                    &VideoParam::nVSlip,        &VideoParam::nHSlip,       &VideoParam::nShowSysTime,
                                    &VideoParam::nShowUserName, &VideoParam::nDefCamera,   &VideoParam::nVideoModal};
  // Goes through pointers to members, so the order of the list above decides which number a field
  // gets; tests that expect EncoderID to equal base depend on nEncoderID coming first.
  for (int32_t VideoParam::*m : members) v.*m = base++;
  return v;
}

// The fields the elements carry, as their own print.
std::string AudioPrint(const AudioParam& a) {
  // Two records count as equal when they print the same. Fields the element does not carry are
  // left out of the comparison and need a check of their own.
  TiXmlElement e("a");
  WriteAudioParamXml(&e, a);
  return Printed(e);
}
std::string VideoPrint(const VideoParam& v) {
  TiXmlElement e("v");
  WriteVideoParamXml(&e, v);
  return Printed(e);
}

// Exercises the parameter elements directly, without an envelope: first a full round trip, then a
// read onto a filled record.
TEST(ParamElements, WrittenRecordsReadBackAndAbsentFieldsKeepTheirValues) {
  const AudioParam audio = SomeAudio();
  TiXmlElement a("a");
  WriteAudioParamXml(&a, audio);
  AudioParam audioRead;
  ReadAudioParamXml(&a, &audioRead);
  EXPECT_EQ(AudioPrint(audioRead), AudioPrint(audio));
  // Compared by value as well, since matching prints alone would not show a field that the element
  // leaves out.
  EXPECT_EQ(audioRead.nAudioEngine, 14);

  const VideoParam video = SomeVideo(100);
  TiXmlElement v("v");
  WriteVideoParamXml(&v, video);
  VideoParam videoRead;
  ReadVideoParamXml(&v, &videoRead);
  EXPECT_EQ(VideoPrint(videoRead), VideoPrint(video));
  // 108 on both sides. The element for this field is spelled Heigth, and writer and reader have to
  // agree on that spelling.
  EXPECT_EQ(videoRead.nHeight, video.nHeight);
  EXPECT_EQ(videoRead.nVideoModal, video.nVideoModal);
  EXPECT_EQ(videoRead.nRemoteSet, 1);

  // Only two fields present: the others stay as the record had them.
  Reply partial("<cmd id=\"1\"><AEC val=\"0\"/><Heigth val=\"480\"/><HSlip val=\"1\"/></cmd>");
  // The same partial element feeds both readers, and each takes only its own: AEC for audio,
  // Heigth and HSlip for video.
  AudioParam kept = audio;
  ReadAudioParamXml(&partial.cmd, &kept);
  AudioParam expected = audio;
  // AEC goes from 9 to 0, which shows that a zero that was sent is stored and not mistaken for an
  // absent value.
  expected.nAEC = 0;
  EXPECT_EQ(AudioPrint(kept), AudioPrint(expected));
  VideoParam keptVideo = video;
  ReadVideoParamXml(&partial.cmd, &keptVideo);
  VideoParam expectedVideo = video;
  // Traced from base 100: nHeight goes from 108 to 480 and nHSlip from 113 to 1, while the other
  // sixteen listed fields stay.
  expectedVideo.nHeight = 480;
  expectedVideo.nHSlip = 1;
  EXPECT_EQ(VideoPrint(keptVideo), VideoPrint(expectedVideo));
  // The beauty level is not part of the printed element, so it has to be compared separately.
  EXPECT_EQ(keptVideo.nBeautyLevel, video.nBeautyLevel);
}

TEST(UserMsgWriters, AudioAndVideoParametersTravelWhole) {
  RemoteAudioParam remote;
  remote.param = SomeAudio();
  // Two playback devices but one capture device, so that both the order and the assignment to a
  // list are visible.
  remote.lsPlayDevice = {L"Speakers", L"\u8033\u673a"};
  remote.lsCapDevice = {L"Mic"};
  TiXmlElement rep("cmd");
  ASSERT_TRUE(Proto::WriteAudioParamRep(&rep, 5, 7, remote));
  const std::string printed = Printed(rep);
  // rfind with position 0 finds the text only at the very start, so this asserts a prefix. Device
  // names come before the parameters, and CapDevId 3 is the value from SomeAudio. The remaining
  // parameters are covered by the comparison after reading.
  EXPECT_EQ(printed.rfind("<cmd id=\"6700\"><SrcUserID val=\"5\" /><DstUserID val=\"7\" /><msg id=\"6719\">"
                          "<PlayDevice val=\"Speakers\" /><PlayDevice val=\"\xe8\x80\xb3\xe6\x9c\xba\" />"
                          "<CapDevice val=\"Mic\" /><CapDevId val=\"3\" />",
                          0),
            0u)
      << printed;
  auto audio = Inner<AudioParamRepMsg>(Receive(printed));
  ASSERT_NE(audio, nullptr);
  EXPECT_EQ(audio->data.lsPlayDevice, remote.lsPlayDevice);
  EXPECT_EQ(audio->data.lsCapDevice, remote.lsCapDevice);
  EXPECT_EQ(AudioPrint(audio->data.param), AudioPrint(remote.param));

  TiXmlElement set("cmd");
  ASSERT_TRUE(Proto::WriteSetAudioParam(&set, 5, 7, remote.param));
  auto setAudio = Inner<SetAudioParamMsg>(Receive(Printed(set)));
  EXPECT_EQ(AudioPrint(setAudio->data), AudioPrint(remote.param));

  TiXmlElement setVideo("cmd");
  // The final false becomes EnableQos 0, and base 10 explains the EncoderID 10 that the prefix
  // expects.
  ASSERT_TRUE(Proto::WriteSetVideoParam(&setVideo, 5, 7, SomeVideo(10), false));
  EXPECT_EQ(Printed(setVideo).rfind("<cmd id=\"6700\"><SrcUserID val=\"5\" /><DstUserID val=\"7\" /><msg id=\"6705\">"
                                    "<EnableQos val=\"0\" /><EncoderID val=\"10\" />",
                                    0),
            0u);
  auto video = Inner<SetVideoParamMsg>(Receive(Printed(setVideo)));
  EXPECT_EQ(video->data.nEnableQos, 0);
  EXPECT_EQ(VideoPrint(video->data.param), VideoPrint(SomeVideo(10)));
  EXPECT_EQ(video->data.param.nBeautyLevel, -1) << "not carried: the receiver's own level";

  RemoteVideoParam caps;
  caps.nMaxVideoWidth = 1920;
  caps.nMaxVideoHeight = 1080;
  caps.nMaxQuality = 3;
  caps.nMaxBitRate = 4000;
  caps.nMaxFrameRate = 30;
  caps.nIndexCur = 1;
  caps.nEnableQos = 1;
  caps.nEnableSVC = 1;
  // The device's order is parameters, name, inputs. Bases 1 and 40 give the ranges 1 to 18 and 40
  // to 57, which do not overlap, so parameters assigned to the wrong device would be noticed.
  caps.lsDevice.push_back({SomeVideo(1), L"Cam A", {L"Composite", L"S-Video"}});
  // A camera without inputs must still come back as a device of its own.
  caps.lsDevice.push_back({SomeVideo(40), L"Cam B", {}});
  TiXmlElement videoRep("cmd");
  ASSERT_TRUE(Proto::WriteVideoParamRep(&videoRep, 5, 7, caps));
  const std::string videoPrinted = Printed(videoRep);
  // Pins the order of the limits, the element names as spelled on the wire (MaxQulity, the
  // lower-case paramitem), and that a device's name and inputs come before its parameters.
  EXPECT_EQ(videoPrinted.rfind(
                "<cmd id=\"6700\"><SrcUserID val=\"5\" /><DstUserID val=\"7\" /><msg id=\"6720\"><MaxVideoWidth val=\"1920\" />"
                "<MaxVideoHeight val=\"1080\" /><MaxQulity val=\"3\" /><MaxBitRate val=\"4000\" /><MaxFrameRate val=\"30\" />"
                "<IndexCur val=\"1\" /><EnableQos val=\"1\" /><EnableSVC val=\"1\" /><paramitem><CapDevice val=\"Cam A\" />"
                "<VideoInputList><Input val=\"Composite\" /><Input val=\"S-Video\" /></VideoInputList><EncoderID val=\"1\" />",
                0),
            0u)
      << videoPrinted;
  auto rep2 = Inner<VideoParamRepMsg>(Receive(videoPrinted));
  const RemoteVideoParam& read = rep2->data;
  EXPECT_EQ(read.nMaxVideoWidth, 1920);
  EXPECT_EQ(read.nMaxQuality, 3);
  EXPECT_EQ(read.nEnableSVC, 1);
  // Has to hold before front and back are used as the first and second camera.
  ASSERT_EQ(read.lsDevice.size(), 2u);
  EXPECT_EQ(read.lsDevice.front().strCapDevice, L"Cam A");
  EXPECT_EQ(read.lsDevice.front().lsInput, (std::list<std::wstring>{L"Composite", L"S-Video"}));
  EXPECT_EQ(VideoPrint(read.lsDevice.front().param), VideoPrint(SomeVideo(1)));
  EXPECT_EQ(VideoPrint(read.lsDevice.back().param), VideoPrint(SomeVideo(40)));
}

TEST(UserMsgReaders, VideoParamItemsWithoutADeviceAreSkipped) {
  auto rep = Inner<VideoParamRepMsg>(Receive(Envelope(
      "<msg id=\"6720\"><paramitem><CapDevice val=\"A\"/><Width val=\"640\"/></paramitem>"
      "<paramitem><Width val=\"1\"/></paramitem><paramitem><CapDevice val=\"\"/></paramitem>"
      "<paramitem><CapDevice val=\"C\"/><VideoInputList><Input val=\"\"/><Input val=\"x\"/></VideoInputList></paramitem>"
      "</msg>")));
  ASSERT_NE(rep, nullptr);
  EXPECT_EQ(rep->data.nMaxVideoWidth, 0);
  // Of the four items, the second has no CapDevice and the third an empty one; A and C remain, in
  // that order.
  ASSERT_EQ(rep->data.lsDevice.size(), 2u);
  EXPECT_EQ(rep->data.lsDevice.front().strCapDevice, L"A");
  EXPECT_EQ(rep->data.lsDevice.front().param.nWidth, 640);
  // Inside a device an absent parameter reads as -1, while the absent limit nMaxVideoWidth above
  // reads as 0.
  EXPECT_EQ(rep->data.lsDevice.front().param.nHSlip, -1) << "not given";
  EXPECT_EQ(rep->data.lsDevice.back().strCapDevice, L"C");
  EXPECT_EQ(rep->data.lsDevice.back().lsInput, std::list<std::wstring>{L"x"}) << "an empty input name is skipped";
}

// The numbers agree with one another: 4 and 2 votes on the first item and 6 on the second match
// the 6 who voted, and with 2 who gave up that makes 8 users.
VoteInfo SomeVote() {
  VoteInfo vote;
  vote.dwID = 12;
  vote.dwCreator = 5;
  vote.strName = L"\u5348\u9910";
  vote.strDescription = L"Lunch";
  vote.dwDuration = 60;
  vote.dwRemem = 1;
  vote.dwUserCount = 8;
  vote.dwVotedCount = 6;
  vote.dwGiveUpCount = 2;
  vote.vecItem = {{1, L"Where", {{L"Here", 4}, {L"There", 2}}}, {2, L"When", {{L"Noon", 6}}}};
  return vote;
}

TEST(VoteMessages, WritersAndReaders) {
  TiXmlElement start("cmd");
  ASSERT_TRUE(Proto::WriteStartVote(&start, 5, {7, 8}, SomeVote()));
  // A start leaves out the user totals and the per-option counts even though the record has them,
  // and it passes Remem on as 1.
  EXPECT_EQ(Printed(start),
            "<cmd id=\"6700\"><SrcUserID val=\"5\" /><DstUserList><UserID val=\"7\" /><UserID val=\"8\" /></DstUserList>"
            "<msg id=\"6739\"><ID val=\"12\" /><Creator val=\"5\" /><Name val=\"\xe5\x8d\x88\xe9\xa4\x90\" />"
            "<Desc val=\"Lunch\" /><Dura val=\"60\" /><Remem val=\"1\" /><Item><Type val=\"1\" /><Cont val=\"Where\" />"
            "<Opt><Text val=\"Here\" /></Opt><Opt><Text val=\"There\" /></Opt></Item><Item><Type val=\"2\" />"
            "<Cont val=\"When\" /><Opt><Text val=\"Noon\" /></Opt></Item></msg></cmd>");
  // Copies the record, because the pointers returned by Receive and Inner are gone at the end of
  // the statement.
  const VoteInfo started = Inner<VoteMsg>(Receive(Printed(start)))->data;
  EXPECT_EQ(started.dwID, 12u);
  EXPECT_EQ(started.strName, L"\u5348\u9910");
  EXPECT_EQ(started.dwRemem, 1u);
  ASSERT_EQ(started.vecItem.size(), 2u);
  EXPECT_EQ(started.vecItem[0].vecOption[1].strText, L"There");
  EXPECT_EQ(started.vecItem[0].vecOption[1].dwCount, 0u) << "a start carries no counts";

  TiXmlElement result("cmd");
  ASSERT_TRUE(Proto::WriteBrdVoteResult(&result, 5, {7}, SomeVote()));
  // Adds the totals and a Count for each option. Remem is written as 0 although the record says 1,
  // so a receiver cannot take that setting from the result.
  EXPECT_EQ(Printed(result),
            "<cmd id=\"6700\"><SrcUserID val=\"5\" /><DstUserList><UserID val=\"7\" /></DstUserList>"
            "<msg id=\"6742\"><ID val=\"12\" /><Creator val=\"5\" /><Name val=\"\xe5\x8d\x88\xe9\xa4\x90\" />"
            "<Desc val=\"Lunch\" /><Dura val=\"60\" /><Remem val=\"0\" /><UserCount val=\"8\" /><Voted val=\"6\" />"
            "<Giveup val=\"2\" /><Item><Type val=\"1\" /><Cont val=\"Where\" /><Opt><Text val=\"Here\" />"
            "<Count val=\"4\" /></Opt><Opt><Text val=\"There\" /><Count val=\"2\" /></Opt></Item><Item>"
            "<Type val=\"2\" /><Cont val=\"When\" /><Opt><Text val=\"Noon\" /><Count val=\"6\" /></Opt></Item></msg></cmd>");
  const VoteInfo counted = Inner<VoteMsg>(Receive(Printed(result)))->data;
  EXPECT_EQ(counted.dwUserCount, 8u);
  EXPECT_EQ(counted.dwVotedCount, 6u);
  EXPECT_EQ(counted.dwGiveUpCount, 2u);
  EXPECT_EQ(counted.vecItem[0].vecOption[0].strText, L"Here");
  EXPECT_EQ(counted.vecItem[0].vecOption[0].dwCount, 4u);
  EXPECT_EQ(counted.vecItem[1].vecOption[0].dwCount, 6u);

  // Stop and close differ only in their id, 6740 or 6741. Both go to receiver 0 and carry just the
  // vote id, which the reader returns as a VoteIdMsg.
  TiXmlElement stop("cmd"), close("cmd");
  ASSERT_TRUE(Proto::WriteStopVote(&stop, 5, 12));
  ASSERT_TRUE(Proto::WriteCloseVote(&close, 5, 12));
  EXPECT_EQ(Printed(stop), R"(<cmd id="6700"><SrcUserID val="5" /><DstUserID val="0" /><msg id="6740"><ID val="12" /></msg></cmd>)");
  EXPECT_EQ(Printed(close), R"(<cmd id="6700"><SrcUserID val="5" /><DstUserID val="0" /><msg id="6741"><ID val="12" /></msg></cmd>)");
  EXPECT_EQ(Inner<VoteIdMsg>(Receive(Printed(close)))->data, 12u);

  TiXmlElement ballot("cmd");
  // Voter 7 answers vote 12 to user 5 without giving up: options 0 and 1 for item 1, option 0 for
  // item 2. Each item becomes a Ret with one Sel per choice.
  ASSERT_TRUE(Proto::WriteVoteResult(&ballot, 7, 5, 12, 0, {{1, {0, 1}}, {2, {0}}}));
  EXPECT_EQ(Printed(ballot),
            "<cmd id=\"6700\"><SrcUserID val=\"7\" /><DstUserID val=\"5\" /><msg id=\"6743\"><ID val=\"12\" />"
            "<Giveup val=\"0\" /><Ret><Item val=\"1\" /><Sel val=\"0\" /><Sel val=\"1\" /></Ret><Ret><Item val=\"2\" />"
            "<Sel val=\"0\" /></Ret></msg></cmd>");
  auto read = Inner<VoteResultMsg>(Receive(Printed(ballot)));
  // The names refer into the record held by read, which lives to the end of the test.
  const auto& [id, giveUp, results] = read->data;
  EXPECT_EQ(id, 12u);
  EXPECT_EQ(giveUp, 0);
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results.front().dwItem, 1u);
  EXPECT_EQ(results.front().lsOption, (std::list<uint32_t>{0, 1}));

  TiXmlElement gaveUp("cmd");
  // A selection is passed together with the give-up flag on purpose: the writer drops it, and the
  // element ends after Giveup.
  ASSERT_TRUE(Proto::WriteVoteResult(&gaveUp, 7, 5, 12, 1, {{1, {0}}}));
  EXPECT_EQ(Printed(gaveUp),
            R"(<cmd id="6700"><SrcUserID val="7" /><DstUserID val="5" /><msg id="6743"><ID val="12" /><Giveup val="1" /></msg></cmd>)");
}

TEST(VoteMessages, EdgeCases) {
  // Items: Type and a non-empty Cont required; options need a text; an item left with
  // no option is dropped.
  const VoteInfo vote = Inner<VoteMsg>(Receive(Envelope(
                                           "<msg id=\"6739\"><ID val=\"3\"/>"
                                           "<Item><Type val=\"1\"/><Cont val=\"empty texts\"/><Opt><Text val=\"\"/></Opt><Opt/></Item>"
                                           "<Item><Cont val=\"no type\"/><Opt><Text val=\"a\"/></Opt></Item>"
                                           "<Item><Type val=\"1\"/><Cont val=\"\"/><Opt><Text val=\"a\"/></Opt></Item>"
                                           "<Item><Type val=\"2\"/><Cont val=\"kept\"/><Opt><Text val=\"\"/></Opt>"
                                           "<Opt><Text val=\"b\"/><Count val=\"9\"/></Opt></Item></msg>")))
                            ->data;
  // Only the last item is left. The first loses both its options, one with empty text and one with
  // none, the second lacks Type, and the third has an empty Cont. In the kept item the empty
  // option goes as well, leaving just b.
  ASSERT_EQ(vote.vecItem.size(), 1u);
  EXPECT_EQ(vote.vecItem[0].strContent, L"kept");
  ASSERT_EQ(vote.vecItem[0].vecOption.size(), 1u);
  EXPECT_EQ(vote.vecItem[0].vecOption[0].strText, L"b");
  // The text says Count 9, but a 6739 message ignores it.
  EXPECT_EQ(vote.vecItem[0].vecOption[0].dwCount, 0u) << "a start reads no counts";

  struct Ballot {
    const char* name;
    const char* msg;
    int32_t giveUp;
    size_t results;
  };
  // A missing Giveup reads as 1, the same as giving up, and in both cases the Ret elements are
  // ignored. With Giveup 0, a Ret counts only if it has both an Item and at least one Sel, so the
  // last case gives an empty list but is still posted.
  const Ballot ballots[] = {
      {"Giveup 1", "<ID val=\"1\"/><Giveup val=\"1\"/><Ret><Item val=\"1\"/><Sel val=\"0\"/></Ret>", 1, 0},
      {"no Giveup", "<ID val=\"1\"/><Ret><Item val=\"1\"/><Sel val=\"0\"/></Ret>", 1, 0},
      {"Giveup 0", "<ID val=\"1\"/><Giveup val=\"0\"/><Ret><Item val=\"1\"/><Sel val=\"0\"/></Ret>", 0, 1},
      {"Ret without Item or Sel",
       "<ID val=\"1\"/><Giveup val=\"0\"/><Ret><Sel val=\"0\"/></Ret><Ret><Item val=\"2\"/></Ret>", 0, 0},
  };
  for (const Ballot& b : ballots) {
    // The fragments hold only the children of msg, and the 6743 wrapper is added here.
    auto read = Inner<VoteResultMsg>(Receive(Envelope(std::string("<msg id=\"6743\">") + b.msg + "</msg>")));
    // Stops the test on null, as the two lines after it use the record.
    ASSERT_NE(read, nullptr) << b.name;
    EXPECT_EQ(std::get<1>(read->data), b.giveUp) << b.name;
    EXPECT_EQ(std::get<2>(read->data).size(), b.results) << b.name;
  }
}

}  // namespace
}  // namespace meetingcore::usermsgtest
