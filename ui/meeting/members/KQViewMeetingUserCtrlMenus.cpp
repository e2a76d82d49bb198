// The member panel's per-user menu, channel menus and row buttons, and the rules by
// which they start, request, grant and stop a participant's audio and video.
#include <algorithm>

#include "platform/appkit/NSEvent.h"
#include "platform/appkit/NSWindow.h"
#include "ui/app/KQMediaAuthorizationManager.h"
#include "ui/bridges/adaptors/MeetingRoomStateAdaptor.h"
#include "ui/bridges/permissions/RolePermissionManager.h"
#include "ui/bridges/window/MeetingWindow.h"
#include "ui/foundation/models/RoomUserObjects.h"
#include "ui/foundation/strings/KQCommonString.h"
#include "ui/meeting/members/KQUserTableViewItem.h"
#include "ui/meeting/members/KQViewMeetingUserCtrl.h"
#include "ui/meeting/members/MemberRecords.h"

namespace {

// A key without a translation comes back as the key itself, so a menu entry still gets a readable
// title instead of a blank one.
std::string menuText(const char* key) {
  auto text = KQCommonString::getCommonStringByKey(key);
  return text ? text->utf8() : key;
}

// Null both when there is no meeting window and when the window has no adaptor, so callers test
// the result before sending a state.
std::shared_ptr<MeetingRoomStateAdaptor> roomAdaptor() {
  IMeetingWindow* window = IMeetingWindow::instance();
  return window ? window->meetingRoomActionAdaptor() : nullptr;
}

// Menu entries and row buttons share this lookup. A sender that is neither yields -1, which
// userOfTag turns down because it takes tags above 0.
long senderTag(const Id& sender) {
  if (auto item = std::dynamic_pointer_cast<NSMenuItem>(sender)) return item->tag();
  if (auto view = std::dynamic_pointer_cast<NSView>(sender)) return view->tag();
  return -1;
}

// The participant a button's tag names; false when there is none.
bool userOfTag(const Id& sender, RoomUserInfoObj* user) {
  // The record is read anew from the tag at the time of the click, so the rules work on the
  // participant's current states and not on those the row was drawn with.
  const long tag = senderTag(sender);
  return tag > 0 && members::readUser(uint64_t(tag), user);
}

// The default initializers ask the manager for the helpers whenever a Rights is made, so a local
// one per action or menu sees the helpers of that moment; don't keep one across calls. A helper
// may be null, and the rules below treat a null helper as a right not held.
struct Rights {
  std::shared_ptr<AudioPermissionHelper> audio = RolePermissionManager::shared().audioHelper();
  std::shared_ptr<VideoPermissionHelper> video = RolePermissionManager::shared().videoHelper();
  std::shared_ptr<PresenterPermissionHelper> presenter = RolePermissionManager::shared().presenterHelper();
  std::shared_ptr<ParticipantPermissionHelper> participant = RolePermissionManager::shared().participantHelper();
};

bool hasAudioDevice(const RoomUserInfoObj& user) { return user.audioChannel && user.audioChannel->bHasAudio; }

// The entries of the per-user menu, by index: tag and title key (-1: a separator).
struct MenuEntry {
  long tag;
  const char* key;
};
// Order here is the order on screen. The separator takes index 3, so from there on index and tag
// differ: the entry tagged kTagRemoteSettings (3) is at index 4 and kTagKick (9) at index 10. Look
// entries up with itemWithTag, not by position.
constexpr MenuEntry kMenuEntries[] = {
    {KQViewMeetingUserCtrl::kTagRecvVideo, "meetingUserView_menu_RecvVideo"},
    {KQViewMeetingUserCtrl::kTagBroadVideo, "meetingUserView_menu_BroadVideo"},
    {KQViewMeetingUserCtrl::kTagBroadAudioAndVideo, "meetingUserView_menu_BroadAudioAndVideo"},
    {-1, nullptr},
    {KQViewMeetingUserCtrl::kTagRemoteSettings, "remoteSystemSetWnd_Title"},
    {KQViewMeetingUserCtrl::kTagAwardSpeak, "meetingUserView_menu_AwardSpeak"},
    {KQViewMeetingUserCtrl::kTagAwardMain, "meetingUserView_menu_AwardMain"},
    {KQViewMeetingUserCtrl::kTagAwardAdmin, "meetingUserView_menu_AwardAdmin"},
    {KQViewMeetingUserCtrl::kTagPrivateChat, "meetingUserView_menu_SendChatMsg"},
    {KQViewMeetingUserCtrl::kTagUserInfo, "meetingUserView_menu_ShowUserInfo"},
    {KQViewMeetingUserCtrl::kTagKick, "meetingUserView_menu_KickUser"},
};

// Hidden and enabled change together, so onMenuChange can test either one to learn whether an
// entry is still offered. This relies on initMenu turning automatic enabling off; otherwise AppKit
// would work out the enabled state itself.
void show(const NSMenuItemRef& item, bool shown) {
  item->setHidden(!shown);
  item->setEnabled(shown);
}

}  // namespace

