// The tile menu of the video area with its display-mode and split-screen submenus: built
// once, prepared afresh from the live permission answers for each opening, and the
// broadcast commands its items send.
#include <array>
#include <utility>

#include "ui/app/cache/KQDataManager.h"
#include "ui/bridges/adaptors/ConfConfigAdaptor.h"
#include "ui/bridges/adaptors/ConfDataContainerAdaptor.h"
#include "ui/bridges/adaptors/MeetingRoomStateAdaptor.h"
#include "ui/bridges/adaptors/UserMgrAdaptor.h"
#include "ui/bridges/adaptors/VideoChannelMgrAdaptor.h"
#include "ui/bridges/objects/ConfigObjects.h"
#include "ui/bridges/permissions/RolePermissionManager.h"
#include "ui/foundation/models/MediaParamObjects.h"
#include "ui/foundation/models/RoomUserObjects.h"
#include "ui/foundation/models/WndStateObjects.h"
#include "ui/foundation/strings/KQCommonString.h"
#include "ui/meeting/video/KQViewVideoAreaCtrl.h"

namespace {

// The tag does more than find an item. In the display-mode and split tables it is itself the value
// the click handlers apply, so changing a tag there changes what the user's choice means.
struct MenuEntry {
  long tag;
  const char* key;
};

// Tags 1 to 9 are the case labels in onMenuChange and the numbers resetMenuStateWithItemData looks
// items up by, so a renumbering has to touch all of them. The order here is the order in the menu,
// and initMenu's submenu positions depend on it.
constexpr std::array<MenuEntry, 9> kTileEntries{{{1, "videoAreaView_menu_RecvVideo"},
                                                 {2, "videoAreaView_menu_BroadAudio"},
                                                 {3, "videoAreaView_menu_BroadVideo"},
                                                 {4, "videoAreaView_menu_BroadAudioAndVideo"},
                                                 {5, "videoAreaView_menu_ShowUserInfo"},
                                                 {6, "videoAreaView_menu_ShowVideoInfo"},
                                                 {7, "videoAreaView_menu_DispalyMode"},
                                                 {8, "videoAreaView_menu_SplitScreen"},
                                                 {9, "videoAreaView_menu_FullScreen"}}};
// These tags are the display modes themselves, 2 for crop and 3 for the complete picture:
// onDisplayModeClicked passes them to the tiles, and the tick is found by comparing them with the
// stored nVideoDispMode.
constexpr std::array<MenuEntry, 2> kDisplayModeEntries{{{2, "videoAreaView_subMenuItem_RatioCrop"},
                                                        {3, "videoAreaView_subMenuItem_RatioComplete"}}};
// The tag is written as the split type when an item is clicked and is compared with
// maxVideoSplitCount when the menu is built. The last entry's 3 is the value of the PInP layout,
// not a place in the rising row of counts.
constexpr std::array<MenuEntry, 12> kSplitEntries{{{1, "mainframeWnd_menuItem_Split1"},
                                                   {2, "mainframeWnd_menuItem_Split2"},
                                                   {4, "mainframeWnd_menuItem_Split4"},
                                                   {6, "mainframeWnd_menuItem_Split6"},
                                                   {9, "mainframeWnd_menuItem_Split9"},
                                                   {12, "mainframeWnd_menuItem_Split12"},
                                                   {16, "mainframeWnd_menuItem_Split16"},
                                                   {25, "mainframeWnd_menuItem_Split25"},
                                                   {36, "mainframeWnd_menuItem_Split36"},
                                                   {49, "mainframeWnd_menuItem_Split49"},
                                                   {64, "mainframeWnd_menuItem_Split64"},
                                                   {3, "mainframeWnd_menuItem_SplitPInP"}}};
constexpr const char* kFullScreenExitKey = "videoAreaView_menu_FullScreen_Exit";
// Index 4 puts the line behind tags 1 to 4 and pushes the later items down by one: tag 5 moves
// from index 4 to 5, tag 7 from 6 to 7. From there on index and tag are equal.
constexpr int kSeparatorPosition = 4;

// A missing or empty text falls back to the key itself, so a gap in the strings gives an item with
// a visible name instead of a blank one.
std::string menuText(const char* key) {
  auto text = KQCommonString::getCommonStringByKey(key);
  return text && !text->utf8().empty() ? text->utf8() : std::string(key);
}

// The action string has to match a branch of performAction letter for letter; otherwise the click
// falls through to the base class.
std::shared_ptr<NSMenuItem> menuItem(const std::shared_ptr<NSResponder>& target, long tag, const char* action) {
  // A placeholder title until the texts are set.
  auto item = NSMenuItem::make(" ", action);
  item->setTag(tag);
  item->setTarget(target);
  item->setKeyEquivalent("");
  return item;
}

// Items are found by tag, so the separator and the order in the menu don't matter, and an entry
// without an item is skipped.
void setTitles(const std::shared_ptr<NSMenu>& menu, const MenuEntry* entries, size_t count) {
  if (!menu) return;
  for (size_t i = 0; i < count; ++i)
    if (auto item = menu->itemWithTag(entries[i].tag)) item->setTitle(menuText(entries[i].key));
}

// An item a permission answer shows: shown and enabled with YES, hidden and disabled with NO.
void showBy(const std::shared_ptr<NSMenuItem>& item, bool allowed) {
  // Callers pass the result of itemWithTag straight in, so a tag that finds no item has to be
  // tolerated here, as in tick.
  if (!item) return;
  item->setHidden(!allowed);
  item->setEnabled(allowed);
}

void tick(const std::shared_ptr<NSMenuItem>& item, bool on) {
  if (item) item->setState(on ? NSMenuItem::kStateOn : NSMenuItem::kStateOff);
}

// Null while there is no data container, so each caller has to check before use.
std::shared_ptr<UserMgrAdaptor> menuUsers() {
  auto* container = ConfDataContainerAdaptor::getInstance();
  return container ? container->userMgr : nullptr;
}

// The local user is read through getLocalUser, everyone else by id. In both cases the record must
// carry the requested id, so a lookup that succeeds with another user's record counts as a
// failure. Id 0 stands for no user.
bool menuReadUser(uint64_t userId, RoomUserInfoObj& user) {
  auto users = menuUsers();
  if (!users || userId == 0) return false;
  if (userId == users->getLocalUserID()) return users->getLocalUser(&user) && user.dwUserID == userId;
  return users->getUser(userId, &user) && user.dwUserID == userId;
}

// The configuration that was read is dropped; the menu needs just the answer whether it can be
// read at all, and stays closed if not.
bool menuReadClientConfig() {
  auto* container = ConfDataContainerAdaptor::getInstance();
  ClientConfigObj config;
  return container && container->config && container->config->ReadClientConfig(&config);
}

// The signed-in user's tile.
bool ownTile(const KQViewVideoItem& tile) {
  // The check for 0 keeps an empty tile from matching a user record whose id is not set yet.
  const auto& me = KQDataManager::shared().myUserInfo();
  return me && tile.userID != 0 && me->userId == tile.userID;
}

}  // namespace

