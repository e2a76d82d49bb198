/*
 * Copies the front manager's meetingmanager records into the model objects the UI works with, and
 * for product logs copies a model back into a record. Converters write into strings, lists and
 * reply info that the target already owns, so a target must be initialised first; a null one gives
 * false. List converters build an element per record through AppendConverted, and FillRep carries
 * over the reply's code and message. Some lists are emptied before filling while others are only
 * added to, which matters when a target is used twice.
 */
#include "ui/app/front/FrontConversions.h"

#include <memory>

namespace mm = meetingmanager;

// Empty text is handed on like any other. The result says only that there was a target, and the
// null check lets converters pass a field's get() without testing it first.
bool StdStringToNSStringIfNotEmpty(std::string_view text, NSMutableString* target) {
  if (!target) return false;
  StdStringToNSString(text, target);
  return true;
}

// Replaces the array's contents, unlike the number conversions in the other direction below, which
// append.
bool UIntVectorToNSArray(const std::vector<uint32_t>& values, NSMutableArray* array) {
  if (!array) return false;
  array->removeAllObjects();
  for (uint32_t value : values) array->addObject(NSNumber::numberWithInteger(value));
  return true;
}

bool StdStringListToMutableArray(const std::vector<std::string>& texts, NSMutableArray* array) {
  return StdStringListToNSArray(texts, array);
}

namespace {

template <class Int>
bool AppendIntegers(const NSArray* array, std::vector<Int>& values) {
  // A null array returns false and leaves the vector as it was; an empty one returns true.
  if (!array) return false;
  // Appends after whatever the vector holds and skips items that are not numbers: 7, a string and
  // 9 add just 7 and 9. Callers can't rely on matching positions between the array and the vector.
  for (const Id& item : array->items())
    if (auto number = ns_cast<NSNumber>(item)) values.push_back(static_cast<Int>(number->integerValue()));
  return true;
}

}  // namespace

bool NSNumberArrayToIntVector(const NSArray* array, std::vector<int32_t>& values) {
  return AppendIntegers(array, values);
}

// The vector's element type picks the overload. A stored -1 arrives here as 4294967295, while the
// signed overload keeps it as -1.
bool NSNumberArrayToIntVector(const NSArray* array, std::vector<uint32_t>& values) {
  return AppendIntegers(array, values);
}

// Empty text, or text that can't be converted, sets the target to an empty string, so a reused
// object keeps no earlier name. Both cases still return true.
bool WideStringToMutableString(const std::wstring& text, NSMutableString* target) {
  if (!target) return false;
  // The whole text: a fixed buffer would cut long names inside a character.
  if (text.empty() || !WStringToNSString(text, target)) target->setString(std::string_view());
  return true;
}

namespace {

// Makes one list element with init, fills it and appends it.
template <class Model, class Record, class Convert>
void AppendConverted(const Record& record, NSMutableArray& list, Convert convert) {
  auto element = std::make_shared<Model>();
  // Has to come before convert, which writes through the element's nested strings, lists and reply
  // info.
  element->finishInit();
  convert(record, element.get());
  // Appended whatever convert returned, so the list grows by one element per record, in the
  // record's order.
  list.addObject(std::move(element));
}

// Takes the reply records themselves, since each can be passed as a RespondInfo. A target without
// a rep is skipped quietly, and the callers go on with their own fields.
bool FillRep(const mm::RespondInfo& from, const RespondRef& rep) { return ConvertRespondInfo(from, rep.get()); }

// Counts the node itself and then everything below it. A root with two children, one of which has
// a child of its own, gives 1 + 1 + 2 = 4. The smallest result is 1, for a lone root.
int64_t CountDepartments(const mm::DeptNode& node) {
  int64_t count = 1;
  for (const mm::DeptNode& child : node.subDepartments) count += CountDepartments(child);
  return count;
}

}  // namespace

