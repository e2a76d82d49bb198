/*
 * Lays out a participant row and refreshes it from a user record. An update combines the record's
 * audio, video and presenter states with the local user's current rights, and from these decides
 * which buttons show, their pictures and their tool tips. The more button is separate from
 * updates: pointer entry may reveal it, and leaving the row or resetting the mouse state hides it.
 */
#include "ui/meeting/members/KQViewUserItem.h"

#include "ui/app/GlobalMethods.h"
#include "ui/bridges/permissions/RolePermissionManager.h"
#include "ui/foundation/models/RoomUserObjects.h"
#include "ui/foundation/strings/KQCommonString.h"
#include "ui/meeting/members/MemberRecords.h"

namespace {

std::string commonText(const char* key) {
  auto text = KQCommonString::getCommonStringByKey(key);
  return text ? text->utf8() : key;
}

// The local user's own rights, or its rights over another participant's audio and video.
struct MediaRights {
  bool audio = false;
  bool video = false;
};

// Both flags mean different rights depending on the row: using one's own device, or controlling
// another participant's. A missing helper gives false.
MediaRights rightsFor(bool local) {
  auto& manager = RolePermissionManager::shared();
  auto audio = manager.audioHelper();
  auto video = manager.videoHelper();
  if (local) return {audio && audio->enable(), video && video->enable()};
  return {audio && audio->broadcastOtherAudio(), video && video->broadcastOtherVideo()};
}

// The number of states has to match the pictures the caller adds, as button states are numbered
// from 1 in that order.
std::shared_ptr<KQImageStateButton> stateButton(double x, int states) {
  auto button = KQImageStateButton::make(NSMakeRect(x, 8, 24, 24));
  button->setStateButtonType(states);
  return button;
}

}  // namespace

std::shared_ptr<KQViewUserItem> KQViewUserItem::initWithFrame(NSRect frame) {
  auto item = std::make_shared<KQViewUserItem>(frame);
  item->buildSubviews();
  return item;
}

void KQViewUserItem::buildSubviews() {
  KQUserTableViewItem::buildSubviews();
  // The label is cut to 95 to leave room for the buttons, the first of which starts at x = 120.
  NSRect label = lab_UserName->frame();
  label.size.width = kNameWidth;
  lab_UserName->setFrame(label);

  imgBtn_ReqOpera = stateButton(120, 2);
  for (const char* name : {"img-requestlist-speak", "img-requestlist-main"}) imgBtn_ReqOpera->addStateImage(rowImage(name));
  imgBtn_ReqOpera->setHidden(true);

  imgBtn_AudioState = stateButton(149, 3);
  imgBtn_AudioState->setDisableImage(rowImage("img-userlist-audio-disable"));
  for (const char* name : {"img-userlist-audio-none", "img-userlist-audio-request", "img-userlist-audio-active"})
    imgBtn_AudioState->addStateImage(rowImage(name));

  // States in picture order are 1 none, 2 done, 3 none-disable and 4 request. The update below
  // uses 1, 2 and 4.
  imgBtn_VideoState = stateButton(179, 4);
  imgBtn_VideoState->setDisableImage(rowImage("img-userlist-video-disable"));
  for (const char* name : {"img-userlist-video-none", "img-userlist-video-done", "img-userlist-video-none-disable",
                           "img-requestlist-video"})
    imgBtn_VideoState->addStateImage(rowImage(name));

  imgBtn_More = stateButton(209, 1);
  imgBtn_More->addStateImage(rowImage("img-userlist-more"));
  imgBtn_More->setHidden(true);

  for (const auto& button : {imgBtn_ReqOpera, imgBtn_AudioState, imgBtn_VideoState, imgBtn_More}) addSubview(button);
}