// Builds each menu if it does not exist yet, so a repeated call keeps the existing items and their
// state. The two submenus come first because the tile menu attaches them at the end. Titles stay
// blank until languageChanged sets them.
void KQViewVideoAreaCtrl::initMenu() {
  // Needs the controller to be owned by a shared_ptr already, so this can't run from its
  // constructor.
  auto self = std::static_pointer_cast<NSResponder>(shared_from_this());
  if (!displayModeMenu) {
    displayModeMenu = NSMenu::make("DisplayMode");
    // With automatic enabling, AppKit works out each item's enabled state again when the menu
    // opens and would override what setEnabled was given. It is switched off for all three menus.
    displayModeMenu->setAutoenablesItems(false);
    for (const auto& entry : kDisplayModeEntries)
      displayModeMenu->addItem(menuItem(self, entry.tag, "onDisplayModeClicked:"));
  }
  if (!menu_SplitScreen) {
    menu_SplitScreen = NSMenu::make("Video menu");
    menu_SplitScreen->setAutoenablesItems(false);
    for (const auto& entry : kSplitEntries) {
      auto item = menuItem(self, entry.tag, "onSplitScreenMenu:");
      // With a limit of 16, the items 25, 36, 49 and 64 are hidden while 16 itself stays. The
      // limit is read once, at building: a later change of maxVideoSplitCount does not reach a
      // menu that already exists.
      item->setHidden(entry.tag > maxVideoSplitCount);
      menu_SplitScreen->addItem(item);
    }
  }
  if (!menu_More) {
    menu_More = NSMenu::make("Video_item_menu");
    menu_More->setAutoenablesItems(false);
    for (const auto& entry : kTileEntries) menu_More->addItem(menuItem(self, entry.tag, "onMenuChange:"));
    menu_More->insertItem(NSMenuItem::separatorItem(), kSeparatorPosition);
    // Positions, not tags: they are right only after the separator has been inserted. Before that,
    // index 7 would be the split-screen item.
    menu_More->itemAtIndex(7)->setSubmenu(displayModeMenu);
    menu_More->itemAtIndex(8)->setSubmenu(menu_SplitScreen);
  }
}