bool ConvertRespondInfo(const mm::RespondInfo& from, TagRespondInfoObj* to) {
  if (!to) return false;
  // Copied unchanged, because the UI's reply handler compares nCode with kReplySuccess (1) to
  // choose between success and failure.
  to->nCode = from.resCode;
  StdStringToNSStringIfNotEmpty(from.resMessage, to->strMessage.get());
  return true;
}

bool ConvertRespondErrorInfo(const mm::RespondErrorInfo& from, TagRespondErrorInfoObj* to) {
  if (!to) return false;
  to->curlCode = from.curlCode;
  // Emptied first, so details of an earlier error don't mix with this one.
  to->errInfo->removeAllObjects();
  for (const auto& [name, value] : from.errInfo) {
    // Each entry needs its own pair of strings, because both are handed over to the dictionary.
    auto key = NSMutableString::make();
    auto text = NSMutableString::make();
    StdStringToNSStringIfNotEmpty(name, key.get());
    StdStringToNSStringIfNotEmpty(value, text.get());
    to->errInfo->setObject(std::move(text), std::move(key));
  }
  return true;
}

// The account fields are narrow strings, whereas contact, department and recorded file names
// arrive as wide ones; hence the two string helpers.
bool ConvertUserInfo(const mm::UserInfo& from, TagUserInfoObj* to) {
  if (!to) return false;
  to->userId = from.userId;
  to->companyId = from.companyId;
  FillRep(from, to->rep);
  StdStringToNSStringIfNotEmpty(from.userName, to->userName.get());
  StdStringToNSStringIfNotEmpty(from.password, to->userPwd.get());
  StdStringToNSStringIfNotEmpty(from.userLevel, to->userLevel.get());
  StdStringToNSStringIfNotEmpty(from.telephone, to->telephone.get());
  StdStringToNSStringIfNotEmpty(from.mobile, to->mobile.get());
  StdStringToNSStringIfNotEmpty(from.sex, to->sex.get());
  StdStringToNSStringIfNotEmpty(from.email, to->email.get());
  StdStringToNSStringIfNotEmpty(from.displayName, to->displayName.get());
  StdStringToNSStringIfNotEmpty(from.address, to->address.get());
  StdStringToNSStringIfNotEmpty(from.depName, to->depName.get());
  return true;
}

bool ConvertPaasAuthInfo(const mm::PaasAuthInfo& from, TagPaasAuthInfoObj* to) {
  if (!to) return false;
  FillRep(from, to->rep);
  StdStringToNSStringIfNotEmpty(from.appId, to->appId.get());
  StdStringToNSStringIfNotEmpty(from.token, to->token.get());
  // Entries are set into the existing dictionary: a name that comes again is replaced, and other
  // names already there stay.
  for (const auto& [name, value] : from.terminalInfo)
    to->terminalInfo->setObject(NSNumber::numberWithInteger(static_cast<uint32_t>(value)), NSMutableString::make(name));
  return true;
}

bool ConvertRoomSampleInfo(const mm::RoomSampleInfo& from, TagRoomSampleInfoObj* to) {
  if (!to) return false;
  to->roomId = from.roomId;
  to->companyId = from.companyId;
  to->meetingType = static_cast<uint64_t>(from.meetingType);
  FillRep(from, to->rep);
  StdStringToNSStringIfNotEmpty(from.roomName, to->roomName.get());
  StdStringToNSStringIfNotEmpty(from.roomDesc, to->roomDesc.get());
  return true;
}

bool ConvertRoomList(const mm::RoomList& from, TagRoomListObj* to) {
  if (!to) return false;
  // Copied, not counted, because a reply may hold a single page: 100 rooms here can go with a
  // total of 250. Paging compares what has arrived with this total.
  to->totalCount = from.totalCount;
  FillRep(from, to->rep);
  // Cleared before filling, so converting into the same object again leaves just the latest
  // reply's rooms.
  to->roomList->removeAllObjects();
  for (const mm::RoomListItem& room : from.roomList)
    AppendConverted<TagRoomInfoObj>(room, *to->roomList, [](const mm::RoomListItem& r, TagRoomInfoObj* info) {
      info->roomId = r.roomId;
      info->curUserCount = r.curUserCount;
      info->maxUserCount = r.maxUserCount;
      info->userID = r.userId;
      StdStringToNSStringIfNotEmpty(r.inviteCode, info->inviteCode.get());
      StdStringToNSStringIfNotEmpty(r.roomName, info->roomName.get());
    });
  return true;
}

