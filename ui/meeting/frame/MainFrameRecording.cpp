// Local and cloud recording controls: the local recording under the recording item, its
// completion window with the folder, the cloud item's insertion, looks and toggling, and
// the room's recording events.
#include "platform/appkit/NSImage.h"
#include "platform/open_folder.h"
#include "ui/app/KQMediaAuthorizationManager.h"
#include "ui/app/login/KQWndLoginCtrl.h"
#include "ui/bridges/objects/ConfigObjects.h"
#include "ui/bridges/adaptors/ConfDataContainerAdaptor.h"
#include "ui/bridges/adaptors/ConfRecorderAdaptor.h"
#include "ui/bridges/adaptors/MeetingRoomStateAdaptor.h"
#include "ui/bridges/adaptors/UserMgrAdaptor.h"
#include "ui/bridges/permissions/PermissionHelpers.h"
#include "ui/bridges/permissions/RolePermissionManager.h"
#include "ui/foundation/strings/KQCommonString.h"
#include "ui/foundation/support/UiLog.h"
#include "ui/meeting/KQWndMainFrameCtrl.h"

namespace {

constexpr long kCloudItemWidth = 70, kCloudItemHeight = 58;

std::string RecordText(const char* key) {
  auto text = KQCommonString::getCommonStringByKey(key);
  // A missing text shows its key, so a control is not left blank.
  return text ? text->utf8() : key;
}

// Without a local permission helper the answer is no.
bool MayRecordLocally() {
  auto local = RolePermissionManager::shared().localHelper();
  return local && local->meetingRecord();
}

}  // namespace

void KQWndMainFrameCtrl::startRecord() {
  // Checked before any view is added, so a refusal leaves the toolbar as it was.
  if (!KQMediaAuthorizationManager::screenRecordAuthorizationCheck(2)) return;
  // The room's last word on local recording holds whatever the role allows.
  if (!roomAllowsRecord) return;
  auto item = toolbarItem_Recording.lock();
  auto tool = playRecordItem ? playRecordItem->view() : nullptr;
  // The controls go onto the toolbar item before the start is tried; the exits below for a missing
  // recorder or a refused start must therefore take them off again.
  if (item && tool) item->addSubview(tool);
  if (!confRecorder) {
    if (tool) tool->removeFromSuperview();
    return;
  }
  // A recording that ends by itself (a refused new file or restart) takes its controls
  // away and tells where the part written so far went.
  std::weak_ptr<KQWndMainFrameCtrl> weak = self();
  // Set before startRecord so that a recording that ends right after its start is still reported.
  // The recorder keeps the handler, so it holds the window weakly: a strong pointer would let the
  // recorder keep the window alive, and a late call finds null and returns.
  confRecorder->setRecordingEndedHandler([weak] {
    auto ctrl = weak.lock();
    if (!ctrl) return;
    if (ctrl->playRecordItem && ctrl->playRecordItem->view()) ctrl->playRecordItem->view()->removeFromSuperview();
    ctrl->showRecordFilePath();
  });
  // The answer is used for the log line only; whether the start worked is judged by isRecording().
  const int32_t answer = confRecorder->startRecord();
  // A refused start must not look like a running recording.
  if (!confRecorder->isRecording()) {
    if (tool) tool->removeFromSuperview();
    UiLogLine("startRecord: the recorder refused to start (%d)", int(answer));
  }
}

void KQWndMainFrameCtrl::recordCompleteMsg() {
  if (btn_RecordCancel) btn_RecordCancel->setTitle(RecordText("recore_Cancel"));
  if (btn_OpenRecordFile) btn_OpenRecordFile->setTitle(RecordText("recore_Open"));
  auto target = std::static_pointer_cast<NSResponder>(NSObject::shared_from_this());
  // The table holds the addresses of the outlets, not copies of the pointers, so an outlet that is
  // not there shows up as null in the loop and is skipped.
  const std::pair<std::shared_ptr<NSButton>*, const char*> buttons[] = {
      {&btn_OpenRecordFile, "openRecordFile:"}, {&btn_RecordCancel, "recordCanle:"}, {&recordOkButton, "onRecordOkButtnClicked:"}};
  for (const auto& [button, action] : buttons) {
    if (!*button) continue;
    (*button)->setTarget(target);
    (*button)->setAction(action);
  }
  // A long folder wraps instead of being cut after its start.
  if (lab_recordMsg) {
    lab_recordMsg->setLineBreakMode(NSLineBreakMode::kByCharWrapping);
    lab_recordMsg->setMaximumNumberOfLines(3);
  }
}

