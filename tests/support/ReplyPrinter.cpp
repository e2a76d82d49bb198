/*
 * Turns a reply body, or a record already filled, into JSON text with the same two parts, record
 * and error, so that the two can be compared as strings. A table maps a parser name to a closure
 * that parses the body with the meeting manager's processor and prints the fields of its record
 * type. Building that table also stores each type's field printer in a static slot, which is where
 * the path for filled records finds it, so the table has to be built before a slot is read. Both
 * paths write through one small JSON wrapper, in a fixed field order.
 */
#include "tests/support/ReplyPrinter.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <functional>
#include <vector>
#include <map>

#include "base/charset.h"
#include "clientcommon/MeetingManager/CMeetingMgrRespondProcess.h"

namespace testsupport {

namespace {

using namespace meetingmanager;  // NOLINT: the records printed here

// A thin layer over the rapidjson writer that picks the JSON type from the C++ type of the value.
// It keeps no check of its own on nesting: inside an object each Key needs exactly one value after
// it, and each Begin needs its End.
class Json {
 public:
  Json() : m_writer(m_buffer) {}
  void Begin() { m_writer.StartObject(); }
  void End() { m_writer.EndObject(); }
  void Key(const char* key) { m_writer.Key(key); }
  void Put(int32_t v) { m_writer.Int(v); }
  void Put(uint32_t v) { m_writer.Uint(v); }
  void Put(int64_t v) { m_writer.Int64(v); }
  void Put(uint64_t v) { m_writer.Uint64(v); }
  // Without this overload a uint8_t would promote to int and print through the int32_t one; the
  // digits are the same, as both print a number and not a character.
  void Put(uint8_t v) { m_writer.Uint(v); }
  // The float is widened first, so the digits are those of the double: 0.1f prints as
  // 0.10000000149011612, not 0.1.
  void Put(float v) { m_writer.Double(double(v)); }
  // A char pointer given to Put would land here, because pointer to bool is a built-in conversion
  // and wins over building a std::string. Text has to arrive as a std::string or std::wstring.
  void Put(bool v) { m_writer.Bool(v); }
  // The length is passed along, so a zero byte inside the string is escaped and does not end it.
  void Put(const std::string& v) { m_writer.String(v.data(), rapidjson::SizeType(v.size())); }
  void Put(const std::wstring& v) {
    // Room for four UTF-8 bytes per wide unit, the most one code point takes, and a closing zero:
    // 3 units get 13 bytes.
    std::string text(v.size() * 4 + 1, '\0');
    WBASELIB::WideToUtf8(v.c_str(), text.data(), uint32_t(text.size()));
    // Going through c_str() cuts the text at its first zero, which drops the unused tail of the
    // buffer; passing text itself would print that tail as escaped zeros.
    Put(std::string(text.c_str()));
  }
  template <class T>
  void Field(const char* key, const T& value) {
    Key(key);
    Put(value);
  }
  // Wraps each item in an object of its own, so the callback writes only fields and must not call
  // Begin or End for the item. An empty vector gives an empty array.
  template <class T, class F>
  void List(const char* key, const std::vector<T>& items, F each) {
    Key(key);
    m_writer.StartArray();
    for (const T& item : items) {
      Begin();
      each(item);
      End();
    }
    m_writer.EndArray();
  }
  void Strings(const char* key, const std::vector<std::string>& items) {
    Key(key);
    m_writer.StartArray();
    for (const auto& item : items) Put(item);
    m_writer.EndArray();
  }
  // std::map iterates in key order, so the output does not depend on the order in which the
  // entries were inserted.
  void Map(const char* key, const std::map<std::string, std::string>& items) {
    Key(key);
    Begin();
    for (const auto& [name, value] : items) Field(name.c_str(), value);
    End();
  }
  // Writes into the object that is already open, so the caller needs Begin before it. Both print
  // paths call it first, which puts the result code and message ahead of the type's own fields.
  void Envelope(const RespondInfo& r) {
    Field("resCode", r.resCode);
    Field("resMessage", r.resMessage);
  }
  // The text is complete JSON only after the outermost End; earlier it is a prefix.
  std::string Text() const { return std::string(m_buffer.GetString(), m_buffer.GetSize()); }

