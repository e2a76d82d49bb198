// The layout, video polling and received-video commands: each writer's exact element,
// the refusals that send nothing, and the readers through the meeting event processor
// (the 6700 sub-messages through the envelope).
#include <gtest/gtest.h>
#include <tinyxml.h>

#include <string>

#include "tests/winsessions/ProtocolKit.h"
#include "windows/client/meetingcore/LayoutProtocol.h"
#include "windows/client/meetingcore/RoomStateProtocol.h"
#include "windows/client/meetingcore/SessionEventProcess.h"
#include "windows/client/meetingcore/UserMsgProtocol.h"

// Inside the meeting core's namespace, so its record names win over the conference
// core's of the same names in a unity build.
namespace meetingcore::layouttest {
namespace {

namespace Proto = MeetingServerProtocol;
using sessiontest::Printed;
using sessiontest::Reply;

// Takes the place of a session's processor in SendCmd: an element given to SendData is counted and
// dropped, so sent tells whether a writer's element got as far as being sent.
struct CountingProcessor {
  uint16_t SessionId() const { return 1; }
  // A non-null marker with no object behind it, so it can be compared with null but must not be
  // dereferenced.
  void* SessionManager() const { return reinterpret_cast<void*>(1); }
  bool SendData(TiXmlElement*) {
    ++sent;
    return true;
  }
  int sent = 0;
};

// What the meeting event processor posts for the element, null when nothing.
std::shared_ptr<SessionMsg> Process(TiXmlElement* cmd) {
  // Both objects end with this call; the returned shared pointer keeps the message alive beyond
  // them.
  SessionData data;
  MeetingServerEventProcess process;
  if (!process.Process(cmd, &data)) return nullptr;
  return data.message;
}

// Parses the text, runs it through Process and casts the result. Null has two meanings, nothing
// posted or a message of another type, so a test expecting null accepts either.
template <class Message>
std::shared_ptr<Message> Notice(const std::string& text) {
  Reply reply(text);
  auto message = std::dynamic_pointer_cast<Message>(Process(&reply.cmd));
  return message;
}

// The sub-message of a 6700 the event processor reads, null when none.
template <class Message>
std::shared_ptr<Message> Inner(TiXmlElement* cmd) {
  // The fourth field of the outer message holds the sub-message. Null comes back when the command
  // gave no UserMsg, when that field is empty, or when it holds another type than the one asked
  // for.
  auto outer = std::dynamic_pointer_cast<UserMsg>(Process(cmd));
  if (!outer) return nullptr;
  return std::dynamic_pointer_cast<Message>(std::get<3>(outer->data));
}

// A written 6700 with its "msg" id replaced, as another client's reader would get it.
void Readdress(TiXmlElement* cmd, int msgId) { cmd->FirstChildElement("msg")->SetAttribute("id", msgId); }

// The layout as the shared writer prints it, wrapped in a bare cmd element. Tests cut the wrapper
// off by length: 5 characters for the opening tag and 6 for the closing one.
std::string PrintedLayout(const MeetingLayoutInfo& layout) {
  // The writer takes a non-const pointer, so it gets a copy and the caller's layout stays
  // constant.
  MeetingLayoutInfo copy = layout;
  TiXmlElement cmd("cmd");
  WriteMeetingLayoutXml(&cmd, &copy);
  return Printed(cmd);
}

// Sample layout with two screens. Its nUser 12 turns up as User in a 6513 and as the source user
// in a 6753, so expectations on those values depend on it.
MeetingLayoutInfo TwoScreens() {
  MeetingLayoutInfo layout;
  layout.nUser = 12;
  layout.bValidFullMode = 1;
  LayoutScreen& first = layout.mapScreen[0];
  first.nLayoutMode = 2;
  first.vecFullArea = {1};
  first.area1.nUserData = 0;
  first.area1.lsItem = {{0, 1, 501, 0}};
  // The items stand in the list with position 1 before position 0, so list order and position
  // differ here. Each names position, type, user and media id: user 31 with media id 1 sits at
  // position 1.
  first.area2.lsItem = {{1, kLayoutVideoType, 31, 1}, {0, kLayoutVideoType, 32, 2}};
  LayoutScreen& second = layout.mapScreen[1];
  // The map key does not fill in the ids held by the screen and its two areas, so screen 1 sets
  // all three itself.
  second.bScreenID = 1;
  second.nLayoutMode = 3;
  second.area1.bScreenID = 1;
  second.area2.bScreenID = 1;
  second.area2.lsItem = {{0, kLayoutVideoType, 33, 3}};
  return layout;
}

// Sample polling. Its interval of 5 is in seconds, which the writers turn into 5000 on the wire.
VideoPollingParam Polling() {
  VideoPollingParam p;
  p.bPollingID = 3;
  p.bStatus = 2;
  p.bScreen = 1;
  p.bWindow = 4;
  p.nType = 7;
  p.dwInterval = 5;
  p.strName = L"Hall";
  p.lsUserID = {21, 22};
  return p;
}

TEST(LayoutWriters, PollingAndReceivedVideoElementsInOrder) {
  struct Case {
    const char* name;
    // Wraps writers with different parameter lists behind one signature, with the arguments fixed
    // inside each lambda.
    std::function<bool(TiXmlElement*)> write;
    std::string expected;
  };
  // Polling's two users as both 6533 and 6756 print them, after Status and as the last child of
  // VideoPolling.
  const std::string users = R"(<UserList><UserID val="21" /><UserID val="22" /></UserList>)";
  // The two polling writers differ in more than order. 6533 takes val from the record's
  // bPollingID, 3, and writes no Type; 6756 takes val from the map key, 9, so the record's own id
  // does not appear, and it writes Type 7 first.
  const Case cases[] = {
      {"6533 carries the polling id as val and the interval in milliseconds",
       [](TiXmlElement* c) { return Proto::WriteOperateVideoPolling(c, 2, Polling()); },
       R"(<cmd id="6533"><VideoPolling val="3"><Operation val="2" /><Name val="Hall" /><Screen val="1" />)"
       R"(<Window val="4" /><Interval val="5000" /><Status val="2" />)" + users + "</VideoPolling></cmd>"},
      {"6534 asks for the list", [](TiXmlElement* c) { return Proto::WriteVideoPollingListReq(c); },
       R"(<cmd id="6534"><VideoPolling val="1" /></cmd>)"},
      {"6756 in milliseconds as the other clients read it",
       [](TiXmlElement* c) { return Proto::WriteVideoPolling(c, 5, 6, VideoPollingMap{{9, Polling()}}); },
       R"(<cmd id="6700"><SrcUserID val="5" /><DstUserID val="6" /><msg id="6756"><VideoPolling val="9">)"
       R"(<Type val="7" /><Name val="Hall" /><Interval val="5000" /><Screen val="1" /><Window val="4" />)"
       R"(<Status val="2" />)" + users + "</VideoPolling></msg></cmd>"},
      {"6760", [](TiXmlElement* c) { return Proto::WriteFollowLayoutState(c, 5, 6, 1); },
       R"(<cmd id="6700"><SrcUserID val="5" /><DstUserID val="6" /><msg id="6760"><followLayoutOnOff val="1" />)"
       "</msg></cmd>"},
      {"6762 writes Recv",
       [](TiXmlElement* c) {
         // The first user id is above the signed range and is printed as a signed number:
         // 0x80000001 is 2147483649, and less 4294967296 that gives -2147483647.
         return Proto::WriteRecvVideoList(c, 5, 6, {{true, 1, 2, 0x80000001u, 3}, {false, 0, 0, 44, 0}});
       },
       R"(<cmd id="6700"><SrcUserID val="5" /><DstUserID val="6" /><msg id="6762"><Item><Recv val="1" />)"
       R"(<ScreenID val="1" /><Pos val="2" /><UserID val="-2147483647" /><Channel val="3" /></Item><Item>)"
       R"(<Recv val="0" /><ScreenID val="0" /><Pos val="0" /><UserID val="44" /><Channel val="0" /></Item></msg></cmd>)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TiXmlElement cmd("cmd");
    // A refused write ends the whole test here, while a text that differs below still lets the
    // remaining cases run.
    ASSERT_TRUE(c.write(&cmd));
    // Compares the whole printed text, so the order of the children counts as well as their
    // values.
    EXPECT_EQ(Printed(cmd), c.expected);
  }
}

TEST(LayoutWriters, LayoutsCarryTheirScreensThenTheMergedOlderForm) {
  const MeetingLayoutInfo layout = TwoScreens();
  TiXmlElement room("cmd");
  ASSERT_TRUE(Proto::WriteWndStateList(&room, layout));
  // Dropping the first 5 characters removes the bare opening tag. The rest, closing tag included,
  // must follow directly on the User element.
  EXPECT_EQ(Printed(room), R"(<cmd id="6513"><User val="12" />)" + PrintedLayout(layout).substr(5));

  TiXmlElement told("cmd");
  // After the layout come the extension switch 1, the follow switch 0 and the screen number 2. The
  // source user is no argument: it is taken from the layout's nUser, 12.
  ASSERT_TRUE(Proto::WriteTellWndState(&told, 8, layout, 1, 0, 2));
  const std::string body = PrintedLayout(layout);
  // The length leaves out 11 characters, 5 of the opening and 6 of the closing tag. A body of 16
  // characters such as a cmd around one 5-character child would yield just that child. The
  // switches then follow inside msg, with the number between the two.
  EXPECT_EQ(Printed(told), R"(<cmd id="6700"><SrcUserID val="12" /><DstUserID val="8" /><msg id="6753">)" +
                               body.substr(5, body.size() - 11) +
                               R"(<extensionScreenOnOff val="1" /><extensionScreenNum val="2" />)"
                               R"(<followLayoutOnOff val="0" /></msg></cmd>)");
}

TEST(LayoutWriters, LayoutsWithoutScreensSendNothing) {
  CountingProcessor processor;
  const MeetingLayoutInfo empty;
  // The refusal shows twice: SendCmd returns false, and the processor's count stays at 0 after
  // both calls.
  EXPECT_FALSE(SendCmd(processor, &Proto::WriteWndStateList, empty));
  EXPECT_FALSE(SendCmd(processor, &Proto::WriteTellWndState, uint32_t(8), empty, int32_t(1), int32_t(1), int32_t(1)));
  EXPECT_EQ(processor.sent, 0);
  // The same processor with a filled layout does count one element, so the zero above comes from
  // the missing screens and not from the processor.
  EXPECT_TRUE(SendCmd(processor, &Proto::WriteWndStateList, TwoScreens()));
  EXPECT_EQ(processor.sent, 1);
}

TEST(LayoutReaders, PollingState) {
  auto state = Notice<VideoPollingStateMsg>(
      R"(<cmd id="6633"><VideoPolling val="4"><Operation val="2" /><Screen val="1" /><Window val="3" />)"
      R"(<CurrentUserID val="70" /><NextUserID val="71" /><Interval val="2500" /></VideoPolling></cmd>)");
  ASSERT_NE(state, nullptr);
  EXPECT_EQ(state->data.bPollingID, 4);
  EXPECT_EQ(state->data.nOperation, 2);
  EXPECT_EQ(state->data.bScreen, 1);
  EXPECT_EQ(state->data.bWindow, 3);
  EXPECT_EQ(state->data.dwCurUserID, 70u);
  EXPECT_EQ(state->data.dwNextUserID, 71u);
  // 2500 milliseconds become 2 whole seconds by integer division.
  EXPECT_EQ(state->data.dwInterval, 2u) << "milliseconds, the remainder dropped";

  // With only val present the message is still posted: a missing Operation reads as 1 and a
  // missing Interval as 0.
  auto defaults = Notice<VideoPollingStateMsg>(R"(<cmd id="6633"><VideoPolling val="1" /></cmd>)");
  ASSERT_NE(defaults, nullptr);
  EXPECT_EQ(defaults->data.nOperation, 1);
  EXPECT_EQ(defaults->data.dwInterval, 0u);
  // A negative interval must end as 0. Converted to unsigned before the division, -5 would become
  // 4294967291 and read as 4294967 seconds.
  EXPECT_EQ(Notice<VideoPollingStateMsg>(R"(<cmd id="6633"><VideoPolling val="1"><Interval val="-5" />)"
                                         R"(</VideoPolling></cmd>)")
                ->data.dwInterval,
            0u);
  // Without val there is no state message, even though an Operation is given. The list reader
  // below differs: it keeps such a polling under id 0.
  EXPECT_EQ(Notice<VideoPollingStateMsg>(R"(<cmd id="6633"><VideoPolling><Operation val="1" /></VideoPolling></cmd>)"),
            nullptr);
  EXPECT_EQ(Notice<VideoPollingStateMsg>(R"(<cmd id="6633"><Polling val="1" /></cmd>)"), nullptr);
}

TEST(LayoutReaders, PollingListUnderKeyTwoOfTheRoomConfiguration) {
  // The end marker alone is enough for a message: an empty list with its end flag set to 1.
  auto onlyEnd = Notice<RoomConfigRepMsg>(R"(<cmd id="6634"><VideoPollingEnd /></cmd>)");
  ASSERT_NE(onlyEnd, nullptr);
  ASSERT_EQ(onlyEnd->data.size(), 1u);
  // The configuration message maps keys to parts; the polling list is under 2 and the invite code,
  // further down, under 1.
  auto list = std::dynamic_pointer_cast<VideoPollingListMsg>(onlyEnd->data.at(2));
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(std::get<0>(list->data), 1);
  EXPECT_TRUE(std::get<1>(list->data).empty());

  // One command fills two keys. The unknown element between the two pollings is passed over and
  // does not end the list.
  auto both = Notice<RoomConfigRepMsg>(
      R"(<cmd id="6634"><InviteCode val="4711" /><VideoPolling val="2"><Name val="Hall" /><Screen val="1" />)"
      R"(<Window val="2" /><Interval val="9999" /><Status val="2" /><UserList><UserID val="5" /><UserID />)"
      R"(<UserID val="6" /></UserList><UserList><UserID val="7" /></UserList></VideoPolling>)"
      R"(<Other /><VideoPolling><Interval val="1000" /></VideoPolling></cmd>)");
  ASSERT_NE(both, nullptr);
  ASSERT_EQ(both->data.size(), 2u);
  EXPECT_NE(std::dynamic_pointer_cast<InviteCodeMsg>(both->data.at(1)), nullptr);
  auto pollings = std::dynamic_pointer_cast<VideoPollingListMsg>(both->data.at(2));
  ASSERT_NE(pollings, nullptr);
  EXPECT_EQ(std::get<0>(pollings->data), 0) << "no VideoPollingEnd";
  const std::list<VideoPollingParam>& read = std::get<1>(pollings->data);
  ASSERT_EQ(read.size(), 2u);
  const VideoPollingParam& first = read.front();
  EXPECT_EQ(first.bPollingID, 2);
  // The command gives no Type, so this is the reader's default.
  EXPECT_EQ(first.nType, 1);
  EXPECT_EQ(first.strName, L"Hall");
  EXPECT_EQ(first.bScreen, 1);
  EXPECT_EQ(first.bWindow, 2);
  // 9999 milliseconds are cut to 9 seconds, not rounded to 10.
  EXPECT_EQ(first.dwInterval, 9u);
  EXPECT_EQ(first.bStatus, 2);
  // The users of both UserList elements are joined in document order, and the UserID without a val
  // adds no entry.
  EXPECT_EQ(first.lsUserID, (std::list<uint32_t>{5, 6, 7}));
  EXPECT_EQ(read.back().bPollingID, 0) << "no val";
  EXPECT_EQ(read.back().dwInterval, 1u);

  // A command with no element the reader knows gives no message at all, rather than one with an
  // empty map.
  EXPECT_EQ(Notice<RoomConfigRepMsg>(R"(<cmd id="6634"><Other /></cmd>)"), nullptr);
}

TEST(LayoutReaders, ReceivedVideosReadBackWhatWasWritten) {
  // The first user id goes out as a negative number, so reading it back also proves that the
  // unsigned value is restored.
  const std::list<RecvVideo> sent = {{true, 1, 2, 0x80000001u, 3}, {false, 0, 5, 44, 1}, {true, 2, 0, 9, 0}};
  TiXmlElement cmd("cmd");
  ASSERT_TRUE(Proto::WriteRecvVideoList(&cmd, 5, 6, sent));
  // The writer's id 6762 has no reader here; the same content under 6763 does.
  Readdress(&cmd, 6763);
  auto read = Inner<RecvVideoListMsg>(&cmd);
  ASSERT_NE(read, nullptr);
  // The loop below steps through both lists together, so unequal lengths must stop the test before
  // the iterator can run past the end.
  ASSERT_EQ(read->data.size(), sent.size());
  auto back = read->data.begin();
  for (const RecvVideo& video : sent) {
    EXPECT_EQ(back->bRecv, video.bRecv);
    EXPECT_EQ(back->bScreenID, video.bScreenID);
    EXPECT_EQ(back->bPos, video.bPos);
    EXPECT_EQ(back->dwUserID, video.dwUserID);
    EXPECT_EQ(back->bChannel, video.bChannel);
    ++back;
  }

  Reply older(R"(<cmd id="6700"><SrcUserID val="5" /><DstUserID val="6" /><msg id="6763"><Item><ScreenID val="1" />)"
              R"(<UserID val="8" /></Item><Item /></msg></cmd>)");
  auto withoutRecv = Inner<RecvVideoListMsg>(&older.cmd);
  ASSERT_NE(withoutRecv, nullptr);
  ASSERT_EQ(withoutRecv->data.size(), 2u);
  // An item without Recv reads as not received.
  EXPECT_FALSE(withoutRecv->data.front().bRecv);
  EXPECT_EQ(withoutRecv->data.front().dwUserID, 8u);
  // An empty Item is kept as an entry with user 0 instead of being skipped.
  EXPECT_EQ(withoutRecv->data.back().dwUserID, 0u);
}

TEST(LayoutReaders, ToldLayoutReadsBackTheLayoutAndBothSwitches) {
  const MeetingLayoutInfo layout = TwoScreens();
  TiXmlElement cmd("cmd");
  ASSERT_TRUE(Proto::WriteTellWndState(&cmd, 8, layout, 1, 1, 2));
  Readdress(&cmd, 6754);
  auto read = Inner<TellWndStateMsg>(&cmd);
  ASSERT_NE(read, nullptr);
  // The bindings refer into the message, which read keeps alive. It holds the layout, the
  // extension switch and the follow switch, in that order.
  const auto& [readLayout, extension, follow] = read->data;
  EXPECT_EQ(readLayout.nForm, 2);
  EXPECT_EQ(readLayout.bValidFullMode, 1);
  // Comparing the printed forms covers whatever the writer puts out for the screens and their
  // areas, without a field-by-field list.
  EXPECT_EQ(PrintedLayout(readLayout), PrintedLayout(layout));
  EXPECT_EQ(extension, 1);
  EXPECT_EQ(follow, 1);
}

TEST(LayoutReaders, RoomLayoutInBothForms) {
  // Carries V3 and an older Mode side by side with different modes, 2 and 1. The expected form 2
  // and layout mode 2 show that V3 decides when both are present.
  auto v3 = Notice<WndStateMsg>(R"(<cmd id="6613"><User val="4" /><V3><ScreenID val="0" /><LayoutMode val="2" />)"
                                R"(<DataArea><ID val="1" /><ScreenID val="0" /><Style val="1" /><UserData val="1" />)"
                                R"(</DataArea></V3><Mode val="1" /><DataActive val="1" /></cmd>)");
  ASSERT_NE(v3, nullptr);
  EXPECT_EQ(v3->data.nForm, 2);
  EXPECT_EQ(v3->data.nUser, 4);
  ASSERT_EQ(v3->data.mapScreen.count(0), 1u);
  EXPECT_EQ(v3->data.mapScreen.at(0).nLayoutMode, 2);

  // Without V3 the form is 0, and the older elements make up a single screen under key 0, with the
  // video in its second area.
  auto older = Notice<WndStateMsg>(R"(<cmd id="6613"><Mode val="3" /><DataActive val="2" /><Video>)"
                                   R"(<UserID val="31" /><MediaID val="1" /><Pos val="0" /></Video></cmd>)");
  ASSERT_NE(older, nullptr);
  EXPECT_EQ(older->data.nForm, 0);
  ASSERT_EQ(older->data.mapScreen.count(0), 1u);
  EXPECT_EQ(older->data.mapScreen.at(0).area2.lsItem.size(), 1u);
}

TEST(LayoutReaders, SubMessagesWithoutAReaderArriveAsOuterMessagesOnly) {
  const MeetingLayoutInfo layout = TwoScreens();
  struct Case {
    uint32_t id;
    std::function<bool(TiXmlElement*)> write;
  };
  // The first lambda refers to the layout above, which outlives the table. Each case ends up with
  // source 12 and target 8; in the first, the 12 comes from the layout's nUser.
  const Case cases[] = {
      {6753, [&](TiXmlElement* c) { return Proto::WriteTellWndState(c, 8, layout, 0, 1, 1); }},
      {6756, [](TiXmlElement* c) { return Proto::WriteVideoPolling(c, 12, 8, VideoPollingMap{{1, Polling()}}); }},
      {6760, [](TiXmlElement* c) { return Proto::WriteFollowLayoutState(c, 12, 8, 1); }},
      {6762, [](TiXmlElement* c) { return Proto::WriteRecvVideoList(c, 12, 8, {{true, 0, 0, 3, 0}}); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    TiXmlElement cmd("cmd");
    ASSERT_TRUE(c.write(&cmd));
    auto outer = std::dynamic_pointer_cast<UserMsg>(Process(&cmd));
    ASSERT_NE(outer, nullptr);
    EXPECT_EQ(std::get<0>(outer->data), c.id);
    EXPECT_EQ(std::get<1>(outer->data), 12u);
    EXPECT_EQ(std::get<2>(outer->data), 8u);
    // The outer message is posted with its id and users even though no reader filled the
    // sub-message, so receivers have to check this field for null.
    EXPECT_EQ(std::get<3>(outer->data), nullptr);
  }
}

}  // namespace
}  // namespace meetingcore::layouttest
