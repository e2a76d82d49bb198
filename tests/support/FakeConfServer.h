#pragma once
// The fake entrance, front and room server of the conference protocol, on FakeServer:
// it unpacks every command it receives (flag byte, stored or zlib), records it as text
// with its command id, and answers by command id with scripted XML replies, each sent
// stored or compressed as the script asks, after an optional delay, optionally closing
// the session afterwards. Its packing is its own (plain zlib), not the client's.
//
// Threads: as FakeServer: the script runs on the server's event thread; m_mutex guards
// the script and the records, which tests read from any thread.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "tests/support/FakeServer.h"

class TiXmlElement;
class TiXmlNode;

namespace testsupport {

enum class ConfPacking { kStored, kCompressed };

struct FakeConfReply {
  std::string xml;
  ConfPacking packing = ConfPacking::kStored;
  uint32_t delayMs = 0;
  bool closeAfter = false;
  // Sent only when the command's element of this name has (or, `unlessValue`, has not)
  // this "val"; empty: always.
  std::string conditionElement = {};
  std::string conditionValue = {};
  bool unlessValue = false;
};

struct FakeConfCommand {
  uint16_t sessionId = 0;
  int32_t commandId = -1;  // -1: the body did not unpack or had no id
  uint8_t flag = 0;
  std::string text;
  std::vector<uint8_t> body;
};

class FakeConfServer {
 public:
  explicit FakeConfServer(IUnknown* framework);
  ~FakeConfServer();
  FakeConfServer(const FakeConfServer&) = delete;
  FakeConfServer& operator=(const FakeConfServer&) = delete;

  // Accepts sessions for appId over TCP and UDP/KCP on loopback, both on the port given
  // (0: the free one TCP finds); false on failure.
  bool Start(uint16_t appId, uint8_t securityType, uint16_t port = 0);
  uint16_t Port() const { return m_port; }
  std::string AddrLink() const { return m_server.AddrLink(); }
  std::string UdpAddrLink(const std::string& protocol) const { return m_server.UdpAddrLink(protocol); }

  // Every command `commandId` is answered with these replies, in order.
  void OnCommand(int32_t commandId, std::vector<FakeConfReply> replies);
  // Reads a script: one reply per line, "<command id> <options> <xml>", options a
  // comma-separated list of "stored", "compressed", "delay=MS", "close",
  // "if=NAME:VALUE" and "unless=NAME:VALUE" (sent only when the command's element NAME
  // has, or has not, the "val" VALUE: a room that wants a password); "#" starts a
  // comment line. A line "user <User>...</User>" gives the room mode the User element
  // of the user its UserID names (as SetRoomUser). False (with the line number in
  // *error) on a malformed line.
  bool LoadScript(const std::string& path, std::string* error);

  // Every reply sent from now on has each `key` in its text replaced by `value` (a
  // script names the server's own address this way). "{session}" always stands for the
  // id of the session the reply goes to: a front login handing each client a user id
  // of its own ("50{session}"), and "{UserName}" for the UserName the request carries
  // (escaped), so that a room login's reply names the member as it logged in.
  void SetReplyPlaceholder(const std::string& key, const std::string& value);

  std::vector<FakeConfCommand> Commands();
  bool WaitForCommands(size_t count, uint32_t timeoutMs);
  // Waits until a command that `match` accepts has arrived (one may already have).
  bool WaitForCommand(const std::function<bool(const FakeConfCommand&)>& match, uint32_t timeoutMs);
  // Room mode (FakeConfServerRoom.cpp): the server keeps the room's sessions by the
  // UserID and RoomID of each 6501; every notice below goes to the sessions of the
  // sender's room only. A 6501 sends the newcomer a 6602 of the users present and the
  // others a 6602 of the newcomer; a 6505 sends the others a 6605. A request with a
  // notice counterpart (6507->6607, 6508->6608, 6509->6609, 6510->6610, 6514->6614,
  // 6522->6622, 6527->6627, 6540->6640, 6550->6650) is answered with that notice to the
  // room, sender included: the request's children, SrcUserID set to the sender, and the
  // sender as OptUserID in a PrivateTalk group. Chat, layout, caption, room data and
  // file offer (6512->6612, 6513->6613, 6515->6615, 6519->6619, 6516->6616) go to the
  // room, sender included,
  // with SrcUserID set to the sender; a chat with a DstUserID goes to the sender and
  // that user only. A user-to-user message (6700) goes, with SrcUserID overwritten by
  // the sender's id, to the sessions of the users its DstUserList names, else of its
  // DstUserID, and with DstUserID 0 to the room but the sender.
  // Only a user whose User element holds Right 3 or ManagerState 1 may kick (6506: 6606
  // to the kicked user, KickID the sender and UserID the kicked user, whose sessions leave
  // the room, and 6605 to the others), lock or
  // unlock (6510 with Lock), set role or user permissions (6532: one 6632 per role and
  // permission; 6535: one 6635 per permission) and make group rooms (6523: ids from
  // 9001, a 6623 to the room and a 6624 invitation, naming this server, to each user
  // the room lists; 6524: 6624 invitations; 6525: 6625 to the main room and to the group
  // room). Anyone else gets a 6618 system message "<what> refused: no room right". A
  // 6509 with GroupState 0 (back from a group room) also sends the sender a 6602 of the
  // users present. A room locked by such a user (6510 Lock 1) lets others knock: their
  // 6501 sends the room's administrators a 6604, and they enter when one answers 6504
  // with Allow 1.
  // Everything else (the 6601 too) comes from the script.
  void SetRoomMode(bool on);
  // The User element a 6602 carries for this user (default: the user's id, name and
  // display name from its 6501 with Right 1, UserLevel 0, Role "attendee", DataState and
  // VNCState 0).
  void SetRoomUser(uint32_t userId, const std::string& userXml);

