/*
 * Turns a reply body into a model in two steps: a parser fills a plain record, then a converter
 * fills the model from it. One table maps each kind to a function that does both, and the lookup
 * and the list of kinds both read that table, so an entry added there shows up in each.
 */
#include "tests/support/FrontModelReaders.h"

#include <functional>
#include <map>
#include <memory>

#include "clientcommon/MeetingManager/CMeetingMgrRespondProcess.h"
#include "ui/app/front/FrontConversions.h"

namespace testsupport {

namespace {

namespace mm = meetingmanager;
using P = mm::CMeetingMgrRespondProcess;
using Reader = std::function<Id(const std::string&)>;

// Record is deduced from both function pointers, so pairing a parser with the converter of another
// record does not compile.
template <class Record, class Model>
Reader Reading(bool (P::*parse)(const std::string&, Record*, mm::RespondErrorInfo*),
               bool (*convert)(const Record&, Model*)) {
  return [parse, convert](const std::string& body) -> Id {
    Record record;
    // Filled by the parser but not passed on. The converter's answer alone decides between a model
    // and nil.
    mm::RespondErrorInfo error;
    (P::Instance().*parse)(body, &record, &error);
    auto model = std::make_shared<Model>();
    model->finishInit();
    return convert(record, model.get()) ? model : nullptr;
  };
}

const std::map<std::string, Reader>& Readers() {
  // Built on the first call and kept for the life of the process.
  static const std::map<std::string, Reader> readers = {
      {"RespondInfo", Reading(&P::ParseRespond, ConvertRespondInfo)},
      {"ErrorInfo",
       [](const std::string& body) -> Id {
         // Written out because here the error is converted and the record is dropped, the reverse
         // of Reading.
         mm::RespondInfo record;
         mm::RespondErrorInfo error;
         P::Instance().CheckRespond(body, &record, &error);
         auto model = std::make_shared<TagRespondErrorInfoObj>();
         return ConvertRespondErrorInfo(error, model.get()) ? model : nullptr;
       }},
      {"DeptList", Reading(&P::ParseDeptList, ConvertDeptList)},
      {"GroupList", Reading(&P::ParseGroupList, ConvertGroupList)},
      {"InstantRoomDetailInfo", Reading(&P::ParseInstantRoomDetailInfo, ConvertInstantRoomDetailInfo)},
      {"InstantRoomList", Reading(&P::ParseInstantRoomList, ConvertInstantRoomList)},
      {"JoinMeetingInfo", Reading(&P::ParseJoinMeetingInfo, ConvertJoinMeetingInfo)},
      {"OnlineUserList",
       [](const std::string& body) -> Id {
         mm::OnlineUserList record;
         mm::RespondErrorInfo error;
         // The extra list-type argument does not fit the parser signature Reading takes, hence a
         // reader of its own.
         P::Instance().ParseOnlineUserList(body, &record, &error, mm::USER_LIST_DEPT_USERS);
         auto model = std::make_shared<TagOnlineUserListObj>();
         return ConvertOnlineUserList(record, model.get()) ? model : nullptr;
       }},
      {"PaasAuthInfo", Reading(&P::ParsePaasAuthInfo, ConvertPaasAuthInfo)},
      {"PageRecordFileList", Reading(&P::ParsePageRecordFileList, ConvertPageRecordFileList)},
      {"PageUserList", Reading(&P::ParsePageUserList, ConvertPageUserList)},
      {"RoomList", Reading(&P::ParseRoomList, ConvertRoomList)},
      {"RoomSampleInfo", Reading(&P::ParseRoomSampleInfo, ConvertRoomSampleInfo)},
      {"ScheduleList", Reading(&P::ParseScheduleList, ConvertScheduleList)},
      {"UserFunction", Reading(&P::ParseUserFunction, ConvertUserFunction)},
      {"UserInfo", Reading(&P::ParseUserInfo, ConvertUserInfo)},
      {"MobileAvailable", Reading(&P::ParseMobileAvailable, ConvertMobileAvailable)},
  };
  return readers;
}

}  // namespace

std::vector<std::string> FrontModelKinds() {
  std::vector<std::string> kinds;
  // The map is ordered by key, so the kinds come out sorted, from "DeptList" to "UserInfo", and
  // stay in the same order from run to run.
  for (const auto& [kind, reader] : Readers()) kinds.push_back(kind);
  return kinds;
}

Id ReadFrontModel(const std::string& kind, const std::string& body) {
  auto found = Readers().find(kind);
  // nil has a second cause besides an unknown kind: a converter that returned false. Kinds are
  // matched exactly, including case.
  return found == Readers().end() ? nullptr : found->second(body);
}

}  // namespace testsupport