void KQViewVideoAreaCtrl::languageChanged() {
  view();
  setTitles(menu_More, kTileEntries.data(), kTileEntries.size());
  // setTitles has just given this item the text for entering full screen; while a video is
  // enlarged it has to offer the way out instead.
  if (auto item = menu_More ? menu_More->itemWithTag(9) : nullptr)
    item->setTitle(menuText(isSingleVideoFullScreen ? kFullScreenExitKey : "videoAreaView_menu_FullScreen"));
  setTitles(displayModeMenu, kDisplayModeEntries.data(), kDisplayModeEntries.size());
  setTitles(menu_SplitScreen, kSplitEntries.data(), kSplitEntries.size());
  if (lab_Title) lab_Title->setStringValue(menuText("mainframeWnd_lab_VideoTitle"));
  if (imgBtn_FullScreen) imgBtn_FullScreen->setToolTip(menuText("mainframeWnd_btn_FullScreen"));
}

void KQViewVideoAreaCtrl::onMenuPopup(const std::shared_ptr<KQViewVideoItem>& item, NSPoint menuOrigin) {
  if (!item) return;
  // Recorded before the menu opens, since the click handlers take no tile and find theirs through
  // menuTile. If the preparation fails, no menu appears.
  changeVideoItem = item;
  if (resetMenuStateWithItemData(item)) openMoreMenu(menuOrigin);
}

// Relies on menu_More existing, which onMenuPopup ensures by opening it only after
// resetMenuStateWithItemData has returned true.
void KQViewVideoAreaCtrl::openMoreMenu(NSPoint point) {
  auto window = host.lock();
  // Hidden for the rest of the meeting: a later opening does not show it again.
  if (window && window->productType() == 1)
    if (auto item = menu_More->itemWithTag(8)) item->setHidden(true);
  auto shownIn = view()->window();
  // AppKit places a context menu by an event, so a left mouse-down is made up at the wanted point.
  // The point is in window coordinates, as the tiles pass it from locationInWindow.
  auto event = NSEvent::mouseEvent(NSEventType::kLeftMouseDown, point, 0, 1, shownIn);
  NSMenu::popUpContextMenu(menu_More, *event, view());
}

