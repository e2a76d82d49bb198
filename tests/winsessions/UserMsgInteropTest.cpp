// What the Windows meeting core writes for chat, file offers and the user-to-user
// sub-messages, read by the macOS core's reader after the room server's relay (id of
// the notice, sender stamped): every sub-message both codecs know arrives intact.
#include <gtest/gtest.h>
#include <tinyxml.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "clientcommon/meetingcore/CVoteInfo.h"
#include "clientcommon/meetingcore/ConfMsgParser.h"
#include "clientcommon/meetingcore/ConfRecords.h"
#include "clientcommon/meetingcore/DeviceParams.h"
#include "clientcommon/meetingcore/IConfEventCallback.h"
#include "tests/support/FakeConfServer.h"
#include "tests/winsessions/ProtocolKit.h"
#include "windows/client/meetingcore/ChatCallProtocol.h"
#include "windows/client/meetingcore/SessionEventProcess.h"
#include "windows/client/meetingcore/UserMsgProtocol.h"

namespace usermsginterop {
namespace {

using sessiontest::Printed;
using sessiontest::Reply;

namespace Proto = meetingcore::MeetingServerProtocol;
using testsupport::ConfPacking;
using testsupport::FakeConfServer;

// The bytes within each group differ, so a codec that swapped bytes in one of the first three
// fields would give a GUID that compares unequal and prints as "other".
constexpr GUID kGuid = {0x01234567, 0x89AB, 0xCDEF, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}};

// The macOS reader's callbacks, as one line each.
struct MacReader final : IConfEventCallback {
  // One entry per callback, in call order. Tests compare the whole vector with a one-element one,
  // so a message that triggers no callback, or two, fails just like one with a wrong number.
  std::vector<std::string> seen;
  // The records from here on keep the last payload received, for values the printed line leaves
  // out. A test looks at them after the parser has returned, so the callbacks copy instead of
  // keeping pointers.
  ChatMsgInfo chat;
  ChatFontInfo font;
  // Tells a missing font from a default one: font keeps its initial value when the reader passes
  // null.
  bool hasFont = false;
  ::RemoteAudioParam audio;
  RemoteVideoCapability video;
  ::VideoParam setVideo;
  // Filled by both 6709 and 6710. The single camera of 6710 becomes a one-element vector, so
  // checks for either can use cameras[0].
  std::vector<RemoteCameraParam> cameras;
  // Shared by the start (6739) and the broadcast result (6742); whichever came last is what it
  // holds.
  CVoteInfo vote;
  std::vector<VoteAnswer> answers;

  void Add(const std::string& line) { seen.push_back(line); }
  // Small unsigned arguments widen to uint32_t and print as decimal numbers. A negative value
  // would wrap, -2 becoming 4294967294, which is why the signed dev and duration go through
  // std::to_string directly.
  static std::string N(uint32_t v) { return std::to_string(v); }

