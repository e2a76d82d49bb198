// The participant commands: each writer's exact element, its refusals, the readers on
// their edge cases through the meeting event processor, and writer-to-reader round
// trips through the notices the room relays.
#include <gtest/gtest.h>
#include <tinyxml.h>

#include <string>

#include "tests/winsessions/ProtocolKit.h"
#include "tests/winsessions/SessionKit.h"
#include "windows/client/meetingcore/ParticipantProtocol.h"
#include "windows/client/meetingcore/SessionEventProcess.h"

namespace sessiontest {
namespace {

namespace Proto = meetingcore::MeetingServerProtocol;
using meetingcore::RoomUserInfo;
using meetingcore::SessionData;

// Pushes hand-built commands through the meeting event processor and checks which message type
// comes out. Writer tests print the element that a Proto writer fills and compare it with exact
// text. Reader tests feed text or a relayed copy of a written element to UserNotice, which gives
// Process a new SessionData and casts the posted message to the type asked for. A null result
// means that nothing was posted; a message of another type also returns null but records a test
// failure first, so an expected null cannot hide a wrong type.
template <class Message>
std::shared_ptr<Message> UserNotice(TiXmlElement* cmd) {
  SessionData data;
  meetingcore::MeetingServerEventProcess process;
  if (!process.Process(cmd, &data)) return nullptr;
  auto message = std::dynamic_pointer_cast<Message>(data.message);
  EXPECT_NE(message, nullptr);
  return message;
}

// Parses the text first and hands the parsed element to the overload above. The Reply has to live
// until Process returns because the processor gets a pointer into it. Text that does not parse is
// recorded as a failure by the Reply constructor, and the call still goes on with whatever was
// loaded.
template <class Message>
std::shared_ptr<Message> UserNotice(const std::string& text) {
  Reply reply(text);
  return UserNotice<Message>(&reply.cmd);
}

// Sets the four fields that the writers use and leaves the others at their defaults. That matters
// in DeviceListsRoundTrip, where bHasVideo is not set here, so the 1 seen after reading must come
// from the reader.
meetingcore::VideoChannel Channel(uint8_t id, uint8_t state, const wchar_t* name, uint32_t operation) {
  meetingcore::VideoChannel channel;
  channel.bID = id;
  channel.bState = state;
  channel.strName = name;
  channel.dwOperation = operation;
  return channel;
}

// A user whose every state field differs from its default.
RoomUserInfo FullUser() {
  // Neighbouring fields get different numbers, such as 7, 8 and 9 for the three share and audio
  // ids, so a writer or reader that swaps two of them fails the comparison. A new state field
  // needs a value here that differs from its default, or the tests cannot tell a copied field from
  // an untouched one.
  RoomUserInfo user;
  user.dwUserID = 5001;
  user.bDataState = 2;
  user.bRecordState = 3;
  user.bSpeakerState = 4;
  user.bDataSharerState = 5;
  user.vnc.bState = 2;
  user.vnc.bAudioID = 7;
  user.mediaShare.bState = 1;
  user.mediaShare.bAudioShareID = 8;
  user.mediaShare.bVideoShareID = 9;
  user.bAudioOutMute = 1;
  user.privateTalk.bState = 2;
  user.privateTalk.dwDstUserID = 77;
  user.audioChannel.bID = 1;
  user.audioChannel.bState = 2;
  // Channel 3 goes in before channel 1, while the expected texts list 1 first: the output follows
  // the channel id, not the order of insertion. State 0 on channel 1 also shows that a zero state
  // is still written.
  user.mapVideoChannel[3] = Channel(3, 2, L"", 0);
  user.mapVideoChannel[1] = Channel(1, 0, L"", 0);
  user.bManagerState = 1;
  user.bGroupState = 2;
  user.detail.bSex = 1;
  // The last letter lies outside ASCII on purpose. The printed element must hold it as the two
  // UTF-8 bytes c3 af, and the reader must turn them back into the same wide character.
  user.detail.strDisplayName = L"Al\u00ef";
  user.detail.strTel = L"12";
  user.detail.strMobile = L"34";
  user.detail.strEMail = L"a@b";
  user.detail.dwSeatList = 4;
  user.dwStateLanCode = 936;
  return user;
}

TEST(ParticipantWriters, EachElementInOrder) {
  const RoomUserInfo user = FullUser();
  meetingcore::AudioChannel audio;
  audio.bID = 2;
  audio.dwOperation = 1;
  audio.strName = L"Mic";
  meetingcore::VideoChannelMap videos{{4, Channel(4, 0, L"Cam B", 2)}, {0, Channel(0, 0, L"Cam A", 1)}};
  meetingcore::ApplyAVRightInfo apply;
  apply.dwSrcUserID = 1;
  apply.dwDstUserID = 2;
  apply.audioChannel.bID = 3;
  apply.mapVideoChannel = {{5, Channel(5, 0, L"", 0)}, {1, Channel(1, 0, L"", 0)}};
  apply.dwType = 4;
  // The result is set for both kinds of command, but the expected 6542 texts hold no Result
  // element. It is written in the 6543 answer alone.
  apply.dwResult = 1;
  // Gives each writer a new element, so nothing left by one case can show up in the next, and
  // checks that the writer accepted its arguments before printing. Expected refusals can't go
  // through here; they are in the next test.
  auto print = [](auto writer, auto... args) {
    TiXmlElement cmd("cmd");
    EXPECT_TRUE(writer(&cmd, args...));
    return Printed(cmd);
  };
  struct Case {
    std::string printed, expected;
  };
  // The writers run while this table is built, before the comparing loop starts. A device id of 0
  // is written as DefVideoDevID, while -1 leaves the element out, and a null audio or video
  // pointer leaves out that group. With the full mask, VNCAudioID appears once although bits 0x2
  // and 0x4 both ask for it; with 0x4 alone it appears without VNCState. In the two AV right
  // commands, 0x40 selects Audio and 0x80 selects Video, with the ids sorted.
  const Case cases[] = {
      {print(&Proto::WriteReqOfflines), R"(<cmd id="6503" />)"},
      {print(&Proto::WriteKickUser, 9u), R"(<cmd id="6506"><UserID val="9" /></cmd>)"},
      {print(&Proto::WriteUserAvInfo, 9u, &audio, &videos, 0),
       R"(<cmd id="6508"><UserID val="9" /><Audio><Operation val="1" /><ID val="2" /><Name val="Mic" /></Audio>)"
       R"(<DefVideoDevID val="0" /><Video><Operation val="1" /><ID val="0" /><Name val="Cam A" /></Video>)"
       R"(<Video><Operation val="2" /><ID val="4" /><Name val="Cam B" /></Video></cmd>)"},
      {print(&Proto::WriteUserAvInfo, 9u, nullptr, nullptr, 2),
       R"(<cmd id="6508"><UserID val="9" /><DefVideoDevID val="2" /></cmd>)"},
      {print(&Proto::WriteUserAvInfo, 9u, &audio, nullptr, -1),
       R"(<cmd id="6508"><UserID val="9" /><Audio><Operation val="1" /><ID val="2" /><Name val="Mic" /></Audio></cmd>)"},
      {print(&Proto::WriteUserState, 0xFFFFFFFFu, user),
       "<cmd id=\"6509\"><UserID val=\"5001\" /><DataState val=\"2\" /><RecordState val=\"3\" />"
       "<SpeakerState val=\"4\" /><DataSharerState val=\"5\" /><VNCState val=\"2\" /><VNCAudioID val=\"7\" />"
       "<MediaShareState val=\"1\" /><AudioShareID val=\"8\" /><VideoShareID val=\"9\" /><AudioOutMute val=\"1\" />"
       "<PrivateTalk><DstUserID val=\"77\" /><State val=\"2\" /></PrivateTalk><Audio><ID val=\"1\" /><State val=\"2\" />"
       "</Audio><Video><ID val=\"1\" /><State val=\"0\" /></Video><Video><ID val=\"3\" /><State val=\"2\" /></Video>"
       "<ManagerState val=\"1\" /><GroupState val=\"2\" /><Info><Sex val=\"1\" /><DisplayName val=\"Al\xc3\xaf\" />"
       "<Tel val=\"12\" /><Mobile val=\"34\" /><EMail val=\"a@b\" /><SeatList val=\"4\" /></Info>"
       "<LanCode val=\"936\" /></cmd>"},
      {print(&Proto::WriteUserState, 0x4u, user), R"(<cmd id="6509"><UserID val="5001" /><VNCAudioID val="7" /></cmd>)"},
      {print(&Proto::WriteUserState, 0x400u | 0x1u, user),
       "<cmd id=\"6509\"><UserID val=\"5001\" /><DataState val=\"2\" /><Info><Sex val=\"1\" />"
       "<DisplayName val=\"Al\xc3\xaf\" /><Tel val=\"12\" /><Mobile val=\"34\" /><EMail val=\"a@b\" />"
       "<SeatList val=\"4\" /></Info></cmd>"},
      {print(&Proto::WriteApplyAVRight, 0xC0u, apply),
       R"(<cmd id="6542"><SrcUserID val="1" /><DstUserID val="2" /><Audio><ID val="3" /></Audio>)"
       R"(<Video><ID val="1" /></Video><Video><ID val="5" /></Video><Type val="4" /></cmd>)"},
      {print(&Proto::WriteApplyAVRight, 0x80u, apply),
       R"(<cmd id="6542"><SrcUserID val="1" /><DstUserID val="2" /><Video><ID val="1" /></Video>)"
       R"(<Video><ID val="5" /></Video><Type val="4" /></cmd>)"},
      {print(&Proto::WriteAnswerApplyAVRight, 0x40u, apply),
       R"(<cmd id="6543"><SrcUserID val="1" /><DstUserID val="2" /><Audio><ID val="3" /></Audio><Type val="4" />)"
       R"(<Result val="1" /></cmd>)"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.printed, c.expected);
}

TEST(ParticipantWriters, RefusalsAndTheUnloggedPersonalData) {
  const RoomUserInfo user = FullUser();
  meetingcore::ApplyAVRightInfo apply;
  // A destination is set so that the zero mask, rather than a missing target, is what the two
  // application writers are tested on.
  apply.dwDstUserID = 2;
  TiXmlElement a("cmd"), b("cmd"), c("cmd"), d("cmd");
  EXPECT_FALSE(Proto::WriteUserState(&a, 0, user));
  EXPECT_FALSE(Proto::WriteApplyAVRight(&b, 0, apply));
  EXPECT_FALSE(Proto::WriteAnswerApplyAVRight(&c, 0, apply));
  // With no audio, no videos and -1 as the default device, the command would name a user and
  // nothing else, so the writer returns false.
  EXPECT_FALSE(Proto::WriteUserAvInfo(&d, 9, nullptr, nullptr, -1));

  // The log may already hold 6509 lines from earlier writes, such as those in EachElementInOrder,
  // so the checks compare against this count and not against zero.
  const size_t before = Log().CountContaining("PrintXml:<cmd id=\"6509\"");
  TiXmlElement personal("cmd");
  // Mask 0x401 combines the personal Info group with the harmless DataState. One personal bit is
  // enough to keep the whole element out of the log, not just the Info part.
  ASSERT_TRUE(Proto::WriteUserState(&personal, 0x400 | 0x1, user));
  EXPECT_EQ(Log().CountContaining("PrintXml:<cmd id=\"6509\""), before);
  // This count is absolute: the mail address from FullUser must not appear anywhere in the log,
  // whichever write or message might have put it there.
  EXPECT_EQ(Log().CountContaining("a@b"), 0u);
  TiXmlElement plain("cmd");
  // The same user without the 0x400 bit adds exactly one line. This also proves that the searched
  // text matches real log lines; without it, the unchanged count above could come from a misspelt
  // pattern.
  ASSERT_TRUE(Proto::WriteUserState(&plain, 0x1, user));
  EXPECT_EQ(Log().CountContaining("PrintXml:<cmd id=\"6509\""), before + 1);
}

// The notice the room relays for a 6509: the same fields under 6609, with the sender as
// OptUserID in a private talk.
TiXmlElement Relayed6609(const TiXmlElement& request) {
  TiXmlElement notice(request);
  WXmlParser_SetCommand(&notice, 6609);
  // PrivateTalk exists only when bit 0x20 was written, hence the null check. Without OptUserID the
  // reader ignores the group, as UserStateMaskEdges shows, and the 0x20 round trip would come back
  // with mask 0.
  if (TiXmlElement* talk = notice.FirstChildElement("PrivateTalk")) WXmlParser_AddIntValue(talk, "OptUserID", 5001);
  return notice;
}

TEST(ParticipantReaders, UserStateRoundTripsEachBit) {
  const RoomUserInfo user = FullUser();
  // One bit per pass, so a field that is read under the wrong bit cannot be covered by another.
  // The values 0x800 and 0x1000 are not in the list. Bits added to the writer need an entry here
  // and a case in the switch below.
  const uint32_t bits[] = {0x1, 0x2, 0x4, 0x8, 0x10, 0x20, 0x40, 0x80, 0x100, 0x200, 0x400, 0x2000, 0x4000, 0x8000, 0x10000};
  for (uint32_t bit : bits) {
    TiXmlElement cmd("cmd");
    ASSERT_TRUE(Proto::WriteUserState(&cmd, bit, user));
    TiXmlElement notice = Relayed6609(cmd);
    auto msg = UserNotice<meetingcore::UserStateMsg>(&notice);
    ASSERT_NE(msg, nullptr) << std::hex << bit;
    const auto& [mask, read] = msg->data;
    // The reader builds its mask from the elements it finds. Bit 0x4000 is accepted by the writer
    // but comes back as 0, and the message is still posted; the switch therefore has no case for
    // it.
    EXPECT_EQ(mask, bit == 0x4000 ? 0u : bit) << std::hex << bit;
    EXPECT_EQ(read.dwUserID, 5001u);
    EXPECT_EQ(read.dwOperator, 0xFFFFFFFFu) << "SrcUserID absent";
    switch (bit) {
      case 0x1: EXPECT_EQ(read.bDataState, 2); break;
      case 0x2:
        EXPECT_EQ(read.vnc.bState, 2);
        EXPECT_EQ(read.vnc.bAudioID, 7);
        break;
      // Bit 0x4 carries the audio id alone, so the state stays 0 although FullUser has 2. Bit 0x2
      // carries both values.
      case 0x4: EXPECT_EQ(read.vnc.bAudioID, 7); EXPECT_EQ(read.vnc.bState, 0); break;
      case 0x8:
        EXPECT_EQ(read.mediaShare.bState, 1);
        EXPECT_EQ(read.mediaShare.bAudioShareID, 8);
        EXPECT_EQ(read.mediaShare.bVideoShareID, 9);
        break;
      case 0x10: EXPECT_EQ(read.bAudioOutMute, 1); break;
      case 0x20:
        EXPECT_EQ(read.privateTalk.dwDstUserID, 77u);
        EXPECT_EQ(read.privateTalk.bState, 2);
        EXPECT_EQ(read.privateTalk.dwOptUserID, 5001u);
        break;
      case 0x40:
        EXPECT_EQ(read.audioChannel.bID, 1);
        EXPECT_EQ(read.audioChannel.bState, 2);
        break;
      // The channels are looked up by id, so this holds whatever order the Video elements arrive
      // in. Channel 1 with state 0 must be present in the map and not be taken for an absent
      // channel.
      case 0x80:
        ASSERT_EQ(read.mapVideoChannel.size(), 2u);
        EXPECT_EQ(read.mapVideoChannel.at(3).bState, 2);
        EXPECT_EQ(read.mapVideoChannel.at(1).bState, 0);
        break;
      case 0x100: EXPECT_EQ(read.bManagerState, 1); break;
      case 0x200: EXPECT_EQ(read.bGroupState, 2); break;
      case 0x400:
        EXPECT_EQ(read.detail.bSex, 1);
        EXPECT_EQ(read.detail.strDisplayName, L"Al\u00ef");
        EXPECT_EQ(read.detail.strTel, L"12");
        EXPECT_EQ(read.detail.strMobile, L"34");
        EXPECT_EQ(read.detail.strEMail, L"a@b");
        EXPECT_EQ(read.detail.dwSeatList, 4u);
        break;
      case 0x2000: EXPECT_EQ(read.bDataSharerState, 5); break;
      case 0x8000: EXPECT_EQ(read.bRecordState, 3); break;
      case 0x10000: EXPECT_EQ(read.bSpeakerState, 4); break;
    }
  }
}

TEST(ParticipantReaders, UserStateMaskEdges) {
  struct Case {
    const char* body;
    uint32_t mask;  // ~0u: nothing posted
  };
  // VNCState takes over the audio id: with both present the mask is 0x2, not 0x6. Media share
  // needs its video id too, a private talk needs OptUserID, and Audio needs State, so these
  // incomplete groups give 0. Video and Info are looser: an empty element is enough to set 0x80 or
  // 0x400.
  const Case cases[] = {
      {R"(<VNCAudioID val="3" />)", 0x4},
      {R"(<VNCState val="2" /><VNCAudioID val="3" />)", 0x2},
      {R"(<MediaShareState val="1" /><AudioShareID val="2" />)", 0},
      {R"(<LanCode val="936" />)", 0},
      {R"(<PrivateTalk><DstUserID val="3" /><State val="2" /></PrivateTalk>)", 0},
      {R"(<Audio><ID val="1" /></Audio>)", 0},
      {R"(<Video />)", 0x80},
      {R"(<Info />)", 0x400},
  };
  for (const Case& c : cases) {
    auto msg = UserNotice<meetingcore::UserStateMsg>(std::string(R"(<cmd id="6609"><UserID val="4" />)") + c.body + "</cmd>");
    // A mask of 0 is still a posted message. The UserID of 4 put in front of the body is what
    // makes it valid, so null here would mean that the whole notice was refused.
    ASSERT_NE(msg, nullptr) << c.body;
    EXPECT_EQ(std::get<0>(msg->data), c.mask) << c.body;
  }
  auto defaults = UserNotice<meetingcore::UserStateMsg>(R"(<cmd id="6609"><UserID val="4" /><Video /><Info /></cmd>)");
  ASSERT_NE(defaults, nullptr);
  EXPECT_EQ(std::get<1>(defaults->data).mapVideoChannel.count(255), 1u) << "ID and State 255 when absent";
  EXPECT_EQ(std::get<1>(defaults->data).mapVideoChannel.at(255).bState, 255);
  EXPECT_EQ(std::get<1>(defaults->data).detail.dwSeatList, 1000u);
  // A user id of 0 is treated like a missing one: neither notice is posted, even though DataState
  // on its own would be readable.
  EXPECT_EQ(UserNotice<meetingcore::UserStateMsg>(R"(<cmd id="6609"><UserID val="0" /><DataState val="1" /></cmd>)"), nullptr);
  EXPECT_EQ(UserNotice<meetingcore::UserStateMsg>(R"(<cmd id="6609"><DataState val="1" /></cmd>)"), nullptr);
}

// Builds one User entry with the fields that the entering walk expects; extra goes in after them.
// Passing false for vncState leaves out a required field, which is how a test makes an entry that
// stops the walk.
std::string EnteringUser(int id, const std::string& extra, bool vncState = true) {
  return "<User><UserID val=\"" + std::to_string(id) + "\" /><UserLevel val=\"1\" /><DisplayName val=\"U" +
         std::to_string(id) + "\" /><DataState val=\"0\" />" + (vncState ? "<VNCState val=\"0\" />" : "") + extra +
         "</User>";
}

TEST(ParticipantReaders, UsersEntering) {
  using meetingcore::UserEnterMsg;
  // User 2 is the incomplete one and user 3 is complete, yet one user is returned. A bad entry
  // therefore costs the users behind it as well, while those read before it are kept and still
  // posted.
  auto broken = UserNotice<UserEnterMsg>("<cmd id=\"6602\">" + EnteringUser(1, "") + EnteringUser(2, "", false) +
                                     EnteringUser(3, "") + "</cmd>");
  ASSERT_NE(broken, nullptr);
  EXPECT_EQ(std::get<0>(broken->data).size(), 1u) << "the walk ends at the user without VNCState";

  auto terminals = UserNotice<UserEnterMsg>(
      "<cmd id=\"6602\">" + EnteringUser(1, R"(<TerminalType val="16" />)") +
      EnteringUser(2, R"(<TerminalType val="3" />)") + EnteringUser(3, "") +
      EnteringUser(4, R"(<UserPermission><Chat val="1" /><Video val="2" /></UserPermission>)") + "</cmd>");
  ASSERT_NE(terminals, nullptr);
  // The message has three parts: users of terminal type 16 go to the second list, the others to
  // the first, and permissions sit in a map keyed by user id. User 1 is therefore missing from the
  // first list, whose front is user 2.
  const auto& [others, sixes, permissions] = terminals->data;
  ASSERT_EQ(sixes.size(), 1u);
  EXPECT_EQ(sixes.front().dwUserID, 1u);
  ASSERT_EQ(others.size(), 3u);
  EXPECT_EQ(others.front().nTerminalType, 3);
  EXPECT_EQ(std::next(others.begin())->nTerminalType, 1) << "TerminalType absent means 1";
  EXPECT_EQ(others.front().detail.dwSeatList, 1000u);
  EXPECT_EQ(others.front().nDefVideoDevID, -1);
  ASSERT_EQ(permissions.size(), 1u);
  // User 4 sent Chat with 1 and Video with 2, but just Chat is listed, so a value other than a
  // grant leaves no entry. Users without UserPermission get no key in the map.
  EXPECT_EQ(permissions.at(4), (meetingcore::PermissionList{{L"Chat", meetingcore::kPermissionGrant}}));

  // User 1 has two Audio groups that are applied one after the other to a single channel: the id
  // goes from 1 to 4, the state from 2 to 0, and the name stays Mic because the second group has
  // none. Of its three videos, the empty name on channel 1 stops that inner walk, so channel 2 is
  // lost too. User 2 then stops the outer walk before user 3.
  auto devices = UserNotice<UserEnterMsg>(
      "<cmd id=\"6602\">" +
      EnteringUser(1, R"(<Audio><ID val="1" /><State val="2" /><Name val="Mic" /></Audio><Audio><ID val="4" /></Audio>)"
                      R"(<Video><ID val="0" /><Name val="A" /><State val="2" /></Video><Video><ID val="1" /><Name val="" />)"
                      R"(<State val="0" /></Video><Video><ID val="2" /><Name val="C" /><State val="0" /></Video>)") +
      EnteringUser(2, R"(<PrivateTalk><DstUserID val="1" /></PrivateTalk>)") + EnteringUser(3, "") + "</cmd>");
  ASSERT_NE(devices, nullptr);
  const auto& users = std::get<0>(devices->data);
  ASSERT_EQ(users.size(), 1u) << "a private talk without State ends the walk";
  const RoomUserInfo& first = users.front();
  EXPECT_EQ(first.audioChannel.bHasAudio, 1);
  EXPECT_EQ(first.audioChannel.bID, 4) << "the group without State still gave its id";
  EXPECT_EQ(first.audioChannel.bState, 0) << "and cleared the state";
  EXPECT_EQ(first.audioChannel.strName, L"Mic");
  ASSERT_EQ(first.mapVideoChannel.size(), 1u) << "the video walk ends at the nameless channel";
  EXPECT_EQ(first.mapVideoChannel.at(0).strName, L"A");
}

TEST(ParticipantReaders, OfflineLeaveKickAndDevices) {
  using namespace meetingcore;
  // User 4 differs from user 3 in lacking Name, and it is dropped from the list. UserLevel ends up
  // in bUserType.
  auto offline = UserNotice<OfflineUsersMsg>(
      R"(<cmd id="6603"><User><UserID val="3" /><UserLevel val="1" /><Name val="c" /><DisplayName val="C" />)"
      R"(<DataState val="0" /><VNCState val="2" /></User><User><UserID val="4" /><UserLevel val="1" />)"
      R"(<DisplayName val="D" /><DataState val="0" /><VNCState val="0" /></User></cmd>)");
  ASSERT_NE(offline, nullptr);
  ASSERT_EQ(offline->data.size(), 1u);
  EXPECT_EQ(offline->data.front().bUserType, 1);
  EXPECT_EQ(offline->data.front().vnc.bState, 0) << "VNCState is required, not kept";
  EXPECT_EQ(offline->data.front().detail.dwSeatList, 1000u);
  auto none = UserNotice<OfflineUsersMsg>(R"(<cmd id="6603" />)");
  ASSERT_NE(none, nullptr) << "posted even when empty";

  auto leave = UserNotice<UserLeaveMsg>(R"(<cmd id="6605"><UserID val="8" /></cmd>)");
  ASSERT_NE(leave, nullptr);
  EXPECT_EQ(leave->data, 8u);
  EXPECT_EQ(UserNotice<UserLeaveMsg>(R"(<cmd id="6605" />)"), nullptr);
  auto kicked = UserNotice<UserKickedMsg>(R"(<cmd id="6606"><KickID val="1" /><UserID val="8" /></cmd>)");
  ASSERT_NE(kicked, nullptr);
  EXPECT_EQ(kicked->data, std::make_tuple(1u, 8u));
  // Both ids are required: with UserID but no KickID nothing is posted.
  EXPECT_EQ(UserNotice<UserKickedMsg>(R"(<cmd id="6606"><UserID val="8" /></cmd>)"), nullptr);

  // Audio and Video hold an id but neither Operation nor Name, so both groups are left out and
  // their flags stay 0. The message is posted all the same because UserID is there, and the
  // missing default device reads as -1, the value with which the writer omits it.
  auto skipped = UserNotice<UserAVInfoMsg>(
      R"(<cmd id="6608"><UserID val="8" /><Audio><ID val="1" /></Audio><Video><ID val="1" /></Video></cmd>)");
  ASSERT_NE(skipped, nullptr);
  const auto& [user, hasAudio, audio, hasVideo, videos, defDev] = skipped->data;
  EXPECT_EQ(user, 8u);
  EXPECT_EQ(hasAudio, 0);
  EXPECT_EQ(hasVideo, 0);
  EXPECT_TRUE(videos.empty());
  EXPECT_EQ(defDev, -1);
  EXPECT_EQ(UserNotice<UserAVInfoMsg>(R"(<cmd id="6608" />)"), nullptr);
}

TEST(ParticipantReaders, DeviceListsRoundTrip) {
  meetingcore::AudioChannel audio;
  audio.bID = 2;
  audio.dwOperation = 1;
  audio.strName = L"Mic";
  meetingcore::VideoChannelMap videos{{4, Channel(4, 0, L"Cam B", 2)}, {0, Channel(0, 0, L"Cam A", 3)}};
  TiXmlElement cmd("cmd");
  ASSERT_TRUE(Proto::WriteUserAvInfo(&cmd, 9, &audio, &videos, 1));
  // The id is the one thing changed between the 6508 request and the 6608 notice, so this test
  // fails if writer and reader disagree on an element name.
  WXmlParser_SetCommand(&cmd, 6608);
  auto msg = UserNotice<meetingcore::UserAVInfoMsg>(&cmd);
  ASSERT_NE(msg, nullptr);
  const auto& [user, hasAudio, readAudio, hasVideo, readVideos, defDev] = msg->data;
  EXPECT_EQ(user, 9u);
  EXPECT_EQ(hasAudio, 1);
  EXPECT_EQ(readAudio.bID, 2);
  EXPECT_EQ(readAudio.dwOperation, 1u);
  EXPECT_EQ(readAudio.strName, L"Mic");
  EXPECT_EQ(hasVideo, 1);
  ASSERT_EQ(readVideos.size(), 2u);
  EXPECT_EQ(readVideos.at(4).strName, L"Cam B");
  EXPECT_EQ(readVideos.at(0).dwOperation, 3u);
  for (const auto& [key, channel] : readVideos) {
    EXPECT_EQ(channel.bHasVideo, 1) << key;
    EXPECT_EQ(channel.bState, 0) << key << ": the state comes with the user state, not the device list";
  }
  EXPECT_EQ(defDev, 1);
}

TEST(ParticipantReaders, AVRightApplicationsRoundTrip) {
  meetingcore::ApplyAVRightInfo apply;
  apply.dwSrcUserID = 1;
  apply.dwDstUserID = 2;
  apply.audioChannel.bID = 3;
  apply.mapVideoChannel = {{5, Channel(5, 0, L"", 0)}, {1, Channel(1, 0, L"", 0)}};
  apply.dwType = 4;
  apply.dwResult = 6;
  // Tries audio, video and both, each as an application and as an answer. The reader has no mask
  // in the text and must work it out from the groups present: 0x40 gives audio id 3 and no videos,
  // 0x80 gives audio id 0 and two videos.
  for (uint32_t mask : {0x40u, 0x80u, 0xC0u}) {
    for (bool answer : {false, true}) {
      TiXmlElement cmd("cmd");
      ASSERT_TRUE(answer ? Proto::WriteAnswerApplyAVRight(&cmd, mask, apply) : Proto::WriteApplyAVRight(&cmd, mask, apply));
      WXmlParser_SetCommand(&cmd, answer ? 6643 : 6642);
      auto msg = UserNotice<meetingcore::ApplyAVRightMsg>(&cmd);
      ASSERT_NE(msg, nullptr);
      const auto& [readMask, info] = msg->data;
      EXPECT_EQ(readMask, mask);
      EXPECT_EQ(info.dwSrcUserID, 1u);
      EXPECT_EQ(info.dwDstUserID, 2u);
      EXPECT_EQ(info.audioChannel.bID, (mask & 0x40) ? 3 : 0);
      EXPECT_EQ(info.mapVideoChannel.size(), (mask & 0x80) ? 2u : 0u);
      EXPECT_EQ(info.dwType, 4u);
      // The struct holds 6 in both passes, but an application does not carry it, so the reader
      // leaves 0 there. Code that handles a 6642 can't take that 0 for an answer.
      EXPECT_EQ(info.dwResult, answer ? 6u : 0u);
    }
  }
  EXPECT_EQ(UserNotice<meetingcore::ApplyAVRightMsg>(R"(<cmd id="6642"><DstUserID val="0" /></cmd>)"), nullptr);
  // A non-zero DstUserID is enough for the notice to be posted; SrcUserID and Type may be missing.
  // The empty Video is stored under id 255, as in the user state notice.
  auto defaults = UserNotice<meetingcore::ApplyAVRightMsg>(R"(<cmd id="6643"><DstUserID val="3" /><Video /></cmd>)");
  ASSERT_NE(defaults, nullptr);
  EXPECT_EQ(std::get<1>(defaults->data).mapVideoChannel.count(255), 1u);
}

}  // namespace
}  // namespace sessiontest
