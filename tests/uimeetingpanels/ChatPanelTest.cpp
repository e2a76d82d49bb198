// The chat panel over the scripted room with a fixed clock: the runs a line appends, the
// partner list kept by user id, link clicks, the enabling table, the keys of the input,
// what goes out through the in-meeting adaptor (cut to the message limit, proxied
// partners answered through their latest real user), and system lines refreshed later.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/NSEvent.h"
#include "platform/appkit/NSWindow.h"
#include "platform/appkit/TextSystem.h"
#include "platform/foundation/NSRunLoop.h"
#include "tests/support/FakeMeetingServices.h"
#include "tests/support/FakeMeetingWindow.h"
#include "tests/support/ScriptedMeetingRoom.h"
#include "ui/bridges/adaptors/ConfDataContainerAdaptor.h"
#include "ui/bridges/adaptors/UserMgrAdaptor.h"
#include "ui/foundation/models/ChatFileRightsObjects.h"
#include "ui/foundation/models/RoomUserObjects.h"
#include "ui/foundation/strings/KQCommonString.h"
#include "ui/meeting/panels/KQViewChatCtrl.h"

namespace chat_panel_tests {

using testsupport::ScriptedMeetingRoom;
using testsupport::ScriptedParticipant;

constexpr uint32_t kMe = 4001, kAnn = 4002, kBob = 4003, kAnnToo = 4004, kGate = 4005;
// 09:05:03 on 1 January 2027, UTC.
constexpr double kMorning = 1798794303;

testsupport::ScriptedParticipant Person(uint32_t id, const std::string& name, int32_t terminal = 1) {
  testsupport::ScriptedParticipant person;
  person.id = id;
  person.name = name;
  person.terminalType = terminal;
  return person;
}

std::string Text(const std::string& key) {
  auto text = KQCommonString::getCommonStringByKey(key);
  return text ? text->utf8() : key;
}

std::string Runs(const NSAttributedString& text) {
  std::string out;
  for (const auto& run : text.runs()) {
    out += "[" + NSString::fromUTF16(run.text)->utf8();
    if (!run.attributes.link.empty()) out += "|" + run.attributes.link;
    out += "]";
  }
  return out;
}

const std::set<std::string> kAllChat = {"Chat", "OperatePublicChat", "OperatePrivateChat"};

class ChatPanel : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    NSRunLoop::useVirtualClock();
    TextSystem::useFixedMetrics();
    setenv("TZ", "UTC", 1);
    NSDate::resetSystemTimeZone();
  }
  void TearDown() override {
    if (panel) panel->destroy();
    panel.reset();
    NSRunLoop::runUntilIdle();
    adaptor.reset();
    room.reset();
  }

  void UseRoom(const std::set<std::string>& rights = kAllChat, bool p2p = true) {
    // The room before goes first: it hands the process's participants back as it goes.
    if (panel) panel->destroy();
    panel.reset();
    adaptor.reset();
    window.reset();
    room.reset();
    std::vector<ScriptedParticipant> people = {Person(kMe, "me"), Person(kAnn, "Ann"), Person(kBob, "Bob"),
                                               Person(kAnnToo, "Ann"), Person(kGate, "gate", 4)};
    room = std::make_unique<ScriptedMeetingRoom>(people, testsupport::ScriptedRoles{{"attendee", rights}});
    RoomInfo info;
    info.bEnableP2PChat = p2p ? 1 : 0;
    // The panel reads the room through the shared adaptor, over the process's container.
    ConfDataContainerAdaptor::getInstance()->container()->SetRoomInfo(info);
    window = std::make_shared<testsupport::FakeMeetingWindow>([](const std::string&) {});
    adaptor = room->Enter(window);
    window->adaptor = adaptor;
    panel = KQViewChatCtrl::make();
    panel->roomAction = [this] { return adaptor; };
    panel->isMainframeFullScreen = [this] { return fullScreen; };
    panel->now = [this] { return clock; };
    panel->view();
    panel->languageChanged();
    host = NSWindow::make(NSMakeRect(0, 0, 400, 500));
    host->contentView()->addSubview(panel->view());
    room->ClearCalls();
  }

  std::shared_ptr<RoomUserInfoObj> User(uint32_t id) {
    auto user = std::make_shared<RoomUserInfoObj>();
    EXPECT_TRUE(room->DataContainer()->userMgr->getUser(id, user.get())) << id;
    return user;
  }
  std::shared_ptr<ChatMsgInfoObj> Message(int64_t from, int64_t to, const std::string& text) {
    auto m = std::make_shared<ChatMsgInfoObj>();
    m->src_user_id = from;
    m->src_real_user->user_id = from;
    m->dst_user_id = to;
    m->msg = NSMutableString::make(text);
    return m;
  }
  // The partner entries as "title:tag", in order; the selected one starred.
  std::string Partners() const {
    std::string out;
    auto selected = panel->popBtn_ChatUser->selectedItem();
    for (const auto& item : panel->popBtn_ChatUser->menu()->itemArray())
      out += (out.empty() ? "" : " ") + item->title() + ":" + std::to_string(item->tag()) + (item == selected ? "*" : "");
    return out;
  }
  std::vector<std::string> Sent() const {
    std::vector<std::string> sent;
    for (const auto& call : room->Calls())
      if (call.rfind("Room.ChatMsg", 0) == 0) sent.push_back(call);
    return sent;
  }
  void Type(const std::string& text) {
    panel->textView_Msg->setString("");
    panel->textView_Msg->insertText(text);
  }
  // Clicks the first link run whose link is that one.
  void ClickLink(const std::string& link) {
    NSRunLoop::runUntilIdle();  // received lines reach the view at the turn's end
    unsigned long at = 0;
    for (const auto& run : panel->textView_Chat->textStorage().runs()) {
      if (run.attributes.link == link) return panel->textView_Chat->clickedOnCharacterAtIndex(at);
      at += run.text.size();
    }
    ADD_FAILURE() << "no link " << link;
  }
  void Key(const std::string& chars, uint64_t flags = 0) {
    auto event = NSEvent::keyEvent(NSEventType::kKeyDown, flags, chars, chars, host);
    panel->textView_Msg->keyDown(*event);
  }

  testsupport::FakeMeetingServices services;
  std::unique_ptr<ScriptedMeetingRoom> room;
  std::shared_ptr<testsupport::FakeMeetingWindow> window;
  std::shared_ptr<MeetingRoomStateAdaptor> adaptor;
  std::shared_ptr<KQViewChatCtrl> panel;
  std::shared_ptr<NSWindow> host;
  bool fullScreen = false;
  double clock = kMorning;
};