// Brings every item into line with the tile's user and the local user's present rights. All reads
// come first: if one fails, it returns false with no item and no menu_UserID changed, and the menu
// is not opened.
bool KQViewVideoAreaCtrl::resetMenuStateWithItemData(const std::shared_ptr<KQViewVideoItem>& tile) {
  if (!tile || !menu_More) return false;
  RoomUserInfoObj user, local;
  auto users = menuUsers();
  if (!menuReadClientConfig()) return false;
  if (!menuReadUser(static_cast<uint64_t>(tile->userID), user)) return false;
  if (!users || !users->getLocalUser(&local) || local.dwUserID == 0) return false;
  // Remembers whom the items were prepared for. menuTile compares it at the click, so that a tile
  // which has changed hands meanwhile is not acted on.
  menu_UserID = static_cast<uint64_t>(tile->userID);

  VideoChannelObj channel;
  // Channel ids are one byte. Without the range check a mediaID of 256 would be cut to 0 and the
  // state of a different camera would be read.
  const bool hasChannel =
      tile->mediaID >= 0 && tile->mediaID <= 0xFF && user.vclMgr &&
      user.vclMgr->getChannel(static_cast<uint8_t>(tile->mediaID), &channel);
  // Video counts as live in any state but 0, whereas audio on the next line counts only in state
  // 2.
  const bool v = hasChannel && channel.bState != 0;
  const bool a = user.audioChannel && user.audioChannel->bHasAudio && user.audioChannel->bState == 2;
  const bool own = user.dwUserID == local.dwUserID;
  auto& rights = RolePermissionManager::shared();
  auto audio = rights.audioHelper();
  auto video = rights.videoHelper();

  auto item = [&](long tag) { return menu_More->itemWithTag(tag); };
  // The own picture needs no permission to be seen; another user's needs viewOtherVideo, and a
  // missing helper counts as a refusal.
  const bool viewable = own || (video && video->viewOtherVideo());
  showBy(item(1), viewable);
  tick(item(1), viewable && hasChannel && channel.bRecvVideo != 0);

  // The answers start as no, so a missing helper hides its items. Which question is asked depends
  // on owner and state: for another user whose audio is live it is stopBroadcastOtherAudio, for
  // the same user in silence broadcastOtherAudio.
  bool audioAnswer = false, videoAnswer = false, bothAnswer = false;
  if (audio) {
    audioAnswer = own ? (a ? audio->stopBroadcastOwnAudio() : audio->enable())
                      : (a ? audio->stopBroadcastOtherAudio() : audio->broadcastOtherAudio());
  }
  if (video) {
    videoAnswer = own ? (v ? video->stopBroadcastOwnVideo() : video->enable())
                      : (v ? video->stopBroadcastOtherVideo() : video->broadcastOtherVideo());
    bothAnswer = own ? video->broadcastOwnAudioAndVideo() : video->broadcastOtherAudioAndVideo();
  }
  showBy(item(2), audioAnswer);
  tick(item(2), a);
  showBy(item(3), videoAnswer);
  tick(item(3), v);
  showBy(item(4), bothAnswer);
  tick(item(4), a && v);

  // The tile stores what is hidden while the menu ticks what is shown, hence the negation.
  tick(item(5), !tile->isHideUserName);
  tick(item(6), !tile->isHideVideoInfo);
  // Video information can be switched only while the tile shows (2) or pauses (3) a picture.
  if (auto info = item(6)) info->setEnabled(tile->state == 2 || tile->state == 3);
  // A listener may not choose the layout; once made attender or chair again, it may.
  if (auto split = item(8)) split->setEnabled(local.bUserRight != 1);
  if (auto full = item(9))
    full->setTitle(menuText(isSingleVideoFullScreen ? kFullScreenExitKey : "videoAreaView_menu_FullScreen"));

  resetSplitScreenMenuState();
  setVideoDiaplayModeItemState();
  return true;
}

void KQViewVideoAreaCtrl::resetSplitScreenMenuState() {
  if (!menu_SplitScreen) return;
  // All ticks are cleared first, because the layout may have changed by other means than this
  // menu. One is set again only in layout mode 3, the mode onSplitScreenMenu writes; in any other
  // mode the submenu shows no choice.
  for (const auto& item : menu_SplitScreen->itemArray()) tick(item, false);
  auto window = host.lock();
  auto state = window ? window->mainframeWndState() : nullptr;
  if (!state || state->layoutMode != 3) return;
  tick(menu_SplitScreen->itemWithTag(data_SplitScreenModel->splitType), true);
}

void KQViewVideoAreaCtrl::setVideoDiaplayModeItemState() {
  if (!displayModeMenu) return;
  AVParamObj params;
  auto* container = ConfDataContainerAdaptor::getInstance();
  if (container && container->config) container->config->ReadAVParam(&params);
  const int32_t mode = params.nVideoDispMode;
  // Ticks the stored mode and clears its counterpart: with 3 stored, item 3 is ticked and item 2
  // cleared.
  tick(displayModeMenu->itemWithTag(mode), true);
  tick(displayModeMenu->itemWithTag(mode == 2 ? 3 : 2), false);
}