// Channels.

std::vector<std::shared_ptr<VideoChannelObj>> KQViewMeetingUserCtrl::channelsOf(const RoomUserInfoObj& user) {
  std::vector<std::shared_ptr<VideoChannelObj>> channels;
  auto map = user.vclMgr ? user.vclMgr->getChannelMap() : nullptr;
  // Without a channel manager or a map the result is empty, and callers read that as a participant
  // without a camera.
  if (!map) return channels;
  for (const auto& entry : map->entries())
    if (auto channel = std::dynamic_pointer_cast<VideoChannelObj>(entry.second)) channels.push_back(channel);
  // "The first channel" of every rule is the lowest media id, whatever order the map keeps.
  std::stable_sort(channels.begin(), channels.end(), [](const auto& a, const auto& b) { return a->bID < b->bID; });
  return channels;
}

// Sending states.

void KQViewMeetingUserCtrl::onBroadUserAudio(const RoomUserInfoObj& user, uint8_t state) {
  // Without an audio device nothing is sent; the test also guards the audioChannel pointer that
  // the next line reads for the media id.
  if (!hasAudioDevice(user)) return;
  if (auto room = roomAdaptor()) room->UserAudioState(user.dwUserID, user.audioChannel->bID, state);
}

void KQViewMeetingUserCtrl::onBroadUserVideo(uint64_t userId, uint8_t mediaId, uint8_t state) {
  if (auto room = roomAdaptor()) room->UserVideoState(userId, mediaId, state);
}

// Receiving a video is a matter of this window's tiles, so it goes to the host and not to the
// room, unlike the two broadcast states above.
void KQViewMeetingUserCtrl::onRecvUserVideo(uint64_t userId, uint8_t mediaId, bool recv) {
  if (!host) return;
  if (recv) host->addUserVideo(userId, mediaId);
  else host->removeUserVideo(userId, mediaId);
}

// Audio rules.

void KQViewMeetingUserCtrl::changeBroadcastAudioStateWithUser(const RoomUserInfoObj& user) {
  // State 0 is off, 1 is requested and 2 is live. A click moves it on: 0 starts or requests, 2
  // stops, and 1 depends on whose it is. The local user's own request is withdrawn (1 to 0), while
  // another participant's is granted through broadcastAudioWithUser (1 to 2, if the right is
  // held).
  switch (members::audioState(user)) {
    case 0:
      broadcastAudioWithUser(user);
      break;
    case 1:
      if (members::isLocalUser(user)) onBroadUserAudio(user, 0);
      else broadcastAudioWithUser(user);
      break;
    case 2:
      stopBroadcastAudioWithUser(user);
      break;
    default:
      break;
  }
}

void KQViewMeetingUserCtrl::broadcastAudioWithUser(const RoomUserInfoObj& user) {
  Rights rights;
  if (members::isLocalUser(user)) {
    // The own right has three outcomes: 1 allows going live at once (state 2 is sent), 2 allows a
    // request (state 1 is sent), and anything else, a missing helper included, shows the
    // no-permission sheet.
    const int own = rights.audio ? rights.audio->broadcastOwnAudio() : 0;
    if (own == 1) onBroadUserAudio(user, 2);
    else if (own == 2) onBroadUserAudio(user, 1);
    else if (host) host->main_notPermissionSheet();
    return;
  }
  // For another participant there is no request step: either state 2 is sent or the user is told
  // to apply for manager rights.
  if (rights.audio && rights.audio->broadcastOtherAudioWithOtherUserId(user.dwUserID)) onBroadUserAudio(user, 2);
  else if (host) host->showApplyManagerAlert();
}

