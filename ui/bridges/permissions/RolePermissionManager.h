#pragma once
// The process-wide hub of the meeting's permissions: the helpers every control asks,
// rebuilt on every permission or role change (resetAdaptor), the notifications that make
// the controls ask again, and the queue of operate-rights requests (layout, screen, media,
// whiteboard) waiting for the room server's answer. Callers always fetch the current
// helpers. The adaptor made by the last rebuild also answers the foundation's
// permission-name questions.
//
// A reply answers every waiting request of its kind (rights and operate), newest first;
// an apply is granted only to the user the reply names as the holder. The queue holds at
// most kMaxPendingOperateRights requests and is emptied when the room is left
// (kNotificationExitRoom); a request dropped either way is answered NO once, with no reply.
//
// Threads: main thread only; completions run synchronously inside the calls that answer.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/NSValue.h"
#include "ui/bridges/permissions/PermissionHelpers.h"
#include "ui/foundation/models/ChatFileRightsObjects.h"

class RolePermissionManager final {
 public:
  // operate values of OperateRightsDataObj.
  static constexpr int32_t kRelease = 0;
  static constexpr int32_t kApply = 1;
  static constexpr int32_t kQuery = 4;
  // rights value of the layout of the video area.
  static constexpr int32_t kLayoutRights = 1;
  static constexpr size_t kMaxPendingOperateRights = 64;

  static RolePermissionManager& shared();

  const std::shared_ptr<RolePermissionEngineAdaptor>& adaptor() const { return m_adaptor; }
  // The engine's roles and permission tree at the last successful rebuild; nil before.
  const std::shared_ptr<NSMutableArray>& roleInfoList() const { return m_roleInfoList; }
  const std::shared_ptr<NSMutableDictionary>& permissionInfoMap() const { return m_permissionInfoMap; }
  // Null until the engine had its role tables at a rebuild.
  std::shared_ptr<AudioPermissionHelper> audioHelper() const { return m_audio; }
  std::shared_ptr<VideoPermissionHelper> videoHelper() const { return m_video; }
  std::shared_ptr<PresenterPermissionHelper> presenterHelper() const { return m_presenter; }
  std::shared_ptr<SharePermissionHelper> shareHelper() const { return m_share; }
  std::shared_ptr<LayoutPermissionHelper> layoutHelper() const { return m_layout; }
  std::shared_ptr<ChatPermissionHelper> chatHelper() const { return m_chat; }
  std::shared_ptr<ParticipantPermissionHelper> participantHelper() const { return m_participant; }
  std::shared_ptr<LocalPermissionHelper> localHelper() const { return m_local; }
  std::shared_ptr<InvitationPermissionHelper> invitationHelper() const { return m_invitation; }

  // The local user holds the layout rights and lays the video area out for everyone.
  bool isCanAutoLayout = false;
  // The local user is handing the host role back (set and cleared by the meeting window).
  bool isGiveHost = false;

  // isCanAutoLayout cleared, then resetAdaptor.
  bool reset();
  // A new adaptor; when the engine has its role tables, new lists and nine new helpers
  // (true). Otherwise a log line, and the lists and helpers stay as they were (false).
  bool resetAdaptor();
  // resetAdaptor, then "KQ<name>Notify" on the default centre.
  void postNotifyWithPermission(const std::string& name);
  // resetAdaptor, then kNotificationPermissionChange.
  void postPermissionChangeNotify();

  // Queues the request and sends it through the meeting window's in-meeting adaptor
  // (nothing is sent without one).
  void requestOperateRights(int32_t operate, int32_t rights, int32_t userId, int32_t rightsIndex,
                            OperateRightsDataObj::Callback callback);
  // The share rights, then the layout rights unless someone holds them; the completion
  // runs once, always with the reply to the share request.
  void sharedWithLayoutRights(int32_t operate, int32_t rights, int32_t userId, int32_t rightsIndex,
                              OperateRightsDataObj::Callback callback);
  // The server's reply (result 0 success): layout rights, a host hand-back, then the
  // waiting requests of its kind.
  void OnOperateRightsWithResult(int64_t result, const std::shared_ptr<OperateRightsDataObj>& reply);
  // For a reply about the layout rights: whether the local user holds them.
  void isCanBoardcastVideo(const OperateRightsDataObj& reply);

  // The waiting requests, oldest first.
  const std::vector<std::shared_ptr<OperateRightsDataObj>>& operateRights() const { return m_operateRights; }
  // Answers every waiting request NO and empties the queue.
  void clearOperateRights();

 private:
  RolePermissionManager();

  std::shared_ptr<RolePermissionEngineAdaptor> m_adaptor;
  std::shared_ptr<NSMutableArray> m_roleInfoList;
  std::shared_ptr<NSMutableDictionary> m_permissionInfoMap;
  std::shared_ptr<AudioPermissionHelper> m_audio;
  std::shared_ptr<VideoPermissionHelper> m_video;
  std::shared_ptr<PresenterPermissionHelper> m_presenter;
  std::shared_ptr<SharePermissionHelper> m_share;
  std::shared_ptr<LayoutPermissionHelper> m_layout;
  std::shared_ptr<ChatPermissionHelper> m_chat;
  std::shared_ptr<ParticipantPermissionHelper> m_participant;
  std::shared_ptr<LocalPermissionHelper> m_local;
  std::shared_ptr<InvitationPermissionHelper> m_invitation;
  std::vector<std::shared_ptr<OperateRightsDataObj>> m_operateRights;  // oldest first
  Id m_exitObserver;
};
