// The bottom toolbar: which items exist under which conditions, in which order, with
// their pictures, texts and first enabled states, and the recording tool item's wiring.
#include "platform/appkit/NSImage.h"
#include "ui/app/GlobalMethods.h"
#include "ui/app/front/MeetingFrontService.h"
#include "ui/app/login/KQWndLoginCtrl.h"
#include "ui/bridges/adaptors/ConfConfigAdaptor.h"
#include "ui/bridges/adaptors/ConfDataContainerAdaptor.h"
#include "ui/bridges/adaptors/ConfRecorderAdaptor.h"
#include "ui/bridges/adaptors/UserMgrAdaptor.h"
#include "ui/bridges/objects/ConfigObjects.h"
#include "ui/bridges/permissions/PermissionHelpers.h"
#include "ui/bridges/permissions/RolePermissionManager.h"
#include "ui/foundation/models/RoomUserObjects.h"
#include "ui/foundation/strings/KQCommonString.h"
#include "ui/foundation/support/KQTools.h"
#include "ui/meeting/KQWndMainFrameCtrl.h"

namespace {

// Fills the bar in one pass from a snapshot of the client settings, the room, the local user, the
// login and the role rights, so a later change to any of these is not picked up here. Pictures
// come from a cache built on first use, apart from a few loaded on the spot. Every ordinary item
// goes through one helper that sets pictures, enabled flag and delegate, and the order of those
// calls is the order in the bar. The recording controls are built while the bar is being filled,
// because they take their size from the recording item. A language change reaches the items again
// through the handles stored along the way.
constexpr long kItemWidth = 70, kItemHeight = 58, kFlexWidth = 110;

// The result has one entry per name in the given order, whatever the lookup returns, so callers
// can rely on fixed indexes.
std::vector<NSImageRef> Named(std::initializer_list<const char*> names) {
  std::vector<NSImageRef> images;
  for (const char* name : names) images.push_back(NSImage::imageNamed(name));
  return images;
}

// The four-state set of one stem: "<stem>-normal", "-hot", "-press", "-disable".
std::vector<NSImageRef> Set(const std::string& stem) {
  std::vector<NSImageRef> images;
  for (const char* state : {"-normal", "-hot", "-press", "-disable"}) images.push_back(NSImage::imageNamed(stem + state));
  return images;
}

// The bare stem is the normal picture here and the suffixes use underscores: "tb_more" gives
// "tb_more", "tb_more_hot", "tb_more_press" and "tb_more_disable". The temporary strings live
// until Named returns, so their character pointers stay valid during the lookups.
std::vector<NSImageRef> CamSet(const std::string& stem) {
  return Named({stem.c_str(), (stem + "_hot").c_str(), (stem + "_press").c_str(), (stem + "_disable").c_str()});
}

// A key without a translation is shown as the key itself, so the item still gets a text.
std::string ToolText(const char* key) {
  auto text = KQCommonString::getCommonStringByKey(key);
  return text ? text->utf8() : key;
}

}  // namespace

// The cache is a function-local static: it is filled by the first call, shared by later ones and
// never released while the program runs, so the returned reference may be kept.
const KQWndMainFrameCtrl::ImageCache& KQWndMainFrameCtrl::images() {
  static const ImageCache cache = [] {
    ImageCache c;
    c.speakIdle = Set("img-toolbar-applyspeak");
    c.speakApplying = Set("img-toolbar-applyspeaking");
    c.speaking = Set("img-toolbar-speaking");
    c.camClosed = CamSet("tb_cam_closed");
    c.camApplying = CamSet("tb_cam_applying");
    c.camOpen = CamSet("tb_cam_open");
    c.presenterIdle = Set("img-toolbar-applymain");
    c.presenterApplying = Set("img-toolbar-applymaining");
    c.presenterActive = Set("img-toolbar-maining");
    c.share = Set("img-toolbar-share");
    c.localRecord = Named({"img_toolbar_record_normal", "img-toolbar_record_hot", "img-toolbar_record_pressed",
                           "img-toolbar_record_disable"});
    // Pause, continue, stop in the normal state, then the same three hot; buildRecordingToolItem
    // passes them on by index, so the order matters.
    c.recordTool = Named({"img-record_pause_normal", "img-record_continue_normal", "img-record_stop_normal",
                          "img-record_pause_hot", "img-record_continue_hot", "img-record_stop_hot"});
    c.chat = Set("img-toolbar-chat");
    c.chatNotice = NSImage::imageNamed("img-toolbar-chat-notice");
    c.layout = Set("img-toolbar-wndlayout");
    c.more = CamSet("tb_more");
    // One picture fills all four places because addItem reads indexes 0 to 3 of whatever list it
    // gets.
    c.exit = Named({"img-toolbar-exit-normal", "img-toolbar-exit-normal", "img-toolbar-exit-normal",
                    "img-toolbar-exit-normal"});
    return c;
  }();
  return cache;
}