void KQViewMeetingUserCtrl::stopBroadcastAudioWithUser(const RoomUserInfoObj& user) {
  Rights rights;
  const bool local = members::isLocalUser(user);
  // Stopping oneself and stopping somebody else are separate rights, and the refusal differs too:
  // the no-permission sheet for the local user, the apply-for-manager alert for others. Without a
  // host the refusal is silent.
  const bool allowed =
      rights.audio && (local ? rights.audio->stopBroadcastOwnAudio() : rights.audio->stopBroadcastOtherAudio());
  if (allowed) onBroadUserAudio(user, 0);
  else if (!host) return;
  else if (local) host->main_notPermissionSheet();
  else host->showApplyManagerAlert();
}

// Video rules.

void KQViewMeetingUserCtrl::changeBroadcastVideoStateWithUser(const RoomUserInfoObj& user,
                                                              const VideoChannelObj& channel) {
  // The same steps as for audio, but per channel: with two cameras, one at state 2 and one at 0, a
  // click on the first stops it and leaves the second alone. The state comes from the channel
  // passed in, so callers should pass one from a freshly read record.
  switch (channel.bState) {
    case 0:
      broadcastVideoWithUser(user, channel);
      break;
    case 1:
      if (members::isLocalUser(user)) onBroadUserVideo(user.dwUserID, channel.bID, 0);
      else broadcastVideoWithUser(user, channel);
      break;
    case 2:
      stopBroadcastVideoWithUser(user, channel);
      break;
    default:
      break;
  }
}

void KQViewMeetingUserCtrl::broadcastVideoWithUser(const RoomUserInfoObj& user, const VideoChannelObj& channel) {
  Rights rights;
  if (members::isLocalUser(user)) {
    // As with audio, 1 sends state 2 and 2 sends state 1, here for the one media id given.
    const int own = rights.video ? rights.video->broadcastOwnVideo() : 0;
    if (own == 1) onBroadUserVideo(user.dwUserID, channel.bID, 2);
    else if (own == 2) onBroadUserVideo(user.dwUserID, channel.bID, 1);
    else if (host) host->main_notPermissionSheet();
    return;
  }
  if (rights.video && rights.video->broadcastOtherVideoWithOtherUserId(user.dwUserID))
    onBroadUserVideo(user.dwUserID, channel.bID, 2);
  else if (host) host->showApplyManagerAlert();
}

void KQViewMeetingUserCtrl::stopBroadcastVideoWithUser(const RoomUserInfoObj& user, const VideoChannelObj& channel) {
  Rights rights;
  const bool local = members::isLocalUser(user);
  // The right is chosen by whose video it is, and a missing helper counts as refusal.
  const bool allowed =
      rights.video && (local ? rights.video->stopBroadcastOwnVideo() : rights.video->stopBroadcastOtherVideo());
  if (allowed) onBroadUserVideo(user.dwUserID, channel.bID, 0);
  else if (!host) return;
  else if (local) host->main_notPermissionSheet();
  else host->showApplyManagerAlert();
}

void KQViewMeetingUserCtrl::changeBroadcastVideoStateWithLocalUser() {
  RoomUserInfoObj local;
  // Before the local user's record can be read there is nothing to toggle, and the call does
  // nothing. Otherwise it acts on the channel with the lowest media id, whichever channel is live.
  if (!members::readUser(members::localUserId(), &local)) return;
  const auto channels = channelsOf(local);
  if (!channels.empty()) changeBroadcastVideoStateWithUser(local, *channels.front());
}

// Row buttons.

void KQViewMeetingUserCtrl::onUserAudioBtnAction(const Id& sender) {
  RoomUserInfoObj user;
  if (userOfTag(sender, &user)) changeBroadcastAudioStateWithUser(user);
}

void KQViewMeetingUserCtrl::onUserVideoBtnAction(const Id& sender) {
  // Done before the tag is looked up, because the entries of the channel menu opened below send
  // their actions through the responder chain, which has to start inside the panel.
  makeShownTableFirstResponder();
  RoomUserInfoObj user;
  if (!userOfTag(sender, &user)) return;
  const auto channels = channelsOf(user);
  if (channels.empty()) return;
  if (channels.size() == 1) {
    VideoChannelObj zero;
    // With a single channel the record stored under media id 0 is preferred, copied into the local
    // object; if there is none, the sole channel in the list is used. No menu is needed in either
    // case.
    const bool hasZero = user.vclMgr && user.vclMgr->getChannel(0, &zero);
    changeBroadcastVideoStateWithUser(user, hasZero ? zero : *channels.front());
    return;
  }
  initMenu();
  // The entries carry a media id as their tag, not a user id, so the participant has to be stored
  // here before the menu opens; onBroadMultiVideoMenuChange reads it back.
  menuUserID = int64_t(user.dwUserID);
  buildMultiVideoSubMenu(menu_MultiVideo, user, false, "onBroadMultiVideoMenuChange:");
  popMultableVideoMenu(menu_MultiVideo, NSEvent::mouseLocation());
}

