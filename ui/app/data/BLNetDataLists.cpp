// Rooms, schedules, instant meetings and recorded files: the paged lists and the
// one-request lists of BLNetDataRequest.
#include "ui/app/data/BLNetDataRequest.h"
#include "ui/app/data/BLNetDataSteps.h"
#include "ui/app/models/InstantRoomObjects.h"
#include "ui/app/models/RecordFileObjects.h"
#include "ui/app/models/RoomObjects.h"
#include "ui/app/models/ScheduleObjects.h"

using Steps = BLNetDataRequestSteps;

namespace {

void Succeed(const BLNetCall& call, const Id& result, const BLNetSuccessBlock& success) {
  BLNetDataRequest::netCallBackHandle(call, result, nullptr, BLNetDataRequest::kOutcomeCode, success, nullptr);
}

void Fail(const BLNetCall& call, const BLNetFailedBlock& failed) {
  BLNetDataRequest::netCallBackHandle(call, nullptr, nullptr, BLNetDataRequest::kOutcomeCode, nullptr, failed);
}
}  // namespace

void BLNetDataRequest::loadRoosWithattributeMaker(BLAttributeMaker maker, BLNetSuccessBlock success,
                                                  BLNetFailedBlock failed) {
  Steps::createTable(Steps::table("BLDBTableRooms"), TagRoomInfoObj());
  BLNetCall call = netBeforeHandle(maker, "loadRoosWithattributeMaker", success, failed);
  if (!call.isContinue()) return;
  shared().m_allRooms->removeAllObjects();
  Steps::loadRoomsWithPage(1, std::move(call), std::move(success), std::move(failed));
}

void BLNetDataRequestSteps::loadRoomsWithPage(int page, BLNetCall call, BLNetSuccessBlock success,
                                              BLNetFailedBlock failed) {
  front()->queryAllMeetingRoomWithCount(
      BLNetDataRequest::kRoomPageSize, page,
      [page, call, success, failed](NSInteger, const std::shared_ptr<TagRoomListObj>& reply) {
        auto& rooms = self().m_allRooms;
        if (!reply || reply->rep->nCode != Steps::kReplySuccess) return Fail(call, failed);
        rooms->addObjectsFromArray(*reply->roomList);
        if (shouldAskNextPage("rooms", page, BLNetDataRequest::kRoomPageSize, rooms->count(), reply->totalCount,
                              reply->roomList->count()))
          return loadRoomsWithPage(page + 1, call, success, failed);
        // The list is the caller's only while its callback runs.
        Succeed(call, rooms, success);
        rooms->removeAllObjects();
      });
}

void BLNetDataRequest::loadMeetingScheduleRoomsWithRecentDays(int32_t days, BLAttributeMaker maker,
                                                              BLNetSuccessBlock success, BLNetFailedBlock failed) {
  BLNetCall call = netBeforeHandle(maker, "loadMeetingScheduleRoomsWithRecentDays", success, failed);
  if (!call.isContinue()) return;
  Steps::loadScheduleWithPage(1, days, nullptr, std::move(call), std::move(success), std::move(failed));
}

void BLNetDataRequestSteps::loadScheduleWithPage(int page, int32_t days, std::shared_ptr<TagScheduleListObj> result,
                                                 BLNetCall call, BLNetSuccessBlock success, BLNetFailedBlock failed) {
  front()->queryScheduleListWithSearchOptionKey(
      "", days, page, BLNetDataRequest::kSchedulePageSize,
      [page, days, result, call, success, failed](NSInteger, const std::shared_ptr<TagScheduleListObj>& reply) mutable {
        if (!reply || reply->rep->nCode != Steps::kReplySuccess) return Fail(call, failed);
        if (!result) result = reply;
        else result->scheduleList->addObjectsFromArray(*reply->scheduleList);
        if (shouldAskNextPage("schedules", page, BLNetDataRequest::kSchedulePageSize, result->scheduleList->count(),
                              result->totalCount, reply->scheduleList->count()))
          return loadScheduleWithPage(page + 1, days, result, call, success, failed);
        Succeed(call, result, success);
      });
}

