#include "tools/uibridge/RoundTrip.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "clientcommon/meetingcore/CConfMsgProcessor.h"
#include "clientcommon/meetingcore/CVoteInfo.h"
#include "clientcommon/meetingcore/ConfMsgParser.h"
#include "clientcommon/meetingcore/DeviceParams.h"
#include "clientcommon/meetingcore/WndStateInfo.h"
#include "tools/uibridge/CommandCapture.h"
#include "ui/bridges/conversions/ChatConversions.h"
#include "ui/bridges/conversions/LayoutConversions.h"
#include "ui/bridges/conversions/ParamConversions.h"
#include "ui/bridges/conversions/RoomUserConversions.h"
#include "ui/bridges/conversions/TranslateConversions.h"
#include "ui/bridges/conversions/VoteConversions.h"

namespace {

// What the reader hands on, the last record of each kind.
struct ReadRecords final : IConfEventCallback {
  std::optional<RoomUserInfo> user;
  std::optional<RoomInfo> room;
  std::optional<std::vector<WndStateInfo>> screens;
  uint8_t validFullMode = 0;
  std::optional<ChatMsgInfo> chat;
  std::optional<ChatFontInfo> font;
  std::optional<CVoteInfo> vote;
  uint32_t srcUserId = 0, dstUserId = 0;
  std::optional<VideoPollingStateInfo> poll;
  std::shared_ptr<TranslateTable> translate;
  std::optional<RemoteVideoCapability> video;
  std::optional<RemoteAudioParam> audio;

  void OnUserEnter(const std::vector<RoomUserInfo>& users) override {
    if (!users.empty()) user = users.back();
  }
  void OnUserUpdateInfo(const RoomUserInfo& u) override { user = u; }
  void OnFrontRoomLoginRep(int32_t, const RoomInfo& r) override { room = r; }
  void OnFrontRoomListRep(int32_t, const std::vector<RoomInfo>& rooms, bool) override {
    if (!rooms.empty()) room = rooms.back();
  }
  void OnWndState(const std::vector<WndStateInfo>& s, uint8_t valid, uint8_t) override {
    screens = s;
    validFullMode = valid;
  }
  void OnChatMsg(const ChatMsgInfo& c, const ChatFontInfo* f) override {
    chat = c;
    if (f) font = *f;
  }
  void OnStartVote(uint32_t src, const CVoteInfo& v) override {
    srcUserId = src;
    vote = v;
  }
  void OnVideoPollingState(const VideoPollingStateInfo& s) override { poll = s; }
  void OnTranslateRep(std::shared_ptr<TranslateTable> table, bool) override { translate = std::move(table); }
  void OnVideoParamRep(uint32_t src, uint32_t dst, const RemoteVideoCapability& c) override {
    srcUserId = src, dstUserId = dst;
    video = c;
  }
  void OnAudioParamRep(uint32_t src, uint32_t dst, const RemoteAudioParam& a) override {
    srcUserId = src, dstUserId = dst;
    audio = a;
  }
};

// The destinations of a user-to-user command sent to a list of users.
std::vector<uint32_t> DestinationList(const std::string& text) {
  std::vector<uint32_t> ids;
  TiXmlDocument document;
  document.Parse(text.c_str());
  const TiXmlElement* list = document.RootElement() ? document.RootElement()->FirstChildElement("DstUserList") : nullptr;
  for (const TiXmlElement* e = list ? list->FirstChildElement("UserID") : nullptr; e; e = e->NextSiblingElement("UserID"))
    if (const char* value = e->Attribute("val")) ids.push_back(uint32_t(std::strtoul(value, nullptr, 10)));
  return ids;
}

void Print(const ValueObject& object) { std::printf("%s\n", object.description().c_str()); }

}  // namespace