void KQViewMeetingUserCtrl::onUserMoreBtnAction(const Id& sender) {
  const long tag = senderTag(sender);
  // The tag kNoUserTag marks a button without a participant, so no menu opens for it.
  if (tag != kNoUserTag) openMoreMenu(tag);
}

void KQViewMeetingUserCtrl::onUserRequestBtnAction(const Id& sender) {
  RoomUserInfoObj user;
  if (!userOfTag(sender, &user)) return;
  // The requested channel with the lowest media id stands for the video request; the others wait
  // for a later click.
  std::shared_ptr<VideoChannelObj> pending;
  for (const auto& channel : channelsOf(user))
    if (channel->bState == 1) {
      pending = channel;
      break;
    }
  Rights rights;
  auto room = roomAdaptor();
  const uint64_t id = user.dwUserID;
  // One click settles one request, in the order presenter, video, audio. With bDataState 1 and
  // audio state 1 together, the first click deals with the presenter request and the audio stays
  // at 1 until the next.
  if (members::isLocalUser(user)) {
    if (user.bDataState == 1) {
      // For the local user the click goes live if the right has since become 1, and otherwise
      // withdraws the request: a result of 1 sends 2, while a result of 2 or a missing helper
      // sends 0.
      if (room) room->UserDataState(id, rights.presenter && rights.presenter->applyPresenter() == 1 ? 2 : 0);
    } else if (pending) {
      onBroadUserVideo(id, pending->bID, rights.video && rights.video->broadcastOwnVideo() == 1 ? 2 : 0);
    } else if (members::audioState(user) == 1) {
      onBroadUserAudio(user, rights.audio && rights.audio->broadcastOwnAudio() == 1 ? 2 : 0);
    }
    return;
  }
  // For somebody else the click grants the request and does not decline it: state 2 is sent, or
  // the alert is shown and the request stays pending.
  if (user.bDataState == 1) {
    if (rights.presenter && rights.presenter->configOtherPresenter()) {
      if (room) room->UserDataState(id, 2);
    } else if (host) {
      host->showApplyManagerAlert();
    }
  } else if (pending) {
    if (rights.video && rights.video->broadcastOtherVideoWithOtherUserId(user.dwUserID))
      onBroadUserVideo(id, pending->bID, 2);
    else if (host) host->showApplyManagerAlert();
  } else if (members::audioState(user) == 1) {
    if (rights.audio && rights.audio->broadcastOtherAudioWithOtherUserId(user.dwUserID)) onBroadUserAudio(user, 2);
    else if (host) host->showApplyManagerAlert();
  }
}

// Menus.

void KQViewMeetingUserCtrl::initMenu() {
  // The menu is built once and reused, so it keeps the last participant's states until
  // resetMenuWithItemUserInfo runs again.
  if (!menu_More) {
    menu_More = NSMenu::make("menu");
    // With automatic enabling on, AppKit would decide the enabled state from the responder chain
    // and override what show sets.
    menu_More->setAutoenablesItems(false);
    for (const MenuEntry& entry : kMenuEntries) {
      if (entry.tag < 0) {
        menu_More->addItem(NSMenuItem::separatorItem());
        continue;
      }
      auto item = NSMenuItem::make({}, "onMenuChange:");
      item->setTag(entry.tag);
      item->setKeyEquivalent("");
      menu_More->addItem(item);
    }
  }
  if (!menu_MultiVideo) menu_MultiVideo = NSMenu::make("menu_multiVideo");
  // Titles are set on each call, so a menu built earlier follows a change of language. Separators
  // have no key, and the user-information entry is left out because its title depends on the
  // participant and is set in resetMenuWithItemUserInfo.
  for (const MenuEntry& entry : kMenuEntries)
    if (entry.tag >= 0 && entry.tag != kTagUserInfo) menu_More->itemWithTag(entry.tag)->setTitle(menuText(entry.key));
}