TEST_F(ChatPanel, TheOwnPublicMessageAppendsItsRunsInOrder) {
  UseRoom();
  Type("hi");
  panel->onSendMsg(nullptr);
  const std::string all = Text("chatView_menu_Item_AllUser");
  EXPECT_EQ(Runs(panel->message()), "[ " + Text("chatView_chatMsg_Part0") + " " + Text("chatView_chatMsg_Part1") +
                                        " ][" + all + "|kqChat://0][ " + Text("chatView_chatMsg_Part2") +
                                        " hi [09:05:03]\n]");
  EXPECT_EQ(Runs(panel->textView_Chat->textStorage()), Runs(panel->message()));
  ASSERT_EQ(panel->textView_Chat->textStorage().runs().size(), 3u);
  auto link = panel->textView_Chat->textStorage().runs()[1].attributes;
  ASSERT_TRUE(link.foregroundColor);
  EXPECT_EQ(int(link.foregroundColor->red * 255 + 0.5), 0x41);
  EXPECT_EQ(int(link.foregroundColor->green * 255 + 0.5), 0x51);
  EXPECT_EQ(int(link.foregroundColor->blue * 255 + 0.5), 0x6C);
  EXPECT_EQ(Sent(), (std::vector<std::string>{"Room.ChatMsg(4001,0,hi,dst7:0,font)"}));
  EXPECT_EQ(panel->textView_Msg->stringValue(), "");
  EXPECT_TRUE(panel->chatMsgArray().empty());
  EXPECT_FALSE(panel->textView_Chat->isEditable());
}