// Shared by the local and the cloud completion windows. Nothing is shown until the meeting window
// is loaded, since the child has to be attached to it.
void KQWndMainFrameCtrl::showChildWindow(const std::shared_ptr<NSWindow>& child) {
  if (!child || !isWindowLoaded()) return;
  window()->addChildWindow(child, NSWindowOrderingMode::kAbove);
  showWindow(nullptr);
  child->makeKeyAndOrderFront();
  child->center();
}

void KQWndMainFrameCtrl::showRecordFilePath() {
  // A completion window already on show keeps its text, so a second end notice neither rewrites
  // nor recentres it.
  if (!wnd_RecordComplete || wnd_RecordComplete->isVisible()) return;
  lab_recordMsg->setStringValue(RecordText("recore_Over") + (confRecorder ? confRecorder->recordFilePath() : ""));
  showChildWindow(wnd_RecordComplete);
}

void KQWndMainFrameCtrl::openRecordFile() {
  // Without a recorder the folder is empty and goes to OpenFolder like that; a failure is only
  // logged, and the completion window closes either way.
  const std::string folder = confRecorder ? confRecorder->recordFilePath() : "";
  std::string reason;
  if (!platform::OpenFolder(folder, &reason)) UiLogLine("openRecordFile: %s", reason.c_str());
  if (wnd_RecordComplete) wnd_RecordComplete->close();
}

void KQWndMainFrameCtrl::recordCanle() {
  if (wnd_RecordComplete) wnd_RecordComplete->close();
}

// Closes the cloud completion window, unlike openRecordFile and recordCanle, which close the local
// one.
void KQWndMainFrameCtrl::onRecordOkButtnClicked() {
  if (wnd_CloudRecordComplete) wnd_CloudRecordComplete->close();
}

void KQWndMainFrameCtrl::OnSetRoomRecord(uint8_t record) {
  // The room's ban stops a local recording whatever the local user's permission; only
  // lifting it needs the permission.
  roomAllowsRecord = record != 0;
  // The flag above is stored before the toolbar item is looked up, so the ban holds in startRecord
  // and updateUIWithLocalPermission even when there is no item.
  auto item = toolbarItem_Recording.lock();
  if (roomAllowsRecord) {
    if (item) item->setEnable(MayRecordLocally());
    return;
  }
  if (item) item->setEnable(false);
  // Stopping goes through playRecordItem and not straight to the recorder, so without that item
  // nothing is stopped here.
  if (confRecorder && confRecorder->isRecording() && playRecordItem) playRecordItem->stopRecord();
}

void KQWndMainFrameCtrl::onCloudRecordItemClicked() {
  // Toggles between 0 and 2: a click at 0 gives 2, the next gives 0 again. Any other value, such
  // as 1, stays as it is and is still written below.
  if (recordStatus == 0) recordStatus = 2;
  else if (recordStatus == 2) recordStatus = 0;
  // The button changes at once, ahead of any answer from the room; a later OnServerRecordNotify
  // overwrites recordStatus with the reported value.
  updateCloudRecordButton();
  if (m_adaptor) m_adaptor->WriteServerRecordStatus(recordStatus);
}

void KQWndMainFrameCtrl::relayOutToolBar() {
  if (!toolBar_Main) return;
  // Setting the frame to its present value moves nothing; it gives the toolbar a fresh setFrame
  // call after an item has come or gone.
  toolBar_Main->setFrame(toolBar_Main->frame());
  toolBar_Main->setNeedsDisplay(true);
}