void KQViewMeetingUserCtrl::resetMenu() {
  initMenu();
  // Undoes the hiding done by openMoreMenu, as both ways of opening share this menu. It has to run
  // before resetMenuWithItemUserInfo, or it would reveal entries that the rights had just hidden.
  for (long tag : {kTagBroadVideo, kTagAwardSpeak, kTagKick}) menu_More->itemWithTag(tag)->setHidden(false);
}

void KQViewMeetingUserCtrl::makeShownTableFirstResponder() {
  const std::shared_ptr<KQTableView> tables[] = {table_AllUser, table_ActiveUser, table_ReqUser};
  const std::shared_ptr<NSScrollView> scrolls[] = {tableView_AllUser, tableView_ActiveUser, tableView_ReqUser};
  // The two arrays pair by index, so a table and its scroll view must keep the same position. The
  // search ends at the first list that is not hidden, even if its table is not in a window yet.
  for (size_t i = 0; i < 3; ++i) {
    if (!scrolls[i] || scrolls[i]->isHidden() || !tables[i]) continue;
    if (auto window = tables[i]->window()) window->makeFirstResponder(tables[i]);
    return;
  }
}

void KQViewMeetingUserCtrl::resetMenuWithItemUserInfo(const RoomUserInfoObj& user) {
  makeShownTableFirstResponder();
  initMenu();
  // The entries don't carry the user id, so the action handlers take the participant from here and
  // read the record again.
  menuUserID = int64_t(user.dwUserID);
  const bool self = members::isLocalUser(user);
  const auto channels = channelsOf(user);
  const size_t n = channels.size();
  bool received = false, broadcast = false;
  for (const auto& channel : channels) {
    received = received || channel->bRecvVideo;
    // A channel counts as broadcast at state 2, not while it is requested. States 1 and 0 leave
    // this false, and the entry then offers starting.
    broadcast = broadcast || channel->bState == 2;
  }
  const uint8_t audio = members::audioState(user);
  const bool device = hasAudioDevice(user);
  Rights r;
  auto item = [&](long tag) { return menu_More->itemWithTag(tag); };

  // 0: show the video.
  auto recv = item(kTagRecvVideo);
  // One's own video needs a channel but no right; another participant's needs both.
  show(recv, n > 0 && (self || (r.video && r.video->viewOtherVideo())));
  // The tick is for a single channel. With more, the submenu ticks each one and the parent stays
  // off.
  recv->setState(n == 1 && received ? NSMenuItem::kStateOn : NSMenuItem::kStateOff);
  // Passing null takes away the submenu left from an earlier participant; without that, a
  // participant with one channel would still show the other's cameras.
  recv->setSubmenu(n > 1 ? buildMultiVideoSubMenu(NSMenu::make("multVideo_SubMenu"), user, true,
                                                  "onRecvMultiVideoMenuChange:")
                         : nullptr);

  // 1: broadcast the video.
  auto broad = item(kTagBroadVideo);
  bool broadShown = false;
  if (self) {
    // The right that matters is the one for what the entry would do next: stopping when live,
    // starting when not. Starting must be allowed outright, so a result of 2 (request only) hides
    // the entry, although the row button still sends a request in that case.
    if (n >= 1 && r.video)
      broadShown = broadcast ? r.video->stopBroadcastOwnVideo() : r.video->broadcastOwnVideo() == 1;
  } else if (r.video) {
    broadShown = broadcast ? r.video->stopBroadcastOtherVideo() : r.video->broadcastOtherVideo();
  }
  show(broad, broadShown);
  broad->setState(broadcast ? NSMenuItem::kStateOn : NSMenuItem::kStateOff);
  if (n != 1 && broadShown) {
    broad->setSubmenu(buildMultiVideoSubMenu(NSMenu::make("multVideo_SubMenu"), user, false,
                                             "onBroadMultiVideoMenuChange:"));
    // Clears the tick set just above, since with a submenu the ticks belong to the channels.
    broad->setState(NSMenuItem::kStateOff);
  } else {
    broad->setSubmenu(nullptr);
  }

  // 2: audio and video together.
  auto both = item(kTagBroadAudioAndVideo);
  show(both, self ? device && n > 0 && r.video && r.video->broadcastOwnAudioAndVideo()
                  : r.video && r.video->broadcastOtherAudioAndVideo());
  // Ticked when a channel is live and the audio is too; live video with audio state 1 leaves it
  // off.
  both->setState(broadcast && audio == 2 ? NSMenuItem::kStateOn : NSMenuItem::kStateOff);

  // 4: the floor.
  auto speak = item(kTagAwardSpeak);
  bool speakShown = false;
  if (self) {
    // As with the video, the right to stop counts at audio state 2 and the right to start
    // otherwise, and the local user also needs an audio device.
    if (device && r.audio) speakShown = audio == 2 ? r.audio->stopBroadcastOwnAudio() : r.audio->broadcastOwnAudio() == 1;
  } else if (r.audio) {
    speakShown = audio == 2 ? r.audio->stopBroadcastOtherAudio() : r.audio->broadcastOtherAudio();
  }
  show(speak, speakShown);
  speak->setState(audio == 2 ? NSMenuItem::kStateOn : NSMenuItem::kStateOff);

  // 5 and 6: presenter and administrator.
  auto main = item(kTagAwardMain);
  show(main, r.presenter && r.presenter->configOtherPresenter());
  // The ticks follow state 2. A pending presenter request (1) is not ticked, and choosing the
  // entry then grants it.
  main->setState(user.bDataState == 2 ? NSMenuItem::kStateOn : NSMenuItem::kStateOff);
  auto admin = item(kTagAwardAdmin);
  show(admin, r.presenter && r.presenter->configOtherAdmin());
  admin->setState(user.bManager == 2 ? NSMenuItem::kStateOn : NSMenuItem::kStateOff);

  // 7 to 9 and 3.
  show(item(kTagPrivateChat), !self && r.participant && r.participant->privateChat());
  auto info = item(kTagUserInfo);
  show(info, r.participant && (self ? r.participant->viewUserInfo() : r.participant->viewOtherUserInfo()));
  // The title tells whether the window can be used for changes: it reads as modify for another
  // participant whose data the user may edit, and as show otherwise, the local user included.
  info->setTitle(menuText(!self && r.participant && r.participant->modifyOtherUserInfo()
                              ? "meetingUserView_menu_ModifyUserInfo"
                              : "meetingUserView_menu_ShowUserInfo"));
  show(item(kTagKick), !self && r.participant && r.participant->kickUser());
  show(item(kTagRemoteSettings), !self && r.participant && r.participant->configOtherAudioAndVideo());
}