bool ConvertDeptNode(const mm::DeptNode& from, TagDeptNodeObj* to) {
  // The node's values live in a separate data object; without it nothing is written, and the
  // children are not visited either.
  if (!to || !to->data) return false;
  to->data->deptID = from.depId;
  to->data->parentID = from.parentDepId;
  WideStringToMutableString(from.depName, to->data->name.get());
  // Calls itself for each child through AppendConverted, so the whole tree is copied depth first
  // with siblings in their original order. Children are added to those already present, so the
  // target should be a fresh node.
  for (const mm::DeptNode& child : from.subDepartments) AppendConverted<TagDeptNodeObj>(child, *to->children, ConvertDeptNode);
  return true;
}

bool ConvertDeptList(const mm::DeptList& from, TagDeptListObj* to) {
  if (!to) return false;
  // The reply carries the tree only: its departments are counted, its users are not.
  to->totalCount = CountDepartments(from.root);
  FillRep(from, to->rep);
  // The total and the reply info are already set at this point, so false means that just the tree
  // could not be filled.
  return ConvertDeptNode(from.root, to->root.get());
}

// Shared by the plain user list and the paged one, so a field added here reaches both.
bool ConvertOnlineUserInfo(const mm::OnlineUserInfo& from, TagOnlineUserInfoObj* to) {
  if (!to) return false;
  to->userID = from.userId;
  to->deptID = from.deptId;
  to->sortID = from.sortId;
  to->type = from.type;
  to->status = static_cast<uint64_t>(from.status);
  WideStringToMutableString(from.name, to->name.get());
  WideStringToMutableString(from.nickname, to->nickname.get());
  WideStringToMutableString(from.depName, to->depName.get());
  return true;
}

bool ConvertOnlineUserList(const mm::OnlineUserList& from, TagOnlineUserListObj* to) {
  if (!to) return false;
  FillRep(from, to->rep);
  // The list is not cleared first; converting into the same target again adds the users after the
  // earlier ones.
  for (const mm::OnlineUserInfo& user : from.userList)
    AppendConverted<TagOnlineUserInfoObj>(user, *to->userList, ConvertOnlineUserInfo);
  return true;
}

bool ConvertPageUserList(const mm::PageUserList& from, TagPageUserListObj* to) {
  if (!to) return false;
  to->currentPage = from.currentPage;
  to->pageSize = from.pageSize;
  // Counts the rows of the whole query, while userList below holds those of this page.
  to->totalRowsAmount = from.totalRowsAmount;
  FillRep(from, to->rep);
  for (const mm::OnlineUserInfo& user : from.userList)
    AppendConverted<TagOnlineUserInfoObj>(user, *to->userList, ConvertOnlineUserInfo);
  return true;
}

bool ConvertGroupList(const mm::GroupList& from, TagGroupListObj* to) {
  if (!to) return false;
  // Taken from the list itself, so it always equals the number of groups in this reply, unlike the
  // paged lists, which copy a total.
  to->totalCount = static_cast<int64_t>(from.groupList.size());
  FillRep(from, to->rep);
  for (const mm::GroupItem& group : from.groupList)
    AppendConverted<TagGroupInfoObj>(group, *to->groupList, [](const mm::GroupItem& g, TagGroupInfoObj* info) {
      info->groupID = g.id;
      // A negative type would wrap, -1 becoming 18446744073709551615; casting it back to a signed
      // 64-bit integer gives -1 again.
      info->type = static_cast<uint64_t>(static_cast<int64_t>(g.type));
      // Comes from the record's own userNum, not from the ids below, so the two need not agree.
      info->count = g.userNum;
      WideStringToMutableString(g.name, info->name.get());
      // Members are stored as bare ids in number objects, not as user models.
      for (uint32_t id : g.userList) info->userList->addObject(NSNumber::numberWithInteger(id));
    });
  return true;
}