int RoundTrip(const char* kind, const char* path) {
  static const char* const kKinds[] = {"user", "room", "wndstate", "chat", "vote", "poll", "translate", "remoteparam"};
  if (std::none_of(std::begin(kKinds), std::end(kKinds), [&](const char* k) { return std::strcmp(k, kind) == 0; })) {
    std::fprintf(stderr, "uibridge: unknown kind %s (user, room, wndstate, chat, vote, poll, translate, remoteparam)\n",
                 kind);
    return 2;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "uibridge: cannot read %s\n", path);
    return 2;
  }
  std::stringstream buffer;
  buffer << in.rdbuf();
  const std::string text = buffer.str();
  if (text.size() > XmlMsgPacker::kMaxText) {
    std::fprintf(stderr, "uibridge: %s is longer than one command\n", path);
    return 2;
  }
  // A stored body: flag byte 0, then the text.
  std::vector<uint8_t> body(1, 0);
  body.insert(body.end(), text.begin(), text.end());
  ReadRecords read;
  ConfMsgParser parser;
  parser.ProcessMsg(1, body.data(), uint32_t(body.size()), &read);

  CommandCapture capture;
  CConfMsgProcessor writer;
  writer.Init(&capture);
  writer.SetSessionID(1);
  const std::string what = kind;
  bool found = true;
  if (what == "user" && read.user) {
    RoomUserInfoObj object;
    RoomUserInfoToRoomUserInfoObj(*read.user, &object);
    Print(object);
    RoomUserInfo back;
    RoomUserInfoObjToRoomUserInfo(&object, back);
    writer.WriteUserUpdateInfo(back);
  } else if (what == "room" && read.room) {
    RoomInfoObj object;
    RoomInfoToRoomInfoObj(*read.room, &object);
    Print(object);
    RoomInfo back;
    RoomInfoObjToRoomInfo(&object, back);
    // The writer takes a room only as the login request to it.
    writer.WriteFrontRoomLoginReq(nullptr, back.strRoomNodeID.c_str(), int32_t(back.dwRoomID),
                                  int32_t(back.wRoomAppID), nullptr);
  } else if (what == "wndstate" && read.screens) {
    std::vector<WndStateInfo> back;
    for (const WndStateInfo& screen : *read.screens) {
      RoomWndStateObj object;
      WndStateInfoToRoomWndStateObj(screen, &object);
      Print(object);
      back.emplace_back();
      RoomWndStateObjToWndStateInfo(&object, back.back());
    }
    writer.WriteWndStateList(back, int8_t(read.validFullMode));
  } else if (what == "chat" && read.chat) {
    ChatMsgInfoObj object;
    ChatMsgInfoToChatMsgInfoObj(*read.chat, &object);
    Print(object);
    ChatMsgInfo back;
    ChatMsgInfoObjToChatMsgInfo(&object, back);
    writer.WriteChatMsg(back, read.font ? &*read.font : nullptr);
  } else if (what == "vote" && read.vote) {
    VoteInfoObj object;
    VoteInfoToVoteInfoObj(*read.vote, &object);
    Print(object);
    CVoteInfo back;
    VoteInfoObjToVoteInfo(&object, back);
    writer.WriteStartVote(read.srcUserId, DestinationList(text), back);
  } else if (what == "poll" && read.poll) {
    VideoPollingStateObj object;
    VideoPollingStateToVideoPollingStateObj(*read.poll, &object);
    Print(object);
  } else if (what == "translate" && read.translate) {
    TranslateInfoMap map;
    for (const auto& [userId, info] : *read.translate)
      map[userId] = TranslateInfo{userId, {info.strSrcCode, info.strSrcDesc}, {info.strDstCode, info.strDstDesc}};
    auto dictionary = NSMutableDictionary::make();
    TranslateMapToNSDictionary(map, dictionary.get());
    for (const auto& [key, value] : dictionary->entries()) Print(*ns_cast<TranslateInfoObj>(value));
  } else if (what == "remoteparam" && (read.video || read.audio)) {
    if (read.video) {
      RemoteVideoParamObj object;
      RemoteVideoParamToRemoteVideoParamObj(*read.video, &object);
      Print(object);
      writer.WriteVideoParamRep(read.srcUserId, read.dstUserId, *read.video);
    }
    if (read.audio) {
      RemoteAudioParamObj object;
      RemoteAudioParamToRemoteAudioParamObj(*read.audio, &object);
      Print(object);
      writer.WriteAudioParamRep(read.srcUserId, read.dstUserId, *read.audio);
    }
  } else {
    found = false;
  }
  XmlMsgPacker unpacker;
  unpacker.InitReceiver();
  for (const std::vector<uint8_t>& sent : capture.bodies) {
    const char* command = nullptr;
    uint32_t length = 0;
    if (unpacker.Unpack(sent.data(), uint32_t(sent.size()), &command, &length))
      std::printf("command: %.*s\n", int(length), command);
  }
  writer.Uninit();
  if (!found) std::fprintf(stderr, "uibridge: %s carries no %s record\n", path, kind);
  return found ? 0 : 1;
}