void KQViewMeetingUserCtrl::popUpAtMouse(const std::shared_ptr<NSMenu>& menu) {
  popMultableVideoMenu(menu, NSEvent::mouseLocation());
}

void KQViewMeetingUserCtrl::popMultableVideoMenu(const std::shared_ptr<NSMenu>& menu, NSPoint position) {
  // The null view makes AppKit read the position as screen coordinates, which is what
  // NSEvent::mouseLocation gives.
  if (menu) menu->popUpMenuPositioningItem(nullptr, position, nullptr);
}

void KQViewMeetingUserCtrl::menuWhenRClickedInRow(KQTableView& tableView, long row) {
  auto participant = RolePermissionManager::shared().participantHelper();
  if (!participant || !participant->more()) return;
  // The stand-in has no main window: the key window takes its part.
  if (auto window = view()->window()) window->makeKeyAndOrderFront();
  // Passing false asks for views that already exist, so a row that has none is ignored and none is
  // made for the click.
  auto rowView = tableView.rowViewAtRow(row, false);
  if (!rowView) return;
  auto item = std::dynamic_pointer_cast<KQUserTableViewItem>(tableView.viewAtColumn(0, row, false));
  // The participant comes from the row's view, not from the list index, so the menu matches what
  // the clicked row shows.
  if (!item || item->userID() == kNoUserTag) return;
  RoomUserInfoObj user;
  if (!members::readUser(uint64_t(item->userID()), &user)) return;
  resetMenu();
  resetMenuWithItemUserInfo(user);
  popUpAtMouse(menu_More);
}

void KQViewMeetingUserCtrl::openMoreMenu(int64_t userId) {
  if (userId == kNoUserTag) return;
  initMenu();
  RoomUserInfoObj user;
  if (!members::readUser(uint64_t(userId), &user)) return;
  // The order matters: resetMenu unhides, resetMenuWithItemUserInfo decides by the rights, and the
  // two hiding lines come last.
  resetMenu();
  resetMenuWithItemUserInfo(user);
  // The row's own buttons broadcast the video and the audio: the more button's menu
  // leaves those two entries out (after the entries were decided, which shows them).
  menu_More->itemWithTag(kTagBroadVideo)->setHidden(true);
  menu_More->itemWithTag(kTagAwardSpeak)->setHidden(true);
  popUpAtMouse(menu_More);
}