void KQViewUserItem::updateViewByUserInfo(const RoomUserInfoObj& user) {
  setUserID(int64_t(user.dwUserID));
  showRole(user, false);
  auto name = user.strNickName ? std::static_pointer_cast<NSString>(user.strNickName) : nullptr;
  // The name is fitted to the label's present width, so this relies on buildSubviews having
  // narrowed the label already.
  auto shown = name ? GlobalMethods::getSuitableStringByViewWidth(lab_UserName->frame().size.width, name) : nullptr;
  lab_UserName->setStringValue(shown ? shown->utf8() : "");

  const bool local = members::isLocalUser(user);
  const MediaRights rights = rightsFor(local);

  const uint8_t audio = members::audioState(user);
  imgBtn_AudioState->setHidden(true);
  // Another participant's audio button shows even without the right to control it, but then has no
  // tip. The local user's own button needs the right to show at all.
  if (user.audioChannel && user.audioChannel->bHasAudio && (!local || rights.audio)) imgBtn_AudioState->setHidden(false);
  // Audio states 0, 1 and 2 become button states 1, 2 and 3, so an active speaker (2) gets the
  // third picture. Any larger value gives -1.
  imgBtn_AudioState->setButtonState(audio <= 2 ? long(audio) + 1 : -1);
  if (local || rights.audio) setAudioButtonTipWithState(audio, user);
  else imgBtn_AudioState->setToolTip("");

  imgBtn_VideoState->setHidden(true);
  const bool hasVideo = user.vclMgr && user.vclMgr->hasVideo();
  if (user.TerminalType != 4 && hasVideo && (!local || rights.video)) {
    uint8_t state = 1;
    // A channel already done wins over one still waiting: with both present the state is 2, not 4.
    if (user.vclMgr->hasStateDone()) state = 2;
    else if (members::isVideoWaiting(user)) state = 4;
    imgBtn_VideoState->setHidden(false);
    imgBtn_VideoState->setButtonState(state);
    if (local || rights.video) setVideoButtonTipWithState(state, user);
    else imgBtn_VideoState->setToolTip("");
  }

  auto presenter = RolePermissionManager::shared().presenterHelper();
  // A presenter request is shown just to those who may act on it, that is, with the right to make
  // others presenter.
  const bool presenterRequest = user.bDataState == 1 && presenter && presenter->configOtherPresenter();
  imgBtn_ReqOpera->setHidden(!presenterRequest);
  if (presenterRequest) imgBtn_ReqOpera->setButtonState(2);
}

// Takes the raw audio state, not the button state, which is one higher.
void KQViewUserItem::setAudioButtonTipWithState(uint8_t state, const RoomUserInfoObj& user) {
  const bool local = members::isLocalUser(user);
  const char* key = nullptr;
  if (state == 2) {
    key = "UserGiveupSpeak";
  } else if (state == 1) {
    key = local ? "UserApply" : "UserApplySpeak";
  } else if (state == 0) {
    auto audio = RolePermissionManager::shared().audioHelper();
    // In state 0 the local user's tip depends on their own broadcast setting: 2 gives the hands-up
    // text, other values the apply-to-speak text.
    key = local && audio && audio->broadcastOwnAudio() == 2 ? "UserHandsUp" : "UserApplySpeak";
  }
  if (key) imgBtn_AudioState->setToolTip(commonText(key));
}

// Takes the button state chosen by the update, unlike the audio counterpart. A waiting video of
// another participant arrives as 4 and gets "UserBroadVideo".
void KQViewUserItem::setVideoButtonTipWithState(uint8_t state, const RoomUserInfoObj& user) {
  const bool local = members::isLocalUser(user);
  const char* key = nullptr;
  if (state == 4) {
    key = local ? "UserApply" : "UserBroadVideo";
  } else if (state == 2) {
    key = "UserStopBroadVideo";
  } else if (state == 1) {
    auto video = RolePermissionManager::shared().videoHelper();
    key = local && video && video->broadcastOwnVideo() == 2 ? "UserHandsUp" : "UserBroadVideo";
  }
  if (key) imgBtn_VideoState->setToolTip(commonText(key));
}

void KQViewUserItem::mouseEntered(const NSEvent& event) {
  KQUserTableViewItem::mouseEntered(event);
  auto participant = RolePermissionManager::shared().participantHelper();
  // The right is checked at each entry, so a change takes effect the next time the pointer comes
  // in.
  imgBtn_More->setHidden(!(participant && participant->more()));
}

void KQViewUserItem::mouseExited(const NSEvent& event) {
  // The event position is in window coordinates and has to be converted before comparing it with
  // the row's own bounds.
  const NSPoint p = convertPointFromView(event.locationInWindow(), nullptr);
  const NSRect b = bounds();
  const bool inside = p.x >= b.origin.x && p.x < b.origin.x + b.size.width && p.y >= b.origin.y &&
                      p.y < b.origin.y + b.size.height;
  // The pointer is still over the row, so its hover state and the more button stay.
  if (inside) return;
  resetMouseState();
}

void KQViewUserItem::resetMouseState() {
  KQUserTableViewItem::resetMouseState();
  // The check covers a reset that comes before buildSubviews has created the button.
  if (imgBtn_More) imgBtn_More->setHidden(true);
}