// Finds the tile a menu command applies to, or null if the command should do nothing. While a
// video is enlarged, the enlarged tile takes the place of the one recorded in onMenuPopup.
std::shared_ptr<KQViewVideoItem> KQViewVideoAreaCtrl::menuTile(bool ofMenuUser) {
  if (isSingleVideoFullScreen && view_SinglVideoWidget) changeVideoItem = view_SinglVideoWidget;
  auto tile = changeVideoItem.lock();
  // A tile emptied while its menu was open, or taken meanwhile by another user, acts for
  // nobody: the items were prepared for the user the menu was opened for.
  if (!tile || tile->state == 0 || tile->userID == 0) return nullptr;
  // A menu_UserID of 0 means no menu has been prepared yet, so there is no user to compare with.
  if (!ofMenuUser || menu_UserID == 0) return tile;
  return static_cast<uint64_t>(tile->userID) == menu_UserID ? tile : nullptr;
}

// Carries out a click on the tile menu. Permissions are asked again here rather than taken from
// the items, since they may have changed while the menu was open.
void KQViewVideoAreaCtrl::onMenuChange(const std::shared_ptr<NSMenuItem>& item) {
  // Leaving or entering the enlarged video concerns no user in particular.
  auto tile = item ? menuTile(item->tag() != 9) : nullptr;
  if (!tile) return;
  const bool own = ownTile(*tile);
  auto& rights = RolePermissionManager::shared();
  auto audio = rights.audioHelper();
  auto video = rights.videoHelper();
  auto window = host.lock();
  auto adaptor = window ? window->meetingRoomActionAdaptor() : nullptr;
  const auto userId = static_cast<NSUInteger>(tile->userID);
  auto denied = [&] {
    if (window) window->showNoPermissionSheet();
  };
  const bool hv = tile->isHaveVideoData();
  // isHaveAudioData answers -1 for an unknown user or one without audio, so a plain truth test
  // would take that for sound.
  const bool ha = tile->isHaveAudioData() > 0;
  switch (item->tag()) {
    case 1:
      // An unknown user gives -1 and goes to startVideo. removeVideo also clears the tile's
      // binding, leaving it empty.
      if (tile->isRecvVideo() > 0) tile->removeVideo();
      else tile->startVideo();
      break;
    case 2:
      // With no audio running the click means start; broadcastAudio makes its own permission
      // check, so the stop check below must not run as well.
      if (!ha) return broadcastAudio();
      if (!(audio && (own ? audio->stopBroadcastOwnAudio() : audio->stopBroadcastOtherAudio()))) return denied();
      if (adaptor) adaptor->UserAudioState(userId, static_cast<uint8_t>(tile->audioID), 0);
      break;
    case 3:
      if (!hv) return broadcastVideo();
      if (!(video && (own ? video->stopBroadcastOwnVideo() : video->stopBroadcastOtherVideo()))) return denied();
      if (adaptor) adaptor->UserVideoState(userId, static_cast<uint8_t>(tile->mediaID), 0);
      break;
    case 4:
      // Video decides the direction. With no video, audio is started if it is silent and video
      // after it; with video running, both are sent state 0.
      if (!hv) {
        if (!ha) broadcastAudio();
        return broadcastVideo();
      }
      if (!(video && (own ? video->broadcastOwnAudioAndVideo() : video->broadcastOtherAudioAndVideo())))
        return denied();
      if (adaptor) {
        adaptor->UserVideoState(userId, static_cast<uint8_t>(tile->mediaID), 0);
        adaptor->UserAudioState(userId, static_cast<uint8_t>(tile->audioID), 0);
      }
      break;
    case 5:
      tile->setHiddenUserName(!tile->isHideUserName);
      break;
    case 6:
      tile->setHiddenVideoInfo(!tile->isHideVideoInfo);
      break;
    case 9:
      modifyStateWhenEnterOrExitFullScreen();
      break;
    default:  // 7 and 8 hold submenus
      break;
  }
}

void KQViewVideoAreaCtrl::broadcastAudio() { sendBroadcast(false); }
void KQViewVideoAreaCtrl::broadcastVideo() { sendBroadcast(true); }