// The room hands every message back to its sender: the echo of what this panel sent is
// not shown again, publicly or privately; a line of ours it did not send reads "Me to
// <partner>".
TEST_F(ChatPanel, TheRoomsEchoOfAnOwnMessageIsNotShownAgain) {
  UseRoom();
  const std::string me = Text("chatView_chatMsg_Part0"), p1 = Text("chatView_chatMsg_Part1"),
                    p2 = Text("chatView_chatMsg_Part2"), all = Text("chatView_menu_Item_AllUser");
  const auto plain = [&] { return NSString::fromUTF16(panel->message().utf16())->utf8(); };
  panel->OnChatMsg(Message(kBob, kMe, "hello"));
  const std::string bobLine = plain();
  Type("hi all");
  panel->onSendMsg(nullptr);
  panel->popBtn_ChatUser->selectItemWithTag(kBob);
  Type("psst");
  panel->onSendMsg(nullptr);
  const std::string sent = plain();
  EXPECT_EQ(sent, bobLine + " " + me + " " + p1 + " " + all + " " + p2 + " hi all [09:05:03]\n " + me + " " + p1 +
                      " Bob " + p2 + " psst [09:05:03]\n");
  // The echoes, in the room's order: nothing more in the transcript.
  panel->OnChatMsg(Message(kMe, 0, "hi all"));
  panel->OnChatMsg(Message(kMe, kBob, "psst"));
  EXPECT_EQ(plain(), sent);
  EXPECT_EQ(Runs(panel->textView_Chat->textStorage()), Runs(panel->message()));
  // Each echo is taken once: the same text again is a line of its own, said by me to Bob.
  panel->OnChatMsg(Message(kMe, kBob, "psst"));
  EXPECT_EQ(plain(), sent + " " + me + " " + p1 + " Bob " + p2 + " psst [09:05:03]\n");
  // A message with the text of one sent to Bob, but to everybody, is not its echo.
  Type("again");
  panel->onSendMsg(nullptr);
  const std::string before = plain();
  panel->OnChatMsg(Message(kMe, 0, "again"));
  EXPECT_EQ(plain(), before + " " + me + " " + p1 + " " + all + " " + p2 + " again [09:05:03]\n");
}

TEST_F(ChatPanel, ReceivedLinesShowTheSenderAsALink) {
  UseRoom();
  panel->OnChatMsg(Message(kAnn, kMe, "private"));
  panel->OnChatMsg(Message(kBob, 0, "public"));
  const std::string p1 = Text("chatView_chatMsg_Part1"), p2 = Text("chatView_chatMsg_Part2");
  EXPECT_EQ(Runs(panel->message()),
            "[Ann|kqChat://4002][ " + p1 + "  " + Text("chatView_chatMsg_Part0") + " " + p2 +
                " private [09:05:03]\n][Bob|kqChat://4003][ " + p1 + " ][" + Text("chatView_menu_Item_AllUser") +
                "|kqChat://0][ " + p2 + " public [09:05:03]\n]");
  EXPECT_EQ(Partners(), Text("chatView_menu_Item_AllUser") + ":0* Ann:4002 Bob:4003");
  EXPECT_EQ(panel->chatMsgArray().size(), 2u);
}