  // Sends a command the server makes up itself (a notice) on a session.
  HRESULT Send(uint16_t sessionId, const std::string& xml, ConfPacking packing);
  // Commands `match` accepts are recorded and observed but get no answer, from the
  // script or the room (a server that never replies); nullptr answers all again.
  void HoldAnswers(std::function<bool(const FakeConfCommand&)> match);
  // Called on the server's thread for every command received.
  void SetCommandObserver(std::function<void(const FakeConfCommand&)> observer);
  FakeServer& Server() { return m_server; }

  static std::vector<uint8_t> PackBody(const std::string& text, ConfPacking packing);
  // False for a body that is not a flag and a stored text or zlib stream of at most
  // 65,535 bytes.
  static bool UnpackBody(const std::vector<uint8_t>& body, std::string* text, uint8_t* flag);
  // The "id" of the root element, -1 when there is none.
  static int32_t CommandIdOf(const std::string& text);
  // TinyXML's compact print of the node.
  static std::string PrintXml(const TiXmlNode& node);

 private:
  struct GroupRoom {
    std::string theme;
    uint32_t creator = 0;
    uint32_t mainRoom = 0;
  };
  // The room mode's answers to one request: the sender's and the others'.
  struct RoomAnswers {
    uint16_t sender = 0;
    std::vector<std::string> toSender;
    std::vector<std::pair<uint16_t, std::string>> others;
    void To(uint16_t session, const std::string& text);
  };

  std::vector<FakeServerAction> Answer(const FakeServerReceived& received);
  // The room mode's answers: sends those for other sessions, returns the sender's.
  std::vector<std::string> AnswerInRoom(const FakeConfCommand& command);
  // The operations below run with m_mutex held.
  std::string UserXml(uint32_t userId);
  bool HoldsRoomRight(uint32_t userId);
  std::vector<uint16_t> SessionsOfRoom(uint32_t roomId);
  void ToRoom(RoomAnswers* out, uint32_t roomId, const std::string& text);
  void ToUser(RoomAnswers* out, uint32_t roomId, uint32_t userId, const std::string& text);
  void Refuse(RoomAnswers* out, const char* what);
  void Login(RoomAnswers* out, const TiXmlElement& request, uint16_t session);
  // An administrator's answer (6504) to a user knocking at the locked room.
  void AnswerKnock(RoomAnswers* out, const TiXmlElement& request);
  void Leave(RoomAnswers* out, uint16_t session);
  void Kick(RoomAnswers* out, const TiXmlElement& request, uint32_t sender, uint32_t roomId);
  void SetPermissions(RoomAnswers* out, const TiXmlElement& request, uint32_t roomId);
  void GroupRooms(RoomAnswers* out, const TiXmlElement& request, uint32_t sender, uint32_t roomId);
  void Invite(RoomAnswers* out, uint32_t groupId, uint32_t userId, int right, uint32_t sender);
  void OperateRights(RoomAnswers* out, const TiXmlElement& request, uint32_t sender, uint32_t roomId);
  void FreeRights(uint32_t userId);

  FakeServer m_server;
  uint16_t m_port = 0;
  std::mutex m_mutex;
  std::condition_variable m_recorded;
  std::map<int32_t, std::vector<FakeConfReply>> m_script;  // guarded by m_mutex
  std::function<bool(const FakeConfCommand&)> m_held;       // guarded by m_mutex
  std::vector<FakeConfCommand> m_commands;                // guarded by m_mutex
  std::function<void(const FakeConfCommand&)> m_observer;  // guarded by m_mutex
  bool m_roomMode = false;                                 // guarded by m_mutex
  std::map<uint16_t, uint32_t> m_roomSessions;             // session -> user id; guarded by m_mutex
  std::map<uint16_t, uint32_t> m_sessionRooms;             // session -> room id; guarded by m_mutex
  std::map<uint32_t, GroupRoom> m_groupRooms;              // guarded by m_mutex
  uint32_t m_nextGroupRoomId = 9001;                       // guarded by m_mutex
  std::map<uint32_t, std::string> m_roomUsers;             // user id -> User element; guarded by m_mutex
  // session -> user id -> the User element the session was given; guarded by m_mutex
  std::map<uint16_t, std::map<uint32_t, std::string>> m_toldUsers;
  std::set<uint32_t> m_lockedRooms;                        // guarded by m_mutex
  // Users knocking at a locked room: their session and login; guarded by m_mutex.
  std::map<uint32_t, std::pair<uint16_t, std::string>> m_knockers;
  // (room, right type, right index) -> holder; guarded by m_mutex
  std::map<std::tuple<uint32_t, int, int>, uint32_t> m_rightHolders;
  std::map<std::string, std::string> m_placeholders;      // guarded by m_mutex
};

}  // namespace testsupport
