// The room-state and rights commands: each writer's exact element, its refusals, the
// readers on their edge cases through the meeting event processor, and the masked log.
#include <gtest/gtest.h>
#include <tinyxml.h>

#include <string>

#include "tests/winsessions/ProtocolKit.h"
#include "tests/winsessions/SessionKit.h"
#include "windows/client/meetingcore/RoomStateProtocol.h"
#include "windows/client/meetingcore/SessionEventProcess.h"

namespace sessiontest {
namespace {

namespace Proto = meetingcore::MeetingServerProtocol;
using meetingcore::SessionData;

// A processor that counts what it would send.
struct CountingProcessor {
  // A fixed non-zero id and a non-null pointer pose as a live session. The pointer is only a value
  // and leads to no object, so code that takes this processor must not call through it.
  uint16_t SessionId() const { return 1; }
  void* SessionManager() const { return reinterpret_cast<void*>(1); }
  // Ignores the element and always reports success, so a false from SendCmd in these tests comes
  // from before the send and not from the send itself.
  bool SendData(TiXmlElement*) {
    ++sent;
    return true;
  }
  int sent = 0;
};

// The message the meeting event processor posts for the text, null when none.
template <class Message>
std::shared_ptr<Message> Notice(const std::string& text) {
  // The text goes through the XML reader first, so the event processor gets an element like one
  // that arrived from a server. A text that does not parse is not reported here; the tests that
  // depend on it check ok on their own Reply.
  Reply reply(text);
  SessionData data;
  meetingcore::MeetingServerEventProcess process;
  // A refused command ends here as null, which is what the tests for missing required fields
  // expect. A command that is accepted but posts another message type also returns null, yet it
  // fails the expectation below, so the two cannot be confused.
  if (!process.Process(&reply.cmd, &data)) return nullptr;
  auto message = std::dynamic_pointer_cast<Message>(data.message);
  EXPECT_NE(message, nullptr) << text;
  return message;
}

// Args are deduced by value from the call, and a braced list cannot be deduced. That is why
// callers spell out std::list, std::set and std::wstring, and why numbers carry a u suffix or a
// cast where the writer takes an unsigned type.
template <class Writer, class... Args>
std::string Print(Writer writer, Args... args) {
  TiXmlElement cmd("cmd");
  // EXPECT and not ASSERT, because the fatal form returns without a value and this function
  // returns a string. After a refusal the partly built element is still printed, which shows how
  // far the writer came.
  EXPECT_TRUE(writer(&cmd, args...));
  return Printed(cmd);
}

TEST(RoomStateWriters, EachElementInOrder) {
  // Each flag gets its own number, so two swapped fields or a wrong order show up in the printed
  // text.
  meetingcore::RoomInfo room;
  room.bLock = 1;
  room.bMode = 2;
  room.bEnableChatMsgCheck = 3;
  room.bEnableSendFile = 4;
  room.bEnableKeepVideo = 5;
  room.bEnableVoiceMotivation = 6;
  room.bH323VideoMode = 7;
  room.bEnableAssistUser = 8;
  room.bServerRecordStatus = 9;
  // Set only to prove that it is not written: even with the mask 0xFFFFFFFF the expected 6510
  // element ends with ServerRecordStatus 9, and no 10 follows.
  room.bEnableForceOperateUserAV = 10;
  meetingcore::MeetingSubtitle caption;
  caption.nType = 1;
  caption.nAlignment = 2;
  caption.nDuration = 30;
  caption.dwFontColor = 0xFF00;
  caption.nFontSize = 3;
  // Characters outside ASCII check the conversion from wide text: the expected element holds each
  // of the two as a pair of UTF-8 bytes.
  caption.strContent = L"Gr\u00fc\u00dfe";
  // The record holds the encoder first and the FEC type second, while the element prints FecType 2
  // before EncoderID 11. Mixing up the two orders would swap the numbers.
  meetingcore::AudioMixParam audio{11, 2};
  meetingcore::VideoMixParam video{1280, 720, 25, 2000, 96, 1, 5, 50};
  struct Case {
    std::string printed, expected;
  };
  // Rows to note: mask 0x802 is 0x2 plus 0x800, so only Mode and ServerRecordStatus are printed.
  // An empty receiver list still gives one UserID of 0. The user id 0xFFFFFFFF is printed signed,
  // as -1. Permission names come out in the sorted order of their set, Chat before Video though
  // given the other way round, with the granted names ahead of the denied ones.
  const Case cases[] = {
      {Print(&Proto::WriteKnockUserAllow, 7u, 1), R"(<cmd id="6504"><UserID val="7" /><Allow val="1" /></cmd>)"},
      {Print(&Proto::WriteCloseRoom, 2, std::wstring(L"Ende")),
       R"(<cmd id="6507"><Reason val="2" /><Description val="Ende" /></cmd>)"},
      {Print(&Proto::WriteRoomState, 0xFFFFFFFFu, room),
       R"(<cmd id="6510"><Lock val="1" /><Mode val="2" /><EnableChatMsgCheck val="3" /><EnableSendFile val="4" />)"
       R"(<EnableKeepVideo val="5" /><EnableVoiceMotivation val="6" /><H323VideoMode val="7" />)"
       R"(<EnableAssistUser val="8" /><ServerRecordStatus val="9" /></cmd>)"},
      {Print(&Proto::WriteRoomState, 0x802u, room), R"(<cmd id="6510"><Mode val="2" /><ServerRecordStatus val="9" /></cmd>)"},
      {Print(&Proto::WriteReqChairRight, uint8_t(3), std::wstring(L"pw")),
       R"(<cmd id="6511"><ChairRight val="3" /><ChairPwd val="pw" /></cmd>)"},
      {Print(&Proto::WriteCmdSilent, 5001u), R"(<cmd id="6514"><SrcUserID val="5001" /></cmd>)"},
      {Print(&Proto::WriteMeetingChar, std::list<uint32_t>{4, 9}, caption),
       "<cmd id=\"6515\"><Duration val=\"30\" /><DstUser><UserID val=\"4\" /><UserID val=\"9\" /></DstUser>"
       "<Data><Type val=\"1\" /><Align val=\"2\" /><FontColor val=\"65280\" /><FontSize val=\"3\" />"
       "<Content val=\"Gr\xc3\xbc\xc3\x9f" "e\" /></Data></cmd>"},
      {Print(&Proto::WriteMeetingChar, std::list<uint32_t>{}, meetingcore::MeetingSubtitle{}),
       R"(<cmd id="6515"><Duration val="0" /><DstUser><UserID val="0" /></DstUser><Data><Type val="0" />)"
       R"(<Align val="0" /><FontColor val="0" /><FontSize val="0" /><Content val="" /></Data></cmd>)"},
      {Print(&Proto::WriteSysMsg, 12u), R"(<cmd id="6518"><DstUserID val="12" /><SysMsgID val="6" /></cmd>)"},
      {Print(&Proto::WriteWaterMarkState, 1, 60),
       R"(<cmd id="6519"><DataItem><ItemID val="0" /><RoomData><msg id="6750"><WaterMarkState val="1" />)"
       R"(<Timer val="60" /></msg></RoomData></DataItem></cmd>)"},
      {Print(&Proto::WriteAVMixParamReq), R"(<cmd id="6520" />)"},
      {Print(&Proto::WriteSetAVMixParam, true, audio, video),
       R"(<cmd id="6521"><EnableDefault val="1" /><Audio><FecType val="2" /><EncoderID val="11" /></Audio>)"
       R"(<Video><Width val="1280" /><Height val="720" /><FrameRate val="25" /><Bitrate val="2000" />)"
       R"(<EncoderID val="96" /><EncoderMode val="1" /><VBRQuality val="5" /><KeyFrameInterval val="50" /></Video></cmd>)"},
      {Print(&Proto::WriteQueryOperateRights, 1, 2, 0xFFFFFFFFu, 3),
       R"(<cmd id="6530"><Operation val="1" /><RightType val="2" /><UserID val="-1" /><RightIndex val="3" /></cmd>)"},
      {Print(&Proto::WriteSetRolePermission, std::list<std::wstring>{L"host", L"guest"},
             std::set<std::wstring>{L"Video", L"Chat"}, std::set<std::wstring>{L"Audio"}),
       R"(<cmd id="6532"><RoleCode val="host" /><RoleCode val="guest" /><Chat val="1" /><Video val="1" />)"
       R"(<Audio val="0" /></cmd>)"},
      {Print(&Proto::WriteSetRolePermission, std::list<std::wstring>{L"host"}, std::set<std::wstring>{},
             std::set<std::wstring>{L"Chat"}),
       R"(<cmd id="6532"><RoleCode val="host" /><Chat val="0" /></cmd>)"},
      {Print(&Proto::WriteInvitationCodeReq), R"(<cmd id="6534"><InviteCode val="1" /></cmd>)"},
      {Print(&Proto::WriteSetUserPermission, 77u, std::set<std::wstring>{L"Chat"}, std::set<std::wstring>{L"Audio"}),
       R"(<cmd id="6535"><UserID val="77" /><Chat val="1" /><Audio val="0" /></cmd>)"},
      {Print(&Proto::WriteRoomMultiSharer, true, false, 8u),
       R"(<cmd id="6538"><EnableMultiDataSharer val="1" /><Force val="0" /><UserID val="8" /></cmd>)"},
      {Print(&Proto::WriteReceiveLanguage, 8u, std::wstring(L"en")),
       R"(<cmd id="6540"><UserID val="8" /><Language val="en" /></cmd>)"},
      {Print(&Proto::WriteMeetingCharClose), R"(<cmd id="6550" />)"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.printed, c.expected);
}

TEST(RoomStateWriters, RefusalsSendNothing) {
  CountingProcessor processor;
  meetingcore::RoomInfo room;
  const std::set<std::wstring> none, chat{L"Chat"};
  struct Case {
    const char* name;
    bool sent;
  };
  // The calls run while the table is built, so all refusals have happened before the first check.
  // Bits 0x1000 and 0x80 select no element, which makes that mask as empty as 0. In the last row a
  // 64 character name is the only change asked for; once it is left out nothing remains to send.
  const Case cases[] = {
      {"6510 mask 0", meetingcore::SendCmd(processor, &Proto::WriteRoomState, 0u, room)},
      {"6510 read-only bit alone", meetingcore::SendCmd(processor, &Proto::WriteRoomState, 0x1000u | 0x80u, room)},
      {"6532 no role", meetingcore::SendCmd(processor, &Proto::WriteSetRolePermission, std::list<std::wstring>{}, chat, none)},
      {"6532 nothing to change",
       meetingcore::SendCmd(processor, &Proto::WriteSetRolePermission, std::list<std::wstring>{L"host"}, none, none)},
      {"6535 user 0", meetingcore::SendCmd(processor, &Proto::WriteSetUserPermission, 0u, chat, none)},
      {"6535 nothing to change", meetingcore::SendCmd(processor, &Proto::WriteSetUserPermission, 5u, none, none)},
      {"6535 no name fits", meetingcore::SendCmd(processor, &Proto::WriteSetUserPermission, 5u,
                                                 std::set<std::wstring>{std::wstring(64, L'n')}, none)},
  };
  for (const Case& c : cases) EXPECT_FALSE(c.sent) << c.name;
  EXPECT_EQ(processor.sent, 0);
  // The counterpart to the refusals: with one writable bit the same processor does send. Without
  // this check a SendCmd that always failed would pass the rows above.
  EXPECT_TRUE(meetingcore::SendCmd(processor, &Proto::WriteRoomState, 0x1u, room));
  EXPECT_EQ(processor.sent, 1);
}

TEST(RoomStateWriters, PermissionNamesPastTheirFieldOrWithMarkupAreLeftOut) {
  TiXmlElement cmd("cmd");
  // The limit lies between the two granted names: 63 characters are kept, 64 are dropped. The
  // denied names hold blanks, quotes or angle brackets, which would end the element name early or
  // open another element. The writer still succeeds because one name is left.
  ASSERT_TRUE(Proto::WriteSetUserPermission(
      &cmd, 5, {std::wstring(63, L'a'), std::wstring(64, L'b')}, {L"x val=\"1\"/><Token", L"c d", L"e<f"}));
  EXPECT_EQ(Printed(cmd), "<cmd id=\"6535\"><UserID val=\"5\" /><" + std::string(63, 'a') + " val=\"1\" /></cmd>");
}

// Each name becomes an element name: one the XML reader cannot take would leave the
// whole command unreadable at the server, so it is left out and the rest goes.
TEST(RoomStateWriters, PermissionNamesTheXmlReaderCannotTakeAreLeftOut) {
  // The first character is held to a narrower set than the rest. An underscore may open a name,
  // but a digit, dash or dot may only follow, so a-b.c:d_9 is kept while 9Lives, -dash and .dot
  // are not.
  const struct {
    const wchar_t* name;
    bool kept;
  } cases[] = {
      {L"ShareScreen", true}, {L"_hidden", true},   {L"a-b.c:d_9", true}, {L"9Lives", false},
      {L"-dash", false},      {L".dot", false},     {L"a,b", false},      {L"a;b", false},
      {L"a\u0001b", false},  {L"a%b", false},      {L"a(b)", false},     {L"a\u007fb", false},
  };
  for (const auto& c : cases) {
    TiXmlElement cmd("cmd");
    const bool written = Proto::WriteSetUserPermission(&cmd, 5, {c.name}, {});
    // The tested name is the only change in the command, so leaving it out leaves nothing to write
    // and the result tells directly whether the name was kept.
    EXPECT_EQ(written, c.kept) << Printed(cmd);
    if (!written) continue;
    // A kept name has to survive the whole way: printed, parsed again as XML and read back
    // unchanged. A name the writer accepts but the XML reader does not would fail here.
    Reply back(Printed(cmd));
    ASSERT_TRUE(back.ok) << Printed(cmd);
    // The reader is called directly because the element still carries the writer's id 6535, while
    // the notice that goes through the event processor is 6635.
    auto notice = Proto::ParseUserPermissionNotify(&back.cmd);
    ASSERT_NE(notice, nullptr) << Printed(cmd);
    EXPECT_EQ(std::get<1>(std::dynamic_pointer_cast<meetingcore::UserPermissionNotifyMsg>(notice)->data), c.name);
  }
  TiXmlElement mixed("cmd");
  // One bad name in each set: 2nd starts with a digit and a b holds a blank. The denied set ends
  // up empty, but the granted Chat is enough for the command to go out.
  ASSERT_TRUE(Proto::WriteSetRolePermission(&mixed, {L"host"}, {L"2nd", L"Chat"}, {L"a b"}));
  EXPECT_EQ(Printed(mixed), R"(<cmd id="6532"><RoleCode val="host" /><Chat val="1" /></cmd>)");
}

TEST(RoomStateWriters, PrintedFormMasksTheChairPassword) {
  // 6511 is not printed by its writer; the printing rows and writers mask secrets.
  const size_t before = Log().CountContaining("ChairPwd val=\"****\"");
  auto msg = Notice<meetingcore::RoomStateMsg>(
      R"(<cmd id="6610"><Lock val="1" /><ChairPwd val="abcd" /></cmd>)");
  ASSERT_NE(msg, nullptr);
  // Measured against the count taken before, since other tests in the same process can write the
  // masked form to the log too.
  EXPECT_EQ(Log().CountContaining("ChairPwd val=\"****\""), before + 1);
  // An absolute count, unlike the one above: the clear text must not be in the log at all. Another
  // test that logs the text abcd would break this check, so keep that value to this test.
  EXPECT_EQ(Log().CountContaining("abcd"), 0u);
  meetingcore::RoomInfo room;
  TiXmlElement cmd("cmd");
  ASSERT_TRUE(Proto::WriteRoomState(&cmd, 0x1, room));
  // At least one and not exactly one, because the refusal test also writes mask 0x1 with a default
  // RoomInfo and can leave the same line in the log.
  EXPECT_GE(Log().CountContaining("PrintXml:<cmd id=\"6510\"><Lock val=\"0\" /></cmd>."), 1u);
}

TEST(RoomStateReaders, RoomFlags) {
  using meetingcore::RoomStateMsg;
  auto lock = Notice<RoomStateMsg>(R"(<cmd id="6610"><SrcUserID val="9" /><Lock val="1" /></cmd>)");
  ASSERT_NE(lock, nullptr);
  // These names refer into lock->data, so lock has to stay alive as long as they are used.
  const auto& [source, mask, room] = lock->data;
  EXPECT_EQ(source, 9u);
  EXPECT_EQ(mask, 0x1u);
  EXPECT_EQ(room.bLock, 1);
  EXPECT_EQ(room.bEnableAssistUser, 0) << "absent fields of the table are 0, not the record's default";
  EXPECT_EQ(room.bEnableMultiDataSharer, 1) << "a field outside the table keeps its default";

  auto record = Notice<RoomStateMsg>(R"(<cmd id="6610"><ServerRecordStatus val="2" /></cmd>)");
  ASSERT_NE(record, nullptr);
  // The mask tells which flags the notice carried. A receiver needs it to tell a flag sent as 0
  // from one that was absent, because both read as 0 in the record.
  EXPECT_EQ(std::get<1>(record->data), 0x800u);
  EXPECT_EQ(std::get<2>(record->data).bServerRecordStatus, 2);
  EXPECT_EQ(std::get<2>(record->data).bServerRecordType, 0);

  auto all = Notice<RoomStateMsg>(
      R"(<cmd id="6610"><ServerRecordStatus val="1" /><ServerRecordType val="3" /><RecordStartTime val="-2" />)"
      R"(<EnableForceOperateUserAV val="257" /><H323VideoMode val="1" /></cmd>)");
  ASSERT_NE(all, nullptr);
  // Five elements but only three bits: 0x800 for ServerRecordStatus, 0x40 for H323VideoMode and a
  // single 0x1000 for the other three. A value can therefore be filled in without a mask bit of
  // its own.
  EXPECT_EQ(std::get<1>(all->data), 0x800u | 0x1000u | 0x40u);
  EXPECT_EQ(std::get<2>(all->data).bServerRecordType, 3);
  // The signed text -2 wraps to the unsigned 0xFFFFFFFE and is neither clamped nor refused.
  EXPECT_EQ(std::get<2>(all->data).dwRecordStartTime, 0xFFFFFFFEu);
  // 257 is 0x101, and the one-byte field keeps 0x01.
  EXPECT_EQ(std::get<2>(all->data).bEnableForceOperateUserAV, 1) << "the low byte";

  auto empty = Notice<RoomStateMsg>(R"(<cmd id="6610" />)");
  ASSERT_NE(empty, nullptr) << "posted with mask 0";
  EXPECT_EQ(std::get<1>(empty->data), 0u);
  EXPECT_EQ(std::get<0>(empty->data), 0u);
}

// Every room-flag bit the writer has, read back from the notice the room relays.
TEST(RoomStateReaders, RoomFlagsRoundTrip) {
  // All values are non-zero, so a flag that gets lost on the way cannot pass as one that was read.
  // Several differ from 1, which also catches a reader that reduces them to true or false.
  meetingcore::RoomInfo room;
  room.bLock = 1;
  room.bMode = 2;
  room.bEnableChatMsgCheck = 1;
  room.bEnableSendFile = 3;
  room.bEnableKeepVideo = 1;
  room.bEnableVoiceMotivation = 1;
  room.bH323VideoMode = 4;
  room.bEnableAssistUser = 5;
  room.bServerRecordStatus = 2;
  // Each writable bit alone, then all together. 0xE7F also holds 0x200, for which the writer has
  // no element.
  for (uint32_t bit : {0x1u, 0x2u, 0x4u, 0x8u, 0x10u, 0x20u, 0x40u, 0x400u, 0x800u, 0xE7Fu}) {
    TiXmlElement cmd("cmd");
    ASSERT_TRUE(Proto::WriteRoomState(&cmd, bit, room));
    // The writer leaves the id 6510 on the element. Changing it to 6610 turns the request into the
    // notice, so that the event processor hands it to the room-state reader.
    WXmlParser_SetCommand(&cmd, 6610);
    SessionData data;
    meetingcore::MeetingServerEventProcess process;
    ASSERT_TRUE(process.Process(&cmd, &data));
    auto msg = std::dynamic_pointer_cast<meetingcore::RoomStateMsg>(data.message);
    ASSERT_NE(msg, nullptr);
    const auto& [source, mask, read] = msg->data;
    // Only bits with an element can come back: 0xE7F & 0xC7F is 0xC7F, so 0x200 is lost. For the
    // single bits the mask returns unchanged.
    EXPECT_EQ(mask, bit & 0xC7Fu) << std::hex << bit;
    // Pairs each bit with its member so that one loop can check the whole record. A flag added to
    // the writer needs a row here, a value in room above and its bit in both masks.
    const std::pair<uint32_t, uint8_t meetingcore::RoomInfo::*> fields[] = {
        {0x1, &meetingcore::RoomInfo::bLock},
        {0x2, &meetingcore::RoomInfo::bMode},
        {0x4, &meetingcore::RoomInfo::bEnableChatMsgCheck},
        {0x8, &meetingcore::RoomInfo::bEnableSendFile},
        {0x10, &meetingcore::RoomInfo::bEnableKeepVideo},
        {0x20, &meetingcore::RoomInfo::bEnableVoiceMotivation},
        {0x40, &meetingcore::RoomInfo::bH323VideoMode},
        {0x400, &meetingcore::RoomInfo::bEnableAssistUser},
        {0x800, &meetingcore::RoomInfo::bServerRecordStatus}};
    // Selected flags must match what was written and the others must be 0. With bit 0x40 alone,
    // bH323VideoMode reads 4 and the other eight read 0, so a value that leaks into a neighbouring
    // field is caught.
    for (const auto& [fieldBit, field] : fields)
      EXPECT_EQ(read.*field, (bit & fieldBit) ? room.*field : 0) << std::hex << bit << " " << fieldBit;
  }
}

TEST(RoomStateReaders, SmallNoticesAndTheirRequiredFields) {
  using namespace meetingcore;
  auto knock = Notice<KnockUserMsg>(
      R"(<cmd id="6604"><UserID val="4" /><DisplayName val="Bo" /><NickName val="b" /><Online val="1" /></cmd>)");
  ASSERT_NE(knock, nullptr);
  EXPECT_EQ(knock->data, std::make_tuple(4u, std::wstring(L"Bo"), std::wstring(L"b"), 1));
  EXPECT_EQ(Notice<KnockUserMsg>(R"(<cmd id="6604"><UserID val="4" /></cmd>)"), nullptr);

  auto close = Notice<CloseRoomMsg>(R"(<cmd id="6607"><Reason val="3" /><Description val="x" /></cmd>)");
  ASSERT_NE(close, nullptr);
  // The reason is carried over, but the description x is not: the text in the message stays empty.
  EXPECT_EQ(close->data, std::make_tuple(3, std::wstring()));
  EXPECT_EQ(Notice<CloseRoomMsg>(R"(<cmd id="6607" />)"), nullptr);

  struct ChairCase {
    const char* text;
    bool posted;
    int result;
    uint8_t right;
  };
  // The right in the message is one lower than in the notice for both values tried: 3 becomes 2
  // and 1 becomes 0. A failed request, Result 5, is still posted with its right, so the receiver
  // has to look at the result. Leaving out either element drops the notice.
  const ChairCase chairs[] = {
      {R"(<cmd id="6611"><Result val="0" /><ChairRight val="3" /></cmd>)", true, 0, 2},
      {R"(<cmd id="6611"><Result val="0" /><ChairRight val="1" /></cmd>)", true, 0, 0},
      {R"(<cmd id="6611"><Result val="5" /><ChairRight val="3" /></cmd>)", true, 5, 2},
      {R"(<cmd id="6611"><Result val="0" /></cmd>)", false, 0, 0},
      {R"(<cmd id="6611"><ChairRight val="3" /></cmd>)", false, 0, 0},
  };
  for (const ChairCase& c : chairs) {
    auto msg = Notice<ChairRightRetMsg>(c.text);
    // Fatal, so that a row whose notice is wrongly dropped or posted stops the test here. The rows
    // that expect no message then skip the comparison below.
    ASSERT_EQ(msg != nullptr, c.posted) << c.text;
    if (msg) {
      EXPECT_EQ(msg->data, std::make_tuple(c.result, c.right)) << c.text;
    }
  }

  auto silent = Notice<SilentNotifyMsg>(R"(<cmd id="6614"><SrcUserID val="12" /></cmd>)");
  ASSERT_NE(silent, nullptr);
  EXPECT_EQ(silent->data, 12u);
  EXPECT_EQ(Notice<SilentNotifyMsg>(R"(<cmd id="6614" />)"), nullptr);

  auto rights = Notice<OperateRightsMsg>(R"(<cmd id="6630"><Result val="0" /><Operation val="2" /></cmd>)");
  ASSERT_NE(rights, nullptr);
  EXPECT_EQ(std::get<1>(rights->data).nOperation, 2);
  // The occupying user is optional and reads as 0 when absent, while a missing Operation drops the
  // notice, as the next check shows.
  EXPECT_EQ(std::get<1>(rights->data).dwOccupiedUserID, 0u);
  EXPECT_EQ(Notice<OperateRightsMsg>(R"(<cmd id="6630"><Result val="0" /></cmd>)"), nullptr);

  // The first ServerRecord has no Error, so the reader must go on to the next one instead of
  // giving up. Only when none has an error is the notice dropped.
  auto error = Notice<ServerRecordErrorMsg>(
      R"(<cmd id="6637"><ServerRecord /><ServerRecord><Error val="17" /></ServerRecord></cmd>)");
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->data, 17u);
  EXPECT_EQ(Notice<ServerRecordErrorMsg>(R"(<cmd id="6637"><ServerRecord /></cmd>)"), nullptr);

  auto sharers = Notice<MultiDataSharerMsg>(R"(<cmd id="6638"><EnableMultiDataSharer val="1" /></cmd>)");
  ASSERT_NE(sharers, nullptr);
  // Only the enable flag is in the notice. The other values show what absence reads as: -1, false
  // and user 0.
  EXPECT_EQ(sharers->data, std::make_tuple(-1, true, false, 0u));

  auto language = Notice<ReceiveLanguageMsg>(R"(<cmd id="6640"><UserID val="3" /><Language val="fr" /></cmd>)");
  ASSERT_NE(language, nullptr);
  EXPECT_EQ(language->data, std::make_tuple(0u, 3u, std::wstring(L"fr")));
}

TEST(RoomStateReaders, CaptionAndOverlay) {
  using namespace meetingcore;
  auto caption = Notice<MeetingCharMsg>(
      R"(<cmd id="6615"><Duration val="20" /><Data><Content val="hi" /></Data><Data><FontSize val="9" /></Data></cmd>)");
  ASSERT_NE(caption, nullptr);
  // The first Data element has just its text, so colour 65280 (0xFF00), size 2 and alignment 1 are
  // the reader's defaults. FontSize 9 sits in a second Data element, which is not read.
  EXPECT_EQ(caption->data.dwFontColor, 65280u);
  EXPECT_EQ(caption->data.nFontSize, 2);
  EXPECT_EQ(caption->data.nAlignment, 1);
  EXPECT_EQ(caption->data.nDuration, 20);
  EXPECT_EQ(caption->data.strContent, L"hi");
  EXPECT_EQ(Notice<MeetingCharMsg>(R"(<cmd id="6615"><Duration val="20" /></cmd>)"), nullptr);

  auto osd = Notice<AVMixOSDMsg>(
      R"(<cmd id="6622"><DateTime><Size val="10" /></DateTime><UserName><Pos val="3" /><Color val="255" /></UserName></cmd>)");
  ASSERT_NE(osd, nullptr);
  // Position 1 and colour 0 are what the reader fills in for a block that gives only its size. The
  // two blocks are read separately: the position and colour of UserName do not reach DateTime.
  EXPECT_EQ(osd->data.dateTime.nPosition, 1);
  EXPECT_EQ(osd->data.dateTime.nFontSize, 10);
  EXPECT_EQ(osd->data.dateTime.dwColor, 0u);
  EXPECT_EQ(osd->data.userName.nPosition, 3);
  EXPECT_EQ(osd->data.userName.dwColor, 255u);
  EXPECT_EQ(Notice<AVMixOSDMsg>(R"(<cmd id="6622"><DateTime /></cmd>)"), nullptr);
}

TEST(RoomStateReaders, SystemMessageTexts) {
  using meetingcore::SysMsgMsg;
  // The literal is split after \x9f because a hex escape takes in all hex digits that follow, and
  // the e would be one of them.
  auto plain = Notice<SysMsgMsg>("<cmd id=\"6618\"><Msg val=\"Gr\xc3\xbc\xc3\x9f" "e\" /><ID val=\"4\" /></cmd>");
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->data.strText, L"Gr\u00fc\u00dfe");
  // The notice has no Type element, so 1 is the default. A type without a text, on the other hand,
  // is refused further down.
  EXPECT_EQ(plain->data.nType, 1);
  EXPECT_EQ(plain->data.nID, 4);
  // Longer than the first buffer: the second conversion takes it whole.
  const std::string longText(3000, 'x');
  auto longer = Notice<SysMsgMsg>("<cmd id=\"6618\"><Msg val=\"" + longText + "\" /></cmd>");
  ASSERT_NE(longer, nullptr);
  EXPECT_EQ(longer->data.strText.size(), 3000u);
  EXPECT_EQ(Notice<SysMsgMsg>(R"(<cmd id="6618"><Msg val="" /></cmd>)"), nullptr);
  EXPECT_EQ(Notice<SysMsgMsg>(R"(<cmd id="6618"><Type val="2" /></cmd>)"), nullptr);
  // The bytes FF and FE cannot occur in UTF-8, so the conversion fails and the message is dropped
  // instead of posted with damaged or empty text.
  EXPECT_EQ(Notice<SysMsgMsg>("<cmd id=\"6618\"><Msg val=\"\xff\xfe\" /></cmd>"), nullptr);
}

// An element built in memory can hold more than any packed command; the conversion
// stays bounded by what a command can carry.
TEST(RoomStateReaders, SystemMessageLongerThanACommandIsDropped) {
  TiXmlElement cmd("cmd");
  WXmlParser_SetCommand(&cmd, 6618);
  // 0x10000 is 65536 characters, one more than the 0xFFFF that still passes below. The pair pins
  // the limit exactly, so a change to the comparison by one shows up.
  WXmlParser_AddStringValue(&cmd, "Msg", std::string(0x10000, 'y').c_str());
  EXPECT_EQ(Proto::ParseSysMsg(&cmd), nullptr);
  TiXmlElement fits("cmd");
  WXmlParser_SetCommand(&fits, 6618);
  WXmlParser_AddStringValue(&fits, "Msg", std::string(0xFFFF, 'y').c_str());
  EXPECT_NE(Proto::ParseSysMsg(&fits), nullptr);
}

TEST(RoomStateReaders, WatermarkRoomData) {
  using namespace meetingcore;
  // The first item with a numbered msg counts; the one before it has none.
  auto mark = Notice<RoomDataMsg>(
      R"(<cmd id="6619"><DataItem><RoomData><msg /></RoomData></DataItem><DataItem><RoomData>)"
      R"(<msg id="6750"><WaterMarkState val="1" /><Timer val="30" /></msg></RoomData></DataItem></cmd>)");
  ASSERT_NE(mark, nullptr);
  EXPECT_EQ(std::get<0>(mark->data), 6750u);
  // The room data message wraps a second message, whose type depends on the msg id. For 6750 it is
  // the watermark state.
  auto inner = std::dynamic_pointer_cast<WaterMarkStateMsg>(std::get<1>(mark->data));
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(inner->data, std::make_tuple(1, 30));

  // An id without a reader of its own is still posted, with its number and a null inner message.
  // Receivers have to check that pointer before they use it.
  auto other = Notice<RoomDataMsg>(R"(<cmd id="6619"><DataItem><RoomData><msg id="6751" /></RoomData></DataItem></cmd>)");
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(std::get<0>(other->data), 6751u);
  EXPECT_EQ(std::get<1>(other->data), nullptr);
  // A known id with a required field missing is treated differently from an unknown one: without
  // WaterMarkState the whole notice is dropped, not posted with a null inner message.
  EXPECT_EQ(Notice<RoomDataMsg>(
                R"(<cmd id="6619"><DataItem><RoomData><msg id="6750"><Timer val="3" /></msg></RoomData></DataItem></cmd>)"),
            nullptr);
  EXPECT_EQ(Notice<RoomDataMsg>(R"(<cmd id="6619"><DataItem><ItemID val="0" /></DataItem></cmd>)"), nullptr);

  // What the writer sends is what the reader takes.
  TiXmlElement cmd("cmd");
  // The element keeps the id 6519 that the writer gave it, so it goes straight to ParseRoomData
  // and not through the event processor.
  ASSERT_TRUE(Proto::WriteWaterMarkState(&cmd, 2, 45));
  auto back = std::dynamic_pointer_cast<RoomDataMsg>(Proto::ParseRoomData(&cmd));
  ASSERT_NE(back, nullptr);
  auto state = std::dynamic_pointer_cast<WaterMarkStateMsg>(std::get<1>(back->data));
  ASSERT_NE(state, nullptr);
  EXPECT_EQ(state->data, std::make_tuple(2, 45));
}

TEST(RoomStateReaders, PermissionNotices) {
  using namespace meetingcore;
  auto roleOnly = Notice<RolePermissionNotifyMsg>(R"(<cmd id="6632"><RoleCode val="host" /></cmd>)");
  ASSERT_NE(roleOnly, nullptr);
  // A role without any permission is still a valid notice. The empty name marks that case, so the
  // 0 beside it must not be taken for a denied permission.
  EXPECT_EQ(roleOnly->data, std::make_tuple(std::wstring(L"host"), std::wstring(), 0));
  auto role = Notice<RolePermissionNotifyMsg>(
      R"(<cmd id="6632"><RoleCode val="host" /><Chat val="1" /><Video val="0" /></cmd>)");
  ASSERT_NE(role, nullptr);
  // One notice carries one permission: Chat is taken as the first element after the role, and
  // Video is ignored.
  EXPECT_EQ(role->data, std::make_tuple(std::wstring(L"host"), std::wstring(L"Chat"), 1));
  EXPECT_EQ(Notice<RolePermissionNotifyMsg>(R"(<cmd id="6632"><RoleCode val="" /><Chat val="1" /></cmd>)"), nullptr);

  auto user = Notice<UserPermissionNotifyMsg>(R"(<cmd id="6635"><Audio /><UserID val="5" /></cmd>)");
  ASSERT_NE(user, nullptr);
  // The permission may stand before the UserID, so the reader cannot rely on the order. A
  // permission without a value counts as denied.
  EXPECT_EQ(user->data, std::make_tuple(5u, std::wstring(L"Audio"), kPermissionDeny));
  EXPECT_EQ(Notice<UserPermissionNotifyMsg>(R"(<cmd id="6635"><UserID val="0" /><Chat val="1" /></cmd>)"), nullptr);
}

TEST(RoomStateReaders, InvitationCode) {
  using namespace meetingcore;
  auto reply = Notice<RoomConfigRepMsg>(R"(<cmd id="6634"><InviteCode val="483920" /></cmd>)");
  ASSERT_NE(reply, nullptr);
  ASSERT_EQ(reply->data.size(), 1u);
  // The reply is a map of configuration messages, and the invitation code sits under key 1, the
  // same value that WriteInvitationCodeReq sends in InviteCode.
  auto invite = std::dynamic_pointer_cast<InviteCodeMsg>(reply->data.at(1));
  ASSERT_NE(invite, nullptr);
  EXPECT_EQ(invite->data, (std::map<std::wstring, std::wstring>{{L"Default", L"483920"}}));
  EXPECT_EQ(Notice<RoomConfigRepMsg>(R"(<cmd id="6634"><InviteCode val="" /></cmd>)"), nullptr);
  EXPECT_EQ(Notice<RoomConfigRepMsg>(R"(<cmd id="6634" />)"), nullptr);
}

TEST(RoomStateReaders, ProductFunctionTree) {
  using namespace meetingcore;
  auto tree = Notice<ProductFunctionsMsg>(
      R"(<cmd id="6639"><A val="1"><B val="0" /><attr><Color val="red" /><Size val="2" /></attr></A></cmd>)");
  ASSERT_NE(tree, nullptr);
  const auto& [functions, end] = tree->data;
  EXPECT_FALSE(end);
  // A and B count, nested or not. The attr block is skipped with all it holds, or Color and Size
  // would make it four.
  ASSERT_EQ(functions.size(), 2u) << "Attr (any case) is no function";
  EXPECT_EQ(functions.at(L"A").nEnabled, 1);
  EXPECT_EQ(functions.at(L"A").strParent, L"");
  EXPECT_EQ(functions.at(L"B").nEnabled, 0);
  EXPECT_EQ(functions.at(L"B").strParent, L"A");
  EXPECT_TRUE(functions.at(L"A").mapAttribute.empty()) << "attributes come from Attr children only";

  auto attrs = Notice<ProductFunctionsMsg>(
      R"(<cmd id="6639"><A val="2"><Attr><Renders val="hide" /></Attr></A><END /></cmd>)");
  ASSERT_NE(attrs, nullptr);
  EXPECT_TRUE(std::get<1>(attrs->data));
  // Here the block is spelled Attr and fills the map, while attr in the first reply left it empty.
  // Any spelling keeps the block out of the functions, but only this one is read for attributes.
  EXPECT_EQ(std::get<0>(attrs->data).at(L"A").mapAttribute,
            (std::unordered_map<std::wstring, std::wstring>{{L"Renders", L"hide"}}));
}

TEST(RoomStateReaders, ProductFunctionsKeepSixtyFourLevels) {
  std::string text = "<cmd id=\"6639\">";
  // Builds one chain of 100 nested elements, F1 outermost, so the level of an element is also the
  // number in its name. The closing tags have to run backwards from F100.
  for (int level = 1; level <= 100; ++level) text += "<F" + std::to_string(level) + " val=\"1\">";
  for (int level = 100; level >= 1; --level) text += "</F" + std::to_string(level) + ">";
  text += "</cmd>";
  Reply reply(text);
  ASSERT_TRUE(reply.ok);
  const size_t before = Log().CountContaining("deeper than 64 levels");
  auto msg = std::dynamic_pointer_cast<meetingcore::ProductFunctionsMsg>(Proto::ParseProductFunctions(&reply.cmd));
  ASSERT_NE(msg, nullptr);
  const auto& functions = std::get<0>(msg->data);
  EXPECT_EQ(functions.size(), 64u);
  EXPECT_EQ(functions.count(L"F64"), 1u);
  EXPECT_EQ(functions.count(L"F65"), 0u);
  // The limit cuts the tree below level 64 and leaves the levels above intact: F64 still names F63
  // as its parent, and F65 with all beneath it is gone.
  EXPECT_EQ(functions.at(L"F64").strParent, L"F63");
  EXPECT_EQ(Log().CountContaining("deeper than 64 levels"), before + 1) << "one line for the reply";
}

// A reply packed with subtrees just past the limit logs one line, not one per subtree.
TEST(RoomStateReaders, ManyTooDeepSubtreesLogOneLine) {
  std::string open, close;
  for (int level = 1; level <= 64; ++level) {
    open += "<F" + std::to_string(level) + ">";
    // Each closing tag goes in front of the earlier ones, so the innermost level closes first.
    close = "</F" + std::to_string(level) + ">" + close;
  }
  std::string deep;
  // The 2000 siblings all sit at level 65, one past the limit. Each is a subtree of its own that
  // gets cut off, unlike the single chain in the test above.
  for (int i = 0; i < 2000; ++i) deep += "<D" + std::to_string(i) + " />";
  Reply reply("<cmd id=\"6639\">" + open + deep + close + "</cmd>");
  ASSERT_TRUE(reply.ok);
  const size_t before = Log().CountContaining("deeper than 64 levels");
  auto msg = std::dynamic_pointer_cast<meetingcore::ProductFunctionsMsg>(Proto::ParseProductFunctions(&reply.cmd));
  ASSERT_NE(msg, nullptr);
  EXPECT_EQ(std::get<0>(msg->data).size(), 64u);
  EXPECT_EQ(Log().CountContaining("deeper than 64 levels"), before + 1);
  // The one line gives the number of subtrees cut off. The count is absolute, so another test that
  // cuts off exactly 2000 would disturb it.
  EXPECT_EQ(Log().CountContaining("2000 function subtrees"), 1u);
}

TEST(RoomStateReaders, InterpretationChannels) {
  using namespace meetingcore;
  auto msg = Notice<TranslateRepMsg>(
      R"(<cmd id="6641"><language><UserID val="4" /><SrcCode val="zh" /><DstCode val="en" /><DstDesc val="English" />)"
      R"(</language><Language><UserID val="4" /><SrcCode val="de" /></Language><Other /><end /></cmd>)");
  ASSERT_NE(msg, nullptr);
  const auto& [channels, end] = msg->data;
  EXPECT_TRUE(end);
  // Both spellings, language and Language, are read and Other is skipped. The two entries share
  // user 4, which leaves a single channel.
  ASSERT_EQ(channels.size(), 1u);
  EXPECT_EQ(channels.at(4).srcLanguage.strCode, L"de") << "a later entry for the same user replaces it";
  // The later entry replaces the channel as a whole and is not merged into it: it names no target
  // language, so the en of the first entry is gone.
  EXPECT_EQ(channels.at(4).dstLanguage.strCode, L"");
}

}  // namespace
}  // namespace sessiontest