TEST_F(ChatPanel, LinkClicksSelectByIdAndFollowThePrivateChatSwitch) {
  struct Case {
    const char* name;
    bool p2p, fullScreen;
    std::string link;
    std::string partners;
    bool inputFocused;
  };
  const std::string all = Text("chatView_menu_Item_AllUser");
  const Case cases[] = {
      {"All User selects it and focuses the input", false, false, "kqChat://0", all + ":0* Ann:4002 Ann:4004", true},
      {"All User in full screen leaves the focus", false, true, "kqChat://0", all + ":0* Ann:4002 Ann:4004", false},
      {"a participant with private chat off does nothing", false, false, "kqChat://4004",
       all + ":0* Ann:4002 Ann:4004", false},
      {"a participant reaches its own entry, not the first of that name", true, false, "kqChat://4004",
       all + ":0 Ann:4002 Ann:4004*", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    UseRoom(kAllChat, c.p2p);
    fullScreen = c.fullScreen;
    panel->OnChatMsg(Message(kAnn, 0, "one"));
    panel->OnChatMsg(Message(kAnnToo, 0, "two"));
    // Another entry than the one clicked is selected first.
    panel->popBtn_ChatUser->selectItemWithTag(c.link == "kqChat://0" ? kAnn : 0);
    host->makeFirstResponder(nullptr);
    ClickLink(c.link);
    EXPECT_EQ(Partners(), c.partners);
    EXPECT_EQ(host->firstResponder() == panel->textView_Msg, c.inputFocused);
    panel->destroy();
  }
}

TEST_F(ChatPanel, AClickOnALinkWhoseEntryIsGoneDoesNothing) {
  UseRoom();
  panel->OnChatMsg(Message(kBob, 0, "bye"));
  panel->OnUserLeave(kBob);
  ClickLink("kqChat://4003");
  EXPECT_EQ(Partners(), Text("chatView_menu_Item_AllUser") + ":0*");
}

TEST_F(ChatPanel, UnlistedSendersGetNoEntryButTheirLinesShow) {
  UseRoom();
  auto unlisted = Message(0x7FFFFFFF, 0, "from the gateway");
  unlisted->src_real_user->display_name = NSMutableString::make("Relay");
  panel->OnChatMsg(unlisted);
  panel->OnChatMsg(Message(kGate, 0, "terminal four"));
  panel->OnUserOnline(User(kGate));
  EXPECT_EQ(Partners(), Text("chatView_menu_Item_AllUser") + ":0*");
  const std::string shown = panel->message().utf8();
  EXPECT_NE(shown.find("Relay"), std::string::npos);
  EXPECT_NE(shown.find("from the gateway"), std::string::npos);
  EXPECT_NE(shown.find("terminal four"), std::string::npos);
}

TEST_F(ChatPanel, EnablingFollowsTheSwitchesAndRights) {
  struct Case {
    const char* name;
    std::set<std::string> rights;
    std::function<void(KQViewChatCtrl&)> event;
    bool canType, listEnabled;
    std::string partners;  // with Ann (4002) selected before the event
  };
  const std::string all = Text("chatView_menu_Item_AllUser");
  const Case cases[] = {
      {"chat on moves the selection to All User", kAllChat, [](auto& p) { p.setEnableChat(true); }, true, true,
       all + ":0* Ann:4002"},
      {"chat off keeps All User while every right is held", kAllChat, [](auto& p) { p.setEnableChat(false); }, true,
       true, all + ":0 Ann:4002*"},
      {"chat off without private chat removes All User", {"Chat", "OperatePublicChat"},
       [](auto& p) { p.setEnableChat(false); }, true, false, "Ann:4002*"},
      {"private chat off moves a private partner to All User", kAllChat,
       [](auto& p) { p.setEnableP2PChat(false); }, true, true, all + ":0* Ann:4002"},
      {"the local user's ban stops typing; the list follows the rights", kAllChat,
       [](auto& p) { p.OnUserEnableChat(kMe, false); }, false, true, all + ":0 Ann:4002*"},
      {"another user's ban changes nothing", {"Chat", "OperatePublicChat"},
       [](auto& p) { p.OnUserEnableChat(kBob, false); }, true, true, all + ":0 Ann:4002*"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    UseRoom(c.rights);
    panel->textView_Msg->setEditable(true);
    panel->btn_SendMsg->setEnabled(true);
    panel->popBtn_ChatUser->setEnabled(true);
    panel->OnUserOnline(User(kAnn));
    panel->popBtn_ChatUser->selectItemWithTag(kAnn);
    c.event(*panel);
    EXPECT_EQ(panel->textView_Msg->isEditable(), c.canType);
    EXPECT_EQ(panel->btn_SendMsg->isEnabled(), c.canType);
    EXPECT_EQ(panel->popBtn_ChatUser->isEnabled(), c.listEnabled);
    EXPECT_EQ(Partners(), c.partners);
  }
}

TEST_F(ChatPanel, TheLocalUsersBanOutlastsOtherChatEvents) {
  UseRoom();
  panel->OnUserEnableChat(kMe, false);
  panel->OnRoomEnableChat(true);
  panel->OnRoomEnableP2PChat(true);
  panel->dealwithRoomEnablePubChat(true);
  EXPECT_FALSE(panel->textView_Msg->isEditable());
  EXPECT_FALSE(panel->btn_SendMsg->isEnabled());
  panel->OnUserEnableChat(kMe, true);
  EXPECT_TRUE(panel->textView_Msg->isEditable());
  EXPECT_TRUE(panel->btn_SendMsg->isEnabled());
}

TEST_F(ChatPanel, RemovingTheSelectedPartnerWithoutAllUserLeavesNoneAndSendDoesNothing) {
  UseRoom({"Chat", "OperatePublicChat"});
  panel->OnUserOnline(User(kBob));
  panel->setEnableChat(false);
  panel->popBtn_ChatUser->selectItemWithTag(kBob);
  panel->OnUserLeave(kBob);
  EXPECT_EQ(Partners(), "");
  Type("anyone?");
  panel->onSendMsg(nullptr);
  EXPECT_TRUE(Sent().empty());
  EXPECT_EQ(panel->message().length(), 0u);
}

TEST_F(ChatPanel, ReturnSendsShiftReturnBreaksTheLineAndComposingKeepsTheKey) {
  UseRoom();
  host->makeFirstResponder(panel->textView_Msg);
  panel->textView_Msg->insertText("one");
  Key("\r", NSEventModifierFlagShift);
  panel->textView_Msg->insertText("two");
  EXPECT_EQ(panel->textView_Msg->stringValue(), "one\ntwo");
  panel->textView_Msg->setMarkedText("ni", {2, 0});
  Key("\r");
  EXPECT_TRUE(Sent().empty());
  panel->textView_Msg->unmarkText();
  const std::string typed = panel->textView_Msg->stringValue();
  Key("\r");
  EXPECT_EQ(Sent(), (std::vector<std::string>{"Room.ChatMsg(4001,0," + typed + ",dst7:0,font)"}));
  EXPECT_EQ(panel->textView_Msg->stringValue(), "");
}

TEST_F(ChatPanel, EqualNicknamesKeepTheirOwnEntries) {
  UseRoom();
  panel->OnUserOnline(User(kAnn));
  panel->OnUserOnline(User(kAnnToo));
  EXPECT_EQ(Partners(), Text("chatView_menu_Item_AllUser") + ":0* Ann:4002 Ann:4004");
  // A private message goes to the Ann chosen, not the first of that name.
  panel->chatWithUser(*User(kAnnToo));
  Type("to the second");
  panel->onSendMsg(nullptr);
  EXPECT_EQ(Sent(), (std::vector<std::string>{"Room.ChatMsg(4001,4004,to the second,font)"}));
  // The second one leaving removes its own entry.
  panel->OnUserLeave(kAnnToo);
  EXPECT_EQ(Partners(), Text("chatView_menu_Item_AllUser") + ":0* Ann:4002");
}

TEST_F(ChatPanel, AMessageIsCutToTheLimitAtACharacterBoundary) {
  UseRoom();
  // Typed or pasted: the input takes what fits, never half a character.
  const std::string han = "\xE6\xB1\x89";  // three bytes
  std::string long_text;
  while (long_text.size() < 12000) long_text += han;
  panel->textView_Msg->insertText(long_text);
  const std::string kept = panel->textView_Msg->stringValue();
  EXPECT_EQ(kept.size(), 9999u);
  EXPECT_EQ(kept, long_text.substr(0, 9999));
  panel->textView_Msg->insertText("ab");
  EXPECT_EQ(panel->textView_Msg->stringValue(), kept + "a");
  panel->onSendMsg(nullptr);
  auto sent = Sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0], "Room.ChatMsg(4001,0," + kept + "a,dst7:0,font)");
  EXPECT_EQ(KQViewChatCtrl::cutToBytes(long_text, 10000).size(), 9999u);
  EXPECT_EQ(KQViewChatCtrl::cutToBytes("abc", 10000), "abc");
}

