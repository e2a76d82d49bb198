// The fake's room mode (FakeConfServer::SetRoomMode): what a room server answers to the
// requests of the sessions in its rooms. Runs on the server's event thread with m_mutex
// held; the answers to other sessions are sent after it is released.
#include <tinyxml.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/FakeConfServer.h"

namespace testsupport {

namespace {

constexpr int kRoomRight = 3;  // the administrator's right: may lock, kick, set permissions and group rooms

// Requests whose notice carries the request's children back to the room.
int32_t NoticeOf(int32_t request) {
  // A request found here gives its notice, such as 6508 to 6608; the 0 for others lets
  // AnswerInRoom fall through without an answer.
  static const std::map<int32_t, int32_t> kPairs = {{6507, 6607}, {6508, 6608}, {6509, 6609}, {6510, 6610},
                                                    {6514, 6614}, {6522, 6622}, {6527, 6627}, {6540, 6640},
                                                    {6550, 6650}};
  auto it = kPairs.find(request);
  return it == kPairs.end() ? 0 : it->second;
}

// Room commands the room hands on to every session as their notice, with the sender
// as SrcUserID and the body unchanged.
int32_t RelayedNoticeOf(int32_t request) {
  static const std::map<int32_t, int32_t> kPairs = {{6512, 6612}, {6513, 6613}, {6515, 6615}, {6516, 6616},
                                                    {6519, 6619}};
  auto it = kPairs.find(request);
  return it == kPairs.end() ? 0 : it->second;
}

// The fallback survives a null parent, a missing child and a "val" that is not a number, because
// QueryIntAttribute writes to value on success alone. Callers rely on this and pass the root
// element unchecked.
int IntChild(const TiXmlElement* parent, const char* name, int fallback) {
  int value = fallback;
  if (const TiXmlElement* child = parent ? parent->FirstChildElement(name) : nullptr)
    child->QueryIntAttribute("val", &value);
  return value;
}

// Gives an empty string for a null parent, a missing child or a missing "val", so a caller can't
// tell these from an empty value.
std::string TextChild(const TiXmlElement* parent, const char* name) {
  const TiXmlElement* child = parent ? parent->FirstChildElement(name) : nullptr;
  return child && child->Attribute("val") ? child->Attribute("val") : "";
}

void Add(TiXmlElement* parent, const char* name, const std::string& value) {
  TiXmlElement child(name);
  child.SetAttribute("val", value);
  // InsertEndChild stores a clone, so the local element may go out of scope.
  parent->InsertEndChild(child);
}

void Add(TiXmlElement* parent, const char* name, long value) { Add(parent, name, std::to_string(value)); }

// Sets SrcUserID to the sender, as the first child when the request had none: a room
// server stamps who sent what it passes on, whatever the sender wrote there.
void StampSender(TiXmlElement* out, uint32_t sender) {
  TiXmlElement* src = out->FirstChildElement("SrcUserID");
  if (!src) {
    TiXmlElement blank("SrcUserID");
    // Both inserts return the clone that now sits in the tree, and the value must be set on that
    // one, not on blank. InsertBeforeChild needs an existing child to stand before, hence the
    // other insert for an empty element.
    src = (out->FirstChild() ? out->InsertBeforeChild(out->FirstChild(), blank) : out->InsertEndChild(blank))->ToElement();
  }
  src->SetAttribute("val", std::to_string(sender));
}

// The users a 6700 names: DstUserList's, else DstUserID's (0: everyone but the sender).
std::vector<uint32_t> UserMsgDestinations(const TiXmlElement& request, bool* everyone) {
  std::vector<uint32_t> users;
  *everyone = false;
  // A DstUserList decides alone: when it is empty, or holds no readable id, nobody is named and
  // everyone stays false, whatever DstUserID says.
  if (const TiXmlElement* list = request.FirstChildElement("DstUserList")) {
    for (const TiXmlElement* id = list->FirstChildElement("UserID"); id; id = id->NextSiblingElement("UserID")) {
      int value = 0;
      if (id->QueryIntAttribute("val", &value) == TIXML_SUCCESS) users.push_back(uint32_t(value));
    }
    return users;
  }
  // A request without DstUserID reads as 0 too and so goes to everyone but the sender.
  const int value = IntChild(&request, "DstUserID", 0);
  if (value != 0) {
    users.push_back(uint32_t(value));
    return users;
  }
  *everyone = true;
  return users;
}

// Login stores this for a user id that has no record yet. Right 1 without a ManagerState fails
// HoldsRoomRight, so such a user is refused the ruled requests and has to knock at a locked room.
std::string DefaultUser(const TiXmlElement& login, uint32_t userId) {
  TiXmlElement user("User");
  const std::string userName = TextChild(&login, "UserName");
  Add(&user, "UserID", long(userId));
  Add(&user, "Right", "1");
  Add(&user, "UserLevel", "0");
  Add(&user, "Name", userName);
  Add(&user, "DisplayName", userName);
  Add(&user, "Role", "attendee");
  Add(&user, "DataState", "0");
  Add(&user, "VNCState", "0");
  return FakeConfServer::PrintXml(user);
}

// The member's User element with what a 6508 (channels added or removed) or a 6509 (a
// channel's state) said about its microphone and cameras, so that a member entering
// later learns who already speaks or broadcasts from the room's list.
std::string WithMediaState(const std::string& userXml, const TiXmlElement& request, int32_t id) {
  // Works on a parsed copy and returns new text; m_roomUsers changes when the caller stores the
  // result.
  TiXmlDocument document;
  document.Parse(userXml.c_str());
  TiXmlElement* user = document.RootElement();
  // Text without a root element comes back as it was.
  if (!user) return userXml;
  for (const char* kind : {"Audio", "Video"}) {
    for (const TiXmlElement* told = request.FirstChildElement(kind); told; told = told->NextSiblingElement(kind)) {
      const std::string channel = TextChild(told, "ID");
      // Channels are matched by ID within their kind, so Audio 1 and Video 1 are separate entries.
      TiXmlElement* held = user->FirstChildElement(kind);
      while (held && TextChild(held, "ID") != channel) held = held->NextSiblingElement(kind);
      if (id == 6508) {
        // The held entry goes first even when the channel is being added, so a channel added twice
        // is held once and starts again at State 0. With Audio 1 held at State 1, Operation 1 for
        // ID 1 leaves one Audio 1 at State 0, while Operation 2 leaves none. RemoveChild deletes
        // the node, so held can't be used afterwards.
        if (held) user->RemoveChild(held);
        // A request without an Operation counts as adding.
        if (IntChild(told, "Operation", 1) != 1) continue;
        TiXmlElement added(kind);
        Add(&added, "ID", channel);
        Add(&added, "Name", TextChild(told, "Name"));
        Add(&added, "State", "0");
        // A 6509 takes the other branch and changes the State of a channel already held; one for
        // an unknown channel adds nothing.
        user->InsertEndChild(added);
      } else if (held) {
        if (TiXmlElement* state = held->FirstChildElement("State")) state->SetAttribute("val", TextChild(told, "State"));
      }
    }
  }
  // The default camera stands beside the channels in the request and is replaced for either
  // request id.
  if (const TiXmlElement* camera = request.FirstChildElement("DefVideoDevID")) {
    if (TiXmlElement* old = user->FirstChildElement("DefVideoDevID")) user->RemoveChild(old);
    Add(user, "DefVideoDevID", camera->Attribute("val") ? camera->Attribute("val") : "0");
  }
  return FakeConfServer::PrintXml(*user);
}

// The 6608 and 6609 notices that bring a member's remembered microphone and cameras to a
// session: what the member told while that session was still starting its meeting, against
// the User element the session was given (`toldXml`). A channel the session knows is not
// added again (a client stops receiving a channel added anew); its state is told when it
// changed.
std::vector<std::string> MediaNotices(const std::string& userXml, const std::string& toldXml) {
  TiXmlDocument document, toldDocument;
  document.Parse(userXml.c_str());
  // toldXml is empty when the session was never given this member. There is then no root, toldUser
  // is null and each held channel counts as new.
  toldDocument.Parse(toldXml.c_str());
  const TiXmlElement* user = document.RootElement();
  const TiXmlElement* toldUser = toldDocument.RootElement();
  if (!user) return {};
  const std::string userId = TextChild(user, "UserID");
  std::vector<std::string> notices;
  for (const char* kind : {"Audio", "Video"}) {
    for (const TiXmlElement* held = user->FirstChildElement(kind); held; held = held->NextSiblingElement(kind)) {
      const TiXmlElement* known = toldUser ? toldUser->FirstChildElement(kind) : nullptr;
      while (known && TextChild(known, "ID") != TextChild(held, "ID")) known = known->NextSiblingElement(kind);
      // Same ID and same State: the session is up to date and gets nothing for this channel.
      if (known && TextChild(known, "State") == TextChild(held, "State")) continue;
      // A new channel takes two notices in this order, 6608 to add it and 6609 for its state,
      // since the 6608 carries no State. For a held Audio 1 at State 1: not in toldXml gives both
      // notices, told at State 0 gives the 6609 alone, told at State 1 gives none.
      if (!known) {
        TiXmlElement added("cmd");
        added.SetAttribute("id", "6608");
        Add(&added, "UserID", userId);
        TiXmlElement channel(kind);
        Add(&channel, "Operation", "1");
        Add(&channel, "ID", TextChild(held, "ID"));
        Add(&channel, "Name", TextChild(held, "Name"));
        added.InsertEndChild(channel);
        Add(&added, "SrcUserID", userId);
        notices.push_back(FakeConfServer::PrintXml(added));
      }
      TiXmlElement state("cmd");
      state.SetAttribute("id", "6609");
      Add(&state, "UserID", userId);
      TiXmlElement told(kind);
      Add(&told, "ID", TextChild(held, "ID"));
      Add(&told, "State", TextChild(held, "State"));
      state.InsertEndChild(told);
      Add(&state, "SrcUserID", userId);
      notices.push_back(FakeConfServer::PrintXml(state));
    }
  }
  return notices;
}

// The permission children of a 6532 or 6535: every child but the named ones.
std::vector<const TiXmlElement*> Permissions(const TiXmlElement& request, const char* skipped) {
  // The pointers lead into the request's own tree, so the request must outlive the result.
  std::vector<const TiXmlElement*> found;
  for (const TiXmlElement* child = request.FirstChildElement(); child; child = child->NextSiblingElement())
    if (std::string(child->Value()) != skipped) found.push_back(child);
  return found;
}

}  // namespace

std::string FakeConfServer::PrintXml(const TiXmlNode& node) {
  TiXmlPrinter printer;
  // Stream printing leaves out indents and line breaks, which keeps the printed text on one line.
  printer.SetStreamPrinting();
  node.Accept(&printer);
  return printer.CStr();
}

std::string FakeConfServer::UserXml(uint32_t userId) {
  // Looks up with find, since operator[] would create an empty record and Login would then take
  // the user for a known one.
  auto it = m_roomUsers.find(userId);
  return it != m_roomUsers.end() ? it->second : std::string();
}

bool FakeConfServer::HoldsRoomRight(uint32_t userId) {
  TiXmlDocument document;
  document.Parse(UserXml(userId).c_str());
  const TiXmlElement* user = document.RootElement();
  // For an unknown user the document has no root; both IntChild calls then return 0 and the right
  // is denied.
  return IntChild(user, "Right", 0) == kRoomRight || IntChild(user, "ManagerState", 0) == 1;
}

// Returns a copy of the session numbers, so a caller may change the room maps while it walks the
// result.
std::vector<uint16_t> FakeConfServer::SessionsOfRoom(uint32_t roomId) {
  std::vector<uint16_t> sessions;
  for (const auto& [session, room] : m_sessionRooms)
    if (room == roomId) sessions.push_back(session);
  return sessions;
}

void FakeConfServer::RoomAnswers::To(uint16_t session, const std::string& text) {
  // The sender's texts are returned by AnswerInRoom, the others wait in a queue with their session
  // until the lock is released. Each list keeps the order of the calls.
  if (session == sender)
    toSender.push_back(text);
  else
    others.push_back({session, text});
}

void FakeConfServer::ToRoom(RoomAnswers* out, uint32_t roomId, const std::string& text) {
  // The members are read at the moment of the call, the sender among them if it is in the room.
  // Leave and Kick use this: they erase a session first, so it does not get the room's notice.
  for (uint16_t session : SessionsOfRoom(roomId)) out->To(session, text);
}

void FakeConfServer::ToUser(RoomAnswers* out, uint32_t roomId, uint32_t userId, const std::string& text) {
  // A user with several sessions in the room gets the text on each; one who is elsewhere gets
  // nothing.
  for (uint16_t session : SessionsOfRoom(roomId))
    if (m_roomSessions[session] == userId) out->To(session, text);
}

// The text starts with what was refused, for example "Room lock refused: no room right", or the
// request's id for the other ruled requests.
void FakeConfServer::Refuse(RoomAnswers* out, const char* what) {
  TiXmlElement notice("cmd");
  notice.SetAttribute("id", "6618");
  Add(&notice, "Type", "1");
  Add(&notice, "Msg", std::string(what) + " refused: no room right");
  out->To(out->sender, PrintXml(notice));
}

void FakeConfServer::Login(RoomAnswers* out, const TiXmlElement& request, uint16_t session) {
  const uint32_t userId = uint32_t(IntChild(&request, "UserID", 0));
  const uint32_t roomId = uint32_t(IntChild(&request, "RoomID", 0));
  // An existing record wins over what this login says. Leave and Kick do not erase it, so a user
  // who comes back keeps the right and channels stored there.
  if (!m_roomUsers.count(userId)) m_roomUsers[userId] = DefaultUser(request, userId);
  // A locked room lets in only its administrators; others knock until one answers.
  if (m_lockedRooms.count(roomId) && !HoldsRoomRight(userId)) {
    // Keyed by user, so a second knock replaces the first. The login is kept as text because the
    // parsed request ends with this command, and AnswerKnock needs it to run Login again.
    m_knockers[userId] = {session, PrintXml(request)};
    TiXmlDocument document;
    document.Parse(UserXml(userId).c_str());
    const TiXmlElement* user = document.RootElement();
    TiXmlElement knock("cmd");
    knock.SetAttribute("id", "6604");
    Add(&knock, "UserID", long(userId));
    Add(&knock, "DisplayName", TextChild(user, "DisplayName"));
    Add(&knock, "NickName", TextChild(user, "Name"));
    Add(&knock, "Online", 1);
    // The knock goes to the administrators now in the room. Without one nobody is told, and the
    // entry waits in m_knockers.
    for (uint16_t present : SessionsOfRoom(roomId))
      if (HoldsRoomRight(m_roomSessions[present])) out->To(present, PrintXml(knock));
    // A session that was in no room still has no entry in m_roomSessions, so its room requests
    // stay unanswered until it is let in.
    return;
  }
  std::string present;
  // One pass tells both sides: each session present gets the newcomer's User, and the newcomer's
  // list gathers theirs. If user 7 enters where user 5 is, 5 receives a 6602 with 7, and 7
  // receives a 6602 with 5.
  for (uint16_t other : SessionsOfRoom(roomId)) {
    // A session that logs in again is still listed in its room and must not be told about itself.
    if (other == session) continue;
    present += UserXml(m_roomSessions[other]);
    // Remembers the exact text given to this session; the 6517 branch later compares it with the
    // member's current record to find what changed meanwhile.
    m_toldUsers[session][m_roomSessions[other]] = UserXml(m_roomSessions[other]);
    out->To(other, "<cmd id=\"6602\">" + UserXml(userId) + "</cmd>");
    m_toldUsers[other][userId] = UserXml(userId);
  }
  // These two maps are filled together here and erased together in Leave and Kick. Other code
  // finds a session in m_sessionRooms and reads its user from m_roomSessions unchecked, so a
  // change must keep them in step.
  m_roomSessions[session] = userId;
  m_sessionRooms[session] = roomId;
  // Sent for an empty room too, then with no User inside.
  out->To(session, "<cmd id=\"6602\">" + present + "</cmd>");
}

void FakeConfServer::AnswerKnock(RoomAnswers* out, const TiXmlElement& request) {
  auto knocker = m_knockers.find(uint32_t(IntChild(&request, "UserID", 0)));
  if (knocker == m_knockers.end()) return;
  // Copies the pair, because the next line destroys the entry it came from.
  const auto [session, login] = knocker->second;
  m_knockers.erase(knocker);
  // Any answer uses up the knock; without Allow 1 the session is not entered and gets no text from
  // here.
  if (IntChild(&request, "Allow", 0) != 1) return;
  TiXmlDocument document;
  document.Parse(login.c_str());
  // Login would turn the user into a knocker again if the room were still locked, so the lock is
  // lifted for this one call. m_mutex is held throughout, so no other command meets the open room.
  m_lockedRooms.erase(uint32_t(IntChild(document.RootElement(), "RoomID", 0)));
  Login(out, *document.RootElement(), session);
  // Login has just recorded the session's room, which is the one to lock again.
  m_lockedRooms.insert(m_sessionRooms[session]);
}

void FakeConfServer::Leave(RoomAnswers* out, uint16_t session) {
  auto user = m_roomSessions.find(session);
  // A session in no room, or one already kicked, leaves without any notice.
  if (user == m_roomSessions.end()) return;
  // Both ids are copied before the erasing below, which ends the iterator and the room entry.
  const uint32_t userId = user->second;
  const uint32_t roomId = m_sessionRooms[session];
  m_roomSessions.erase(user);
  m_sessionRooms.erase(session);
  m_toldUsers.erase(session);
  FreeRights(userId);
  // Comes after the erasing, so the sessions that stay hear of it and the leaving one does not.
  ToRoom(out, roomId, "<cmd id=\"6605\"><UserID val=\"" + std::to_string(userId) + "\" /></cmd>");
}

void FakeConfServer::Kick(RoomAnswers* out, const TiXmlElement& request, uint32_t sender, uint32_t roomId) {
  const uint32_t kicked = uint32_t(IntChild(&request, "UserID", 0));
  // KickID: who removes, UserID: who is removed.
  const std::string notice = "<cmd id=\"6606\"><KickID val=\"" + std::to_string(sender) + "\" /><UserID val=\"" +
                             std::to_string(kicked) + "\" /></cmd>";
  // The sessions are gathered before any is erased: the kicked user may have several, and each
  // gets the 6606 directly.
  std::vector<uint16_t> sessions;
  for (uint16_t session : SessionsOfRoom(roomId))
    if (m_roomSessions[session] == kicked) sessions.push_back(session);
  for (uint16_t session : sessions) {
    out->To(session, notice);
    m_roomSessions.erase(session);
    m_sessionRooms.erase(session);
    m_toldUsers.erase(session);
  }
  // A user who had no session in this room keeps the rights held elsewhere.
  if (!sessions.empty()) FreeRights(kicked);
  if (!sessions.empty())
    ToRoom(out, roomId, "<cmd id=\"6605\"><UserID val=\"" + std::to_string(kicked) + "\" /></cmd>");
}

void FakeConfServer::SetPermissions(RoomAnswers* out, const TiXmlElement& request, uint32_t roomId) {
  const bool role = std::atoi(request.Attribute("id")) == 6532;
  // Every child but the named targets counts as a permission. A 6532 with two RoleCode and three
  // permissions makes six notices, a 6535 with three permissions makes three.
  for (const TiXmlElement* permission : Permissions(request, role ? "RoleCode" : "UserID")) {
    TiXmlElement notice("cmd");
    notice.SetAttribute("id", role ? "6632" : "6635");
    if (role) {
      // One notice per role and permission: the reader takes the first permission only.
      for (const TiXmlElement* code = request.FirstChildElement("RoleCode"); code;
           code = code->NextSiblingElement("RoleCode")) {
        // Starts from a notice that holds just the id, so nothing from the previous role is
        // carried over.
        TiXmlElement perRole(notice);
        perRole.InsertEndChild(*code);
        perRole.InsertEndChild(*permission);
        ToRoom(out, roomId, PrintXml(perRole));
      }
      continue;
    }
    Add(&notice, "UserID", long(IntChild(&request, "UserID", 0)));
    notice.InsertEndChild(*permission);
    ToRoom(out, roomId, PrintXml(notice));
  }
}

void FakeConfServer::OperateRights(RoomAnswers* out, const TiXmlElement& request, uint32_t sender, uint32_t roomId) {
  constexpr int kRelease = 0, kApply = 1, kQuery = 4;
  // A missing Operation becomes -1, which matches no branch below and gets no reply.
  const int operate = IntChild(&request, "Operation", -1);
  const int rights = IntChild(&request, "RightType", 0);
  const int index = IntChild(&request, "RightIndex", 0);
  // Rights are held per room, type and index, so the same type with another index can have another
  // holder.
  const auto key = std::make_tuple(roomId, rights, index);
  const auto held = m_rightHolders.find(key);
  // 0 stands for a right nobody holds.
  const uint32_t holder = held == m_rightHolders.end() ? 0 : held->second;
  const auto reply = [&](int result, uint32_t occupied) {
    TiXmlElement notice("cmd");
    notice.SetAttribute("id", "6630");
    Add(&notice, "Result", long(result));
    Add(&notice, "Operation", long(operate));
    Add(&notice, "RightType", long(rights));
    Add(&notice, "OccupiedUserID", long(occupied));
    Add(&notice, "RightIndex", long(index));
    return PrintXml(notice);
  };
  // Applying again for a right one already holds succeeds. If user 5 applies for a free right, the
  // room hears Result 0 with occupant 5; when user 7 then applies, 7 alone hears Result 1 with
  // occupant 5.
  if (operate == kApply && (holder == 0 || holder == sender)) {
    m_rightHolders[key] = sender;
    ToRoom(out, roomId, reply(0, sender));
  } else if (operate == kApply) {
    // Failures and queries concern just the asking session; changes of holder go to the room.
    out->To(out->sender, reply(1, holder));
  } else if (operate == kRelease && holder == sender && holder != 0) {
    // The check for a nonzero holder in the condition matters: a sender with user id 0 would equal
    // the empty holder, and held would be the end iterator, which must not be erased.
    m_rightHolders.erase(held);
    ToRoom(out, roomId, reply(0, 0));
  } else if (operate == kRelease) {
    out->To(out->sender, reply(1, holder));
  } else if (operate == kQuery) {
    out->To(out->sender, reply(0, holder));
  }
}

void FakeConfServer::FreeRights(uint32_t userId) {
  // Compares the user and not the room in the key, so the user's rights in all rooms are dropped.
  // No 6630 is sent for them.
  std::erase_if(m_rightHolders, [userId](const auto& entry) { return entry.second == userId; });
}

void FakeConfServer::Invite(RoomAnswers* out, uint32_t groupId, uint32_t userId, int right, uint32_t sender) {
  // operator[] would create a group room for an unknown id. Callers pass known ones: 6523 has just
  // made it, 6524 checks first.
  const GroupRoom& group = m_groupRooms[groupId];
  TiXmlElement notice("cmd");
  notice.SetAttribute("id", "6624");
  Add(&notice, "RoomID", long(groupId));
  Add(&notice, "SrcUserID", long(sender));
  Add(&notice, "Theme", group.theme);
  Add(&notice, "Creator", long(group.creator));
  Add(&notice, "RoomSrvNodeID", "group-" + std::to_string(groupId));
  Add(&notice, "Token", "group-" + std::to_string(groupId));
  Add(&notice, "SrvAddr", "TCP:127.0.0.1:" + std::to_string(m_port) + ";");
  Add(&notice, "Right", long(right));
  // The invited user is looked for in the main room, where the group was created, not in the group
  // room itself.
  ToUser(out, group.mainRoom, userId, PrintXml(notice));
}

void FakeConfServer::GroupRooms(RoomAnswers* out, const TiXmlElement& request, uint32_t sender, uint32_t roomId) {
  const int32_t id = std::atoi(request.Attribute("id"));
  const auto invite = [&](uint32_t groupId, const TiXmlElement& parent) {
    for (const TiXmlElement* user = parent.FirstChildElement("User"); user; user = user->NextSiblingElement("User"))
      Invite(out, groupId, uint32_t(IntChild(user, "ID", 0)), IntChild(user, "Right", 1), sender);
  };
  if (id == 6523) {
    TiXmlElement created("cmd");
    created.SetAttribute("id", "6623");
    // Invitations are held back until the 6623 has been queued, so the room learns of a group room
    // before anyone is invited to it. The pointers stay valid as long as the request does.
    std::vector<std::pair<uint32_t, const TiXmlElement*>> invites;
    for (const TiXmlElement* info = request.FirstChildElement("RoomInfo"); info;
         info = info->NextSiblingElement("RoomInfo")) {
      const uint32_t groupId = m_nextGroupRoomId++;
      // The sender becomes the creator, and the sender's current room becomes the main room that
      // Invite uses.
      m_groupRooms[groupId] = GroupRoom{TextChild(info, "Theme"), sender, roomId};
      TiXmlElement room("RoomInfo");
      Add(&room, "RoomID", long(groupId));
      Add(&room, "Theme", TextChild(info, "Theme"));
      Add(&room, "Creator", long(sender));
      Add(&room, "MaxUserCount", long(IntChild(info, "MaxUserCount", -1)));
      Add(&room, "EnableJoin", long(IntChild(info, "EnableJoin", 1)));
      Add(&room, "EnableLeave", long(IntChild(info, "EnableLeave", 1)));
      created.InsertEndChild(room);
      invites.push_back({groupId, info});
    }
    ToRoom(out, roomId, PrintXml(created));
    for (const auto& [groupId, info] : invites) invite(groupId, *info);
  } else if (id == 6524) {
    const uint32_t groupId = uint32_t(IntChild(&request, "RoomID", 0));
    if (m_groupRooms.count(groupId)) invite(groupId, request);
  } else if (id == 6525) {
    TiXmlElement closed("cmd");
    closed.SetAttribute("id", "6625");
    std::vector<uint32_t> rooms;
    for (const TiXmlElement* room = request.FirstChildElement("RoomID"); room;
         room = room->NextSiblingElement("RoomID")) {
      int groupId = 0;
      // Unreadable and unknown ids are passed over, so the notice names existing group rooms
      // alone; if none remains, nothing is sent.
      if (room->QueryIntAttribute("val", &groupId) != TIXML_SUCCESS || !m_groupRooms.count(uint32_t(groupId))) continue;
      Add(&closed, "RoomID", long(groupId));
      rooms.push_back(uint32_t(groupId));
    }
    if (rooms.empty()) return;
    const std::string text = PrintXml(closed);
    ToRoom(out, roomId, text);
    for (uint32_t groupId : rooms) {
      // Sessions inside the group room are listed under its id and not the main room's, so they
      // need their own copy.
      ToRoom(out, groupId, text);
      m_groupRooms.erase(groupId);
    }
  }
}

// Every answer but the sender's goes out after the lock is released.
std::vector<std::string> FakeConfServer::AnswerInRoom(const FakeConfCommand& command) {
  RoomAnswers out;
  out.sender = command.sessionId;
  {
    std::lock_guard<std::mutex> hold(m_mutex);
    if (!m_roomMode || command.commandId < 0) return {};
    TiXmlDocument document;
    document.Parse(command.text.c_str());
    const TiXmlElement* request = document.RootElement();
    if (!request) return {};
    const int32_t id = command.commandId;
    // Entering and leaving come before the check for a room, because an entering session has no
    // entry yet and Leave does its own check.
    if (id == 6501) {
      Login(&out, *request, command.sessionId);
    } else if (id == 6505) {
      Leave(&out, command.sessionId);
    } else if (m_roomSessions.count(command.sessionId)) {
      // Identity comes from the login, not from the request, so a SrcUserID the sender wrote has
      // no effect on rights.
      const uint32_t sender = m_roomSessions[command.sessionId];
      const uint32_t roomId = m_sessionRooms[command.sessionId];
      const bool right = HoldsRoomRight(sender);
      // A 6510 needs the right when it carries a Lock; without one it is echoed like an ordinary
      // request.
      const bool lock = id == 6510 && request->FirstChildElement("Lock");
      const bool ruled = id == 6506 || lock || id == 6532 || id == 6535 || id == 6523 || id == 6524 || id == 6525;
      // Done ahead of the chain, because the 6510 then runs on to the NoticeOf branch, which
      // echoes it as a 6610.
      if (lock && right) {
        if (IntChild(request, "Lock", 0) != 0) m_lockedRooms.insert(roomId);
        else m_lockedRooms.erase(roomId);
      }
      // Must stay first in the chain: the ruled handlers below do not check the right themselves.
      if (ruled && !right) {
        Refuse(&out, lock ? "Room lock" : request->Attribute("id"));
      } else if (id == 6504) {
        // Without the right a knock answer is dropped silently, with no 6618.
        if (right) AnswerKnock(&out, *request);
      } else if (id == 6506) {
        Kick(&out, *request, sender, roomId);
      } else if (id == 6532 || id == 6535) {
        SetPermissions(&out, *request, roomId);
      } else if (id == 6523 || id == 6524 || id == 6525) {
        GroupRooms(&out, *request, sender, roomId);
      } else if (id == 6530) {
        OperateRights(&out, *request, sender, roomId);
      } else if (id == 6700) {
        TiXmlElement stamped(*request);
        StampSender(&stamped, sender);
        // A layout told to a user (6753) reaches that user as a told layout (6754), as
        // the room's layout 6513 comes back as 6613.
        TiXmlElement* msg = stamped.FirstChildElement("msg");
        if (msg && msg->Attribute("id") && std::string(msg->Attribute("id")) == "6753")
          msg->SetAttribute("id", "6754");
        const std::string text = PrintXml(stamped);
        bool everyone = false;
        const std::vector<uint32_t> users = UserMsgDestinations(*request, &everyone);
        for (uint16_t session : SessionsOfRoom(roomId)) {
          const uint32_t user = m_roomSessions[session];
          const bool named = std::find(users.begin(), users.end(), user) != users.end();
          // For everyone, the sending session is left out, though another session of the same user
          // is not. A named list is followed as it stands, even when it names the sender.
          if (everyone ? session != command.sessionId : named) out.To(session, text);
        }
      } else if (const int32_t relayed = RelayedNoticeOf(id); relayed != 0) {
        TiXmlElement notice(*request);
        notice.SetAttribute("id", std::to_string(relayed));
        StampSender(&notice, sender);
        const std::string text = PrintXml(notice);
        // A private chat goes to its sender and its destination only.
        const uint32_t destination = id == 6512 ? uint32_t(IntChild(request, "DstUserID", 0)) : 0;
        for (uint16_t session : SessionsOfRoom(roomId)) {
          const uint32_t user = m_roomSessions[session];
          if (destination == 0 || user == destination || session == command.sessionId) out.To(session, text);
        }
      } else if (id == 6517) {
        // The session's meeting has started: it now hears who already speaks or broadcasts.
        auto& told = m_toldUsers[command.sessionId];
        for (uint16_t session : SessionsOfRoom(roomId)) {
          if (session == command.sessionId) continue;
          const uint32_t member = m_roomSessions[session];
          // For a member this session was never told of, told[member] makes an empty text, and all
          // its channels are announced as new.
          for (const std::string& text : MediaNotices(UserXml(member), told[member])) out.To(command.sessionId, text);
        }
      } else if (const int32_t notice = NoticeOf(id); notice != 0) {
        // A member may set another's channel (a 6509 naming that user).
        const uint32_t owner = uint32_t(IntChild(request, "UserID", int(sender)));
        if ((id == 6508 || id == 6509) && m_roomUsers.count(owner))
          m_roomUsers[owner] = WithMediaState(m_roomUsers[owner], *request, id);
        // A user back from a group room gets the room's list again.
        if (id == 6509 && IntChild(request, "GroupState", -1) == 0) {
          std::string present;
          for (uint16_t session : SessionsOfRoom(roomId))
            if (session != command.sessionId) {
              present += UserXml(m_roomSessions[session]);
              // Refreshed along with the list, so a later 6517 compares with what the session has
              // just been given.
              m_toldUsers[command.sessionId][m_roomSessions[session]] = UserXml(m_roomSessions[session]);
            }
          out.To(command.sessionId, "<cmd id=\"6602\">" + present + "</cmd>");
        }
        TiXmlElement echoed(*request);
        echoed.SetAttribute("id", std::to_string(notice));
        TiXmlElement* src = echoed.FirstChildElement("SrcUserID");
        if (!src) src = echoed.InsertEndChild(TiXmlElement("SrcUserID"))->ToElement();
        src->SetAttribute("val", std::to_string(sender));
        TiXmlElement* talk = echoed.FirstChildElement("PrivateTalk");
        if (!talk) talk = echoed.InsertEndChild(TiXmlElement("PrivateTalk"))->ToElement();
        Add(talk, "OptUserID", long(sender));
        // The sender gets the notice as well, as the confirmation of its own request.
        ToRoom(&out, roomId, PrintXml(echoed));
      }
    }
  }
  // Send runs without m_mutex; out holds copies of all it needs, so later changes to the room do
  // not matter here.
  for (const auto& [session, text] : out.others) Send(session, text, ConfPacking::kCompressed);
  return out.toSender;
}

}  // namespace testsupport