std::shared_ptr<NSMenu> KQViewMeetingUserCtrl::buildMultiVideoSubMenu(const std::shared_ptr<NSMenu>& menu,
                                                                     const RoomUserInfoObj& user, bool isRecvMenu,
                                                                     const std::string& action) {
  // menu_MultiVideo is reused between clicks, so the previous participant's channels are cleared
  // first.
  menu->removeAllItems();
  for (const auto& channel : channelsOf(user)) {
    auto item = NSMenuItem::make(channel->strName ? channel->strName->utf8() : "", action);
    item->setKeyEquivalent("");
    item->setTag(channel->bID);
    // The broadcast menu ticks a channel that is requested as well as one that is live: states 1
    // and 2 are ticked, 0 is not. The parent entry's own tick needs state 2.
    const bool ticked = isRecvMenu ? channel->bRecvVideo != 0 : channel->bState != 0;
    item->setState(ticked ? NSMenuItem::kStateOn : NSMenuItem::kStateOff);
    menu->addItem(item);
  }
  return menu;
}

// Menu actions.

void KQViewMeetingUserCtrl::onMenuChange(const Id& sender) {
  auto entry = std::dynamic_pointer_cast<NSMenuItem>(sender);
  if (!entry) return;
  RoomUserInfoObj user;
  if (!members::readUser(uint64_t(menuUserID), &user)) return;
  const long tag = entry->tag();
  // Rights and the record may have changed while the menu was open: act only on an
  // entry that the participant's menu still offers.
  if (entry->menu() == menu_More) {
    // Also brings the ticks up to date, so the entry state read further down reflects the present
    // record, not the menu as it looked when it opened. Entries of a submenu belong to another
    // menu and skip this.
    resetMenuWithItemUserInfo(user);
    if (entry->isHidden() || !entry->isEnabled()) return;
  }
  // The system's microphone and camera permissions matter for this machine's own devices, so they
  // are checked when the local user is the target and not for others.
  if (members::isLocalUser(user)) {
    if (tag == kTagAwardSpeak && !KQMediaAuthorizationManager::audioAuthorizationCheck()) return;
    if (tag == kTagBroadAudioAndVideo) KQMediaAuthorizationManager::audioAuthorizationCheck();
    if ((tag == kTagRecvVideo || tag == kTagBroadVideo || tag == kTagBroadAudioAndVideo) &&
        !KQMediaAuthorizationManager::videoAuthorizationCheck())
      return;
  }
  const auto channels = channelsOf(user);
  auto room = roomAdaptor();
  switch (tag) {
    case kTagRecvVideo:
      if (channels.size() == 1) {
        // A tick means the tile is already on show, so choosing the entry removes it. With several
        // channels the submenu does this work.
        if (entry->state() == NSMenuItem::kStateOn) {
          if (host) host->removeUserVideo(user.dwUserID, channels.front()->bID);
        } else if (host) {
          host->addUserVideo(user.dwUserID, channels.front()->bID);
        }
      }
      break;
    case kTagBroadVideo:
      if (!channels.empty()) changeBroadcastVideoStateWithUser(user, *channels.front());
      break;
    case kTagBroadAudioAndVideo: {
      std::shared_ptr<VideoChannelObj> live;
      for (const auto& channel : channels)
        if (channel->bState == 2) {
          live = channel;
          break;
        }
      // Three cases follow. Video live and audio not: the audio alone is toggled, so the picture
      // stays. Both live: both are stopped. No live video: the video is toggled, and the audio
      // with it unless that is already live.
      const bool speaking = members::audioState(user) == 2;
      if (live && !speaking) {
        changeBroadcastAudioStateWithUser(user);
      } else if (live) {
        Rights r;
        // One combined right covers stopping both, checked before anything is sent, so a refusal
        // can't leave the audio stopped and the video running.
        const bool allowed = r.video && (members::isLocalUser(user) ? r.video->audioAndVideoEnable()
                                                                    : r.video->audioAndVideoWithOtherUserId(user.dwUserID));
        if (!allowed) {
          if (host) host->main_notPermissionSheet();
          return;
        }
        onBroadUserAudio(user, 0);
        onBroadUserVideo(user.dwUserID, live->bID, 0);
      } else {
        VideoChannelObj empty;
        const VideoChannelObj& first = channels.empty() ? empty : *channels.front();
        // Audio that is already live is left alone, because the toggle would stop it just as the
        // video starts.
        if (!speaking) changeBroadcastAudioStateWithUser(user);
        changeBroadcastVideoStateWithUser(user, first);
      }
      break;
    }
    case kTagRemoteSettings:
      if (host) host->showRemoteSystemSet(user.dwUserID);
      break;
    case kTagAwardSpeak:
      changeBroadcastAudioStateWithUser(user);
      break;
    case kTagAwardMain:
      // The state flips between 2 and 0; a value of 1 goes to 2, so a pending request is granted.
      if (room) room->UserDataState(user.dwUserID, user.bDataState == 2 ? 0 : 2);
      break;
    case kTagAwardAdmin:
      if (room) room->ManagerStateWithUserId(int64_t(user.dwUserID), user.bManager == 2 ? 0 : 2);
      break;
    case kTagPrivateChat:
      // The host is handed a record of its own, read at this moment, and no chat opens if the
      // participant can no longer be read.
      if (auto partner = std::make_shared<RoomUserInfoObj>(); host && members::readUser(user.dwUserID, partner.get()))
        host->chatWithUser(partner);
      break;
    case kTagUserInfo:
      showWndForUserInfo(user);
      break;
    case kTagKick:
      if (room) room->KickUser(members::localUserId(), user.dwUserID);
      break;
    default:
      break;
  }
}