  void OnChatMsg(const ChatMsgInfo& c, const ChatFontInfo* f) override {
    chat = c;
    hasFont = f != nullptr;
    if (f) font = *f;
    Add("chat");
  }
  // The line lists sender, GUID match, name, size, check code, app id and link, in callback order.
  // name and link are appended as C strings, so both must be non-null.
  void OnSendFile(uint32_t src, const GUID& guid, const char* name, uint32_t size, uint32_t check, uint16_t app,
                  const char* link) override {
    Add("file " + N(src) + " " + (guid == kGuid ? "guid" : "other") + " " + name + " " + N(size) + " " + N(check) +
        " " + N(app) + " " + link);
  }
  void OnVNCControlState(uint32_t s, uint32_t d, uint8_t state) override {
    Add("6701 " + N(s) + " " + N(d) + " " + N(state));
  }
  void OnControlCamera(uint32_t s, uint32_t d, uint8_t c, uint8_t id) override {
    Add("6702 " + N(s) + " " + N(d) + " " + N(c) + " " + N(id));
  }
  void OnSetVideoParam(uint32_t s, uint32_t d, uint8_t qos, const ::VideoParam& p) override {
    setVideo = p;
    Add("6705 " + N(s) + " " + N(d) + " " + N(qos));
  }
  // The GUID is reduced to "guid" or "other", which keeps the expected lines short while still
  // comparing the whole value.
  void OnRecvFileState(uint32_t s, uint32_t d, const GUID& guid, uint8_t state) override {
    Add("6706 " + N(s) + " " + N(d) + " " + (guid == kGuid ? "guid" : "other") + " " + N(state));
  }
  void OnSetVVDev(uint32_t s, uint32_t d, int32_t dev) override { Add("6707 " + N(s) + " " + N(d) + " " + std::to_string(dev)); }
  void OnCameraParamReq(uint32_t s, uint32_t d) override { Add("6708 " + N(s) + " " + N(d)); }
  // The item count goes into the line, and the line is asserted before a case's check runs, so
  // that check can index cameras[0] without testing the size again.
  void OnCameraParamRep(uint32_t s, uint32_t d, const std::vector<RemoteCameraParam>& p) override {
    cameras = p;
    Add("6709 " + N(s) + " " + N(d) + " " + N(uint32_t(p.size())));
  }
  void OnSetCameraParam(uint32_t s, uint32_t d, const RemoteCameraParam& p) override {
    cameras = {p};
    Add("6710 " + N(s) + " " + N(d));
  }
  void OnAudioParamReq(uint32_t s, uint32_t d) override { Add("6718 " + N(s) + " " + N(d)); }
  // Stores into the same audio record as OnSetAudioParam; the number at the start of the line
  // tells which of the two arrived.
  void OnAudioParamRep(uint32_t s, uint32_t d, const ::RemoteAudioParam& p) override {
    audio = p;
    Add("6719 " + N(s) + " " + N(d));
  }
  void OnVideoParamRep(uint32_t s, uint32_t d, const RemoteVideoCapability& c) override {
    video = c;
    Add("6720 " + N(s) + " " + N(d));
  }
  void OnStartQuickRollCall(uint32_t s, const GUID& guid, int32_t duration) override {
    Add("6721 " + N(s) + " " + (guid == kGuid ? "guid" : "other") + " " + std::to_string(duration));
  }
  void OnStopQuickRollCall(uint32_t s, const GUID& guid) override {
    Add("6722 " + N(s) + " " + (guid == kGuid ? "guid" : "other"));
  }
  void OnAckQuickRollCall(uint32_t s, uint32_t d, const GUID& guid) override {
    Add("6723 " + N(s) + " " + N(d) + " " + (guid == kGuid ? "guid" : "other"));
  }
  void OnSetAudioParam(uint32_t s, uint32_t d, const ::RemoteAudioParam& p) override {
    audio = p;
    Add("6735 " + N(s) + " " + N(d));
  }
  // flags is a value made by the reader. WriteVideoParamReq takes no such argument, yet the
  // expected line for 6737 ends in 4.
  void OnVideoParamReq(uint32_t s, uint32_t d, uint32_t flags) override {
    Add("6737 " + N(s) + " " + N(d) + " " + N(flags));
  }
  void OnStartVote(uint32_t s, const CVoteInfo& v) override {
    vote = v;
    Add("6739 " + N(s));
  }
  void OnStopVote(uint32_t s, uint32_t id) override { Add("6740 " + N(s) + " " + N(id)); }
  void OnCloseVote(uint32_t s, uint32_t id) override { Add("6741 " + N(s) + " " + N(id)); }
  void OnBrdVoteResult(uint32_t s, const CVoteInfo& v) override {
    vote = v;
    Add("6742 " + N(s));
  }
  // The selections are kept apart in answers, because the line holds only voter, vote id and the
  // give-up flag.
  void OnVoteResult(uint32_t s, uint32_t id, uint8_t giveUp, const std::vector<VoteAnswer>& a) override {
    answers = a;
    Add("6743 " + N(s) + " " + N(id) + " " + N(giveUp));
  }
  void OnUserCmd6748(uint32_t s) override { Add("6748 " + N(s)); }
  void OnUserCmd6749(uint32_t s) override { Add("6749 " + N(s)); }
};

// The room server's relay of a written element, then the macOS reader on it.
void RelayToMac(const TiXmlElement& written, uint32_t sender, int32_t noticeId, MacReader* reader) {
  // Works on a copy, so the caller's element stays exactly as the writer left it.
  TiXmlElement cmd(written);
  // Chat and file offers pass a notice id, 6612 and 6616, which is set on the copy. The user
  // sub-messages pass 0 and keep the id they were written with.
  if (noticeId != 0) cmd.SetAttribute("id", std::to_string(noticeId));
  TiXmlElement* src = cmd.FirstChildElement("SrcUserID");
  // A writer may leave the sender out, as the server stamps it. The blank element goes in as first
  // child. InsertBeforeChild needs an existing child to stand before, hence InsertEndChild for an
  // empty command. Both insert a clone and return it, so src has to be that returned node and not
  // the local blank.
  if (!src) {
    TiXmlElement blank("SrcUserID");
    src = (cmd.FirstChild() ? cmd.InsertBeforeChild(cmd.FirstChild(), blank) : cmd.InsertEndChild(blank))->ToElement();
  }
  // Overwrites whatever sender the writer put there, so the reader sees the relay's value.
  src->SetAttribute("val", std::to_string(sender));
  const std::vector<uint8_t> body = FakeConfServer::PackBody(Printed(cmd), ConfPacking::kStored);
  // A new parser for each message, so nothing read earlier can influence the result.
  ConfMsgParser parser;
  parser.ProcessMsg(1, body.data(), uint32_t(body.size()), reader);
}

TEST(UserMsgCodecInterop, ChatWithCjkColourAndFontReachesTheMacCore) {
  meetingcore::ChatMsgInfo chat;
  chat.dwSrcUserID = 5;
  chat.dwDstUserID = 0;
  chat.dwColor = 0x3366FF;
  // Mixes characters of the basic plane with an emoji outside it. Where wchar_t has 16 bits,
  // U+1F600 is the pair D83D DE00 and must become the one four-byte sequence F0 9F 98 80, not two
  // three-byte ones.
  chat.strText = L"\u4f1a\u8bae\u5f00\u59cb\u4e86 \U0001F600";
  chat.dwHasFont = 1;
  chat.font.SetFaceName(L"\u5b8b\u4f53");
  // Negative on purpose: the sign has to survive the trip through attribute text.
  chat.font.lfHeight = -16;
  chat.font.lfWeight = 400;
  chat.font.lfItalic = 1;
  chat.font.lfCharSet = 134;
  TiXmlElement cmd("cmd");
  ASSERT_TRUE(Proto::WriteChatMsg(&cmd, chat));
  MacReader mac;
  RelayToMac(cmd, 5, 6612, &mac);
  // Stops here unless exactly the chat callback fired, since the fields checked below would
  // otherwise be untouched defaults.
  ASSERT_EQ(mac.seen, std::vector<std::string>{"chat"});
  EXPECT_EQ(mac.chat.strText, "\xe4\xbc\x9a\xe8\xae\xae\xe5\xbc\x80\xe5\xa7\x8b\xe4\xba\x86 \xf0\x9f\x98\x80");
  EXPECT_EQ(mac.chat.dwColor, 0x3366FFu);
  EXPECT_EQ(mac.chat.dwSrcUserID, 5u);
  // Without a font pointer mac.font was never assigned, and comparing it would only add misleading
  // failures.
  ASSERT_TRUE(mac.hasFont);
  EXPECT_STREQ(mac.font.lfFaceName, "\xe5\xae\x8b\xe4\xbd\x93");
  EXPECT_EQ(mac.font.lfHeight, -16);
  EXPECT_EQ(mac.font.lfWeight, 400);
  EXPECT_EQ(mac.font.lfItalic, 1);
  EXPECT_EQ(mac.font.lfCharSet, 134);
}

TEST(UserMsgCodecInterop, FileOfferReachesTheMacCore) {
  meetingcore::ServerParam server;
  server.nAppID = 61;
  server.nCheckCode = 999;
  server.strLink = L"tcp:files.example:1089;";
  TiXmlElement cmd("cmd");
  ASSERT_TRUE(Proto::WriteSendFile(&cmd, {7}, kGuid, L"\u62a5\u544a.pdf", 4096, server));
  MacReader mac;
  RelayToMac(cmd, 5, 6616, &mac);
  // Traced: 5 is the stamped sender, 4096 the size, 999 nCheckCode and 61 nAppID. The receiver 7
  // does not show up in the callback, and the wide file name arrives as UTF-8.
  EXPECT_EQ(mac.seen, std::vector<std::string>{"file 5 guid \xe6\x8a\xa5\xe5\x91\x8a.pdf 4096 999 61 tcp:files.example:1089;"});
}

TEST(UserMsgCodecInterop, EverySubMessageBothCodecsKnowArrivesIntact) {
  // The numbers differ from field to field (2, 1, 3, 4, 9600, 6), so two swapped camera fields
  // cannot pass unnoticed.
  meetingcore::RemotePTZCameraParam camera;
  camera.dwMediaID = 2;
  camera.strName = L"\u524d\u7f6e";
  camera.nDevIndex = 1;
  camera.nType = 3;
  camera.nPort = 4;
  camera.nBaudRate = 9600;
  camera.nAddrCode = 6;
  meetingcore::AudioParam audio;
  audio.nCapDevId = 2;
  audio.nCapVolume = 70;
  audio.nAEC = 1;
  audio.nAudioEngine = 2;
  meetingcore::VideoParam video;
  video.nWidth = 1280;
  video.nHeight = 720;
  video.nFrameRate = 25;
  video.nBitrate = 1500;
  video.nVideoModal = 1;
  // Aggregate order is parameters, playback devices, capture devices. One name in each list is
  // enough to notice the lists changing places.
  meetingcore::RemoteAudioParam remoteAudio{audio, {L"Speakers"}, {L"\u9ea6\u514b\u98ce"}};
  meetingcore::RemoteVideoParam remoteVideo;
  remoteVideo.nMaxVideoWidth = 1920;
  remoteVideo.nEnableSVC = 1;
  remoteVideo.lsDevice.push_back({video, L"Cam", {L"In 1"}});
  meetingcore::VoteInfo vote;
  vote.dwID = 12;
  vote.strName = L"\u5348\u9910";
  vote.dwUserCount = 8;
  vote.vecItem = {{1, L"Where", {{L"Here", 4}, {L"There", 2}}}};

  // line is the complete text expected from MacReader. check is optional and covers the payload
  // that the line does not show.
  struct Case {
    const char* name;
    std::function<bool(TiXmlElement*)> write;
    std::string line;
    std::function<void(const MacReader&)> check = nullptr;
  };
  // The lambdas that capture by reference use the records above, which live until the test ends.
  // Most messages go from 5 to 7; 6723 and 6743 are answers and go from 7 to 5.
  const Case cases[] = {
      {"6701", [](TiXmlElement* c) { return Proto::WriteVNCControlState(c, 5, 7, 2); }, "6701 5 7 2"},
      {"6702", [](TiXmlElement* c) { return Proto::WriteControlCamera(c, 5, 7, 12, 1); }, "6702 5 7 12 1"},
      {"6705", [&](TiXmlElement* c) { return Proto::WriteSetVideoParam(c, 5, 7, video, true); }, "6705 5 7 1",
       [](const MacReader& m) {
         EXPECT_EQ(m.setVideo.nWidth, 1280);
         EXPECT_EQ(m.setVideo.nHeigth, 720);
         EXPECT_EQ(m.setVideo.nBitrate, 1500);
         EXPECT_EQ(m.setVideo.videoModal, 1);
       }},
      {"6706", [](TiXmlElement* c) { return Proto::WriteRecvFileState(c, 5, 7, kGuid, 3); }, "6706 5 7 guid 3"},
      {"6707", [](TiXmlElement* c) { return Proto::WriteSetVVDev(c, 5, 7, 4); }, "6707 5 7 4"},
      {"6708", [](TiXmlElement* c) { return Proto::WriteCameraParamReq(c, 5, 7); }, "6708 5 7"},
      {"6709", [&](TiXmlElement* c) { return Proto::WriteCameraParamRep(c, 5, 7, {camera}); }, "6709 5 7 1",
       [&](const MacReader& m) {
         // Camera names stay wide strings on the macOS side, as device names do, while chat and
         // vote texts come out as UTF-8.
         EXPECT_EQ(m.cameras[0].strName, camera.strName);
         EXPECT_EQ(m.cameras[0].dwMediaID, 2u);
         EXPECT_EQ(m.cameras[0].param.nBaudRate, 9600);
         EXPECT_EQ(m.cameras[0].param.nAddrCode, 6);
       }},
      {"6710", [&](TiXmlElement* c) { return Proto::WriteSetCameraParam(c, 5, 7, camera); }, "6710 5 7",
       [&](const MacReader& m) {
         // The two cores name these fields differently: nType is read as nCameraType and nPort as
         // nControlPort.
         EXPECT_EQ(m.cameras[0].param.nDevIndex, 1);
         EXPECT_EQ(m.cameras[0].param.nCameraType, 3);
         EXPECT_EQ(m.cameras[0].param.nControlPort, 4);
       }},
      {"6718", [](TiXmlElement* c) { return Proto::WriteAudioParamReq(c, 5, 7); }, "6718 5 7"},
      {"6719", [&](TiXmlElement* c) { return Proto::WriteAudioParamRep(c, 5, 7, remoteAudio); }, "6719 5 7",
       [](const MacReader& m) {
         EXPECT_EQ(m.audio.lsPlayDevice, std::vector<std::wstring>{L"Speakers"});
         EXPECT_EQ(m.audio.lsCapDevice, std::vector<std::wstring>{L"\u9ea6\u514b\u98ce"});
         EXPECT_EQ(m.audio.param.nCapDevIndex, 2);
         EXPECT_EQ(m.audio.param.nCapVolume, 70);
         EXPECT_EQ(m.audio.param.nAEC, 1);
         EXPECT_EQ(m.audio.param.bAudioEngine, 2);
       }},
      {"6720", [&](TiXmlElement* c) { return Proto::WriteVideoParamRep(c, 5, 7, remoteVideo); }, "6720 5 7",
       [](const MacReader& m) {
         EXPECT_EQ(m.video.nMaxVideoWidth, 1920);
         EXPECT_EQ(m.video.bEnableSVC, 1);
         ASSERT_EQ(m.video.lsCapDevice.size(), 1u);
         EXPECT_EQ(m.video.lsCapDevice[0].strCapDevice, L"Cam");
         EXPECT_EQ(m.video.lsCapDevice[0].lsVideoInput, std::vector<std::wstring>{L"In 1"});
         EXPECT_EQ(m.video.lsCapDevice[0].param.nHeigth, 720);
         EXPECT_EQ(m.video.lsCapDevice[0].param.nFrameRate, 25);
       }},
      {"6721", [](TiXmlElement* c) { return Proto::WriteStartQuickRollCall(c, 5, {7}, kGuid, 30); }, "6721 5 guid 30"},
      {"6722", [](TiXmlElement* c) { return Proto::WriteStopQuickRollCall(c, 5, {7}, kGuid); }, "6722 5 guid"},
      {"6723", [](TiXmlElement* c) { return Proto::WriteAckQuickRollCall(c, 7, 5, kGuid); }, "6723 7 5 guid"},
      {"6735", [&](TiXmlElement* c) { return Proto::WriteSetAudioParam(c, 5, 7, audio); }, "6735 5 7",
       [](const MacReader& m) { EXPECT_EQ(m.audio.param.nCapVolume, 70); }},
      {"6737", [](TiXmlElement* c) { return Proto::WriteVideoParamReq(c, 5, 7); }, "6737 5 7 4"},
      {"6739", [&](TiXmlElement* c) { return Proto::WriteStartVote(c, 5, {7}, vote); }, "6739 5",
       [](const MacReader& m) {
         EXPECT_EQ(m.vote.dwVoteID, 12u);
         EXPECT_EQ(m.vote.strName, "\xe5\x8d\x88\xe9\xa4\x90");
         ASSERT_EQ(m.vote.lsItem.size(), 1u);
         // Only the number of options is compared, because a start message carries no counts.
         EXPECT_EQ(m.vote.lsItem[0].lsOption.size(), 2u);
       }},
      {"6740", [](TiXmlElement* c) { return Proto::WriteStopVote(c, 5, 12); }, "6740 5 12"},
      {"6741", [](TiXmlElement* c) { return Proto::WriteCloseVote(c, 5, 12); }, "6741 5 12"},
      {"6742", [&](TiXmlElement* c) { return Proto::WriteBrdVoteResult(c, 5, {7}, vote); }, "6742 5",
       [](const MacReader& m) {
         // The broadcast result does carry counts, so here the per-option numbers 4 and 2 must
         // arrive in their order.
         EXPECT_EQ(m.vote.dwUserCount, 8u);
         EXPECT_EQ(m.vote.lsItem[0].lsOption[0].strText, "Here");
         EXPECT_EQ(m.vote.lsItem[0].lsOption[0].dwCount, 4u);
         EXPECT_EQ(m.vote.lsItem[0].lsOption[1].dwCount, 2u);
       }},
      {"6743", [](TiXmlElement* c) { return Proto::WriteVoteResult(c, 7, 5, 12, 0, {{1, {0, 2}}}); }, "6743 7 12 0",
       [](const MacReader& m) {
         ASSERT_EQ(m.answers.size(), 1u);
         EXPECT_EQ(m.answers[0].nItem, 1);
         // Selections may start at 0 and may skip numbers; {0, 2} would show a reader that drops
         // zero or renumbers.
         EXPECT_EQ(m.answers[0].lsSel, (std::vector<int32_t>{0, 2}));
       }},
      {"6748", [](TiXmlElement* c) { return Proto::WriteUserCmd6748(c, 5); }, "6748 5"},
      {"6749", [](TiXmlElement* c) { return Proto::WriteUserCmd6749(c, 5, 7); }, "6749 5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TiXmlElement cmd("cmd");
    ASSERT_TRUE(c.write(&cmd));
    // Taken from the written element, so the relay stamps the same sender the writer chose, for
    // instance 7 for 6743 and 5 for 6739. A writer added to the table must therefore write
    // SrcUserID with a numeric val.
    const uint32_t sender = uint32_t(std::stoul(cmd.FirstChildElement("SrcUserID")->Attribute("val")));
    // A new reader for each case, so seen and the payload records hold this message alone.
    MacReader mac;
    RelayToMac(cmd, sender, 0, &mac);
    // A mismatch ends the whole test, leaving later cases unrun; an ASSERT inside a check lambda
    // only leaves that lambda.
    ASSERT_EQ(mac.seen, std::vector<std::string>{c.line});
    if (c.check) c.check(mac);
  }
}

// The other way: texts the macOS core's writer sends (as its own writer tests pin
// them), relayed by the room server and read by the Windows meeting core.
TEST(UserMsgCodecInterop, MacWrittenChatAndWatermarkQueriesReachTheWindowsCore) {
  const std::string chat =
      "<cmd id=\"6612\"><SrcUserID val=\"4\" /><DstUserID val=\"0\" /><Color val=\"255\" /><Text val=\"hi &amp; bye\" />"
      "<Font Name=\"Arial\" Width=\"0\" Height=\"-12\" Weight=\"700\" Underline=\"0\" StrikeOut=\"0\" CharSet=\"134\" "
      "Italic=\"1\" /><SrcUserType val=\"0\" /><SrcLiveUserId val=\"0\" /><SrcLiveUserName val=\"Zo\xc3\xab \xe6\x9d\x8e\" />"
      "<DstUserType val=\"0\" /><DstLiveUserId val=\"0\" /></cmd>";
  Reply reply(chat);
  meetingcore::SessionData data;
  // One processor handles all three messages below, each with its own SessionData.
  meetingcore::MeetingServerEventProcess process;
  ASSERT_TRUE(process.Process(&reply.cmd, &data));
  auto read = std::dynamic_pointer_cast<meetingcore::ChatMsg>(data.message);
  ASSERT_NE(read, nullptr);
  // The escaped ampersand has to be decoded once, giving "hi & bye".
  EXPECT_EQ(read->data.strText, L"hi & bye");
  EXPECT_EQ(read->data.dwColor, 255u);
  // The XML has no such flag; the reader reports 1 for this message, which contains a Font
  // element.
  EXPECT_EQ(read->data.dwHasFont, 1u);
  EXPECT_EQ(read->data.font.FaceName(), L"Arial");
  EXPECT_EQ(read->data.font.lfHeight, -12);
  EXPECT_EQ(read->data.font.lfWeight, 700);
  EXPECT_EQ(read->data.font.lfItalic, 1);
  EXPECT_EQ(read->data.font.lfCharSet, 134);
  // The bytes C3 AB become U+00EB and E6 9D 8E become U+674E, so the name is decoded as UTF-8 and
  // not byte by byte.
  EXPECT_EQ(read->data.srcLiveUser.strDisplayName, L"Zo\u00eb \u674e");

  // The two queries differ in shape: 6749 goes to one user and repeats the sender in UserID, while
  // 6748 goes to 0 with an empty msg.
  for (const char* text : {R"(<cmd id="6700"><SrcUserID val="4" /><DstUserID val="9" /><msg id="6749"><UserID val="4" /></msg></cmd>)",
                           R"(<cmd id="6700"><SrcUserID val="4" /><DstUserID val="0" /><msg id="6748" /></cmd>)"}) {
    Reply user(text);
    meetingcore::SessionData userData;
    ASSERT_TRUE(process.Process(&user.cmd, &userData)) << text;
    auto outer = std::dynamic_pointer_cast<meetingcore::UserMsg>(userData.message);
    ASSERT_NE(outer, nullptr);
    EXPECT_EQ(std::get<1>(outer->data), 4u);
    // Being posted and having an inner message are separate: both are accepted with sender 4, yet
    // no inner record is built, and a consumer must expect null here.
    EXPECT_EQ(std::get<3>(outer->data), nullptr);
  }
}

}  // namespace
}  // namespace usermsginterop
