#pragma once
// The process-wide owner of the permission helpers and of the operate-rights requests
// that wait for the server's answer. Helpers are rebuilt on every permission or role
// change (resetAdaptor); callers always fetch the current ones. The adaptor made by the
// last rebuild also answers the foundation's permission-name questions.
//
// Threads: main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ui/bridges/permissions/PermissionHelpers.h"
#include "ui/foundation/models/ChatFileRightsObjects.h"

class MeetingRoomStateAdaptor;

class RolePermissionManager final {
 public:
  static RolePermissionManager& shared();

  const std::shared_ptr<RolePermissionEngineAdaptor>& adaptor() const { return m_adaptor; }
  // Null until the engine had its role tables at a rebuild.
  std::shared_ptr<AudioPermissionHelper> audioHelper() const { return m_audio; }
  std::shared_ptr<VideoPermissionHelper> videoHelper() const { return m_video; }
  std::shared_ptr<PresenterPermissionHelper> presenterHelper() const { return m_presenter; }
  std::shared_ptr<LayoutPermissionHelper> layoutHelper() const { return m_layout; }
  std::shared_ptr<ParticipantPermissionHelper> participantHelper() const { return m_participant; }
  std::shared_ptr<LocalPermissionHelper> localHelper() const { return m_local; }
  std::shared_ptr<ChatPermissionHelper> chatHelper() const { return m_chat; }

  // A new adaptor and, when the engine has its role tables, one new helper of each kind.
  void resetAdaptor();
  // resetAdaptor, then "KQ<name>Notify" on the default centre.
  void postNotifyWithPermission(const std::string& name);
  // resetAdaptor, then kNotificationPermissionChange.
  void postPermissionChangeNotify();

  // The meeting adaptor the requests go out through (the newest one installs itself).
  void setMeetingRoomAdaptor(const std::shared_ptr<MeetingRoomStateAdaptor>& adaptor) { m_meetingRoom = adaptor; }
  // Requests kept at most: a room that never answers cannot grow the queue without end;
  // the oldest request is dropped first, without its block running.
  static constexpr size_t kMaxPendingOperateRights = 256;
  // Sends the four numbers to the room and queues the request until its answer.
  void requestOperateRights(int32_t operate, int32_t rights, int32_t userId, int32_t rightsIndex,
                            OperateRightsDataObj::Callback callback);
  // Runs, newest first, every waiting request with the answer's rights and operate,
  // with success for result 0, and drops it from the queue.
  void OnOperateRightsWithResult(int64_t result, const std::shared_ptr<OperateRightsDataObj>& answer);
  size_t pendingOperateRights() const { return m_operateRights.size(); }
  // Forgets the waiting requests (a new meeting).
  void clearOperateRights() { m_operateRights.clear(); }

 private:
  RolePermissionManager() = default;

  std::shared_ptr<RolePermissionEngineAdaptor> m_adaptor;
  std::shared_ptr<AudioPermissionHelper> m_audio;
  std::shared_ptr<VideoPermissionHelper> m_video;
  std::shared_ptr<PresenterPermissionHelper> m_presenter;
  std::shared_ptr<LayoutPermissionHelper> m_layout;
  std::shared_ptr<ParticipantPermissionHelper> m_participant;
  std::shared_ptr<LocalPermissionHelper> m_local;
  std::shared_ptr<ChatPermissionHelper> m_chat;
  std::weak_ptr<MeetingRoomStateAdaptor> m_meetingRoom;
  std::vector<std::shared_ptr<OperateRightsDataObj>> m_operateRights;  // oldest first
};