TEST_F(ChatPanel, AReplyToAProxiedSenderNamesItsLatestRealUser) {
  UseRoom();
  auto first = Message(kBob, 0, "first");
  first->src_real_user->user_type = 7;
  first->src_real_user->user_id = 9001;
  first->src_real_user->display_name = NSMutableString::make("Visitor");
  auto second = Message(kBob, 0, "second");
  second->src_real_user->user_type = 7;
  second->src_real_user->user_id = 9002;
  second->src_real_user->display_name = NSMutableString::make("Visitor");
  panel->OnChatMsg(first);
  panel->OnChatMsg(second);
  EXPECT_EQ(Partners(), Text("chatView_menu_Item_AllUser") + ":0* Visitor:4003");
  EXPECT_EQ(panel->getRealUserID(kBob), 9002);
  panel->popBtn_ChatUser->selectItemWithTag(kBob);
  Type("answer");
  panel->onSendMsg(nullptr);
  EXPECT_EQ(Sent(), (std::vector<std::string>{"Room.ChatMsg(4001,4003,answer,dst7:9002,font)"}));
}

TEST_F(ChatPanel, SystemLinesSoonAfterEachOtherAreShownLater) {
  UseRoom();
  clock = kMorning + 100;
  panel->OnSysMsg("one");
  EXPECT_EQ(panel->textView_Chat->textStorage().length(), panel->message().length());
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    clock += 0.1;
    panel->OnSysMsg("soon");
    EXPECT_LT(panel->textView_Chat->textStorage().length(), panel->message().length());
    EXPECT_FALSE(panel->canLoadMessage());
    NSRunLoop::advance(KQViewChatCtrl::kDeferredLoadMs);
    // Every deferral ends with the line on show, the second one's too.
    EXPECT_EQ(panel->textView_Chat->textStorage().length(), panel->message().length());
    EXPECT_TRUE(panel->canLoadMessage());
  }
}