// The list must hold at least four pictures: normal, hot, press, disable. The item is returned so
// that the caller can add its text and store it.
std::shared_ptr<KQWidgetToolBarItem> KQWndMainFrameCtrl::addItem(const std::vector<NSImageRef>& images, bool enable) {
  auto item = toolBar_Main->addToolBarItem(kItemWidth, kItemHeight);
  item->setItemImages(images[0], images[1], images[2], images[3]);
  item->setEnable(enable);
  item->setToolBarItemDelegate(std::static_pointer_cast<KQWidgetToolBarItemDelegate>(self()));
  return item;
}

void KQWndMainFrameCtrl::buildToolBar() {
  const ImageCache& img = images();
  auto& rights = RolePermissionManager::shared();
  auto* data = ConfDataContainerAdaptor::getInstance();
  ClientConfigObj config;
  // The settings are looked at only after the read succeeded; without them the video item is left
  // out, not merely disabled.
  const bool video = data->config && data->config->ReadClientConfig(&config) && config.config->bEnableVideo;
  RoomInfoObj room;
  data->getCurrentRoomInfo(&room);
  RoomUserInfoObj local;
  // Without a user manager the local user keeps its initial values, and the cloud recording test
  // below works with those.
  if (data->userMgr) data->userMgr->getLocalUser(&local);
  auto login = KQWndLoginCtrl::instance()->loginParam;
  const bool unregistered = login && login->bLoginWithUnRegister;
  auto presenter = rights.presenterHelper();
  const bool mayPresent = presenter && presenter->applyPresenter() != 0;

  // A missing helper counts as a missing right: the item is still added, but disabled.
  toolbarItem_Speak = addItem(img.speakIdle, rights.audioHelper() && rights.audioHelper()->enable());
  if (video) toolbarItem_Video = addItem(img.camClosed, rights.videoHelper() && rights.videoHelper()->enable());
  auto share = addItem(img.share, rights.shareHelper() && rights.shareHelper()->enable());
  share->setText(ToolText("mainmenu_MenuItem_Share"));
  toolbarItem_Share = share;
  if (room.bEnableMultiLanguage) {
    auto translation = addItem(Set("img-toolbar-translate"), true);
    translation->setText(ToolText("SimultaneousInterpretation"));
    toolbarItem_Translation = translation;
  }
  toolbarItem_WndLayout = addItem(img.layout, true);
  toolBar_Main->addToolBarItemOfFliexSpace(kFlexWidth, kItemHeight);
  auto chat = addItem(img.chat, rights.chatHelper() && rights.chatHelper()->enable());
  chat->setImg_Notice(img.chatNotice);
  // Hidden from the start; the full-screen code shows it while the meeting fills the screen.
  chat->setHidden(true);
  toolbarItem_Chat = chat;
  toolBar_Main->addToolBarItemOfFliexSpace(kFlexWidth, kItemHeight);
  toolbarItem_Main = addItem(img.presenterIdle, mayPresent);
  // An unregistered login gets no invitation item, whichever of the other two conditions holds.
  if (!unregistered && (GlobalMethods::isPublicLogin() || KQTools::isSupportOnline())) {
    auto invitation = rights.invitationHelper();
    toolbarItem_Invitation = addItem(Set("img-toolbar-invite"), invitation && invitation->isOnlineInvitation());
  }
  auto recording = addItem(img.localRecord, true);
  recording->setText(ToolText("mainmenu_MenuItem_Record"));
  toolbarItem_Recording = recording;
  // The recording item must already be in the bar, since its bounds become the frame of the
  // recording controls.
  buildRecordingToolItem(recording);
  if (!MeetingFrontService::instance()->isPublicLoginType() && local.bUserRight == 3 && recordType == 0) {
    auto cloud = addItem(Set("img-toolbar-record2"), true);
    cloud->setText(ToolText("mainmenu_MenuItem_StartCloudRecord"));
    toolbarItem_CloudRecording = cloud;
  }
  // Leaving never depends on a right, as with the window's close button.
  toolbarItem_Exit = addItem(img.exit, true);
  auto more = addItem(img.more, true);
  more->setText(ToolText("MainToolMore"));
  toolbarItem_More = more;
  toolBar_Main->setFrame(toolBar_Main->frame());
  toolBar_Main->setNeedsDisplay(true);
}