void BLNetDataRequest::loadInstantMeetingRoomsWithMeetingType(uint64_t meetingType, BLAttributeMaker maker,
                                                              BLNetSuccessBlock success, BLNetFailedBlock failed) {
  // One request state per type: the call records (type 1) reload on every invitation and
  // must not take over a running instant meeting load (type 2) and its time-out.
  BLNetCall call = netBeforeHandle(maker, "loadInstantMeetingRoomsWithMeetingType" + std::to_string(meetingType),
                                   success, failed);
  if (!call.isContinue()) return;
  Steps::front()->queryAllInstantMeeting(
      meetingType, [call, success, failed](NSInteger, const std::shared_ptr<TagInstantRoomListObj>& reply) {
        if (!reply || reply->rep->nCode != Steps::kReplySuccess) return Fail(call, failed);
        Succeed(call, reply, success);
      });
}

void BLNetDataRequest::loadAllRecordFileList(BLAttributeMaker maker, BLNetSuccessBlock success,
                                             BLNetFailedBlock failed) {
  Steps::loadAllRecordFiles(false, "loadAllRecordFileList", std::move(maker), std::move(success), std::move(failed));
}

void BLNetDataRequest::loadAllShareRecordFileList(BLAttributeMaker maker, BLNetSuccessBlock success,
                                                  BLNetFailedBlock failed) {
  Steps::loadAllRecordFiles(true, "loadAllShareRecordFileList", std::move(maker), std::move(success),
                            std::move(failed));
}

void BLNetDataRequestSteps::loadAllRecordFiles(bool sharedFiles, const char* key, BLAttributeMaker maker,
                                               BLNetSuccessBlock success, BLNetFailedBlock failed) {
  BLNetCall call = BLNetDataRequest::netBeforeHandle(maker, key, success, failed);
  if (!call.isContinue()) return;
  loadRecordFilesWithPage(sharedFiles, 1, NSMutableArray::make(), std::move(call), std::move(success),
                          std::move(failed));
}

void BLNetDataRequestSteps::loadRecordFilesWithPage(bool sharedFiles, int page, std::shared_ptr<NSMutableArray> results,
                                                    BLNetCall call, BLNetSuccessBlock success,
                                                    BLNetFailedBlock failed) {
  auto onPage = [sharedFiles, page, results, call, success,
                 failed](NSInteger, const std::shared_ptr<TagPageRecordFileListObj>& reply) {
    if (!reply || reply->rep->nCode != Steps::kReplySuccess) return Fail(call, failed);
    results->addObjectsFromArray(*reply->recordFileInfoList);
    if (shouldAskNextPage(sharedFiles ? "shared record files" : "record files", page, reply->pageSize,
                          results->count(), reply->totalRowsAmount, reply->recordFileInfoList->count()))
      return loadRecordFilesWithPage(sharedFiles, page + 1, results, call, success, failed);
    Succeed(call, results, success);
    post(sharedFiles ? kBLNetShareFileListChangeNotifi : kBLNetFileListChangeNotifi);
  };
  if (sharedFiles) front()->queryRecordShareFile(page, std::move(onPage));
  else front()->queryRecordFile(page, std::move(onPage));
}

void BLNetDataRequest::loadShareRecordFileList(BLAttributeMaker maker, BLNetSuccessBlock success,
                                               BLNetFailedBlock failed) {
  BLNetCall call = netBeforeHandle(maker, "loadShareRecordFileList", success, failed);
  if (!call.isContinue()) return;
  Steps::front()->queryRecordShareFile(
      100, [call, success, failed](NSInteger task, const std::shared_ptr<TagPageRecordFileListObj>& reply) {
        if (!reply) return Fail(call, failed);
        // A failed reply is reported at once rather than left to the time-out.
        if (!netCallBackHandle(call, reply->recordFileInfoList, reply->rep, task, success, failed)) return;
        Steps::post(kBLNetFileListChangeNotifi);
      });
}