 private:
  // Declared before the writer, which is constructed on it and keeps using it; members are built
  // in declaration order.
  rapidjson::StringBuffer m_buffer;
  rapidjson::Writer<rapidjson::StringBuffer> m_writer;
};

// Writes the fields without an object around them. The detail reply calls it straight into its
// record, and the list reply calls it inside the object that List opens per room.
void InstantRoom(Json& j, const InstantRoomItem& r) {
  j.Field("meetingName", r.meetingName);
  j.Field("roomId", r.roomId);
  j.Field("creatorId", r.creatorId);
  j.Field("verifyMode", r.verifyMode);
  j.Field("maxUserCount", r.maxUserCount);
  j.Field("meetingTemplate", r.meetingTemplate);
  j.Field("createTime", r.createTime);
  j.Field("createTimeText", r.createTimeText);
  j.Field("inviteCode", r.inviteCode);
  j.List("userInfos", r.userInfos, [&](const InstantRoomUser& u) {
    j.Field("userId", u.userId);
    j.Field("userName", u.userName);
    j.Field("displayName", u.displayName);
  });
}

void OnlineUser(Json& j, const OnlineUserInfo& u) {
  j.Field("userId", u.userId);
  j.Field("deptId", u.deptId);
  j.Field("sortId", u.sortId);
  j.Field("name", u.name);
  j.Field("nickname", u.nickname);
  j.Field("depName", u.depName);
  j.Field("type", u.type);
  j.Field("status", u.status);
}

// The tree as a flat list in depth-first order, each node with its depth and number of
// children; written with a stack of its own, so that a deep tree prints too.
void Dept(Json& j, const DeptNode& root) {
  // A node waiting to be visited. It points into the caller's tree, which must stay unchanged
  // until the printing is done.
  struct At {
    const DeptNode* node;
    int depth;
  };
  std::vector<const DeptNode*> order;
  std::vector<int> depths;
  std::vector<At> stack{{&root, 0}};
  while (!stack.empty()) {
    // Taken as a copy because pop_back destroys the entry, and the pushes below may move the whole
    // stack.
    const At at = stack.back();
    stack.pop_back();
    order.push_back(at.node);
    depths.push_back(at.depth);
    // Children are pushed last to first, so the first one is popped next and siblings come out in
    // their own order. For a root A with children B and C, where B has a child D, C and B are
    // pushed, B is popped and pushes D, then D and C follow: A, B, D, C with depths 0, 1, 2, 1.
    for (auto it = at.node->subDepartments.rbegin(); it != at.node->subDepartments.rend(); ++it)
      stack.push_back({&*it, at.depth + 1});
  }
  // List hands its callback only the item, so the items here are positions, with which the
  // callback can read order and depths side by side.
  std::vector<size_t> indexes(order.size());
  for (size_t i = 0; i < indexes.size(); ++i) indexes[i] = i;
  j.List("nodes", indexes, [&](size_t i) {
    j.Field("depth", int32_t(depths[i]));
    j.Field("depId", order[i]->depId);
    j.Field("depName", order[i]->depName);
    j.Field("parentDepId", order[i]->parentDepId);
    // The cast settles which Put is called; size_t need not be one of the overloaded types, and
    // the call could then be ambiguous. Depth and child count together are enough to rebuild the
    // tree from the flat list.
    j.Field("children", uint32_t(order[i]->subDepartments.size()));
  });
}

void Layout(Json& j, const char* key, const LiveLayoutConfig& l) {
  j.Key(key);
  j.Begin();
  j.Field("direction", l.direction);
  j.Field("layout", l.layout);
  j.Field("position", l.position);
  j.End();
}

using Printer = std::function<void(Json&, const std::string&, RespondErrorInfo*)>;

// The fields of each record type past its envelope; set while Printers() is built.
template <class Record>
std::function<void(Json&, const Record&)>& FieldsOf() {
  // One slot per record type, empty until Make or OnlineUsers fills it. Calling an empty
  // std::function throws, so a reader has to test it first.
  static std::function<void(Json&, const Record&)> fields;
  return fields;
}

// Builds the table entry for a parser that takes body, record and error. Record must be named by
// the caller, since it appears in no parameter and cannot be deduced. The same field printer goes
// into the closure and into the type's slot, so both print paths agree; a second Make for one
// record type would replace what is in the slot.
template <class Record, class Parse, class Fields>
Printer Make(Parse parse, Fields fields) {
  FieldsOf<Record>() = fields;
  return [parse, fields](Json& j, const std::string& body, RespondErrorInfo* error) {
    // A new record for each call, so nothing carries over from an earlier reply. No return value
    // of the parser is used: what it left in the record and in error is printed, also after a
    // failed parse.
    Record r;
    (CMeetingMgrRespondProcess::Instance().*parse)(body, &r, error);
    j.Key("record");
    j.Begin();
    j.Envelope(r);
    fields(j, r);
    j.End();
  };
}

// A named function, because both the closures below and the type's slot need it.
void OnlineUserListFields(Json& j, const OnlineUserList& r) {
  j.List("userList", r.userList, [&](const OnlineUserInfo& u) { OnlineUser(j, u); });
}

// ParseOnlineUserList takes a fourth argument, which the call in Make does not pass, so these
// entries have a builder of their own. The kind is fixed in the closure, and the name in the table
// carries it: OnlineUserList4 parses with kind 4. All of these entries put the same function in
// the one slot of OnlineUserList.
Printer OnlineUsers(uint32_t kind) {
  FieldsOf<OnlineUserList>() = &OnlineUserListFields;
  return [kind](Json& j, const std::string& body, RespondErrorInfo* error) {
    OnlineUserList r;
    CMeetingMgrRespondProcess::Instance().ParseOnlineUserList(body, &r, error, kind);
    j.Key("record");
    j.Begin();
    j.Envelope(r);
    OnlineUserListFields(j, r);
    j.End();
  };
}

// The table from parser name to closure. A new parser is added as an entry here, with the fields
// to print in the order wanted in the output.
const std::map<std::string, Printer>& Printers() {
  using P = CMeetingMgrRespondProcess;
  // Built on the first call and once only, even when threads race for it, as the language
  // guarantees for a local static. The slots behind FieldsOf are filled during that step and only
  // read later.
  static const std::map<std::string, Printer> printers = {
      {"Respond", Make<RespondInfo>(&P::ParseRespond, [](Json&, const RespondInfo&) {})},
      {"ProductInfo", Make<ProductInfo>(&P::ParseProductInfo, [](Json& j, const ProductInfo& r) {
         j.Field("productName", r.productName);
         j.Field("roomId", r.roomId);
       })},
      {"MobileAvailable", Make<MobileAvailable>(&P::ParseMobileAvailable,
                                                [](Json& j, const MobileAvailable& r) { j.Field("hadBind", r.hadBind); })},
      {"UserLevel", Make<UserLevel>(&P::ParseUserLevel, [](Json& j, const UserLevel& r) { j.Field("userLevel", r.userLevel); })},
      {"UserFunction", Make<UserFunction>(&P::ParseUserFunction,
                                          [](Json& j, const UserFunction& r) { j.Strings("userFunction", r.userFunction); })},
      {"RemindMessage", Make<RemindMessage>(&P::ParseRemindMessage, [](Json& j, const RemindMessage& r) {
         j.Field("remindInfo", r.remindInfo);
         j.Field("telephone", r.telephone);
       })},
      {"UserInfo", Make<UserInfo>(&P::ParseUserInfo, [](Json& j, const UserInfo& r) {
         j.Field("userName", r.userName);
         j.Field("password", r.password);
         j.Field("userLevel", r.userLevel);
         j.Field("userId", r.userId);
         j.Field("telephone", r.telephone);
         j.Field("mobile", r.mobile);
         j.Field("sex", r.sex);
         j.Field("email", r.email);
         j.Field("displayName", r.displayName);
         j.Field("companyId", r.companyId);
         j.Field("address", r.address);
         j.Field("depName", r.depName);
       })},
      {"BindInfo", Make<BindInfo>(&P::ParseBindInfo, [](Json& j, const BindInfo& r) {
         j.List("items", r.items, [&](const BindInfoItem& i) {
           j.Field("id", i.id);
           j.Field("bindType", i.bindType);
           j.Field("bindingValue", i.bindingValue);
           j.Field("thirdPartyToken", i.thirdPartyToken);
         });
       })},
      {"PaasAuthInfo", Make<PaasAuthInfo>(&P::ParsePaasAuthInfo, [](Json& j, const PaasAuthInfo& r) {
         j.Field("appId", r.appId);
         j.Field("token", r.token);
         j.Key("terminalInfo");
         j.Begin();
         // The group names come from the record and become keys of a nested object, where the
         // other entries here use fixed keys.
         for (const auto& [name, group] : r.terminalInfo) j.Field(name.c_str(), group);
         j.End();
       })},
      {"RoomList", Make<RoomList>(&P::ParseRoomList, [](Json& j, const RoomList& r) {
         j.List("roomList", r.roomList, [&](const RoomListItem& i) {
           j.Field("roomId", i.roomId);
           j.Field("nodeId", i.nodeId);
           j.Field("roomName", i.roomName);
           j.Field("curUserCount", i.curUserCount);
           j.Field("maxUserCount", i.maxUserCount);
           j.Field("userId", i.userId);
           j.Field("inviteCode", i.inviteCode);
         });
         j.Field("totalCount", r.totalCount);
       })},
      {"RoomSampleInfo", Make<RoomSampleInfo>(&P::ParseRoomSampleInfo, [](Json& j, const RoomSampleInfo& r) {
         j.Field("roomId", r.roomId);
         j.Field("companyId", r.companyId);
         j.Field("meetingType", r.meetingType);
         j.Field("roomName", r.roomName);
         j.Field("roomDesc", r.roomDesc);
       })},
      {"RoomDetailInfo", Make<RoomDetailInfo>(&P::ParseRoomDetailInfo, [](Json& j, const RoomDetailInfo& r) {
         j.Field("roomId", r.roomId);
         j.Field("roomName", r.roomName);
         j.Field("curUserCount", r.curUserCount);
         j.Field("maxUserCount", r.maxUserCount);
         j.Field("userId", r.userId);
         j.Field("verifyMode", r.verifyMode);
         j.Field("ifChairPwd", r.ifChairPwd);
         j.Field("ifRoomPwd", r.ifRoomPwd);
         j.Field("regUserAttendURL", r.regUserAttendURL);
         j.Field("nonRegUserAttendURL", r.nonRegUserAttendURL);
         j.Field("userRight", r.userRight);
       })},
      {"JoinMeetingInfo", Make<JoinMeetingInfo>(&P::ParseJoinMeetingInfo, [](Json& j, const JoinMeetingInfo& r) {
         j.List("items", r.items, [&](const JoinMeetingItem& i) {
           j.Field("id", i.id);
           j.Field("joinValue", i.joinValue);
           j.Field("roomName", i.roomName);
           j.Field("joinTime", i.joinTime);
         });
       })},
      {"ScheduleList", Make<ScheduleList>(&P::ParseScheduleList, [](Json& j, const ScheduleList& r) {
         j.List("scheduleList", r.scheduleList, [&](const ScheduleItem& i) {
           j.Field("roomId", i.roomId);
           j.Field("roomName", i.roomName);
           j.Field("hopeStartTime", i.hopeStartTime);
           j.Field("hopeEndTime", i.hopeEndTime);
           j.Field("inviteCode", i.inviteCode);
         });
         j.Field("recentDays", r.recentDays);
         j.Field("pageSize", r.pageSize);
         j.Field("totalRowsAmount", r.totalRowsAmount);
       })},
      {"InstantRoomDetailInfo", Make<InstantRoomDetailInfo>(&P::ParseInstantRoomDetailInfo,
                                                            [](Json& j, const InstantRoomDetailInfo& r) { InstantRoom(j, r); })},
      {"InstantRoomList", Make<InstantRoomList>(&P::ParseInstantRoomList, [](Json& j, const InstantRoomList& r) {
         // The same room fields as in InstantRoomDetailInfo, so a room prints alike in both
         // replies.
         j.List("roomList", r.roomList, [&](const InstantRoomItem& i) { InstantRoom(j, i); });
         j.Field("meetingType", r.meetingType);
       })},
      {"OnlineUserList1", OnlineUsers(1)},
      {"OnlineUserList2", OnlineUsers(2)},
      {"OnlineUserList4", OnlineUsers(4)},
      {"OnlineUserList8", OnlineUsers(8)},
      {"PageUserList", Make<PageUserList>(&P::ParsePageUserList, [](Json& j, const PageUserList& r) {
         j.Field("currentPage", r.currentPage);
         j.Field("pageSize", r.pageSize);
         j.Field("totalRowsAmount", r.totalRowsAmount);
         j.List("userList", r.userList, [&](const OnlineUserInfo& u) { OnlineUser(j, u); });
       })},
      {"GroupList", Make<GroupList>(&P::ParseGroupList, [](Json& j, const GroupList& r) {
         j.List("groupList", r.groupList, [&](const GroupItem& g) {
           j.Field("id", g.id);
           j.Field("name", g.name);
           j.Field("type", g.type);
           j.Field("userNum", g.userNum);
           // The size of the parsed list, next to the record's own userNum, so a difference
           // between the two shows. The users themselves are not printed.
           j.Field("userCount", uint32_t(g.userList.size()));
         });
       })},
      {"DeptList", Make<DeptList>(&P::ParseDeptList, [](Json& j, const DeptList& r) { Dept(j, r.root); })},
      {"LiveRoomInfo", Make<LiveRoomInfo>(&P::ParseLiveRoomInfo, [](Json& j, const LiveRoomInfo& r) {
         j.Field("id", r.id);
         j.Field("liveName", r.liveName);
         j.Field("status", r.status);
         j.Field("verifyMode", r.verifyMode);
         j.Field("companyId", r.companyId);
         j.Field("liveUri", r.liveUri);
         j.Field("anchorName", r.anchorName);
         j.Field("liveInfo", r.liveInfo);
         j.Field("startTime", r.startTime);
         j.Field("endTime", r.endTime);
         j.Field("confRoomId", r.confRoomId);
         j.Field("confRoomName", r.confRoomName);
         j.Field("depId", r.depId);
         j.Field("depName", r.depName);
         j.Field("isClientPush", r.isClientPush);
       })},
      {"LiveStatus", Make<LiveStatus>(&P::ParseLiveStatus, [](Json& j, const LiveStatus& r) {
         j.Field("liveRoomId", r.liveRoomId);
         j.Field("confRoomId", r.confRoomId);
         j.Field("liveNo", r.liveNo);
         j.Field("pushStatus", r.pushStatus);
         j.Field("activeTime", r.activeTime);
         j.Field("hasData", r.hasData);
         j.Field("isClientPush", r.isClientPush);
       })},
      {"LiveConfig", Make<LiveConfig>(&P::ParseLiveConfig, [](Json& j, const LiveConfig& r) {
         j.Field("videoCount", r.videoCount);
         j.Field("videoQuality", r.videoQuality);
         j.Field("videoWidth", r.videoWidth);
         j.Field("videoHeight", r.videoHeight);
         j.Field("videoKbps", r.videoKbps);
         // Both layouts have the same three fields, so they become nested objects, told apart by
         // their key.
         Layout(j, "videoLayoutConfig", r.videoLayoutConfig);
         Layout(j, "videoAndShareLayoutConfig", r.videoAndShareLayoutConfig);
       })},
      {"LivePushUrl", Make<LivePushUrl>(&P::ParseLivePushUrl, [](Json& j, const LivePushUrl& r) { j.Field("pushUrl", r.pushUrl); })},
      {"LiveProductInfo", Make<LiveProductInfo>(&P::ParseLiveProductInfo, [](Json& j, const LiveProductInfo& r) {
         j.Field("masterStatus", r.masterStatus);
         j.Field("dataFlow", r.dataFlow);
         j.Field("roomCount", r.roomCount);
         j.Field("clientRoomCount", r.clientRoomCount);
         j.Field("duration", r.duration);
       })},
      {"PageRecordFileList", Make<PageRecordFileList>(&P::ParsePageRecordFileList, [](Json& j, const PageRecordFileList& r) {
         j.Field("page", r.page);
         j.Field("pageSize", r.pageSize);
         j.Field("rowCount", r.rowCount);
         j.List("recordFileInfoList", r.recordFileInfoList, [&](const RecordFileInfo& f) {
           j.Field("rescId", f.rescId);
           j.Field("roomId", f.roomId);
           j.Field("roomName", f.roomName);
           j.Field("rescTitle", f.rescTitle);
           j.Field("rescPath", f.rescPath);
           j.Field("nickname", f.nickname);
           j.Field("deptName", f.deptName);
           j.Field("startTime", f.startTime);
           j.Field("endTime", f.endTime);
           j.Field("recordDuration", f.recordDuration);
           j.Field("videoType", f.videoType);
           j.Field("taskState", f.taskState);
           j.Field("videoDuration", f.videoDuration);
           j.Field("recordUserType", f.recordUserType);
           j.Field("shareId", f.shareId);
           j.Field("owner", f.owner);
         });
       })},
  };
  return printers;
}

}  // namespace

// The names come out sorted, as the table is a std::map, and each of them is accepted by
// PrintParsedReply, so a test can loop over all parsers.
std::vector<std::string> ReplyParserNames() {
  std::vector<std::string> names;
  for (const auto& entry : Printers()) names.push_back(entry.first);
  return names;
}

namespace {

// Adds the error part after the record, inside the outer object that the caller has open and
// closes afterwards.
void PrintError(Json& j, const RespondErrorInfo& error) {
  j.Key("error");
  j.Begin();
  j.Field("timeout", error.timeout);
  j.Field("curlCode", error.curlCode);
  j.Map("errInfo", error.errInfo);
  j.End();
}

}  // namespace

// False means an unknown parser name, and *json is then left as it was. A failed parse still
// returns true and shows in the printed text. For a known name json must not be null.
bool PrintParsedReply(const std::string& parser, const std::string& body, std::string* json) {
  const auto it = Printers().find(parser);
  if (it == Printers().end()) return false;
  Json j;
  RespondErrorInfo error;
  j.Begin();
  // The closure writes the whole record part, its key included; the iterator stays valid because
  // the table never changes once built.
  it->second(j, body, &error);
  PrintError(j, error);
  j.End();
  *json = j.Text();
  return true;
}

// Prints a record that was filled elsewhere in the same shape as PrintParsedReply. The record must
// be usable as a RespondInfo, since Envelope takes one.
template <class Record>
std::string PrintReplyRecord(const Record& record, const meetingmanager::RespondErrorInfo* error) {
  // Called only for its side effect: building the table fills the field printers. Without it, a
  // call made before any other use of the table would find an empty slot and print the envelope
  // alone.
  Printers();
  Json j;
  j.Begin();
  j.Key("record");
  j.Begin();
  j.Envelope(record);
  // A type with no entry in the table has an empty slot and prints just its code and message.
  if (FieldsOf<Record>()) FieldsOf<Record>()(j, record);
  j.End();
  // A null error prints as a default RespondErrorInfo, so the error part is present either way.
  PrintError(j, error ? *error : RespondErrorInfo{});
  j.End();
  return j.Text();
}

// The template's body is in this source file only, so other files can link just the instantiations
// listed here. A new record type needs a line below as well as its entry in Printers.
#define CORVA_PRINT_REPLY_RECORD(Record) \
  template std::string PrintReplyRecord(const Record&, const meetingmanager::RespondErrorInfo*);
CORVA_PRINT_REPLY_RECORD(RespondInfo)
CORVA_PRINT_REPLY_RECORD(ProductInfo)
CORVA_PRINT_REPLY_RECORD(MobileAvailable)
CORVA_PRINT_REPLY_RECORD(BindInfo)
CORVA_PRINT_REPLY_RECORD(UserLevel)
CORVA_PRINT_REPLY_RECORD(UserFunction)
CORVA_PRINT_REPLY_RECORD(RemindMessage)
CORVA_PRINT_REPLY_RECORD(UserInfo)
CORVA_PRINT_REPLY_RECORD(ScheduleList)
CORVA_PRINT_REPLY_RECORD(RoomList)
CORVA_PRINT_REPLY_RECORD(RoomDetailInfo)
CORVA_PRINT_REPLY_RECORD(RoomSampleInfo)
CORVA_PRINT_REPLY_RECORD(JoinMeetingInfo)
CORVA_PRINT_REPLY_RECORD(PaasAuthInfo)
CORVA_PRINT_REPLY_RECORD(InstantRoomDetailInfo)
CORVA_PRINT_REPLY_RECORD(InstantRoomList)
CORVA_PRINT_REPLY_RECORD(OnlineUserList)
CORVA_PRINT_REPLY_RECORD(GroupList)
CORVA_PRINT_REPLY_RECORD(DeptList)
CORVA_PRINT_REPLY_RECORD(PageUserList)
CORVA_PRINT_REPLY_RECORD(LiveRoomInfo)
CORVA_PRINT_REPLY_RECORD(LiveStatus)
CORVA_PRINT_REPLY_RECORD(LiveConfig)
CORVA_PRINT_REPLY_RECORD(LivePushUrl)
CORVA_PRINT_REPLY_RECORD(LiveProductInfo)
CORVA_PRINT_REPLY_RECORD(PageRecordFileList)
#undef CORVA_PRINT_REPLY_RECORD

}  // namespace testsupport