void KQWndMainFrameCtrl::buildRecordingToolItem(const std::shared_ptr<KQWidgetToolBarItem>& recording) {
  playRecordItem = MeetingServices::makeRecordingToolItem();
  // Without a tool item there is nothing to wire, and playRecordItem stays null, which the stop
  // block also tests for.
  if (!playRecordItem) return;
  if (auto view = playRecordItem->view()) {
    view->setFrame(recording->bounds());
    // The view needs its layer before a background colour can be set on it.
    view->setWantsLayer(true);
    view->layer().backgroundColor = toolBar_Main->backgroundColor();
  }
  const ImageCache& img = images();
  playRecordItem->setItemImages(img.recordTool[0], img.recordTool[1], img.recordTool[2], img.recordTool[3],
                                img.recordTool[4], img.recordTool[5]);
  // The texts go in as pause, stop, restore, while the pictures above go in as pause, continue,
  // stop.
  playRecordItem->setText(ToolText("record_Pause"), ToolText("record_Stop"), ToolText("record_Restore"));
  // The label is connected only if the recorder exists at this moment; the blocks below look the
  // recorder up at each click instead.
  if (confRecorder) confRecorder->setTimerLabel(playRecordItem->timePerform());
  // The controller holds the tool item and the item holds the blocks, so a strong reference here
  // would keep all of them alive in a circle.
  std::weak_ptr<KQWndMainFrameCtrl> weak = self();
  playRecordItem->setPauseBlk([weak] {
    if (auto ctrl = weak.lock(); ctrl && ctrl->confRecorder) ctrl->confRecorder->pauseRecord();
  });
  playRecordItem->setRestoreBlk([weak] {
    if (auto ctrl = weak.lock(); ctrl && ctrl->confRecorder) ctrl->confRecorder->restoreRecord();
  });
  playRecordItem->setStopBlk([weak] {
    auto ctrl = weak.lock();
    if (!ctrl) return;
    // The controls leave the window first, even when there is no recorder; the recorder is stopped
    // before the file path is shown.
    if (ctrl->playRecordItem && ctrl->playRecordItem->view()) ctrl->playRecordItem->view()->removeFromSuperview();
    if (ctrl->confRecorder) ctrl->confRecorder->stopRecord();
    ctrl->showRecordFilePath();
  });
}

void KQWndMainFrameCtrl::toolBarLanguageChanged() {
  // The table points at the stored handles, not at items, so one that was never built, such as
  // translation in a single-language room, fails to lock and is skipped. Share, translation and
  // more use the same keys as in buildToolBar and must stay in step with it.
  const std::pair<std::weak_ptr<KQWidgetToolBarItem>*, const char*> texts[] = {
      {&toolbarItem_Chat, "mainframeWnd_toolbarItem_Chat"},
      {&toolbarItem_WndLayout, "mainframeWnd_toolbarItem_WndLayout"},
      {&toolbarItem_Share, "mainmenu_MenuItem_Share"},
      {&toolbarItem_Invitation, "invite"},
      {&toolbarItem_Translation, "SimultaneousInterpretation"},
      {&toolbarItem_More, "MainToolMore"},
      {&toolbarItem_Exit, "MainToolExit"},
  };
  for (const auto& [field, key] : texts) {
    if (auto item = field->lock()) item->setText(ToolText(key));
  }
}
