// The meeting-room adaptor over the real core: a real join through the start-up state
// to the fake room server, then every request through the adaptor, each compared with
// the command the server received. Requests without a running action, and requests
// whose conversion fails, send nothing.
#include <gtest/gtest.h>

#include "tests/uibridges/MeetingAdaptorFixture.h"
#include "ui/app/cache/KQDataManager.h"

namespace meetingadaptor {

// Wraps each text in an NSString and collects them in one NSArray. An empty vector gives an empty
// array and not a null pointer, which is how the permission requests below pass a list with no
// names.
std::shared_ptr<NSArray> Texts(std::vector<std::string> texts) {
  std::vector<Id> items;
  for (const auto& text : texts) items.push_back(NSString::from(text));
  return NSArray::with(items);
}

// Runs every row on the one joined adaptor, in table order, and compares the full list of texts
// the server got. Since whole strings are compared, a changed attribute order, an extra element or
// a second command fails the row just as a wrong value does.
TEST_F(MeetingAdaptor, EveryRequestWritesItsCommand) {
  struct Case {
    const char* name;
    std::function<void(MeetingRoomStateAdaptor&)> request;
    // The complete texts expected at the server, in sending order.
    std::vector<std::string> commands;
  };
  // The font, the colour and the sender and receiver type fields are left unset here, so the
  // ChatMsg row also pins what goes out for them by default. The lambda of that row copies the
  // pointer, so it shares ownership of the object.
  auto chat = std::make_shared<ChatMsgInfoObj>();
  chat->src_user_id = kLocal;
  chat->dst_user_id = 0;
  chat->msg->setString("hi");
  // kLocal comes out as 4001 in these texts. In the permission rows the first list of names is
  // written with val 1 and the second with val 0. WriteRequestOperRightWithRequest is given 0x105,
  // which is 261, and 5 arrives: just the low byte of the right reaches the command.
  // VideoPollPreNotify puts the user it is given inside the msg, while DstUserID stays 0.
  const std::vector<Case> cases = {
      {"RoomLock", [](auto& a) { a.RoomLock(1); }, {R"(<cmd id="6510"><Lock val="1" /></cmd>)"}},
      {"RoomMode", [](auto& a) { a.RoomMode(2); }, {R"(<cmd id="6510"><Mode val="2" /></cmd>)"}},
      {"RoomRecord", [](auto& a) { a.RoomRecord(1); }, {R"(<cmd id="6510"><EnableRecord val="1" /></cmd>)"}},
      {"CloseRoom", [](auto& a) { a.CloseRoom(3, NSString::from("bye").get()); }, {R"(<cmd id="6507"><Reason val="3" /><Description val="bye" /></cmd>)"}},
      {"KickUser", [](auto& a) { a.KickUser(kLocal, 4002); }, {R"(<cmd id="6506"><UserID val="4002" /></cmd>)"}},
      {"WriteServerRecordStatus", [](auto& a) { a.WriteServerRecordStatus(2); }, {R"(<cmd id="6510"><ServerRecordStatus val="2" /></cmd>)"}},
      {"InitComplete", [](auto& a) { a.InitComplete(); }, {R"(<cmd id="6517" />)"}},
      {"ReqOfflines", [](auto& a) { a.ReqOfflines(); }, {R"(<cmd id="6503" />)"}},
      {"LogoutReq", [](auto& a) { a.LogoutReq(kLocal, 801, NSString::from("srv-1").get()); }, {R"(<cmd id="6505"><UserID val="4001" /><RoomID val="801" /><RoomSrvNodeID val="srv-1" /></cmd>)"}},
      {"CmdSilent", [](auto& a) { a.CmdSilent(); }, {R"(<cmd id="6514"><SrcUserID val="4001" /></cmd>)"}},
      {"ReqChairRight", [](auto& a) { a.ReqChairRight(1, NSString::from("pw").get()); }, {R"(<cmd id="6511"><ChairRight val="1" /><ChairPwd val="pw" /></cmd>)"}},
      {"RoomEnableChat", [](auto& a) { a.RoomEnableChat(0); }, {R"(<cmd id="6510"><EnableChat val="0" /></cmd>)"}},
      {"RoomEnableP2PChat", [](auto& a) { a.RoomEnableP2PChat(0); }, {R"(<cmd id="6510"><EnableP2PChat val="0" /></cmd>)"}},
      {"RoomEnablePubChat", [](auto& a) { a.RoomEnablePubChat(1); }, {R"(<cmd id="6510"><EnablePubChat val="1" /></cmd>)"}},
      {"RoomEnableSendFile", [](auto& a) { a.RoomEnableSendFile(1); }, {R"(<cmd id="6510"><EnableSendFile val="1" /></cmd>)"}},
      {"RoomEnableSaveWB", [](auto& a) { a.RoomEnableSaveWB(0); }, {R"(<cmd id="6510"><EnableSaveWB val="0" /></cmd>)"}},
      {"RoomReservePresenterVideo", [](auto& a) { a.RoomReservePresenterVideo(1); }, {R"(<cmd id="6510"><EnableKeepVideo val="1" /></cmd>)"}},
      {"SendInvitationCodeCmd", [](auto& a) { a.SendInvitationCodeCmd(); }, {R"(<cmd id="6534"><InviteCode val="" /></cmd>)"}},
      {"UserDataState", [](auto& a) { a.UserDataState(4002, 2); }, {R"(<cmd id="6509"><UserID val="4002" /><DataState val="2" /></cmd>)"}},
      {"SharerStateWithUserId", [](auto& a) { a.SharerStateWithUserId(4002, 1); }, {R"(<cmd id="6509"><UserID val="4002" /><DataSharerState val="1" /></cmd>)"}},
      {"ManagerStateWithUserId", [](auto& a) { a.ManagerStateWithUserId(4002, 1); }, {R"(<cmd id="6509"><UserID val="4002" /><ManagerState val="1" /></cmd>)"}},
      {"UserAudioOutMute", [](auto& a) { a.UserAudioOutMute(4002, 1); }, {R"(<cmd id="6509"><UserID val="4002" /><AudioOutMute val="1" /></cmd>)"}},
      {"UserPrivateTalkState", [](auto& a) { a.UserPrivateTalkState(kLocal, 4002, 1); }, {R"(<cmd id="6509"><UserID val="4001" /><PrivateTalk><DstUserID val="4002" /><State val="1" /></PrivateTalk></cmd>)"}},
      {"UserVideoState", [](auto& a) { a.UserVideoState(kLocal, 1, 2); }, {R"(<cmd id="6509"><UserID val="4001" /><Video><ID val="1" /><State val="2" /></Video></cmd>)"}},
      {"UserWBMarkState", [](auto& a) { a.UserWBMarkState(4002, 1); }, {R"(<cmd id="6509"><UserID val="4002" /><WBMarkState val="1" /></cmd>)"}},
      {"UserEnableChat", [](auto& a) { a.UserEnableChat(4002, 0); }, {R"(<cmd id="6509"><UserID val="4002" /><EnableChat val="0" /></cmd>)"}},
      {"SetRolePermissionWithRoles",
       [](auto& a) { a.SetRolePermissionWithRoles(Texts({"attendee"}).get(), Texts({"Chat"}).get(), Texts({}).get()); },
       {R"(<cmd id="6532"><RoleCode val="attendee" /><Chat val="1" /></cmd>)"}},
      {"SetUserPermissionWithUser",
       [](auto& a) { a.SetUserPermissionWithUser(4002, Texts({}).get(), Texts({"Chat"}).get()); }, {R"(<cmd id="6535"><UserID val="4002" /><Chat val="0" /></cmd>)"}},
      {"WriteRequestOperRightWithRequest", [](auto& a) { a.WriteRequestOperRightWithRequest(1, 0x105); }, {R"(<cmd id="6530"><Operation val="1" /><RightType val="5" /></cmd>)"}},
      {"VNCControlState", [](auto& a) { a.VNCControlState(kLocal, 4002, 1); }, {R"(<cmd id="6700"><SrcUserID val="4001" /><DstUserID val="4002" /><msg id="6701"><state val="1" /></msg></cmd>)"}},
      {"ControlCamera", [](auto& a) { a.ControlCamera(kLocal, 4002, 3, 1); }, {R"(<cmd id="6700"><SrcUserID val="4001" /><DstUserID val="4002" /><msg id="6702"><cmd val="3" /><ID val="1" /></msg></cmd>)"}},
      {"AudioParamReq", [](auto& a) { a.AudioParamReq(kLocal, 4002); }, {R"(<cmd id="6700"><SrcUserID val="4001" /><DstUserID val="4002" /><msg id="6718" /></cmd>)"}},
      {"VideoParamReq", [](auto& a) { a.VideoParamReq(kLocal, 4002); }, {R"(<cmd id="6700"><SrcUserID val="4001" /><DstUserID val="4002" /><msg id="6737"><SupportSettings><HFlip val="0" /><BeautyLevel val="0" /><SVC val="1" /></SupportSettings></msg></cmd>)"}},
      {"SetVVDev", [](auto& a) { a.SetVVDev(kLocal, 4002, 1); }, {R"(<cmd id="6700"><SrcUserID val="4001" /><DstUserID val="4002" /><msg id="6707"><VVDev val="1" /></msg></cmd>)"}},
      {"CameraParamReq", [](auto& a) { a.CameraParamReq(kLocal, 4002); }, {R"(<cmd id="6700"><SrcUserID val="4001" /><DstUserID val="4002" /><msg id="6708" /></cmd>)"}},
      {"VideoPollPreNotify", [](auto& a) { a.VideoPollPreNotify(kLocal, 4002, 1, 5); }, {R"(<cmd id="6700"><SrcUserID val="4001" /><DstUserID val="0" /><msg id="6738"><UserID val="4002" /><MediaID val="1" /><RemainTime val="5" /></msg></cmd>)"}},
      {"AVMixParamReq", [](auto& a) { a.AVMixParamReq(); }, {R"(<cmd id="6520" />)"}},
      {"ChatMsg", [chat](auto& a) { a.ChatMsg(chat.get()); }, {R"(<cmd id="6512"><SrcUserID val="4001" /><DstUserID val="0" /><Color val="0" /><Text val="hi" /><Font Name="微软雅黑" Width="0" Height="14" Weight="400" Underline="0" StrikeOut="0" CharSet="1" Italic="0" /><SrcUserType val="0" /><SrcLiveUserId val="0" /><SrcLiveUserName val="" /><DstUserType val="0" /><DstLiveUserId val="0" /></cmd>)"}},
      {"StopVote", [](auto& a) { a.StopVote(kLocal, 77); }, {R"(<cmd id="6700"><SrcUserID val="4001" /><DstUserID val="0" /><msg id="6740"><ID val="77" /></msg></cmd>)"}},
      {"CloseVote", [](auto& a) { a.CloseVote(kLocal, 77); }, {R"(<cmd id="6700"><SrcUserID val="4001" /><DstUserID val="0" /><msg id="6741"><ID val="77" /></msg></cmd>)"}},
  };
  // The request runs inside Sent, which hands back the commands the server received for it. They
  // are joined one per line purely for the failure message, so a mismatch shows the real texts
  // next to the row name.
  for (const Case& c : cases) {
    const auto sent = Sent([&] { c.request(*adaptor); });
    std::string all;
    for (const auto& text : sent) all += text + "\n";
    EXPECT_EQ(sent, c.commands) << c.name << "\n" << all;
  }
}

// Ids of the commands sent.
std::vector<int32_t> Ids(const std::vector<std::string>& texts) {
  // Keeps the order and any repeats, so the result can be used to check which command went first.
  std::vector<int32_t> ids;
  for (const auto& text : texts) ids.push_back(testsupport::FakeConfServer::CommandIdOf(text));
  return ids;
}

// Requests that carry value objects: each converted object goes out in its command.
TEST_F(MeetingAdaptor, ObjectRequestsGoOutConverted) {
  // Checks by fragments, not whole texts, because these commands carry many default fields. The
  // objects live in the test body and the lambdas hold references to them, so the table must not
  // outlive this function.
  auto user = std::make_shared<RoomUserInfoObj>();
  user->dwUserID = kLocal;
  user->strNickName->setString("Alice B");
  auto audioChannel = std::make_shared<AudioChannelObj>();
  audioChannel->bID = 0;
  audioChannel->bHasAudio = 1;
  audioChannel->strName->setString("Mic");
  auto audio = std::make_shared<AudioParamObj>();
  // Left at its defaults: the row for it looks just for the start of the msg id.
  auto video = std::make_shared<VideoParamObj>();
  // A width that is easy to find again in the command text; the other video fields keep their
  // defaults.
  video->nWidth = 640;
  auto vote = std::make_shared<VoteInfoObj>();
  vote->voteID = 4242;
  vote->name->setString("Lunch");
  auto answer = std::make_shared<VoteResultItemObj>();
  answer->itemIndex = 0;
  // Marks choice 1 as picked for question index 0, so the result that goes out has one answered
  // item.
  answer->itemSelectList->addObject(NSNumber::numberWithInteger(1));
  auto rights = std::make_shared<OperateRightsDataObj>();
  rights->operate = 1;
  rights->rights = 6;
  // The cast narrows the id to the 32-bit field; 4001 fits, and it comes back as the UserID of the
  // query.
  rights->user = int32_t(kLocal);
  rights->rights_index = 2;
  // An untouched layout is enough here, since the row checks the addressing and that a V3 element
  // is written.
  auto layout = std::make_shared<RoomWndStateObj>();
  struct Case {
    const char* name;
    std::function<void(MeetingRoomStateAdaptor&)> request;
    std::vector<std::string> fragments;  // in the one command sent
  };
  // The fragment with msg id 67 is a prefix and matches any id from that range. The exact ids,
  // 6735 for audio and 6705 for video, are checked in the xmllint test further down.
  const std::vector<Case> cases = {
      {"UserUpdateInfo", [&](auto& a) { a.UserUpdateInfo(user.get()); }, {"<cmd id=\"6509\"", "Alice B"}},
      {"UserAvInfo", [&](auto& a) { a.UserAvInfo(kLocal, audioChannel.get(), NSMutableDictionary::make().get()); },
       {"<cmd id=\"6508\"", "Mic"}},
      {"SetAudioParam", [&](auto& a) { a.SetAudioParam(kLocal, 4002, audio.get()); }, {"<msg id=\"67"}},
      {"SetVideoParam", [&](auto& a) { a.SetVideoParam(kLocal, 4002, video.get(), 1); }, {"<msg id=\"67", "640"}},
      {"OnTellWndState", [&](auto& a) { a.OnTellWndState(layout.get(), 4002); },
       {"<SrcUserID val=\"5001\" /><DstUserID val=\"4002\" />", "<V3>"}},
      {"AckQuickRollCall",
       [&](auto& a) { a.AckQuickRollCall(kLocal, 4002, NSString::from("1,2,3,4,5,6,7,8,9,a,b").get()); },
       {"<DstUserID val=\"4002\" />"}},
      {"StartVote", [&](auto& a) { a.StartVote(kLocal, NSArray::with({NSNumber::numberWithInteger(4002)}).get(), vote.get()); },
       {"4242", "Lunch", "4002"}},
      {"VoteResult", [&](auto& a) { a.VoteResult(kLocal, 4002, 4242, 0, NSArray::with({answer}).get()); },
       {"4242"}},
      {"WriteQueryOperateRights", [&](auto& a) { a.WriteQueryOperateRights(rights.get()); },
       {"<cmd id=\"6530\"><Operation val=\"1\" /><RightType val=\"6\" /><UserID val=\"4001\" /><RightIndex val=\"2\" />"}},
  };
  for (const Case& c : cases) {
    const auto sent = Sent([&] { c.request(*adaptor); });
    // Must stop the test on a mismatch: the next line reads the first command, which does not
    // exist when nothing was sent.
    ASSERT_EQ(sent.size(), 1u) << c.name;
    for (const auto& fragment : c.fragments) EXPECT_NE(sent.front().find(fragment), std::string::npos) << c.name << "\n" << sent.front();
  }
}

// Drops the one newline that xmllint prints after a result, so "4001\n" compares equal to "4001".
// The empty check comes first because back() on an empty string is undefined.
std::string LineOf(std::string text) {
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

// The requests whose commands carry converted objects or follow extra steps, read back
// field by field with xmllint: each value the caller gave must arrive where the writer
// puts it.
TEST_F(MeetingAdaptor, ConvertedFieldsReadBackWithXmllint) {
  // The same objects as in the fragment test, but here each value is looked up by its place in the
  // XML. A value that lands under the wrong element passes a text search and fails here.
  auto user = std::make_shared<RoomUserInfoObj>();
  user->dwUserID = kLocal;
  user->strNickName->setString("Alice B");
  auto audioChannel = std::make_shared<AudioChannelObj>();
  audioChannel->bID = 0;
  audioChannel->bHasAudio = 1;
  audioChannel->strName->setString("Mic");
  auto audio = std::make_shared<AudioParamObj>();
  auto video = std::make_shared<VideoParamObj>();
  video->nWidth = 640;
  auto vote = std::make_shared<VoteInfoObj>();
  vote->voteID = 4242;
  vote->name->setString("Lunch");
  auto answer = std::make_shared<VoteResultItemObj>();
  answer->itemIndex = 0;
  answer->itemSelectList->addObject(NSNumber::numberWithInteger(1));
  auto rights = std::make_shared<OperateRightsDataObj>();
  rights->operate = 1;
  rights->rights = 6;
  rights->user = int32_t(kLocal);
  rights->rights_index = 2;
  auto layout = std::make_shared<RoomWndStateObj>();
  struct Case {
    const char* name;
    std::function<void(MeetingRoomStateAdaptor&)> request;
    // The outer vector has one entry per expected command in sending order, so its size is also
    // the expected number of commands.
    std::vector<std::vector<std::pair<std::string, std::string>>> commands;  // xpath, value per command
  };
  // string() of a path that matches nothing is empty text, so a missing element shows up as a
  // plain mismatch. count() is used where a duplicate matters, because string() reads just the
  // first match. UserMediaShare and UserVNCState with 0 list two commands: the 6530 rights query
  // and then the 6509 state. The GUID length of 38 is 32 digits, 4 hyphens and 2 braces.
  const std::vector<Case> cases = {
      {"UserUpdateInfo", [&](auto& a) { a.UserUpdateInfo(user.get()); },
       {{{"string(/cmd/@id)", "6509"}, {"string(/cmd/UserID/@val)", "4001"},
         {"string(/cmd/Info/DisplayName/@val)", "Alice B"}}}},
      {"UserAvInfo", [&](auto& a) { a.UserAvInfo(kLocal, audioChannel.get(), NSMutableDictionary::make().get()); },
       {{{"string(/cmd/@id)", "6508"}, {"string(/cmd/UserID/@val)", "4001"}, {"count(//*[@val=\"Mic\"])", "1"}}}},
      {"SetAudioParam", [&](auto& a) { a.SetAudioParam(kLocal, 4002, audio.get()); },
       {{{"string(/cmd/@id)", "6700"}, {"string(/cmd/DstUserID/@val)", "4002"}, {"string(/cmd/msg/@id)", "6735"},
         {"name(/cmd/msg/*[1])", "CapDevId"}, {"count(/cmd/msg/*)", "14"}}}},
      {"SetVideoParam", [&](auto& a) { a.SetVideoParam(kLocal, 4002, video.get(), 1); },
       {{{"string(/cmd/@id)", "6700"}, {"string(/cmd/DstUserID/@val)", "4002"}, {"string(/cmd/msg/@id)", "6705"},
         {"string(/cmd/msg/Width/@val)", "640"}, {"string(/cmd/msg/EnableQos/@val)", "1"}}}},
      {"OnTellWndState", [&](auto& a) { a.OnTellWndState(layout.get(), 4002); },
       {{{"string(/cmd/SrcUserID/@val)", "5001"}, {"string(/cmd/DstUserID/@val)", "4002"},
         {"string(/cmd/msg/@id)", "6753"}, {"count(/cmd/msg/V3)", "1"}}}},
      {"OnWndState old form asked", [&](auto& a) { a.OnWndState(layout.get(), true, false); },
       {{{"string(/cmd/@id)", "6513"}, {"count(/cmd/V3)", "1"}, {"string(/cmd/ValidFullMode/@val)", "1"}}}},
      {"AckQuickRollCall",
       [&](auto& a) { a.AckQuickRollCall(kLocal, 4002, NSString::from("1,2,3,4,5,6,7,8,9,a,b").get()); },
       {{{"string(/cmd/DstUserID/@val)", "4002"}, {"string(/cmd/msg/@id)", "6723"},
         {"string-length(/cmd/msg/GUID/@val)", "38"}}}},
      {"StartVote",
       [&](auto& a) {
         // Two receivers, so the row can check both their number and their order. XPath counts
         // from 1, hence UserID[2] is the second one, 4003.
         a.StartVote(kLocal, NSArray::with({NSNumber::numberWithInteger(4002), NSNumber::numberWithInteger(4003)}).get(),
                     vote.get());
       },
       {{{"string(/cmd/msg/@id)", "6739"}, {"count(/cmd/DstUserList/UserID)", "2"},
         {"string(/cmd/DstUserList/UserID[2]/@val)", "4003"}, {"string(/cmd/msg/ID/@val)", "4242"}}}},
      {"VoteResult", [&](auto& a) { a.VoteResult(kLocal, 4002, 4242, 0, NSArray::with({answer}).get()); },
       {{{"string(/cmd/DstUserID/@val)", "4002"}, {"string(/cmd/msg/ID/@val)", "4242"}, {"count(/cmd/msg/Ret)", "1"},
         {"string(/cmd/msg/Giveup/@val)", "0"}}}},
      {"WriteQueryOperateRights", [&](auto& a) { a.WriteQueryOperateRights(rights.get()); },
       {{{"concat(/cmd/@id, \",\", /cmd/Operation/@val, \",\", /cmd/RightType/@val, \",\", /cmd/UserID/@val, \",\", "
          "/cmd/RightIndex/@val)",
          "6530,1,6,4001,2"}}}},
      {"UserMediaShare", [](auto& a) { a.UserMediaShare(4002, 1, 2); },
       {{{"concat(/cmd/@id, \",\", /cmd/Operation/@val, \",\", /cmd/RightType/@val, \",\", /cmd/UserID/@val, \",\", "
          "/cmd/RightIndex/@val)",
          "6530,0,5,4002,0"}},
        {{"string(/cmd/@id)", "6509"}, {"string(/cmd/UserID/@val)", "4002"}}}},
      {"UserVNCState 0", [](auto& a) { a.UserVNCState(4002, 0); },
       {{{"concat(/cmd/@id, \",\", /cmd/Operation/@val, \",\", /cmd/RightType/@val, \",\", /cmd/UserID/@val, \",\", "
          "/cmd/RightIndex/@val)",
          "6530,0,4,4002,0"}},
        {{"string(/cmd/@id)", "6509"}, {"string(/cmd/VNCState/@val)", "0"}}}},
      {"UserAudioState", [](auto& a) { a.UserAudioState(kLocal, 1, 2); },
       {{{"string(/cmd/@id)", "6509"}, {"string(/cmd/UserID/@val)", "4001"}, {"string(/cmd/Audio/ID/@val)", "1"},
         {"string(/cmd/Audio/State/@val)", "2"}}}},
  };
  // Holds a single cmd.xml that each command overwrites, so the file has to be written and queried
  // before the next command is taken.
  testsupport::TempDir dir;
  for (const Case& c : cases) {
    // Adds the row name to every failure in this pass, including those from the inner loop.
    SCOPED_TRACE(c.name);
    const auto sent = Sent([&] { c.request(*adaptor); });
    // The sizes must match before the loop, because the loop indexes the expected commands with
    // the position in the sent ones.
    ASSERT_EQ(sent.size(), c.commands.size());
    for (size_t i = 0; i < sent.size(); ++i) {
      testsupport::WriteFile(dir / "cmd.xml", sent[i]);
      // With --noout xmllint parses and prints nothing, so the exit code alone tells whether the
      // text is well-formed. A broken command stops here and does not go on to a row of confusing
      // XPath failures. The slash binds tighter than the plus, so the path is joined first and
      // then appended to the command.
      ASSERT_EQ(testsupport::Shell("xmllint --noout " + dir / "cmd.xml"), 0) << sent[i];
      // The expression is passed to the shell in single quotes. Expressions in the table must
      // therefore use double quotes for their own strings, as the concat rows do; a single quote
      // would end the argument early.
      for (const auto& [xpath, value] : c.commands[i])
        EXPECT_EQ(LineOf(testsupport::ShellOutput("xmllint --xpath '" + xpath + "' " + dir / "cmd.xml")), value)
            << xpath << "\n"
            << sent[i];
    }
  }
  // The permission manager is shared by the whole process, so rights left in it by the queries
  // above would carry over to tests that run later.
  RolePermissionManager::shared().clearOperateRights();
}

// Covers two ways for a request to stay silent: an argument that cannot be converted while the
// meeting still runs, and a valid request after the exit. The order matters, since the exit cannot
// be undone within the test.
TEST_F(MeetingAdaptor, NothingGoesOutAfterTheExitOrTheResetOrForAFailedConversion) {
  // Most rows pass a null object. The roll-call row passes a real string that cannot be read as a
  // GUID, so a null check alone would not make it pass.
  const std::vector<std::pair<const char*, std::function<void(MeetingRoomStateAdaptor&)>>> failing = {
      {"UserUpdateInfo nil", [](auto& a) { a.UserUpdateInfo(nullptr); }},
      {"UserAvInfo nil", [](auto& a) { a.UserAvInfo(kLocal, nullptr, nullptr); }},
      {"SetAudioParam nil", [](auto& a) { a.SetAudioParam(kLocal, 4002, nullptr); }},
      {"SetVideoParam nil", [](auto& a) { a.SetVideoParam(kLocal, 4002, nullptr, 1); }},
      {"OnWndState nil", [](auto& a) { a.OnWndState(nullptr, true, true); }},
      {"OnTellWndState nil", [](auto& a) { a.OnTellWndState(nullptr, 4002); }},
      {"ChatMsg nil", [](auto& a) { a.ChatMsg(nullptr); }},
      {"StartVote nil", [](auto& a) { a.StartVote(kLocal, nullptr, nullptr); }},
      {"VoteResult nil", [](auto& a) { a.VoteResult(kLocal, 4002, 7, 0, nullptr); }},
      {"WriteQueryOperateRights nil", [](auto& a) { a.WriteQueryOperateRights(nullptr); }},
      {"AckQuickRollCall garbage", [](auto& a) { a.AckQuickRollCall(kLocal, 4002, NSString::from("zz").get()); }},
  };
  for (const auto& entry : failing) {
    // A plain reference, which the lambda below can capture; a structured binding could not be
    // captured in standard C++ before C++20.
    const auto& request = entry.second;
    EXPECT_TRUE(Sent([&] { request(*adaptor); }).empty()) << entry.first;
  }
  // The exit leaves the room: what goes to the writer from now on shows in its log.
  adaptor->exitMeetingRoom();
  // Lets work queued by the exit finish before the log is cleared. Otherwise a command written by
  // the exit itself could be taken for one of the requests below.
  platform::ProcessMainLoop().RunUntilIdle();
  log.Clear();
  // The three requests take different ways through the adaptor: a simple value, a converted
  // object, and a share that asks for rights first. With a running meeting the last one sends two
  // commands, so the empty log shows that its query is held back too.
  adaptor->RoomLock(1);
  adaptor->ChatMsg(std::make_shared<ChatMsgInfoObj>().get());
  adaptor->UserMediaShare(4002, 1, 1);
  EXPECT_TRUE(WrittenIds().empty()) << LogText();
  // The invitation code goes to the writer straight, after the exit too.
  adaptor->SendInvitationCodeCmd();
  // Compares the full list of ids, so the earlier requests must not show up late either.
  EXPECT_EQ(WrittenIds(), std::vector<int32_t>{6534}) << LogText();
  RolePermissionManager::shared().clearOperateRights();
}

TEST_F(MeetingAdaptor, NothingGoesOutAfterTheReset) {
  // The reset alone, without an exit before it, has to silence the adaptor. The log is cleared
  // afterwards so that it holds nothing but what the two requests write.
  adaptor->resetMeetingRoom();
  log.Clear();
  adaptor->RoomLock(1);
  adaptor->UserAudioState(kLocal, 0, 2);
  EXPECT_TRUE(WrittenIds().empty()) << LogText();
}

// The same set-up as its base, but with the meeting left unstarted, so that a test can send
// requests first and call startMeetingRoom itself.
class MeetingAdaptorNotStarted : public MeetingAdaptor {
 protected:
  void SetUp() override {
    // Has to be set before the base SetUp runs, because the base does the start-up that this flag
    // turns off.
    startMeeting = false;
    MeetingAdaptor::SetUp();
  }
};

TEST_F(MeetingAdaptorNotStarted, RequestsBeforeTheStartSendNothing) {
  // Both requests have valid arguments and go out in the first test, so the missing start is what
  // keeps them back.
  EXPECT_TRUE(Sent([&] {
                adaptor->RoomLock(1);
                adaptor->KickUser(kLocal, 4002);
              }).empty());
  adaptor->startMeetingRoom();
  // Runs no request of its own. It takes up the commands caused by the start, so that the next
  // check counts the lock alone and can expect exactly one.
  Sent([] {});  // what the start wrote
  EXPECT_EQ(Sent([&] { adaptor->RoomLock(1); }).size(), 1u);
}

// Looks at what a request does before its command: a query for operate rights, or a look at the
// microphone permission. The contents of the commands are left to the other tests.
TEST_F(MeetingAdaptor, StepsBeforeTheCommand) {
  struct Case {
    const char* name;
    std::function<void(MeetingRoomStateAdaptor&)> request;
    std::vector<std::string> rights;  // the RightType of each operate-rights query, in order
    size_t commands;                  // commands in all
    // How far the check counter must rise during the request.
    uint64_t microphoneChecks;
  };
  // The UserAudioState rows vary one thing at a time: the microphone is checked just when the
  // state is 2 and the user is the local one by room id. In each of these rows the command is
  // still sent. For UserVNCState, 0 asks for rights and 1 does not.
  const Case cases[] = {
      {"UserMediaShare asks rights 5", [](auto& a) { a.UserMediaShare(4002, 0, 0); }, {"5"}, 2, 0},
      {"UserMediaShare with ids", [](auto& a) { a.UserMediaShare(kLocal, 1, 2); }, {"5"}, 2, 0},
      {"UserVNCState 0 asks rights 4", [](auto& a) { a.UserVNCState(4002, 0); }, {"4"}, 2, 0},
      {"UserVNCState 1 asks nothing", [](auto& a) { a.UserVNCState(4002, 1); }, {}, 1, 0},
      {"UserAudioState 2 local checks", [](auto& a) { a.UserAudioState(kRoomLocal, 0, 2); }, {}, 1, 1},
      // The login id is not the local user's id in the room.
      {"UserAudioState 2 login id", [](auto& a) { a.UserAudioState(kLocal, 0, 2); }, {}, 1, 0},
      {"UserAudioState 2 other", [](auto& a) { a.UserAudioState(4002, 0, 2); }, {}, 1, 0},
      {"UserAudioState 1 local", [](auto& a) { a.UserAudioState(kRoomLocal, 0, 1); }, {}, 1, 0},
  };
  for (const Case& c : cases) {
    // The counter keeps running across rows, so the value from before the request is kept and the
    // difference compared.
    const uint64_t checks = MediaAuthorization::audioAuthorizationCheckCount();
    const auto sent = Sent([&] { c.request(*adaptor); });
    EXPECT_EQ(sent.size(), c.commands) << c.name;
    EXPECT_EQ(MediaAuthorization::audioAuthorizationCheckCount() - checks, c.microphoneChecks) << c.name;
    std::vector<std::string> rights;
    for (const auto& text : sent) {
      // 6530 is the rights query; other commands carry no RightType to collect.
      if (testsupport::FakeConfServer::CommandIdOf(text) != 6530) continue;
      const size_t at = text.find("<RightType val=\"");
      // The searched text has 16 characters, so at + 16 is the first character of the value, and
      // the length runs up to the closing quote: for RightType val="5" this gives "5". A query
      // without the element yields "?", which matches no expected right and so fails the row.
      rights.push_back(at == std::string::npos ? "?" : text.substr(at + 16, text.find('"', at + 16) - at - 16));
    }
    EXPECT_EQ(rights, c.rights) << c.name;
    // The query goes before the command.
    if (!c.rights.empty()) {
      // The list of rights does not show where the query stood among the commands, so its position
      // is checked on its own.
      EXPECT_EQ(Ids(sent).front(), 6530) << c.name;
    }
  }
  RolePermissionManager::shared().clearOperateRights();
  // The layout goes in the new form whatever the caller says.
  auto layout = std::make_shared<RoomWndStateObj>();
  // The two calls differ in the last argument alone. Equal output shows that this argument has no
  // effect, and the V3 search below shows which form is written.
  const auto newForm = Sent([&] { adaptor->OnWndState(layout.get(), true, true); });
  const auto oldAsked = Sent([&] { adaptor->OnWndState(layout.get(), true, false); });
  ASSERT_EQ(newForm.size(), 1u);
  EXPECT_EQ(oldAsked, newForm);
  EXPECT_NE(newForm.front().find("<V3>"), std::string::npos) << newForm.front();
}

TEST_F(MeetingAdaptor, TheNetworkRatingFollowsSessionMediaAndLoss) {
  // The test needs the fake to set its loss figures. The cast gives null if another media
  // component is in place, and the assertion then ends the test before the pointer is used.
  auto* media = dynamic_cast<testsupport::FakeMultiAVMP*>(container->m_pMultiAVMP);
  ASSERT_NE(media, nullptr);
  // L = max(sender highest, receiver lowest), 0 to 8.
  const NSInteger expected[] = {5, 4, 4, 3, 3, 2, 2, 1, 1};
  // The first three figures belong to the sender and the last three to the receiver. With loss 3
  // the sender's highest is 3 and the receiver's lowest of 99, 3 and 50 is 3, so L is 3 and the
  // rating is 3. The second round sets the sender to 0, which shows that the receiver's figure is
  // enough by itself.
  for (int32_t loss = 0; loss <= 8; ++loss) {
    media->statistic = MediaStatistic{loss, 0, 0, 99, loss, 50};
    EXPECT_EQ(adaptor->checkNetState(), expected[loss]) << loss;
    media->statistic = MediaStatistic{0, 0, 0, 99, loss, 50};
    EXPECT_EQ(adaptor->checkNetState(), expected[loss]) << "receiver " << loss;
  }
  // All six figures differ here: the sender's highest is 3, the receiver's lowest is 6, so L is 6
  // and the rating 2. Taking the receiver's highest, 9, would give 1 instead.
  media->statistic = MediaStatistic{3, 1, 2, 9, 6, 7};
  EXPECT_EQ(adaptor->checkNetState(), 2);
  // A loss beyond the table stays at the lowest rating of a connected session, 1, and does not
  // fall to 0.
  media->statistic = MediaStatistic{20, 0, 0, 0, 0, 0};
  EXPECT_EQ(adaptor->checkNetState(), 1);
  // Without the media component.
  container->m_pMultiAVMP = nullptr;
  // No statistics can be read now, and the rating is 1, the same as for heavy loss. The value 0 is
  // kept for a session that is reconnecting.
  EXPECT_EQ(adaptor->checkNetState(), 1);
  // Put back before the connection is cut, so the 0 expected below comes from the reconnect and
  // not from a missing component.
  container->m_pMultiAVMP = media;
  // The room session cut: while it reconnects the rating is 0.
  relay->CutConnections();
  // The value stays at -1 until the rating has been taken during a reconnect. The loop has to be
  // pumped for that to happen, and a timeout prints the recorded calls.
  ASSERT_TRUE(platform::ProcessMainLoop().PumpUntil([&] { return netWhileReconnecting != -1; }, 10000))
      << record.Text();
  EXPECT_EQ(netWhileReconnecting, 0);
}

// Guards the hand-over between two meetings: destroying the old adaptor must withdraw its own
// notify and leave alone the one that has since taken its place.
TEST_F(MeetingAdaptor, ReleasingTheOldAdaptorLeavesTheNewOnesNotifyInPlace) {
  // The meeting window makes a new adaptor per meeting: reset the old, make the new,
  // then release the old.
  adaptor->resetMeetingRoom();
  // Made while the old adaptor still exists, so its notify is in the room state before the old one
  // is destroyed.
  auto newer = initWithUICallback<MeetingRoomStateAdaptor>(windows.back());
  adaptor.reset();
  // The window has a second owning pointer. Until both are gone the old adaptor is not destroyed,
  // and the checks below would prove nothing.
  windows.front()->adaptor.reset();  // the window let go of it too
  auto* state = static_cast<MainRoomConfState*>(container->GetConfStateController()->GetConfState(CONF_STATE_MAIN_ROOM));
  // An old adaptor that cleared the callback on its way out without checking whose it was would
  // leave null here.
  ASSERT_NE(state->GetUICallback(), nullptr);
  // A notice of the room reaches the new notify.
  const uint16_t session = server->Commands().back().sessionId;
  record.Clear();
  ASSERT_TRUE(SUCCEEDED(server->Send(session, R"(<cmd id="6610"><Lock val="1"/></cmd>)", ConfPacking::kStored)));
  EXPECT_TRUE(platform::ProcessMainLoop().PumpUntil([&] { return record.Has("Main2.OnSetRoomLock 1"); }, 5000))
      << record.Text();
  // Checked after the new notify has been called, so the notice has already been handed out by
  // then.
  EXPECT_EQ(record.Count("Main1.OnSetRoomLock 1"), 0u);
  // Its requests go out.
  EXPECT_EQ(Sent([&] { newer->RoomLock(0); }).size(), 1u);
  // Released too: the state holds nothing, and a notice reaches nobody.
  newer.reset();
  // The last adaptor does withdraw its notify, so the state is not left with a pointer to a
  // destroyed object.
  EXPECT_EQ(state->GetUICallback(), nullptr);
  ASSERT_TRUE(SUCCEEDED(server->Send(session, R"(<cmd id="6610"><Lock val="0"/></cmd>)", ConfPacking::kStored)));
  // There is no event to wait for when nothing should happen, so the loop runs for a fixed time to
  // give the notice a chance to arrive. The lock value is 0 this time, which keeps its record
  // apart from the earlier one.
  platform::ProcessMainLoop().PumpFor(200);
  EXPECT_EQ(record.Count("Main2.OnSetRoomLock 0"), 0u);
  // Nor does a file-list event: the dispatcher let go of both notifies.
  record.Clear();
  container->GetFileNotifyDispatcher()->OnDelFile(GUID{});
  EXPECT_TRUE(record.Calls().empty()) << record.Text();
}

// The record is not cleared between the steps, so the expected counts add up: 1 after the first
// event, still 1 after the reconnect, 2 once the callback is set again.
TEST_F(MeetingAdaptor, AReconnectWithdrawsTheNotifyFromTheFileListUntilTheCallbackIsSetAgain) {
  FileNotifyDispatcher* files = container->GetFileNotifyDispatcher();
  const auto fileEvents = [&] {
    size_t count = 0;
    // rfind with start position 0 can match at the very beginning only, so this counts calls that
    // begin with the given name.
    for (const auto& call : record.Calls()) count += call.rfind("Main1.OnDelFile ", 0) == 0 ? 1 : 0;
    return count;
  };
  files->OnDelFile(GUID{});
  // Checked without pumping the loop: the notify has to be called before OnDelFile returns.
  EXPECT_EQ(fileEvents(), 1u) << record.Text();
  adaptor->reconnectMeetingRoom();
  files->OnDelFile(GUID{});
  EXPECT_EQ(fileEvents(), 1u) << record.Text();
  adaptor->setUICallback(windows.front());
  // Were the notify registered twice, the next event would be recorded twice and the count would
  // reach 3.
  adaptor->setUICallback(windows.front());  // registered once however often it is set
  files->OnDelFile(GUID{});
  EXPECT_EQ(fileEvents(), 2u) << record.Text();
}

TEST_F(MeetingAdaptor, EveryChatCarriesTheSameFont) {
  const ChatFontInfo& font = MeetingRoomStateAdaptor::chatFont();
  // Compares addresses, so both calls must return the same object and not two equal copies.
  EXPECT_EQ(&font, &MeetingRoomStateAdaptor::chatFont());
  EXPECT_EQ(font.lfHeight, 14);
  EXPECT_EQ(font.lfWeight, 400);
  EXPECT_EQ(font.lfCharSet, 1);
  EXPECT_EQ(std::string(font.lfFaceName), "\u5fae\u8f6f\u96c5\u9ed1");
  // The comparison above stops at the first zero byte, so it says nothing about the rest of the
  // array. In UTF-8 the four characters take three bytes each, so the loop starts at index 12 and
  // requires zeros up to the end.
  for (size_t i = std::string(font.lfFaceName).size(); i < sizeof font.lfFaceName; ++i)
    EXPECT_EQ(font.lfFaceName[i], 0) << i;
  // No font is set on the message, so the name and height found in the command come from the
  // shared font.
  auto chat = std::make_shared<ChatMsgInfoObj>();
  chat->msg->setString("x");
  const auto sent = Sent([&] { adaptor->ChatMsg(chat.get()); });
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_NE(sent.front().find("Name=\"\u5fae\u8f6f\u96c5\u9ed1\""), std::string::npos) << sent.front();
  EXPECT_NE(sent.front().find("Height=\"14\""), std::string::npos) << sent.front();
}

TEST_F(MeetingAdaptor, VoteIdsOfOneSecondDiffer) {
  // The two calls follow each other at once, normally within the same second, so an id built from
  // the seconds alone would repeat.
  EXPECT_NE(adaptor->voteID(), adaptor->voteID());
}

// The signed-in user's profile takes the local participant of this join.
TEST_F(MeetingAdaptor, TheSignedInUsersProfileTakesTheLocalParticipant) {
  UserMgrAdaptor users(container->GetUserManager());
  // Differs from the name used in the join on purpose of the check below: userName must come out
  // as "alice", from the participant, and not as this sign-in name.
  KQDataManager::setSignInUserNameSource([] { return std::string("alice-login"); });
  // Starts from an empty profile, so the values checked below must come from this reset and not
  // from an earlier use of the shared manager.
  KQDataManager::clearData();
  KQDataManager::shared().resetMyUserInfoFrom(users);
  const auto& info = KQDataManager::shared().myUserInfo();
  // The profile holds a signed id and the table an unsigned one, hence the cast. The check against
  // 0 that follows rules out two empty values agreeing.
  EXPECT_EQ(info->userId, static_cast<int64_t>(users.getLocalUserID()));
  EXPECT_NE(info->userId, 0);
  EXPECT_EQ(info->displayName->utf8(), "Alice");
  EXPECT_EQ(info->userName->utf8(), "alice");
  KQDataManager::clearData();
  // Takes the lambda out of the process-wide manager, so that later tests do not get this name.
  KQDataManager::setSignInUserNameSource(nullptr);
}

// The participant-table adaptor over the table of this join.
TEST_F(MeetingAdaptor, TheUserTableAdaptorReadsTheJoinsParticipants) {
  UserMgrAdaptor users(container->GetUserManager());
  const uint64_t self = users.getLocalUserID();  // the room's user id of the local participant
  ASSERT_NE(self, 0u);
  RoomUserInfo other;
  other.dwUserID = 4002;
  other.strNickName = "bob";
  // Added straight to the core's table, without a server notice, so the table holds exactly two
  // participants for the checks below.
  container->GetUserManager()->AddUser(other);
  auto list = NSMutableArray::make();
  users.getUserList(list.get());
  // The count must hold before the elements are read by index.
  ASSERT_EQ(list->count(), 2u);
  EXPECT_EQ(ns_cast<RoomUserInfoObj>(list->objectAtIndex(0))->dwUserID, self);  // local first
  EXPECT_EQ(ns_cast<RoomUserInfoObj>(list->objectAtIndex(1))->dwUserID, 4002u);

  auto local = std::make_shared<RoomUserInfoObj>();
  EXPECT_TRUE(users.getLocalUser(local.get()));
  EXPECT_EQ(local->dwUserID, self);
  EXPECT_EQ(local->strNickName->utf8(), "Alice");

  // An unknown user: NO, and the object is still filled (with an empty record).
  auto unknown = std::make_shared<RoomUserInfoObj>();
  // A value that must disappear: if the adaptor left the object alone on failure, 99 would still
  // be there.
  unknown->dwUserID = 99;
  EXPECT_FALSE(users.getUser(4999, unknown.get()));
  EXPECT_EQ(unknown->dwUserID, 0u);

  // The local user gone from the table: the core answers false, the object is filled.
  container->GetUserManager()->RemoveUser(uint32_t(self));
  auto gone = std::make_shared<RoomUserInfoObj>();
  gone->dwUserID = 55;
  EXPECT_FALSE(users.getLocalUser(gone.get()));
  EXPECT_EQ(gone->dwUserID, 0u);

  // A channel the participant lacks answers 255.
  auto bob = std::make_shared<RoomUserInfoObj>();
  // The other participant is still in the table after the local one was removed, and a failure
  // stops the test before the channel manager is used.
  ASSERT_TRUE(users.getUser(4002, bob.get()));
  ASSERT_NE(bob->vclMgr, nullptr);
  EXPECT_EQ(bob->vclMgr->getChannelState(3), 255);
}

// A negative result puts the first user before the second. The keys are, in order: being the local
// user, state, seat, level, right and nick; a later key counts just when the earlier ones are
// equal.
TEST_F(MeetingAdaptor, TheMemberListOrderComparesLocalStateSeatLevelRightAndNick) {
  UserMgrAdaptor users(container->GetUserManager());
  const uint64_t self = users.getLocalUserID();
  // Builds a user from the sort keys alone, in the order they are compared apart from the id. A
  // seat of 0 means having none, and such a user goes after anyone with a seat.
  auto user = [](uint64_t id, uint8_t state, int32_t seat, uint8_t level, uint8_t right, const char* nick) {
    auto object = std::make_shared<RoomUserInfoObj>();
    object->dwUserID = id;
    object->bUserState = state;
    object->nSeatList = seat;
    object->bUserLevel = level;
    object->bUserRight = right;
    object->strNickName->setString(nick);
    return object;
  };
  // In the rows up to "higher right first", keys that come later favour the other user, so a row
  // fails if its own key is skipped or weighed too late. In "nick bytes" the capital B, 66, sorts
  // before the small b, 98. The last row has different ids and still gives 0, so the id does not
  // break ties.
  const struct {
    const char* name;
    std::shared_ptr<RoomUserInfoObj> first, second;
    int sign;
  } cases[] = {
      {"local user first", user(self, 1, 0, 0, 0, "z"), user(5, 0, 1, 9, 3, "a"), -1},
      {"local user second", user(5, 0, 1, 9, 3, "a"), user(self, 1, 0, 0, 0, "z"), 1},
      {"lower state first", user(5, 0, 0, 0, 0, "z"), user(6, 1, 1, 9, 3, "a"), -1},
      {"a seat before none", user(5, 0, 0, 0, 0, "a"), user(6, 0, 4, 0, 0, "z"), 1},
      {"the smaller seat first", user(5, 0, 2, 0, 0, "z"), user(6, 0, 3, 9, 3, "a"), -1},
      {"higher level first", user(5, 0, 0, 2, 0, "z"), user(6, 0, 0, 1, 3, "a"), -1},
      {"higher right first", user(5, 0, 0, 1, 3, "z"), user(6, 0, 0, 1, 1, "a"), -1},
      {"nick bytes", user(5, 0, 0, 1, 1, "Bob"), user(6, 0, 0, 1, 1, "bob"), -1},
      {"same nick", user(5, 0, 0, 1, 1, "bob"), user(6, 0, 0, 1, 1, "bob"), 0},
  };
  for (const auto& c : cases) {
    const int32_t result = users.compareUser(c.first.get(), c.second.get());
    // Reduces the result to -1, 0 or 1, because just its sign is promised: 7 gives 1 - 0 = 1, and
    // -3 gives 0 - 1 = -1.
    EXPECT_EQ((result > 0) - (result < 0), c.sign) << c.name;
  }
}

TEST_F(MeetingAdaptor, TheReceiveLanguageGoesToTheRoomWithOrWithoutAnEngine) {
  auto users = std::make_shared<UserMgrAdaptor>(container->GetUserManager());
  const uint64_t self = users->getLocalUserID();
  // The round without an engine has to come first: the table set in the second round creates the
  // engine in the container, and nothing here removes it again.
  for (const bool withEngine : {false, true}) {
    SCOPED_TRACE(withEngine ? "with an engine" : "without an engine");
    if (withEngine) {
      // The room's interpretation table makes the engine: 4002 interprets en into fr.
      auto table = std::make_shared<TranslateTable>();
      TranslateLanguageInfo channel;
      channel.strSrcCode = "en";
      channel.strDstCode = "fr";
      table->emplace(4002u, channel);
      container->UpdateTranslateInfo(table, true);
      // Shows that the table really created the engine; otherwise the second round would repeat
      // the first unnoticed.
      ASSERT_NE(container->GetTranslateEngine(), nullptr);
    }
    // The engine is passed as a function that asks the container, so the adaptor can be built
    // while there is none.
    TranslateEngineAdaptor translate([this] { return container->GetTranslateEngine(); }, users,
                                     container->GetConfMsgProcessor());
    EXPECT_EQ(translate.translateEngine() != nullptr, withEngine);
    // Each round uses a different language. With the same one, the second round's check of the
    // local record could pass on the value left by the first.
    const char* mine = withEngine ? "de" : "en";
    const auto sent = Sent([&] { translate.writeSetReceiveLanguageWithUserID(self, mine); });
    // The command is the same in both rounds apart from the language, so a missing engine must not
    // hold it back.
    EXPECT_EQ(sent, (std::vector<std::string>{"<cmd id=\"6540\"><UserID val=\"" + std::to_string(self) +
                                              "\" /><Language val=\"" + mine + "\" /></cmd>"}));
    auto local = std::make_shared<RoomUserInfoObj>();
    users->getLocalUser(local.get());
    // Besides sending the command, the request updates the local participant's own record in the
    // table.
    EXPECT_EQ(local->strLanguage->utf8(), mine);
    // Another participant's: sent, and the local record keeps its language.
    const auto other = Sent([&] { translate.writeSetReceiveLanguageWithUserID(4002, "fr"); });
    EXPECT_EQ(other, (std::vector<std::string>{R"(<cmd id="6540"><UserID val="4002" /><Language val="fr" /></cmd>)"}));
    users->getLocalUser(local.get());
    // Still the language from the first request, and not "fr": a change for another participant
    // must not touch the local record.
    EXPECT_EQ(local->strLanguage->utf8(), mine);
    // The engine still answers its table after the change.
    EXPECT_EQ(translate.isTranslateUser(4002), withEngine);
    EXPECT_EQ(translate.isTranslateEngineeCompleted(), withEngine);
  }
}

}  // namespace meetingadaptor