TEST_F(ChatPanel, TheKeptMessagesAreTheLastThousand) {
  UseRoom();
  for (int i = 0; i < 1005; ++i) panel->OnChatMsg(Message(kBob, 0, std::to_string(i)));
  ASSERT_EQ(panel->chatMsgArray().size(), KQViewChatCtrl::kKeptMessages);
  EXPECT_EQ(panel->chatMsgArray().front()->msg->utf8(), "5");
  EXPECT_EQ(panel->chatMsgArray().back()->msg->utf8(), "1004");
}

// Records what each change of the transcript replaces and inserts.
class TranscriptEdits final : public NSTextDelegate {
 public:
  bool textShouldChange(NSTextView&, NSRange range, const std::u16string& replacement) override {
    edits.push_back({range, replacement.size()});
    return true;
  }
  std::vector<std::pair<NSRange, size_t>> edits;
};

// A new line is added at the end of the transcript view: the lines already shown are
// neither replaced nor inserted again, however long the meeting's transcript grows.
TEST_F(ChatPanel, ANewLineIsAppendedWithoutRewritingTheTranscript) {
  UseRoom();
  panel->OnChatMsg(Message(kBob, 0, "first"));
  auto edits = std::make_shared<TranscriptEdits>();
  panel->textView_Chat->setDelegate(edits);
  NSRunLoop::runUntilIdle();
  for (const char* text : {"second", "third"}) {
    const unsigned long before = panel->textView_Chat->string().length();
    edits->edits.clear();
    panel->OnChatMsg(Message(kAnn, 0, text));
    NSRunLoop::runUntilIdle();
    const unsigned long after = panel->textView_Chat->string().length();
    ASSERT_EQ(edits->edits.size(), 1u) << text;
    EXPECT_EQ(edits->edits[0].first.location, before) << text;
    EXPECT_EQ(edits->edits[0].first.length, 0u) << text;
    EXPECT_EQ(edits->edits[0].second, after - before) << text;
  }
  EXPECT_EQ(panel->textView_Chat->textStorage().utf16(), panel->message().utf16());
}

// A burst of received lines costs the view one insert in the turn that follows, however
// many lines came in it.
TEST_F(ChatPanel, TheLinesReceivedInOneTurnReachTheViewInOneInsert) {
  UseRoom();
  auto edits = std::make_shared<TranscriptEdits>();
  panel->textView_Chat->setDelegate(edits);
  for (int i = 0; i < 50; ++i) panel->OnChatMsg(Message(kBob, 0, "line " + std::to_string(i)));
  EXPECT_TRUE(edits->edits.empty()) << "nothing before the turn ends";
  NSRunLoop::runUntilIdle();
  ASSERT_EQ(edits->edits.size(), 1u);
  EXPECT_EQ(edits->edits[0].first.location, 0u);
  EXPECT_EQ(panel->textView_Chat->textStorage().utf16(), panel->message().utf16());
  EXPECT_EQ(panel->chatMsgArray().size(), 50u);
}

