#include "clientcommon/MeetingManager/CMeetingMgrRespondProcess.h"

#include <atomic>

#include "clientcommon/MeetingManager/CMeetingMgrDataContainer.h"
#include "clientcommon/MeetingManager/CMeetingMgrRequestProcess.h"
#include "clientcommon/MeetingManager/MeetingMgrLog.h"
#include "clientcommon/MeetingManager/ReplyValues.h"

namespace meetingmanager {

using reply::DateTimeSeconds;
using reply::GetDecimalString;
using reply::GetFloat;
using reply::GetInt;
using reply::GetString;
using reply::GetUint;
using reply::GetUint64;
using reply::GetWide;
using reply::Has;
using reply::Member;
using reply::ParseBody;
using reply::Value;
using reply::WideText;

const TerminalGroup kDefaultTerminalGroups[10] = {
    {"iOS", 2},  {"Android", 2}, {"TV", 1},    {"PC", 1},    {"MAC", 1},
    // The service's own terminals.
    {"RoomPanel", 3}, {"Linux", 1}, {"Web", 1}, {"Tablet", 1}, {"MeetingBox", 1},
};

namespace {

// The envelope of a parsed body: -1 unless it holds an int "resCode" and a string
// "resMessage" (resMessage then kept as it was).
void ReadEnvelope(const Value& document, RespondInfo* record) {
  int32_t code = 0;
  std::string message;
  if (!GetInt(document, "resCode", &code) || !GetString(document, "resMessage", &message)) {
    record->resCode = -1;
    return;
  }
  record->resCode = code;
  record->resMessage = std::move(message);
}

void AddItem(RespondErrorInfo* error, const std::string& key, const std::string& value) {
  error->errInfo.emplace(key, value);  // an existing key is kept
}

void ReadErrorItems(const Value& document, RespondErrorInfo* error) {
  if (!error || !document.IsObject()) return;
  const Value* items = Member(document, "ErrorInfo");
  if (items && items->IsObject()) {
    for (const auto& member : items->GetObject()) {
      if (member.value.IsString())
        AddItem(error, std::string(member.name.GetString(), member.name.GetStringLength()),
                std::string(member.value.GetString(), member.value.GetStringLength()));
    }
    return;
  }
  for (const char* name : {"error", "error_description", "error_uri"}) {
    std::string text;
    if (GetString(document, name, &text)) AddItem(error, name, text);
  }
  const Value* info = Member(document, "responseInfo");
  if (!info || !info->IsObject()) return;
  const struct {
    const char* member;
    const char* item;
  } kGrantItems[] = {{"code", "grant_code"}, {"loginErrorCount", "grant_error_count"}, {"waitTime", "grant_wait_time"}};
  for (const auto& grant : kGrantItems) {
    int32_t value = 0;
    if (GetInt(*info, grant.member, &value)) AddItem(error, grant.item, std::to_string(value));
  }
}

// The envelope check on the one parsed document.
bool Check(const Value& document, RespondInfo* record, RespondErrorInfo* error) {
  ReadEnvelope(document, record);
  if (record->resCode == 1) return true;
  if (Has(document, "ErrorInfo")) ReadErrorItems(document, error);
  return false;
}

// Parses the body and runs the envelope check; the document is what the parser reads.
bool Begin(const std::string& body, rapidjson::Document* document, RespondInfo* record, RespondErrorInfo* error) {
  ParseBody(body, document);
  return Check(*document, record, error);
}

// The "data" member of a reply that passed Begin; a reply without one failed (resCode -1).
const Value* DataOf(const Value& document, RespondInfo* record) {
  const Value* data = Member(document, "data");
  if (!data) record->resCode = -1;
  return data;
}

bool ReadInstantRoom(const Value& result, InstantRoomItem* item) {
  InstantRoomItem read;
  if (!result.IsObject() || !GetString(result, "meetingName", &read.meetingName) || !Has(result, "userInfos") ||
      !GetString(result, "inviteCode", &read.inviteCode))
    return false;
  uint32_t creator = 0, verify = 0, maxUsers = 0, templ = 0, room = 0;
  if (!GetUint(result, "creatorId", &creator) || !GetUint(result, "verifyMode", &verify) ||
      !GetUint(result, "maxUserCount", &maxUsers) || !GetUint(result, "meetingTemplate", &templ) ||
      !GetUint(result, "roomId", &room))
    return false;
  read.creatorId = int32_t(creator);
  read.verifyMode = int32_t(verify);
  read.maxUserCount = int32_t(maxUsers);
  read.meetingTemplate = int32_t(templ);
  read.roomId = int32_t(room);
  if (GetString(result, "createTime", &read.createTimeText))
    read.createTime = int32_t(uint32_t(uint64_t(DateTimeSeconds(read.createTimeText))));
  const Value* users = Member(result, "userInfos");
  if (users->IsArray()) {
    for (const Value& element : users->GetArray()) {
      InstantRoomUser user;
      std::string name, display;
      uint32_t id = 0;
      if (!element.IsObject() || !GetString(element, "displayName", &display) || !GetUint(element, "userId", &id) ||
          !GetString(element, "userName", &name))
        continue;
      user.userId = int32_t(id);
      user.userName = WideText(name);
      user.displayName = WideText(display);
      read.userInfos.push_back(std::move(user));
    }
  }
  *item = std::move(read);
  return true;
}

bool ReadOnlineUser(const Value& element, uint32_t kind, bool withDept, OnlineUserInfo* user) {
  std::string name, display;
  int32_t id = 0, dept = 0;
  if (!element.IsObject() || !GetString(element, "displayName", &display) || !GetInt(element, "userId", &id) ||
      !GetString(element, "userName", &name))
    return false;
  if (withDept && !GetInt(element, "depId", &dept)) return false;
  user->userId = uint32_t(id);
  user->deptId = withDept ? dept : 0;
  uint32_t sorting = 0;
  user->sortId = GetUint(element, "sorting", &sorting) ? int32_t(sorting) : 0;
  user->name = WideText(name);
  user->nickname = WideText(display);
  user->type = kind;
  return true;
}

bool ReadDeptFields(const Value& json, DeptNode* node) {
  int32_t id = 0, parent = 0;
  std::wstring name;
  if (!json.IsObject() || !GetInt(json, "depId", &id) || !GetWide(json, "depName", &name) ||
      !GetInt(json, "parentDepId", &parent))
    return false;
  node->depId = id;
  node->depName = std::move(name);
  node->parentDepId = parent;
  return true;
}

// How many nodes the given arrays of children hold, their descendants included.
size_t CountDeptNodes(const Value& children) {
  size_t count = 0;
  std::vector<const Value*> arrays{&children};
  while (!arrays.empty()) {
    const Value* array = arrays.back();
    arrays.pop_back();
    for (const Value& child : array->GetArray()) {
      ++count;
      const Value* below = Member(child, "subDepartments");
      if (below && below->IsArray()) arrays.push_back(below);
    }
  }
  return count;
}

// The tree under the root, read with a stack of its own; levels past kMaxDeptDepth are
// dropped. Answers the number of nodes dropped at the cut.
size_t ReadDeptTree(const Value& rootJson, DeptNode* root) {
  struct Pending {
    const Value* json;
    DeptNode* node;
    int depth;
  };
  size_t dropped = 0;
  std::vector<Pending> pending{{&rootJson, root, 1}};
  while (!pending.empty()) {
    const Pending at = pending.back();
    pending.pop_back();
    const Value* children = Member(*at.json, "subDepartments");
    if (!children || !children->IsArray() || children->Empty()) continue;
    if (at.depth >= kMaxDeptDepth) {
      dropped += CountDeptNodes(*children);
      continue;
    }
    // Sized once, so the children's addresses stay put while they wait on the stack.
    at.node->subDepartments.resize(children->Size());
    for (rapidjson::SizeType i = 0; i < children->Size(); ++i) {
      const Value& child = (*children)[i];
      DeptNode* node = &at.node->subDepartments[i];
      if (ReadDeptFields(child, node)) pending.push_back({&child, node, at.depth + 1});
    }
  }
  return dropped;
}

void ReadLayout(const Value& layoutConfig, const char* name, LiveLayoutConfig* layout) {
  const Value* group = Member(layoutConfig, name);
  if (!group || !group->IsObject()) return;
  GetInt(*group, "layout", &layout->layout);
  GetInt(*group, "direction", &layout->direction);
  GetInt(*group, "position", &layout->position);
}

}  // namespace

CMeetingMgrRespondProcess& CMeetingMgrRespondProcess::Instance() {
  static CMeetingMgrRespondProcess instance;
  return instance;
}

bool CMeetingMgrRespondProcess::CheckRespond(const std::string& body, RespondInfo* record, RespondErrorInfo* error) {
  rapidjson::Document document;
  return Begin(body, &document, record, error);
}

void CMeetingMgrRespondProcess::ParseRespondInfo(const std::string& body, RespondInfo* record) {
  rapidjson::Document document;
  ParseBody(body, &document);
  ReadEnvelope(document, record);
}

void CMeetingMgrRespondProcess::ParseErrorInfo(const std::string& body, RespondErrorInfo* error) {
  rapidjson::Document document;
  if (ParseBody(body, &document)) ReadErrorItems(document, error);
}

void CMeetingMgrRespondProcess::ParseTokenInfo(const std::string& body, RespondTokenInfo* record) {
  rapidjson::Document document;
  RespondTokenInfo read;
  if (ParseBody(body, &document) && document.IsObject() && GetString(document, "access_token", &read.access_token) &&
      GetString(document, "token_type", &read.token_type) && reply::GetInt64(document, "expires_in", &read.expires_in) &&
      GetString(document, "refresh_token", &read.refresh_token)) {
    *record = std::move(read);
    return;
  }
  record->refresh_token.clear();
}

namespace {

std::atomic<void (*)()> g_tokenStoredHook{nullptr};

// Stores a token reply as the account unless a logout came after its request went out;
// false when it was dropped.
bool StoreToken(const RespondTokenInfo& token) {
  CMeetingMgrTokenManager& tokens = CMeetingMgrTokenManager::GetInstance();
  int32_t before = None;
  // The account and the state change in one hold, so a logout cannot fall between them.
  const bool stored = CMeetingMgrDataContainer::GetInstance().SetAccountOfGeneration(
      token, CurrentReplyGeneration(), [&] {
        before = tokens.GetTokenState();
        tokens.SetTokenState(Valid);
      });
  if (!stored) {
    MgrLog("CMeetingMgrRespondProcess", "token reply after a logout: not stored.\n");
    return false;
  }
  if (auto hook = g_tokenStoredHook.load()) hook();
  CMeetingMgrRequestProcess::GetInstance().OnTokenStored();
  if (before == Requested) CMeetingMgrRequestProcess::GetInstance().PostProcess();
  return true;
}

}  // namespace

void CMeetingMgrRespondProcess::SetTokenStoredHookForTest(void (*hook)()) { g_tokenStoredHook.store(hook); }

bool CMeetingMgrRespondProcess::ParseAccessUser(const std::string& body, bool* result, RespondErrorInfo* error) {
  RespondTokenInfo token;
  ParseTokenInfo(body, &token);
  if (!token.refresh_token.empty() && StoreToken(token)) {
    *result = true;
    return true;
  }
  ParseErrorInfo(body, error);
  *result = false;
  return false;
}

bool CMeetingMgrRespondProcess::ParseRefreshToken(const std::string& body, RespondTokenInfo* record,
                                                   RespondErrorInfo* error) {
  ParseTokenInfo(body, record);
  if (record->refresh_token.empty()) {
    ParseErrorInfo(body, error);
    return false;
  }
  // A refresh answered after a logout is understood, only not stored.
  StoreToken(*record);
  return true;
}

bool CMeetingMgrRespondProcess::ParseRespond(const std::string& body, RespondInfo* record, RespondErrorInfo* error) {
  CheckRespond(body, record, error);
  return true;
}

bool CMeetingMgrRespondProcess::ParseProductInfo(const std::string& body, ProductInfo* record, RespondErrorInfo* error) {
  rapidjson::Document d;
  if (!Begin(body, &d, record, error)) return true;
  std::string name;
  int32_t room = 0;
  if (!GetString(d, "productName", &name) || !GetInt(d, "roomId", &room)) {
    record->resCode = -1;
    return true;
  }
  record->productName = std::move(name);
  record->roomId = room;
  return true;
}

bool CMeetingMgrRespondProcess::ParseMobileAvailable(const std::string& body, MobileAvailable* record,
                                                     RespondErrorInfo* error) {
  rapidjson::Document d;
  record->hadBind = Begin(body, &d, record, error);
  return true;
}

bool CMeetingMgrRespondProcess::ParseUserLevel(const std::string& body, UserLevel* record, RespondErrorInfo* error) {
  rapidjson::Document d;
  if (!Begin(body, &d, record, error)) return true;
  int32_t level = 0;
  record->userLevel = GetDecimalString(d, "userLevel", &level) ? uint8_t(level & 0xFF) : 0xFF;
  return true;
}

bool CMeetingMgrRespondProcess::ParseUserFunction(const std::string& body, UserFunction* record,
                                                  RespondErrorInfo* error) {
  rapidjson::Document d;
  record->userFunction.clear();
  if (!Begin(body, &d, record, error)) return true;
  const Value* result = Member(d, "result");
  if (!result || !result->IsArray()) return true;
  for (const Value& element : result->GetArray())
    if (element.IsString()) record->userFunction.emplace_back(element.GetString(), element.GetStringLength());
  return true;
}

bool CMeetingMgrRespondProcess::ParseRemindMessage(const std::string& body, RemindMessage* record,
                                                   RespondErrorInfo* error) {
  rapidjson::Document d;
  if (!Begin(body, &d, record, error)) return true;
  GetString(d, "remindInfo", &record->remindInfo);
  GetString(d, "telephone", &record->telephone);
  return true;
}

bool CMeetingMgrRespondProcess::ParseUserInfo(const std::string& body, UserInfo* record, RespondErrorInfo* error) {
  rapidjson::Document d;
  if (!Begin(body, &d, record, error)) return true;
  const Value* info = Member(d, "userInfo");
  if (!info) return true;
  UserInfo read;
  if (!info->IsObject() || !GetString(*info, "userName", &read.userName) ||
      !GetString(*info, "userLevel", &read.userLevel) || !GetInt(*info, "userId", &read.userId) ||
      !GetString(*info, "sex", &read.sex) || !GetString(*info, "displayName", &read.displayName) ||
      !GetString(*info, "depName", &read.depName)) {
    record->resCode = -1;
    return true;
  }
  GetString(*info, "password", &read.password);
  GetString(*info, "telephone", &read.telephone);
  GetString(*info, "mobile", &read.mobile);
  GetString(*info, "address", &read.address);
  GetString(*info, "email", &read.email);
  GetInt(*info, "companyId", &read.companyId);
  static_cast<RespondInfo&>(read) = *record;
  *record = std::move(read);
  return true;
}

bool CMeetingMgrRespondProcess::ParseBindInfo(const std::string& body, BindInfo* record, RespondErrorInfo* error) {
  rapidjson::Document d;
  if (!Begin(body, &d, record, error)) return true;
  const Value* items = Member(d, "items");
  if (!items || !items->IsArray()) return true;
  for (const Value& element : items->GetArray()) {
    BindInfoItem item;
    int32_t type = 0;
    if (!element.IsObject() || !GetString(element, "bindingValue", &item.bindingValue) ||
        !GetInt(element, "id", &item.id) || !GetInt(element, "type", &type))
      continue;
    GetInt(element, "bindType", &item.bindType);
    GetString(element, "thirdPartyToken", &item.thirdPartyToken);
    record->items.push_back(std::move(item));
  }
  return true;
}

bool CMeetingMgrRespondProcess::ParsePaasAuthInfo(const std::string& body, PaasAuthInfo* record,
                                                  RespondErrorInfo* error) {
  rapidjson::Document d;
  if (!Begin(body, &d, record, error)) return true;
  const Value* result = Member(d, "result");
  if (!result) return true;
  std::string appId, token;
  if (!result->IsObject() || !GetString(*result, "appId", &appId) || !GetString(*result, "token", &token)) {
    record->resCode = -1;
    return true;
  }
  record->appId = std::move(appId);
  record->token = std::move(token);
  for (const TerminalGroup& terminal : kDefaultTerminalGroups) record->terminalInfo[terminal.name] = terminal.group;
  const Value* groups = Member(*result, "exclusionGroup");
  if (groups && groups->IsObject()) {
    for (const auto& member : groups->GetObject())
      if (member.value.IsInt())
        record->terminalInfo[std::string(member.name.GetString(), member.name.GetStringLength())] = member.value.GetInt();
  }
  return true;
}

bool CMeetingMgrRespondProcess::ParseRoomList(const std::string& body, RoomList* record, RespondErrorInfo* error) {
  rapidjson::Document d;
  if (!Begin(body, &d, record, error)) return true;
  int32_t total = 0;
  if (!Has(d, "roomList") || !GetInt(d, "totalCount", &total)) {
    record->resCode = -1;
    return true;
  }
  record->totalCount = total;
  const Value& rooms = *Member(d, "roomList");
  if (!rooms.IsArray()) return true;
  for (const Value& element : rooms.GetArray()) {
    RoomListItem item;
    if (!GetInt(element, "curUserCount", &item.curUserCount) || !GetInt(element, "maxUserCount", &item.maxUserCount) ||
        !GetInt(element, "roomId", &item.roomId) || !GetString(element, "inviteCode", &item.inviteCode) ||
        !GetString(element, "roomName", &item.roomName))
      continue;
    GetInt(element, "userId", &item.userId);
    GetString(element, "nodeId", &item.nodeId);
    record->roomList.push_back(std::move(item));
  }
  return true;
}

bool CMeetingMgrRespondProcess::ParseRoomSampleInfo(const std::string& body, RoomSampleInfo* record,
                                                    RespondErrorInfo* error) {
  rapidjson::Document d;
  if (!Begin(body, &d, record, error)) return true;
  const Value* info = Member(d, "roomInfo");
  if (!info) {
    record->resCode = -1;
    return true;
  }
  int32_t room = 0;
  if (!GetInt(*info, "roomId", &room)) return true;
  record->roomId = room;
  record->companyId = 0;
  record->meetingType = 0;
  GetInt(*info, "companyId", &record->companyId);
  GetString(*info, "roomName", &record->roomName);
  GetString(*info, "roomDesc", &record->roomDesc);
  GetInt(*info, "meetingType", &record->meetingType);
  return true;
}

bool CMeetingMgrRespondProcess::ParseRoomDetailInfo(const std::string& body, RoomDetailInfo* record,
                                                    RespondErrorInfo* error) {
  rapidjson::Document d;
  if (!Begin(body, &d, record, error)) return true;
  const Value* info = Member(d, "roomInfo");
  if (!info) {
    record->resCode = -1;
    MgrTrace("JSON :%s.\n", body.c_str());
    return true;
  }
  if (!info->IsObject()) return true;
  RoomDetailInfo read;
  if (!GetInt(*info, "roomId", &read.roomId) || !GetString(*info, "roomName", &read.roomName) ||
      !GetInt(*info, "curUserCount", &read.curUserCount) || !GetInt(*info, "maxUserCount", &read.maxUserCount) ||
      !GetDecimalString(*info, "verifyMode", &read.verifyMode) ||
      !GetDecimalString(*info, "ifChairPwd", &read.ifChairPwd) ||
      !GetDecimalString(*info, "ifRoomPwd", &read.ifRoomPwd) || !GetString(*info, "userRight", &read.userRight)) {
    record->resCode = -1;
    return true;
  }
  GetString(*info, "regUserAttendURL", &read.regUserAttendURL);
  GetString(*info, "nonRegUserAttendURL", &read.nonRegUserAttendURL);
  // A decimal string, as its neighbours verifyMode, ifChairPwd and ifRoomPwd.
  GetDecimalString(*info, "userId", &read.userId);
  static_cast<RespondInfo&>(read) = *record;
  *record = std::move(read);
  return true;
}

bool CMeetingMgrRespondProcess::ParseJoinMeetingInfo(const std::string& body, JoinMeetingInfo* record,
                                                     RespondErrorInfo* error) {
  rapidjson::Document d;
  if (!Begin(body, &d, record, error)) return true;
  const Value* result = Member(d, "result");
  if (!result || !result->IsArray()) return true;
  for (const Value& element : result->GetArray()) {
    JoinMeetingItem item;
    if (!GetInt(element, "id", &item.id) || !GetString(element, "roomName", &item.roomName) ||
        !GetString(element, "joinValue", &item.joinValue) || !GetString(element, "joinTime", &item.joinTime))
      continue;
    record->items.push_back(std::move(item));
  }
  return true;
}

bool CMeetingMgrRespondProcess::ParseScheduleList(const std::string& body, ScheduleList* record,
                                                  RespondErrorInfo* error) {
  rapidjson::Document d;
  if (!Begin(body, &d, record, error)) return true;
  const Value* result = Member(d, "result");
  if (!result) {
    record->resCode = -1;
    return true;
  }
  uint32_t days = 0, size = 0, total = 0;
  if (!Has(*result, "items") || !GetUint(*result, "recentDays", &days) || !GetUint(*result, "pageSize", &size) ||
      !GetUint(*result, "totalRowsAmount", &total))
    return true;
  record->recentDays = int32_t(days);
  record->pageSize = int32_t(size);
  record->totalRowsAmount = int32_t(total);
  const Value& items = *Member(*result, "items");
  if (!items.IsArray()) return true;
  for (const Value& element : items.GetArray()) {
    ScheduleItem item;
    std::string start, end;
    if (!GetInt(element, "roomId", &item.roomId) || !GetString(element, "roomName", &item.roomName) ||
        !GetString(element, "hopeStartTime", &start) || !GetString(element, "hopeEndTime", &end) ||
        !GetString(element, "inviteCode", &item.inviteCode))
      continue;
    item.hopeStartTime = DateTimeSeconds(start);
    item.hopeEndTime = DateTimeSeconds(end);
    record->scheduleList.push_back(std::move(item));
  }
  return true;
}

bool CMeetingMgrRespondProcess::ParseInstantRoomDetailInfo(const std::string& body, InstantRoomDetailInfo* record,
                                                           RespondErrorInfo* error) {
  rapidjson::Document d;
  if (!Begin(body, &d, record, error)) return true;
  const Value* result = Member(d, "result");
  if (!result) return true;
  if (!ReadInstantRoom(*result, record)) record->resCode = -1;
  return true;
}

bool CMeetingMgrRespondProcess::ParseInstantRoomList(const std::string& body, InstantRoomList* record,
                                                     RespondErrorInfo* error) {
  rapidjson::Document d;
  if (!Begin(body, &d, record, error)) return true;
  const Value* result = Member(d, "result");
  if (!result) {
    record->resCode = -1;
    return true;
  }
  const Value* list = nullptr;
  int32_t type = 0;
  record->meetingType = 1;
  if (result->IsArray()) {
    list = result;
  } else if (Has(*result, "items") && GetInt(*result, "meetingType", &type)) {
    record->meetingType = type;
    list = Member(*result, "items");
  }
  if (!list || !list->IsArray()) return true;
  // Each element by the rules of a single meeting, read from the same document.
  for (const Value& element : list->GetArray()) {
    InstantRoomItem item;
    if (ReadInstantRoom(element, &item)) record->roomList.push_back(std::move(item));
  }
  return true;
}

bool CMeetingMgrRespondProcess::ParseOnlineUserList(const std::string& body, OnlineUserList* record,
                                                    RespondErrorInfo* error, uint32_t kind) {
  rapidjson::Document d;
  if (!Begin(body, &d, record, error)) return true;
  const Value* result = Member(d, "result");
  if (!result) return true;
  if (!result->IsArray()) {
    record->resCode = -1;
    return true;
  }
  for (const Value& element : result->GetArray()) {
    OnlineUserInfo user;
    if (ReadOnlineUser(element, kind, false, &user)) record->userList.push_back(std::move(user));
  }
  return true;
}

bool CMeetingMgrRespondProcess::ParsePageUserList(const std::string& body, PageUserList* record,
                                                  RespondErrorInfo* error) {
  rapidjson::Document d;
  if (!Begin(body, &d, record, error)) return true;
  const Value* result = Member(d, "result");
  int32_t page = 0, size = 0, total = 0;
  if (!result || !GetInt(*result, "currentPage", &page) || !Has(*result, "items") ||
      !GetInt(*result, "pageSize", &size) || !GetInt(*result, "totalRowsAmount", &total)) {
    record->resCode = -1;
    return true;
  }
  record->currentPage = page;
  record->pageSize = size;
  record->totalRowsAmount = total;
  const Value& items = *Member(*result, "items");
  if (!items.IsArray()) return true;
  record->userList.reserve(items.Size());
  for (const Value& element : items.GetArray()) {
    OnlineUserInfo user;
    if (ReadOnlineUser(element, USER_LIST_COMPANY_PAGE, true, &user)) record->userList.push_back(std::move(user));
  }
  return true;
}

bool CMeetingMgrRespondProcess::ParseGroupList(const std::string& body, GroupList* record, RespondErrorInfo* error) {
  rapidjson::Document d;
  if (!Begin(body, &d, record, error)) return true;
  const Value* result = Member(d, "result");
  if (!result) return true;
  if (!result->IsArray()) {
    record->resCode = -1;
    return true;
  }
  for (const Value& element : result->GetArray()) {
    GroupItem item;
    std::string type;
    if (!element.IsObject() || !GetWide(element, "name", &item.name) || !GetInt(element, "id", &item.id) ||
        !GetString(element, "type", &type))
      continue;
    item.type = type == "Collection" ? 0 : type == "Group" ? 1 : type == "External" ? 2 : -1;
    GetInt(element, "userNum", &item.userNum);
    record->groupList.push_back(std::move(item));
  }
  return true;
}

bool CMeetingMgrRespondProcess::ParseDeptList(const std::string& body, DeptList* record, RespondErrorInfo* error) {
  rapidjson::Document d;
  if (!Begin(body, &d, record, error)) return true;
  const Value* result = Member(d, "result");
  if (!result) return true;
  DeptNode root;
  if (!ReadDeptFields(*result, &root)) {
    record->resCode = -1;
    return true;
  }
  const size_t dropped = ReadDeptTree(*result, &root);
  if (dropped)
    MgrLog("CMeetingMgrRespondProcess", "ParseDeptList: department tree deeper than %d levels, %zu nodes dropped.\n",
           kMaxDeptDepth, dropped);
  record->root = std::move(root);
  return true;
}

bool CMeetingMgrRespondProcess::ParseLiveRoomInfo(const std::string& body, LiveRoomInfo* record,
                                                  RespondErrorInfo* error) {
  rapidjson::Document d;
  if (!Begin(body, &d, record, error)) return true;
  const Value* data = DataOf(d, record);
  if (!data) return true;
  const Value* room = Member(*data, "liveRoom");
  if (!room || !room->IsObject()) return true;
  GetInt(*room, "id", &record->id);
  GetString(*room, "liveName", &record->liveName);
  GetInt(*room, "status", &record->status);
  GetInt(*room, "verifyMode", &record->verifyMode);
  GetInt(*room, "companyId", &record->companyId);
  GetString(*room, "liveUri", &record->liveUri);
  GetString(*room, "anchorName", &record->anchorName);
  GetString(*room, "liveInfo", &record->liveInfo);
  GetUint64(*room, "startTime", &record->startTime);
  GetUint64(*room, "endTime", &record->endTime);
  GetInt(*room, "confRoomId", &record->confRoomId);
  GetString(*room, "confRoomName", &record->confRoomName);
  GetInt(*room, "depId", &record->depId);
  GetString(*room, "depName", &record->depName);
  std::string push;
  record->isClientPush = GetString(*room, "pushStreamType", &push) && push == "CLIENT";
  return true;
}

bool CMeetingMgrRespondProcess::ParseLiveStatus(const std::string& body, LiveStatus* record, RespondErrorInfo* error) {
  rapidjson::Document d;
  if (!Begin(body, &d, record, error)) return true;
  const Value* data = DataOf(d, record);
  if (!data) return true;
  record->hasData = data->IsObject();
  if (!record->hasData) return true;
  GetInt(*data, "liveRoomId", &record->liveRoomId);
  GetInt(*data, "confRoomId", &record->confRoomId);
  GetString(*data, "liveNo", &record->liveNo);
  GetInt(*data, "pushStatus", &record->pushStatus);
  GetUint64(*data, "activeTime", &record->activeTime);
  std::string push;
  record->isClientPush = GetString(*data, "pushStreamType", &push) && push == "CLIENT";
  return true;
}

bool CMeetingMgrRespondProcess::ParseLiveConfig(const std::string& body, LiveConfig* record, RespondErrorInfo* error) {
  rapidjson::Document d;
  if (!Begin(body, &d, record, error)) return true;
  const Value* data = DataOf(d, record);
  if (!data) return true;
  if (!data->IsObject()) return true;
  GetInt(*data, "videoCount", &record->videoCount);
  GetInt(*data, "videoQuality", &record->videoQuality);
  GetInt(*data, "videoWidth", &record->videoWidth);
  GetInt(*data, "videoHeight", &record->videoHeight);
  GetFloat(*data, "videoKbps", &record->videoKbps);
  const Value* layout = Member(*data, "layoutConfig");
  if (!layout || !layout->IsObject()) return true;
  ReadLayout(*layout, "videoAndShareLayoutConfig", &record->videoAndShareLayoutConfig);
  ReadLayout(*layout, "videoLayoutConfig", &record->videoLayoutConfig);
  return true;
}

bool CMeetingMgrRespondProcess::ParseLivePushUrl(const std::string& body, LivePushUrl* record,
                                                 RespondErrorInfo* error) {
  rapidjson::Document d;
  if (!Begin(body, &d, record, error)) return true;
  GetString(d, "data", &record->pushUrl);
  return true;
}

bool CMeetingMgrRespondProcess::ParseLiveProductInfo(const std::string& body, LiveProductInfo* record,
                                                     RespondErrorInfo* error) {
  rapidjson::Document d;
  if (!Begin(body, &d, record, error)) return true;
  const Value* data = DataOf(d, record);
  if (!data) return true;
  if (!data->IsObject()) return true;
  GetInt(*data, "masterStatus", &record->masterStatus);
  GetUint64(*data, "dataFlow", &record->dataFlow);
  GetInt(*data, "roomCount", &record->roomCount);
  GetInt(*data, "clientRoomCount", &record->clientRoomCount);
  GetUint64(*data, "duration", &record->duration);
  return true;
}

bool CMeetingMgrRespondProcess::ParsePageRecordFileList(const std::string& body, PageRecordFileList* record,
                                                        RespondErrorInfo* error) {
  rapidjson::Document d;
  if (!Begin(body, &d, record, error)) return true;
  const Value* result = Member(d, "result");
  int32_t page = 0, size = 0, rows = 0;
  if (!result || !GetInt(*result, "page", &page) || !Has(*result, "rescList") || !GetInt(*result, "pageSize", &size) ||
      !GetInt(*result, "rowCount", &rows)) {
    record->resCode = -1;
    return true;
  }
  record->page = page;
  record->pageSize = size;
  record->rowCount = rows;
  const Value& files = *Member(*result, "rescList");
  if (!files.IsArray()) return true;
  for (const Value& element : files.GetArray()) {
    RecordFileInfo file;
    int32_t id = 0;
    if (!element.IsObject() || !GetInt(element, "rescId", &id)) continue;
    file.rescId = uint32_t(id);
    GetInt(element, "roomId", &file.roomId);
    GetWide(element, "roomName", &file.roomName);
    GetWide(element, "rescTitle", &file.rescTitle);
    GetWide(element, "rescPath", &file.rescPath);
    GetWide(element, "nickname", &file.nickname);
    GetWide(element, "deptName", &file.deptName);
    GetWide(element, "startTime", &file.startTime);
    GetWide(element, "endTime", &file.endTime);
    GetWide(element, "recordDuration", &file.recordDuration);
    GetInt(element, "videoType", &file.videoType);
    GetInt(element, "taskState", &file.taskState);
    GetInt(element, "vedioDuration", &file.videoDuration);
    GetInt(element, "recordUserType", &file.recordUserType);
    GetInt(element, "shareId", &file.shareId);
    GetInt(element, "fromUserId", &file.owner);
    record->recordFileInfoList.push_back(std::move(file));
  }
  return true;
}

}  // namespace meetingmanager