// Fills the room part for both the list and the detail reply, so it leaves reply info to its
// callers.
bool ConvertInstantRoomInfo(const mm::InstantRoomItem& from, TagInstantRoomInfoObj* to) {
  if (!to) return false;
  to->creatorID = from.creatorId;
  to->verifyMode = static_cast<uint64_t>(from.verifyMode);
  to->maxUserCount = from.maxUserCount;
  to->meetingTemplate = from.meetingTemplate;
  to->createTime = from.createTime;
  StdStringToNSStringIfNotEmpty(from.meetingName, to->name.get());
  StdStringToNSStringIfNotEmpty(from.inviteCode, to->inviteCode.get());
  // Users are added to the existing userInfoList, which a fresh target starts out with.
  for (const mm::InstantRoomUser& user : from.userInfos)
    AppendConverted<TagInstantUserInfoObj>(user, *to->userInfoList,
                                           [](const mm::InstantRoomUser& u, TagInstantUserInfoObj* info) {
                                             info->userID = u.userId;
                                             WideStringToMutableString(u.userName, info->name.get());
                                             WideStringToMutableString(u.displayName, info->nickName.get());
                                           });
  return true;
}

bool ConvertInstantRoomDetailInfo(const mm::InstantRoomDetailInfo& from, TagInstantRoomDetailInfoObj* to) {
  if (!to) return false;
  FillRep(from, to->rep);
  // The detail record can be passed as an InstantRoomItem, so the same field copying serves it.
  // The result is false when the target has no roomInfo, though its reply info is filled by then.
  return ConvertInstantRoomInfo(from, to->roomInfo.get());
}

bool ConvertInstantRoomList(const mm::InstantRoomList& from, TagInstantRoomListObj* to) {
  if (!to) return false;
  // The number of rooms in this reply, as with the groups.
  to->totalCount = static_cast<int64_t>(from.roomList.size());
  FillRep(from, to->rep);
  for (const mm::InstantRoomItem& room : from.roomList)
    AppendConverted<TagInstantRoomInfoObj>(room, *to->roomList, ConvertInstantRoomInfo);
  return true;
}

bool ConvertMobileAvailable(const mm::MobileAvailable& from, TagMobileAvailableObj* to) {
  if (!to) return false;
  // The model keeps the flag as a number, 1 for bound and 0 for not bound.
  to->hadBind = from.hadBind ? 1 : 0;
  FillRep(from, to->rep);
  return true;
}

bool ConvertUserFunction(const mm::UserFunction& from, TagUserFunctionObj* to) {
  if (!to) return false;
  FillRep(from, to->rep);
  // Reply info is filled before this, so a false result concerns the function list alone.
  return StdStringListToMutableArray(from.userFunction, to->userFunction.get());
}

bool ConvertScheduleList(const mm::ScheduleList& from, TagScheduleListObj* to) {
  if (!to) return false;
  to->recentDays = from.recentDays;
  to->pageSize = from.pageSize;
  // The record's row total goes under the name totalCount here, while the paged user and file
  // lists call it totalRowsAmount.
  to->totalCount = from.totalRowsAmount;
  FillRep(from, to->rep);
  for (const mm::ScheduleItem& item : from.scheduleList)
    AppendConverted<TagScheduleInfoObj>(item, *to->scheduleList, [](const mm::ScheduleItem& s, TagScheduleInfoObj* info) {
      info->roomId = s.roomId;
      // The start and end times are copied as they come, with no conversion of unit or time zone.
      info->hopeStartTime = s.hopeStartTime;
      info->hopeEndTime = s.hopeEndTime;
      StdStringToNSStringIfNotEmpty(s.roomName, info->roomName.get());
      StdStringToNSStringIfNotEmpty(s.inviteCode, info->inviteCode.get());
    });
  return true;
}