// Shared by audio and video, which differ in the id sent (audioID or mediaID), the helper asked
// and the adaptor call. The tile is looked up afresh, so a tile emptied since the click sends
// nothing.
void KQViewVideoAreaCtrl::sendBroadcast(bool video) {
  auto tile = menuTile();
  if (!tile) return;
  auto window = host.lock();
  auto adaptor = window ? window->meetingRoomActionAdaptor() : nullptr;
  const auto userId = static_cast<NSUInteger>(tile->userID);
  const auto id = static_cast<uint8_t>(video ? tile->mediaID : tile->audioID);
  auto send = [&](uint8_t state) {
    if (!adaptor) return;
    if (video) adaptor->UserVideoState(userId, id, state);
    else adaptor->UserAudioState(userId, id, state);
  };
  auto denied = [&] {
    if (window) window->showNoPermissionSheet();
  };
  auto& rights = RolePermissionManager::shared();
  auto audioHelper = rights.audioHelper();
  auto videoHelper = rights.videoHelper();
  if (ownTile(*tile)) {
    // For the own tile the answer has more than two values: 1 sends state 2, 2 sends state 1, 0
    // shows the no-permission sheet, and any other value does nothing. A missing helper counts as
    // 0.
    const int answer = video ? (videoHelper ? videoHelper->broadcastOwnVideo() : 0)
                             : (audioHelper ? audioHelper->broadcastOwnAudio() : 0);
    if (answer == 1) send(2);
    else if (answer == 2) send(1);
    else if (answer == 0) denied();
    return;
  }
  // For another user the answer is a plain yes or no, and yes sends state 2.
  const bool allowed = video ? (videoHelper && videoHelper->broadcastOtherVideo())
                             : (audioHelper && audioHelper->broadcastOtherAudio());
  if (allowed) send(2);
  else denied();
}

void KQViewVideoAreaCtrl::onSplitScreenMenu(const std::shared_ptr<NSMenuItem>& item) {
  auto window = host.lock();
  auto current = window ? window->mainframeWndState() : nullptr;
  if (!item || !current) return;
  // The new state is filled from the current one so that everything not set below keeps its value.
  // Choosing the item with tag 9 gives layout mode 3 with 9 in splitArea->userData and an emptied
  // fullDataBlock.
  auto state = std::make_shared<RoomWndStateObj>();
  state->copy(*current);
  state->layoutMode = 3;
  state->splitArea->userData = static_cast<int32_t>(item->tag());
  state->fullDataBlock->dataType = 0;
  state->fullDataBlock->dataID = 0;
  state->fullDataBlock->userData = 0;
  window->setLayoutSetWndState(state);
  window->meetingRoomWndStateChanged(state);
}

void KQViewVideoAreaCtrl::onDisplayModeClicked(const std::shared_ptr<NSMenuItem>& item) {
  if (!item) return;
  // Applies to every tile in the area, not just the one the menu was opened on. Each tile also
  // writes the mode to the stored parameters, where the next opening reads it for the tick.
  for (const auto& tile : viewContainer_VideoItems) tile->setVideoDisplayMode(static_cast<int32_t>(item->tag()));
}

void KQViewVideoAreaCtrl::hideMenu(uint64_t userId) {
  const auto users = menuUsers();
  const uint64_t local = users ? users->getLocalUserID() : 0;
  // The menu closes for the user it was prepared for and for the local user, whose rights shaped
  // it. With a menu for user 7 and local user 3, the ids 7 and 3 close it and 5 does not. The
  // check for 0 stops a missing user manager from matching.
  if (userId != menu_UserID && (userId == 0 || userId != local)) return;
  if (menu_More) menu_More->cancelTracking();
  if (menu_SplitScreen) menu_SplitScreen->cancelTracking();
}

// Turns the action strings of menu items and buttons into method calls. A new item needs a branch
// here; strings not listed go to the base class, whose answer is returned.
bool KQViewVideoAreaCtrl::performAction(const std::string& action, const Id& sender) {
  auto item = ns_cast<NSMenuItem>(sender);
  if (action == "onMenuChange:") onMenuChange(item);
  else if (action == "onSplitScreenMenu:") onSplitScreenMenu(item);
  else if (action == "onDisplayModeClicked:") onDisplayModeClicked(item);
  else if (action == "onVideoAreaFullScreen:") onVideoAreaFullScreen(sender);
  else if (action == "onMeetingDetail") onMeetingDetail();
  else if (action == "onLocalSystemSetBtn:") onLocalSystemSetBtn(sender);
  else return KQViewController::performAction(action, sender);
  return true;
}