void KQViewMeetingUserCtrl::onBroadMultiVideoMenuChange(const Id& sender) {
  auto entry = std::dynamic_pointer_cast<NSMenuItem>(sender);
  RoomUserInfoObj user;
  if (!entry || !members::readUser(uint64_t(menuUserID), &user)) return;
  // The channel is looked up again by media id, so its present state decides between starting and
  // stopping, and nothing happens if it is gone.
  for (const auto& channel : channelsOf(user))
    if (channel->bID == entry->tag()) changeBroadcastVideoStateWithUser(user, *channel);
}

void KQViewMeetingUserCtrl::onRecvMultiVideoMenuChange(const Id& sender) {
  auto entry = std::dynamic_pointer_cast<NSMenuItem>(sender);
  RoomUserInfoObj user;
  if (!entry || !members::readUser(uint64_t(menuUserID), &user)) return;
  // The menu may have stayed open while the camera or the right to see it went.
  if (!members::isLocalUser(user)) {
    auto video = RolePermissionManager::shared().videoHelper();
    if (!video || !video->viewOtherVideo()) return;
  }
  const auto channels = channelsOf(user);
  if (std::none_of(channels.begin(), channels.end(), [&](const auto& c) { return c->bID == entry->tag(); })) return;
  // The cast keeps the whole id, since the tag was just matched to an existing channel. A ticked
  // entry removes the tile and an unticked one adds it.
  onRecvUserVideo(user.dwUserID, uint8_t(entry->tag()), entry->state() != NSMenuItem::kStateOn);
}

bool KQViewMeetingUserCtrl::performAction(const std::string& action, const Id& sender) {
  // The names must match, colon included, the action strings given to the menu entries and
  // buttons. A name not listed goes to the base class, and a listed one counts as handled even
  // when its handler finds nothing to do.
  if (action == "onUserAudioBtnAction:") onUserAudioBtnAction(sender);
  else if (action == "onUserVideoBtnAction:") onUserVideoBtnAction(sender);
  else if (action == "onUserMoreBtnAction:") onUserMoreBtnAction(sender);
  else if (action == "onUserRequestBtnAction:") onUserRequestBtnAction(sender);
  else if (action == "onMenuChange:") onMenuChange(sender);
  else if (action == "onBroadMultiVideoMenuChange:") onBroadMultiVideoMenuChange(sender);
  else if (action == "onRecvMultiVideoMenuChange:") onRecvMultiVideoMenuChange(sender);
  else if (action == "onUserInfoSave:") onUserInfoSave(sender);
  else if (action == "onUserInfoCancel:") onUserInfoCancel(sender);
  else return KQViewController::performAction(action, sender);
  return true;
}