bool ConvertPageRecordFileList(const mm::PageRecordFileList& from, TagPageRecordFileListObj* to) {
  if (!to) return false;
  // The names differ on the two sides: page becomes currentPage and rowCount becomes
  // totalRowsAmount. With a pageSize of 20 and a rowCount of 45, the files span three pages.
  to->currentPage = from.page;
  to->pageSize = from.pageSize;
  to->totalRowsAmount = from.rowCount;
  FillRep(from, to->rep);
  for (const mm::RecordFileInfo& file : from.recordFileInfoList)
    AppendConverted<TagRecordFileInfoObj>(file, *to->recordFileInfoList,
                                          [](const mm::RecordFileInfo& f, TagRecordFileInfoObj* info) {
                                            info->rescId = f.rescId;
                                            info->roomId = f.roomId;
                                            WideStringToMutableString(f.roomName, info->roomName.get());
                                            WideStringToMutableString(f.rescTitle, info->rescTitle.get());
                                            WideStringToMutableString(f.rescPath, info->rescPath.get());
                                            WideStringToMutableString(f.nickname, info->nickname.get());
                                            WideStringToMutableString(f.deptName, info->deptName.get());
                                            // Start, end and recordDuration are texts and are not
                                            // parsed; videoDuration further down is copied
                                            // separately as its own field.
                                            WideStringToMutableString(f.startTime, info->startTime.get());
                                            WideStringToMutableString(f.endTime, info->endTime.get());
                                            WideStringToMutableString(f.recordDuration, info->recordDuration.get());
                                            info->videoType = f.videoType;
                                            info->taskState = f.taskState;
                                            info->videoDuration = f.videoDuration;
                                            info->recordUserType = f.recordUserType;
                                            info->shareId = f.shareId;
                                            info->owner = f.owner;
                                          });
  return true;
}

bool ConvertJoinMeetingInfo(const mm::JoinMeetingInfo& from, TagJoinMeetingInfoObj* to) {
  if (!to) return false;
  FillRep(from, to->rep);
  for (const mm::JoinMeetingItem& item : from.items)
    AppendConverted<TagJoinMeetingRecordObj>(item, *to->joinMeetingRecordList,
                                             [](const mm::JoinMeetingItem& j, TagJoinMeetingRecordObj* record) {
                                               // The record's id is stored as recordId.
                                               record->recordId = j.id;
                                               StdStringToNSStringIfNotEmpty(j.joinValue, record->joinValue.get());
                                               StdStringToNSStringIfNotEmpty(j.roomName, record->roomName.get());
                                               StdStringToNSStringIfNotEmpty(j.joinTime, record->joinTime.get());
                                             });
  return true;
}

// Goes the opposite way, from model to record. The record is a reference, so the model is what may
// be null, and then the record is left untouched.
bool ConvertProductLogParam(const TagProductLogParamObj* from, mm::ProductLogParam& to) {
  if (!from) return false;
  // The three numbers are narrowed to 32 bits, so they must fit in an int32_t to arrive unchanged.
  to.userId = static_cast<int32_t>(from->userId);
  to.roomId = static_cast<int32_t>(from->roomId);
  to.logType = static_cast<int32_t>(from->logType);
  NSStringToStdString(from->userName.get(), to.userName);
  NSStringToStdString(from->productName.get(), to.productName);
  NSStringToStdString(from->productVersion.get(), to.productVersion);
  NSStringToStdString(from->devId.get(), to.devId);
  NSStringToStdString(from->displayName.get(), to.displayName);
  NSStringToStdString(from->downloadUrl.get(), to.downloadUrl);
  NSStringToStdString(from->logName.get(), to.logName);
  NSStringToStdString(from->createTime.get(), to.createTime);
  return true;
}