void KQWndMainFrameCtrl::addCloudRecordButton() {
  // An item already in place is kept, so repeated rights updates do not add a second button.
  if (toolbarItem_CloudRecording.lock() || !toolBar_Main) return;
  // The cloud button goes right after the local one: with the recording item at index 3, it is
  // inserted at 4.
  const long at = toolBar_Main->indexForItem(toolbarItem_Recording.lock());
  auto item = toolBar_Main->addToolBarItem(kCloudItemWidth, kCloudItemHeight, at + 1);
  if (!item) return;
  // The window holds the item weakly, here and in removeCloudRecordButton, so each use has to lock
  // it and test for null. The new item has no images or text until updateCloudRecordButton runs.
  toolbarItem_CloudRecording = item;
  item->setEnable(true);
  item->setToolBarItemDelegate(std::static_pointer_cast<KQWidgetToolBarItemDelegate>(self()));
  relayOutToolBar();
}

void KQWndMainFrameCtrl::removeCloudRecordButton() {
  auto item = toolbarItem_CloudRecording.lock();
  if (!item) return;
  if (toolBar_Main) toolBar_Main->removeToolBarItem(item);
  toolbarItem_CloudRecording.reset();
  relayOutToolBar();
}

void KQWndMainFrameCtrl::updateCloudRecordButton() {
  auto item = toolbarItem_CloudRecording.lock();
  if (!item) return;
  if (recordStatus == 0 || recordStatus == 2) {
    const std::string stem = recordStatus == 0 ? "img-toolbar-record2" : "img-toolbar-stopRecord2";
    // The two image sets are named differently: status 0 uses img-toolbar-record2-normal, while
    // status 2 uses the bare img-toolbar-stopRecord2. The hot, press and disable images add their
    // suffix to the stem in both cases.
    const std::string normal = recordStatus == 0 ? stem + "-normal" : stem;
    item->setItemImages(NSImage::imageNamed(normal), NSImage::imageNamed(stem + "-hot"), NSImage::imageNamed(stem + "-press"),
                        NSImage::imageNamed(stem + "-disable"));
    item->setText(RecordText(recordStatus == 0 ? "mainmenu_MenuItem_StartCloudRecord" : "mainmenu_MenuItem_StopCloudRecord"));
  } else {
    // For any other status the text is cleared, while the images stay those set last.
    item->setText("");
  }
}

// A login by room number never records in the cloud, nor does a room whose recording
// is of another type.
void KQWndMainFrameCtrl::updateUIWithServerRecord() {
  if (m_destroyed) return;
  auto local = RolePermissionManager::shared().localHelper();
  const auto& login = KQWndLoginCtrl::instance()->loginParam;
  const bool byRoomNumber = login && login->nUserLoginType == 2;
  if (!local || !local->meetingServerRecord() || byRoomNumber || recordType != 0) return removeCloudRecordButton();
  // Adding comes before updating, because updateCloudRecordButton does nothing without an item.
  addCloudRecordButton();
  updateCloudRecordButton();
}

void KQWndMainFrameCtrl::OnServerRecordNotify(UInt userId, UInt status, UInt type, UInt) {
  // Type and status are stored before the check for the button, so a button added later by
  // updateUIWithServerRecord starts out with the room's latest values.
  recordType = int64_t(type);
  recordStatus = int64_t(status);
  if (!toolbarItem_CloudRecording.lock()) return;
  auto local = RolePermissionManager::shared().localHelper();
  if (type != 0 || !local || !local->meetingServerRecord()) return removeCloudRecordButton();
  addCloudRecordButton();
  updateCloudRecordButton();
  auto* data = ConfDataContainerAdaptor::getInstance();
  const uint64_t own = data->userMgr ? data->userMgr->getLocalUserID() : 0;
  // The completion window appears only for the user named in the notice. The test for 0 matters
  // because own falls back to 0 without a user manager, and a notice with user 0 would then match.
  if (status == 0 && userId != 0 && userId == own) showChildWindow(wnd_CloudRecordComplete);
}

void KQWndMainFrameCtrl::OnServerRecordErrorNotify(Int error) { UiLogLine("OnServerRecordErrorNotify: %lld", (long long)error); }