// The transcript keeps the last thousand lines while they hold at most a mebi-unit of
// text; the lines before leave the view (one removal and one insert a turn) and the kept
// messages follow the same bounds.
TEST_F(ChatPanel, OlderLinesLeaveTheViewBeyondTheLineAndTextBounds) {
  UseRoom();
  const auto lines = [&] {
    const std::string text = NSString::fromUTF16(panel->textView_Chat->textStorage().utf16())->utf8();
    return size_t(std::count(text.begin(), text.end(), '\n'));
  };
  for (int i = 0; i < 1000; ++i) panel->OnChatMsg(Message(kBob, 0, "short " + std::to_string(i)));
  NSRunLoop::runUntilIdle();
  EXPECT_EQ(lines(), KQViewChatCtrl::kKeptMessages) << "all, up to the bound";
  panel->OnChatMsg(Message(kBob, 0, "short 1000"));
  NSRunLoop::runUntilIdle();
  EXPECT_EQ(lines(), 900u) << "past it, nine tenths are left";
  const std::string shown = NSString::fromUTF16(panel->textView_Chat->textStorage().utf16())->utf8();
  EXPECT_EQ(shown.rfind("Bob", 0), 0u) << "a whole line first: " << shown.substr(0, 40);
  EXPECT_NE(shown.find(" short 101 ["), std::string::npos);
  EXPECT_EQ(shown.find(" short 100 ["), std::string::npos);
  EXPECT_NE(shown.find(" short 1000 ["), std::string::npos);

  const std::string big(9 * 1024, 'x');
  auto edits = std::make_shared<TranscriptEdits>();
  panel->textView_Chat->setDelegate(edits);
  for (int round = 0; round < 10; ++round) {
    edits->edits.clear();
    for (int i = 0; i < 100; ++i) panel->OnChatMsg(Message(kBob, 0, std::to_string(round * 100 + i) + big));
    NSRunLoop::runUntilIdle();
    EXPECT_LE(edits->edits.size(), 2u) << "a removal and an insert a turn";
  }
  const unsigned long units = panel->textView_Chat->textStorage().length();
  EXPECT_LE(units, KQViewChatCtrl::kKeptTranscriptUnits);
  EXPECT_GT(units, KQViewChatCtrl::kKeptTranscriptUnits * 8 / 10) << "only lines beyond nine tenths leave";
  EXPECT_EQ(panel->textView_Chat->textStorage().utf16(), panel->message().utf16());
  const std::string tail = NSString::fromUTF16(panel->textView_Chat->textStorage().utf16())->utf8();
  EXPECT_NE(tail.find(" 999x"), std::string::npos) << "the newest line is shown";
  EXPECT_EQ(tail.rfind("Bob", 0), 0u);
  unsigned long kept = 0;
  for (const auto& m : panel->chatMsgArray()) kept += m->msg->length();
  EXPECT_LE(kept, KQViewChatCtrl::kKeptTranscriptUnits);
  EXPECT_EQ(panel->chatMsgArray().back()->msg->utf8(), "999" + big);
}

TEST_F(ChatPanel, TheChatAreaComesBackBelowTheTitle) {
  UseRoom();
  auto lent = NSView::make(NSMakeRect(0, 0, 10, 10));
  lent->addSubview(panel->view_ChatArea);
  panel->restoreFromPopWindow();
  EXPECT_EQ(panel->view_ChatArea->superview(), panel->view());
  EXPECT_EQ(panel->view_ChatArea->frame().size.height, panel->view()->frame().size.height - 32);
  panel->mouseMoved(*NSEvent::mouseEvent(NSEventType::kMouseMoved, {1, 1}, 0, 0, host));
  EXPECT_FALSE(panel->haveUnreadMessages());
}

}  // namespace chat_panel_tests
