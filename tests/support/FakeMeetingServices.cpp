/*
 * Turns calls on the fakes into text lines, through the small formatters below, and appends them
 * to one shared log, so a test can compare the order of calls across services. Some calls also
 * keep state or run a stored block, which lets a test act as the user. The FakeMeetingServices
 * constructor registers single objects by address and makers for the windows and views; its
 * destructor takes them out again. The log and the slots for made objects live in that object, so
 * it must outlive the use of the services.
 */
#include "tests/support/FakeMeetingServices.h"

#include <algorithm>
#include <cctype>

#include "platform/appkit/NSButton.h"
#include "platform/appkit/NSMenu.h"
#include "platform/appkit/NSView.h"
#include "platform/appkit/NSWindow.h"
#include "ui/foundation/models/ChatFileRightsObjects.h"
#include "ui/foundation/models/MediaParamObjects.h"
#include "ui/foundation/models/RemoteParamObjects.h"
#include "ui/foundation/models/TagJoinMeetingRecordObj.h"
#include "ui/foundation/models/VoteObjects.h"
#include "ui/foundation/models/WndStateObjects.h"

namespace testsupport {

namespace {

// Signed and unsigned values have separate formatters so that a large id keeps its value:
// 18446744073709551615 prints in full through U, where N would print -1. A uint8_t widens first
// and so prints as digits, not as a character.
std::string N(int64_t value) { return std::to_string(value); }
std::string U(uint64_t value) { return std::to_string(value); }
std::string B(bool value) { return value ? "YES" : "NO"; }
std::string Of(const std::shared_ptr<NSObject>& object) { return object ? object->description() : "nil"; }
// Writes two fields, for example "mode 2 screen 1". States that differ elsewhere give the same
// line, so a test that cares about other fields has to look at the object itself, as
// FakeDataArea::lastState allows.
std::string State(const std::shared_ptr<RoomWndStateObj>& state) {
  return state ? "mode " + N(state->layoutMode) + " screen " + N(state->screenID) : "nil";
}

// Dereferences log without a check: a logging fake needs a non-null log that lives for as long as
// the fake is called.
void Log(ServiceLog* log, std::string line) { log->push_back(std::move(line)); }

}  // namespace

void FakeMainMenu::onSystemSet() { Log(m_log, "MainMenu.onSystemSet()"); }
void FakeMainMenu::closeSystemSet() { Log(m_log, "MainMenu.closeSystemSet()"); }
void FakeMainMenu::setEnabledMeetingMenu(bool on) { Log(m_log, "MainMenu.setEnabledMeetingMenu(" + B(on) + ")"); }
void FakeMainMenu::setEnabledLayoutMenu(bool on) { Log(m_log, "MainMenu.setEnabledLayoutMenu(" + B(on) + ")"); }
void FakeMainMenu::setEnabledShareMenu(bool on) { Log(m_log, "MainMenu.setEnabledShareMenu(" + B(on) + ")"); }
void FakeMainMenu::resetQuitAction() { Log(m_log, "MainMenu.resetQuitAction()"); }
// On the first request m_items[item] inserts a null pointer, which is then filled. Later requests
// for the same key return the same object, so what the code under test changes on it can be read
// back. The lookup is not logged.
std::shared_ptr<NSMenuItem> FakeMainMenu::menuItem(Item item) {
  auto& made = m_items[item];
  if (!made) made = NSMenuItem::make();
  return made;
}
void FakeMainMenu::initSplitScreenMenu() { Log(m_log, "MainMenu.initSplitScreenMenu()"); }
// The line is logged before the move because a moved-from std::function has no dependable value to
// test. An empty function is logged as "nil" and replaces the stored action.
void FakeMainMenu::setSplitScreenMenuAction(std::function<void(int64_t)> action) {
  Log(m_log, std::string("MainMenu.setSplitScreenMenuAction(") + (action ? "action" : "nil") + ")");
  splitScreenAction = std::move(action);
}
void FakeMainMenu::setStandardLayoutMenuAction(std::function<void()> action) {
  Log(m_log, std::string("MainMenu.setStandardLayoutMenuAction(") + (action ? "action" : "nil") + ")");
  standardLayoutAction = std::move(action);
}
void FakeMainMenu::setTrainLayoutMenuAction(std::function<void()> action) {
  Log(m_log, std::string("MainMenu.setTrainLayoutMenuAction(") + (action ? "action" : "nil") + ")");
  trainLayoutAction = std::move(action);
}
void FakeMainMenu::setWndState(const std::shared_ptr<RoomWndStateObj>& state) {
  Log(m_log, "MainMenu.setWndState(" + State(state) + ")");
}
void FakeMainMenu::updateShareMenu() { Log(m_log, "MainMenu.updateShareMenu()"); }
void FakeMainMenu::updateChairMenuItem(bool enabled, int64_t state) {
  Log(m_log, "MainMenu.updateChairMenuItem(" + B(enabled) + "," + N(state) + ")");
}
void FakeMainMenu::updateSpeakerMenuItem(bool enabled, int64_t audioState) {
  Log(m_log, "MainMenu.updateSpeakerMenuItem(" + B(enabled) + "," + N(audioState) + ")");
}
void FakeMainMenu::updateDesktopShareMenuItem(int64_t state) {
  Log(m_log, "MainMenu.updateDesktopShareMenuItem(" + N(state) + ")");
}

void FakeJoinDropdown::addJoinMeetingDropdown(const std::shared_ptr<TagJoinMeetingRecordObj>& record) {
  Log(m_log, "JoinDropdown.addJoinMeetingDropdown(" + (record ? record->joinValue->utf8() + "," + record->roomName->utf8()
                                                              : std::string("nil")) +
                 ")");
}

std::vector<std::string> FakeFileModel::allowedImg() { return {"png", "jpg", "jpeg", "bmp", "gif"}; }

std::vector<std::string> FakeFileModel::allowedFiles() {
  std::vector<std::string> files = allowedImg();
  for (const char* document : {"doc", "docx", "ppt", "pptx", "xls", "xlsx", "pdf", "txt"}) files.push_back(document);
  return files;
}

// Answers 1 for an image, 2 for another allowed file and 0 for the rest. Letter case is ignored
// but a dot is not: "PNG" gives 1, "Docx" gives 2, ".png" and "" give 0.
int FakeFileModel::isSupportFile(const std::string& extension) {
  std::string lower = extension;
  // The lambda takes unsigned char because std::tolower is undefined for most negative values,
  // which a plain char can hold for non-ASCII bytes.
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  const auto images = allowedImg();
  // Images must be looked up first: allowedFiles() contains them too, so the later search alone
  // would answer 2 for "png".
  if (std::find(images.begin(), images.end(), lower) != images.end()) return 1;
  const auto files = allowedFiles();
  return std::find(files.begin(), files.end(), lower) != files.end() ? 2 : 0;
}

// Builds the dialog without showing it. The buttons span y 40 to 80 and 100 to 140, so they do not
// overlap. No action is attached to them here; pressLeave() and pressEnd() do the work of a click.
FakeExitWindow::FakeExitWindow(ServiceLog* log)
    : m_log(log),
      m_window(NSWindow::make(NSMakeRect(0, 0, 320, 180))),
      m_leaveButton(NSButton::make(NSMakeRect(20, 100, 280, 40))),
      m_endButton(NSButton::make(NSMakeRect(20, 40, 280, 40))) {
  m_leaveButton->setTitle("LeaveMeeting");
  m_endButton->setTitle("EndMeeting");
  m_window->contentView()->addSubview(m_leaveButton);
  m_window->contentView()->addSubview(m_endButton);
}

// window() shares ownership, so the NSWindow can outlive this object; closing it here keeps it
// from staying open after the dialog is gone.
FakeExitWindow::~FakeExitWindow() { m_window->close(); }

void FakeExitWindow::showWithUserRight(int64_t userRight) {
  Log(m_log, "ExitWindow.show(" + N(userRight) + ")");
  // Right 3 alone shows the end button; 2 or 4 hides it. The flag is set on each call, so nothing
  // carries over from an earlier show.
  m_endButton->setHidden(userRight != 3);
  m_window->makeKeyAndOrderFront();
}

bool FakeExitWindow::endShown() const { return !m_endButton->isHidden(); }

// The order decides what a test observes: the press is logged ahead of anything the block logs,
// and the window has been told to close when the block runs. With no block set, the press still
// logs and closes.
void FakeExitWindow::Press(const char* name, const std::function<void()>& block) {
  Log(m_log, std::string("ExitWindow.") + name + "()");
  m_window->close();
  if (block) block();
}

void FakeExitWindow::pressLeave() { Press("leave", m_leave); }
// Runs the block given to setCloseActionCallBack, though the line reads "ExitWindow.end()". It
// does not look at the button's hidden flag, so a test asks endShown() when the user right
// matters.
void FakeExitWindow::pressEnd() { Press("end", m_close); }

std::string FakeVoteManager::createNewVote(uint64_t voteId) {
  Log(m_log, "Vote.createNewVote(" + U(voteId) + ")");
  return createError;
}
// The cast to NSObject needs the complete VoteInfoObj type, not just a forward declaration. A null
// info stays null through the cast and is logged as "nil".
void FakeVoteManager::OnStartVote(uint64_t src, const std::shared_ptr<VoteInfoObj>& info) {
  Log(m_log, "Vote.OnStartVote(" + U(src) + "," + Of(std::static_pointer_cast<NSObject>(info)) + ")");
}
void FakeVoteManager::OnStopVote(uint64_t src, uint64_t voteId) {
  Log(m_log, "Vote.OnStopVote(" + U(src) + "," + U(voteId) + ")");
}
void FakeVoteManager::OnCloseVote(uint64_t src, uint64_t voteId) {
  Log(m_log, "Vote.OnCloseVote(" + U(src) + "," + U(voteId) + ")");
}
void FakeVoteManager::OnBrdVoteResult(uint64_t src, const std::shared_ptr<VoteInfoObj>& info) {
  Log(m_log, "Vote.OnBrdVoteResult(" + U(src) + "," + Of(std::static_pointer_cast<NSObject>(info)) + ")");
}
// Each answer as "question(option option)".
void FakeVoteManager::OnVoteResult(uint64_t src, uint64_t voteId, bool giveUp, const std::shared_ptr<NSMutableArray>& result) {
  std::string values;
  // A null result counts as an empty list. The vector made by the conditional lives until the loop
  // ends, since a range-for binds its range to a reference.
  for (const Id& entry : result ? result->items() : std::vector<Id>{}) {
    auto answer = ns_cast<VoteResultItemObj>(entry);
    if (!answer) continue;
    std::string options;
    for (const Id& option : answer->itemSelectList->items())
      if (auto number = ns_cast<NSNumber>(option)) options += (options.empty() ? "" : " ") + N(number->integerValue());
    // Index 0 with options 1 and 3, then index 2 with none, build "0(1 3)" and then "0(1 3) 2()".
    // The space goes in ahead of an item when the string already has content, so none is left at
    // either end.
    values += (values.empty() ? "" : " ") + N(answer->itemIndex) + "(" + options + ")";
  }
  Log(m_log, "Vote.OnVoteResult(" + U(src) + "," + U(voteId) + "," + B(giveUp) + ",[" + values + "])");
}

// Appends to *blocks without clearing it, so what the caller had there stays in front. The blocks
// are shared with tabs: a later setItemUserData() shows in those already handed out. The returned
// position is not checked against the number of tabs.
uint64_t FakeDataTabBar::getTabAreaDataBlockListAndSelectItemPos(std::vector<std::shared_ptr<DataBlockObj>>* blocks) {
  blocks->insert(blocks->end(), tabs.begin(), tabs.end());
  return selected;
}

FakeDataArea::FakeDataArea(ServiceLog* log) : votes(log), m_log(log), m_view(NSView::make()) {}
void FakeDataArea::destroy() { Log(m_log, "DataArea.destroy()"); }
void FakeDataArea::languageChanged() { Log(m_log, "DataArea.languageChanged()"); }
void FakeDataArea::viewDidResize() { Log(m_log, "DataArea.viewDidResize()"); }
void FakeDataArea::setWndState(const std::shared_ptr<RoomWndStateObj>& state, bool isNewProtocol) {
  Log(m_log, "DataArea.setWndState(" + State(state) + "," + B(isNewProtocol) + ")");
  // Keeps the pointer, not a copy: if the state object changes afterwards, lastState shows the
  // change while the logged line keeps the values from the time of the call.
  lastState = state;
}
void FakeDataArea::resetWBTopLeft() { Log(m_log, "DataArea.resetWBTopLeft()"); }
void FakeDataArea::UpdateWBBtnPage(bool on) { Log(m_log, "DataArea.UpdateWBBtnPage(" + B(on) + ")"); }
void FakeDataArea::activeWB(uint64_t id) { Log(m_log, "DataArea.activeWB(" + U(id) + ")"); }
void FakeDataArea::autoCloseAllSelfShareItem(bool flag) {
  Log(m_log, "DataArea.autoCloseAllSelfShareItem(" + B(flag) + ")");
}
void FakeDataArea::resetVncSession() { Log(m_log, "DataArea.resetVncSession()"); }
void FakeDataArea::UserVNCState(uint64_t user, uint8_t state) {
  Log(m_log, "DataArea.UserVNCState(" + U(user) + "," + N(state) + ")");
}
void FakeDataArea::OnUserVNCState(uint64_t user, uint8_t state) {
  Log(m_log, "DataArea.OnUserVNCState(" + U(user) + "," + N(state) + ")");
}
void FakeDataArea::OnUserVNCAudioState(uint64_t user, uint8_t id) {
  Log(m_log, "DataArea.OnUserVNCAudioState(" + U(user) + "," + N(id) + ")");
}
void FakeDataArea::OnUserMediaShare(uint64_t user, uint8_t audio, uint8_t video, uint8_t state) {
  Log(m_log, "DataArea.OnUserMediaShare(" + U(user) + "," + N(audio) + "," + N(video) + "," + N(state) + ")");
}
void FakeDataArea::OnUserDataState(uint64_t user, uint8_t state) {
  Log(m_log, "DataArea.OnUserDataState(" + U(user) + "," + N(state) + ")");
}
void FakeDataArea::OnUserWBMarkState(uint64_t user, uint8_t state) {
  Log(m_log, "DataArea.OnUserWBMarkState(" + U(user) + "," + N(state) + ")");
}
void FakeDataArea::closeUserVNC(uint64_t user) { Log(m_log, "DataArea.closeUserVNC(" + U(user) + ")"); }
void FakeDataArea::closeUserMediaShare(uint64_t user) { Log(m_log, "DataArea.closeUserMediaShare(" + U(user) + ")"); }
// The log says newWB, and for the next two methods newPicture and convert, all shorter than the
// method names. Expected lines in tests must use these forms.
void FakeDataArea::newWBWithOperateRightsData(const std::shared_ptr<OperateRightsDataObj>& granted) {
  Log(m_log, "DataArea.newWB(" + Of(std::static_pointer_cast<NSObject>(granted)) + ")");
}
void FakeDataArea::newPictureWithOperateRightsData(const std::shared_ptr<OperateRightsDataObj>& granted,
                                                   const std::string& path) {
  Log(m_log, "DataArea.newPicture(" + Of(std::static_pointer_cast<NSObject>(granted)) + "," + path + ")");
}
void FakeDataArea::convertWithFilePath(const std::string& path, const std::shared_ptr<OperateRightsDataObj>& granted) {
  Log(m_log, "DataArea.convert(" + path + "," + Of(std::static_pointer_cast<NSObject>(granted)) + ")");
}

FakeLayoutForLCR::FakeLayoutForLCR(ServiceLog* log)
    : m_log(log), m_root(NSView::make()), m_left(NSView::make()), m_center(NSView::make()), m_right(NSView::make()) {
  for (const auto& column : {m_left, m_center, m_right}) m_root->addSubview(column);
}
void FakeLayoutForLCR::setWndState(const std::shared_ptr<RoomWndStateObj>& state) {
  Log(m_log, "LayoutForLCR.setWndState(" + State(state) + ")");
}

// The window exists from construction on, but showKQWindow() just logs and does not bring it to
// the front.
FakeLayoutSetWindow::FakeLayoutSetWindow(ServiceLog* log) : m_log(log), m_window(NSWindow::make(NSMakeRect(0, 0, 400, 300))) {}
void FakeLayoutSetWindow::showKQWindow() { Log(m_log, "LayoutSet.showKQWindow()"); }
void FakeLayoutSetWindow::languageChanged() { Log(m_log, "LayoutSet.languageChanged()"); }
void FakeLayoutSetWindow::setWndState(const std::shared_ptr<RoomWndStateObj>& state) {
  Log(m_log, "LayoutSet.setWndState(" + State(state) + ")");
}

void FakeShareWindow::showKQWindow() { Log(m_log, "Share.showKQWindow()"); }
void FakeShareWindow::languageChanged() { Log(m_log, "Share.languageChanged()"); }
// No NSWindow stands behind this fake. isWindowVisible() answers from the flag, so showing and
// closing have to set it as well as log.
void FakeInvitationWindow::showKQWindow() {
  visible = true;
  Log(m_log, "Invitation.showKQWindow()");
}
void FakeInvitationWindow::close() {
  visible = false;
  Log(m_log, "Invitation.close()");
}
void FakeInvitationWindow::languageChanged() { Log(m_log, "Invitation.languageChanged()"); }

FakeRecordingToolItem::FakeRecordingToolItem(ServiceLog* log) : m_log(log), m_view(NSView::make()) {}
void FakeRecordingToolItem::setItemImages(const std::shared_ptr<NSImage>&, const std::shared_ptr<NSImage>&,
                                          const std::shared_ptr<NSImage>&, const std::shared_ptr<NSImage>&,
                                          const std::shared_ptr<NSImage>&, const std::shared_ptr<NSImage>&) {
  Log(m_log, "RecordingItem.setItemImages()");
}
void FakeRecordingToolItem::setText(const std::string& pause, const std::string& stop, const std::string& restore) {
  Log(m_log, "RecordingItem.setText(" + pause + "," + stop + "," + restore + ")");
}
// Logs first, so lines the block causes come after this one. With no stop block set, the call is
// just logged.
void FakeRecordingToolItem::stopRecord() {
  Log(m_log, "RecordingItem.stopRecord()");
  if (stopBlk) stopBlk();
}

void FakeSystemSetWindow::initDefaultCarema() { Log(m_log, "SystemSet.initDefaultCarema()"); }
void FakeSystemSetWindow::initVideoDeviceParam() { Log(m_log, "SystemSet.initVideoDeviceParam()"); }
void FakeSystemSetWindow::languageChanged() { Log(m_log, "SystemSet.languageChanged()"); }
void FakeSystemSetWindow::initVideo() { Log(m_log, "SystemSet.initVideo()"); }
void FakeSystemSetWindow::remoteSystemSet(const std::shared_ptr<VideoParamObj>& param) {
  Log(m_log, "SystemSet.remoteSystemSet(" + Of(std::static_pointer_cast<NSObject>(param)) + ")");
}

void FakeRemoteSystemSetWindow::showKQWindow() { Log(m_log, "RemoteSystemSet.showKQWindow()"); }
void FakeRemoteSystemSetWindow::setDwDstUserID(uint64_t user) {
  Log(m_log, "RemoteSystemSet.setDwDstUserID(" + U(user) + ")");
}
void FakeRemoteSystemSetWindow::OnAudioParamRep(uint64_t src, uint64_t dst,
                                                const std::shared_ptr<RemoteAudioParamObj>& p) {
  Log(m_log, "RemoteSystemSet.OnAudioParamRep(" + U(src) + "," + U(dst) + "," +
                 Of(std::static_pointer_cast<NSObject>(p)) + ")");
}
void FakeRemoteSystemSetWindow::OnVideoParamRep(uint64_t src, uint64_t dst,
                                                const std::shared_ptr<RemoteVideoParamObj>& p) {
  Log(m_log, "RemoteSystemSet.OnVideoParamRep(" + U(src) + "," + U(dst) + "," +
                 Of(std::static_pointer_cast<NSObject>(p)) + ")");
}
void FakeRemoteSystemSetWindow::languageChanged() { Log(m_log, "RemoteSystemSet.languageChanged()"); }

FakeDocumentsView::FakeDocumentsView(ServiceLog* log) : m_log(log), m_view(NSView::make()) {}
void FakeDocumentsView::reloadFileList() { Log(m_log, "Documents.reloadFileList()"); }
void FakeDocumentsView::languageChanged() { Log(m_log, "Documents.languageChanged()"); }
// No file list is kept: adding, deleting and renaming leave one line each, and a guid that was
// never added is accepted alike.
void FakeDocumentsView::addDocument(const std::shared_ptr<FileListItemObj>& item, bool isDir) {
  Log(m_log, "Documents.addDocument(" + Of(std::static_pointer_cast<NSObject>(item)) + "," + B(isDir) + ")");
}
void FakeDocumentsView::deleteDocument(const std::string& guid, bool isDir) {
  Log(m_log, "Documents.deleteDocument(" + guid + "," + B(isDir) + ")");
}
void FakeDocumentsView::renameRep(const std::string& guid, const std::string& displayName) {
  Log(m_log, "Documents.renameRep(" + guid + "," + displayName + ")");
}
void FakeDocumentsView::closeDocumentsMenu() { Log(m_log, "Documents.closeDocumentsMenu()"); }
void FakeDocumentsView::openDocument() { Log(m_log, "Documents.openDocument()"); }

bool FakeDataTabBar::hasItemWithUserData(uint64_t userData) {
  for (const auto& tab : tabs)
    if (tab->dataID == userData) return true;
  return false;
}

// Changes the first match and stops. With ids 5, 7, 5, a change from 5 to 9 leaves 9, 7, 5 and
// answers true. An unknown id changes nothing and answers false.
bool FakeDataTabBar::setItemUserData(uint64_t userData, uint64_t newUserData) {
  for (const auto& tab : tabs)
    if (tab->dataID == userData) {
      tab->dataID = newUserData;
      return true;
    }
  return false;
}

void FakeMarkTool::hiddenWindow() { Log(m_log, "MarkTool.hiddenWindow()"); }
void FakeMarkTool::resetOriginRect() { Log(m_log, "MarkTool.resetOriginRect()"); }
// Sets visible but not shown, the separate flag behind bShowMarkTool(); closeWindow() clears both,
// and hiddenWindow() touches neither.
void FakeMarkTool::showWindow() {
  visible = true;
  Log(m_log, "MarkTool.showWindow()");
}
void FakeMarkTool::languageChanged() { Log(m_log, "MarkTool.languageChanged()"); }
// The result tells whether there was a block to run. Nothing is logged, so a test watches the
// effect of the block.
bool FakeMarkTool::runResetWBGraphicsBlock() {
  if (!resetGraphics) return false;
  resetGraphics();
  return true;
}
void FakeMarkTool::closeWindow() {
  shown = false;
  visible = false;
  Log(m_log, "MarkTool.closeWindow()");
}

namespace {

// A maker that keeps what it made in *last.
template <class Fake, class Interface>
MeetingServices::Maker<Interface> Keeping(std::shared_ptr<Fake>* last, ServiceLog* log) {
  // The lambda holds raw pointers to the slot and the log, so it must not run once either is gone.
  // Each run overwrites the slot; an earlier object then lives on only while someone else still
  // holds it.
  return [last, log] {
    *last = std::make_shared<Fake>(log);
    return std::static_pointer_cast<Interface>(*last);
  };
}

}  // namespace

FakeMeetingServices::FakeMeetingServices() {
  MeetingServices::setMainMenu(&mainMenu);
  MeetingServices::setJoinDropdown(&joinDropdown);
  MeetingServices::setFileModel(&fileModel);
  MeetingServices::setExitWindowMaker(Keeping<FakeExitWindow, IExitWindow>(&exitWindow, &log));
  // Written out instead of using Keeping because the new area also takes the tab bar. dataTabBar
  // is read when the maker runs, so a value set later reaches the next area, not the present one.
  // If it is null, the area answers its own tabBar.
  MeetingServices::setDataAreaMaker([this] {
    dataArea = std::make_shared<FakeDataArea>(&log);
    dataArea->realTabBar = dataTabBar;
    return std::static_pointer_cast<IMeetingDataAreaCtrl>(dataArea);
  });
  MeetingServices::setLayoutForLCRMaker(Keeping<FakeLayoutForLCR, IMeetingLayoutForLCR>(&layoutForLCR, &log));
  MeetingServices::setLayoutSetWindowMaker(Keeping<FakeLayoutSetWindow, ILayoutSetWindow>(&layoutSetWindow, &log));
  MeetingServices::setShareWindowMaker(Keeping<FakeShareWindow, IShareWindow>(&shareWindow, &log));
  MeetingServices::setRecordingToolItemMaker(
      Keeping<FakeRecordingToolItem, IRecordingToolItem>(&recordingToolItem, &log));
  MeetingServices::setInvitationWindowMaker(Keeping<FakeInvitationWindow, IInvitationWindow>(&invitationWindow, &log));
  MeetingServices::setSystemSetWindowMaker(Keeping<FakeSystemSetWindow, ISystemSetWindow>(&systemSetWindow, &log));
  MeetingServices::setRemoteSystemSetWindowMaker(
      Keeping<FakeRemoteSystemSetWindow, IRemoteSystemSetWindow>(&remoteSystemSetWindow, &log));
  MeetingServices::setDocumentsViewCtrlMaker(Keeping<FakeDocumentsView, IDocumentsViewCtrl>(&documentsView, &log));
  MeetingServices::setMarkToolWhiteBoard(&markTool);
}

// Runs before the members are destroyed, so MeetingServices is not left with pointers into a dead
// object. It sets null and does not bring back earlier services, so two instances must not
// overlap. A made object still held elsewhere keeps its pointer to log and must not be called
// after this.
FakeMeetingServices::~FakeMeetingServices() {
  MeetingServices::setMainMenu(nullptr);
  MeetingServices::setJoinDropdown(nullptr);
  MeetingServices::setFileModel(nullptr);
  MeetingServices::setExitWindowMaker(nullptr);
  MeetingServices::setDataAreaMaker(nullptr);
  MeetingServices::setLayoutForLCRMaker(nullptr);
  MeetingServices::setLayoutSetWindowMaker(nullptr);
  MeetingServices::setShareWindowMaker(nullptr);
  MeetingServices::setRecordingToolItemMaker(nullptr);
  MeetingServices::setInvitationWindowMaker(nullptr);
  MeetingServices::setSystemSetWindowMaker(nullptr);
  MeetingServices::setRemoteSystemSetWindowMaker(nullptr);
  MeetingServices::setDocumentsViewCtrlMaker(nullptr);
  MeetingServices::setMarkToolWhiteBoard(nullptr);
}

}  // namespace testsupport
