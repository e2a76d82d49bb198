/*
 * Combines single engine checks into answers that need several steps or several areas. The
 * broadcast answers chain a helper's own checks with &&, so the first refusal ends the questions,
 * and ThreeWay turns the outcome into 0, 1 or 2. Answers that span areas fetch the other helper
 * from RolePermissionManager at each call and test it for null first.
 */
#include "ui/bridges/permissions/PermissionHelpers.h"

#include "ui/bridges/permissions/RolePermissionManager.h"

namespace {

// 0 unless the area may broadcast at all; then 1 direct, 2 after applying.
int ThreeWay(bool allowed, bool direct) { return !allowed ? 0 : direct ? 1 : 2; }

// Fetched at each call rather than kept; callers must test the result for null.
std::shared_ptr<AudioPermissionHelper> Audio() { return RolePermissionManager::shared().audioHelper(); }
std::shared_ptr<VideoPermissionHelper> Video() { return RolePermissionManager::shared().videoHelper(); }

std::vector<Id> Types(std::initializer_list<long long> types) {
  std::vector<Id> numbers;
  for (long long type : types) numbers.push_back(NSNumber::numberWithInteger(type));
  return numbers;
}

}  // namespace

// With types 1, 2 and 4 granted, type 5 decides between 1 and 2. With 4 refused the answer is 0
// even if 5 is granted.
int AudioPermissionHelper::broadcastOwnAudio() const {
  return ThreeWay(isAudio() && isCanBeBroadcast() && isApplyBroadcastOwn(), isBroadcastOwn());
}

bool AudioPermissionHelper::stopBroadcastOwnAudio() const {
  return isAudio() && isCanBeBroadcast() && isApplyBroadcastOwn() && isStopBroadcastOwn();
}

bool AudioPermissionHelper::stopBroadcastOwnApply() const {
  return isAudio() && isCanBeBroadcast() && isApplyBroadcastOwn();
}

// Types 1 and 2 are asked for the target, then 1 and 3 for the local user. A userId of 0 would
// make the target the local user as well.
bool AudioPermissionHelper::broadcastOtherAudioWithOtherUserId(uint32_t userId) const {
  return checkUser(1, userId) && checkUser(2, userId) && broadcastOtherAudio();
}

int VideoPermissionHelper::broadcastOwnVideo() const {
  return ThreeWay(isVideo() && isCanBeBroadcast() && isApplyBroadcastOwn(), isBroadcastOwn());
}

bool VideoPermissionHelper::stopBroadcastOwnVideo() const {
  return isVideo() && isCanBeBroadcast() && isApplyBroadcastOwn() && isStopBroadcastOwn();
}

bool VideoPermissionHelper::stopBroadcastOwnApply() const {
  return isVideo() && isCanBeBroadcast() && isApplyBroadcastOwn();
}

bool VideoPermissionHelper::broadcastOtherVideoWithOtherUserId(uint32_t userId) const {
  return checkUser(11, userId) && checkUser(12, userId) && broadcastOtherVideo();
}

bool VideoPermissionHelper::audioAndVideoEnable() const {
  auto audio = Audio();
  return audio && audio->enable() && enable();
}

// Asks types 1, 5, 11 and 16, so a user who may only apply gets false.
bool VideoPermissionHelper::broadcastOwnAudioAndVideo() const {
  auto audio = Audio();
  return audio && audio->enable() && audio->isBroadcastOwn() && enable() && isBroadcastOwn();
}

bool VideoPermissionHelper::audioAndVideoWithOtherUserId(uint32_t userId) const {
  auto audio = Audio();
  return audio && audio->enable() && enable() && checkUser(1, userId) && checkUser(11, userId);
}

// Needs types 1, 3, 11 and 15, all for the local user.
bool VideoPermissionHelper::broadcastOtherAudioAndVideo() const {
  auto audio = Audio();
  return audio && audio->enable() && audio->isBroadcastOther() && enable() && isBroadcastOther();
}

// Type 65 alone gives 2, 65 with 66 gives 1, and 66 without 65 gives 0.
int PresenterPermissionHelper::applyPresenter() const { return ThreeWay(isApplyPresenter(), isConfigOtherPresenter()); }

bool ParticipantPermissionHelper::privateChat() const {
  auto chat = RolePermissionManager::shared().chatHelper();
  return chat && chat->privateChat();
}

bool ParticipantPermissionHelper::configOtherAudioAndVideo() const {
  auto audio = Audio();
  auto video = Video();
  return audio && video && audio->enable() && video->enable() && audio->configOtherAudio() && video->configOtherVideo();
}

// A null helper drops only its own term, so type 70 or 67 alone still gives true. The || chain
// stops at the first grant.
bool ParticipantPermissionHelper::more() const {
  auto presenter = RolePermissionManager::shared().presenterHelper();
  auto video = Video();
  return viewUserInfo() || (presenter && presenter->isConfigOtherPresenter()) ||
         (video && video->broadcastOtherAudioAndVideo()) || privateChat() || configOtherAudioAndVideo() || kickUser();
}

bool LocalPermissionHelper::audioSetting() const {
  auto audio = Audio();
  return audio && audio->enable();
}

bool LocalPermissionHelper::videoSetting() const {
  auto video = Video();
  return video && video->enable();
}

std::vector<Id> LocalPermissionHelper::meetingServerRecordNotifyName() { return Types({26}); }
std::vector<Id> LocalPermissionHelper::meetingRecordNotifyName() { return Types({25}); }
std::vector<Id> LocalPermissionHelper::audioAndVideoSettingNotifyName() { return Types({1, 11}); }

// Covers the types behind whiteBoardShare() (29, 30), screenShare() (37, 38) and voteShare() (51).
std::vector<Id> SharePermissionHelper::mainVCShareNotifyName() { return Types({30, 38, 29, 37, 51}); }
std::vector<Id> SharePermissionHelper::shareCloseOtherNotifyName() { return Types({78, 79, 80}); }
std::vector<Id> SharePermissionHelper::shareToolNotifyName() { return Types({31, 29, 83}); }
std::vector<Id> ChatPermissionHelper::publicChatNotifyName() { return Types({45}); }
std::vector<Id> ChatPermissionHelper::privateChatNotifyName() { return Types({46}); }
std::vector<Id> InvitationPermissionHelper::invitationNotifyName() { return Types({53, 55}); }
