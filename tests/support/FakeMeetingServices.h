/*
 * Declares the fakes and the object that owns them. Code under test reaches them through
 * MeetingServices; the test reaches the same objects through the public members of
 * FakeMeetingServices, where it sets answers, reads the log and runs the blocks that were handed
 * in. Getters that answer from a field leave no log line. The logging fakes hold the ServiceLog by
 * raw pointer and do not own it.
 */
#pragma once
// Recording stand-ins of the meeting window's neighbours (ui/meeting/services): every
// call lands in one shared log as "Class.method(arguments)", in order. Install() makes
// them the services of MeetingServices (the makers keep the last object made, for the
// test to inspect and drive); the destructor uninstalls them. The exit dialog is a small
// real window whose buttons close it and then run their blocks. Main thread only.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/NSTextField.h"
#include "ui/meeting/services/MeetingServices.h"

// Forward declarations are enough for the shared_ptr members below, because a shared_ptr stores
// its deleter when it is given an object, and that happens in the .cpp file.
class NSButton;
class NSMenuItem;

namespace testsupport {

using ServiceLog = std::vector<std::string>;

// Logs the requests and keeps the actions, but does not carry the logged state over to the items:
// setEnabledShareMenu(false), for example, changes no NSMenuItem.
class FakeMainMenu final : public IMainMenu {
 public:
  explicit FakeMainMenu(ServiceLog* log) : m_log(log) {}
  void onSystemSet() override;
  void closeSystemSet() override;
  void setEnabledMeetingMenu(bool enabled) override;
  void setEnabledLayoutMenu(bool enabled) override;
  void setEnabledShareMenu(bool enabled) override;
  void resetQuitAction() override;
  std::shared_ptr<NSMenuItem> menuItem(Item item) override;
  void initSplitScreenMenu() override;
  void setSplitScreenMenuAction(std::function<void(int64_t)> action) override;
  void setStandardLayoutMenuAction(std::function<void()> action) override;
  void setTrainLayoutMenuAction(std::function<void()> action) override;
  void setWndState(const std::shared_ptr<RoomWndStateObj>& state) override;
  void updateShareMenu() override;
  void updateChairMenuItem(bool enabled, int64_t state) override;
  void updateSpeakerMenuItem(bool enabled, int64_t audioState) override;
  void updateDesktopShareMenuItem(int64_t state) override;

  // Filled by the three setters and called by the test as if the user had chosen the menu entry.
  // They are empty until set, and calling an empty std::function throws std::bad_function_call.
  std::function<void(int64_t)> splitScreenAction;
  std::function<void()> standardLayoutAction, trainLayoutAction;

 private:
  ServiceLog* m_log;
  // Filled on demand by menuItem(), so a key is present once it has been asked for.
  std::map<Item, std::shared_ptr<NSMenuItem>> m_items;
};

// Keeps no records, so adding an equal one twice gives two log lines.
class FakeJoinDropdown final : public IJoinDropdown {
 public:
  explicit FakeJoinDropdown(ServiceLog* log) : m_log(log) {}
  void addJoinMeetingDropdown(const std::shared_ptr<TagJoinMeetingRecordObj>& record) override;

 private:
  ServiceLog* m_log;
};

// Images and documents as the home window shares them.
class FakeFileModel final : public IFileModel {
 public:
  // This class takes no log, so asking it about files leaves no trace. The list includes the image
  // types of allowedImg().
  std::vector<std::string> allowedFiles() override;
  std::vector<std::string> allowedImg() override;
  int isSupportFile(const std::string& extension) override;
};

// Owns an NSWindow and its two buttons. A press runs the block stored at that moment, so the
// callbacks have to be set before it.
class FakeExitWindow final : public IExitWindow {
 public:
  explicit FakeExitWindow(ServiceLog* log);
  ~FakeExitWindow() override;
  void setLeaveActionCallBack(std::function<void()> block) override { m_leave = std::move(block); }
  void setCloseActionCallBack(std::function<void()> block) override { m_close = std::move(block); }
  void showWithUserRight(int64_t userRight) override;
  std::shared_ptr<NSWindow> window() override { return m_window; }
  // The buttons as a user presses them: the window closes, then the block runs.
  void pressLeave();
  void pressEnd();
  // Reads the end button's hidden flag, which showWithUserRight() sets; it does not tell whether
  // the window itself is open.
  bool endShown() const;

 private:
  // Shared by both presses: name goes into the log line, and block is the stored callback, which
  // may be empty.
  void Press(const char* name, const std::function<void()>& block);
  ServiceLog* m_log;
  std::shared_ptr<NSWindow> m_window;
  std::shared_ptr<NSButton> m_leaveButton, m_endButton;
  std::function<void()> m_leave, m_close;
};

// Logs votes without tracking them, so stopping or closing a vote that was never started is
// accepted and logged like any other.
class FakeVoteManager final : public IMultipleVoteManage {
 public:
  explicit FakeVoteManager(ServiceLog* log) : m_log(log) {}
  std::string createNewVote(uint64_t voteId) override;
  void OnStartVote(uint64_t srcUserId, const std::shared_ptr<VoteInfoObj>& info) override;
  void OnStopVote(uint64_t srcUserId, uint64_t voteId) override;
  void OnCloseVote(uint64_t srcUserId, uint64_t voteId) override;
  void OnBrdVoteResult(uint64_t srcUserId, const std::shared_ptr<VoteInfoObj>& info) override;
  void OnVoteResult(uint64_t srcUserId, uint64_t voteId, bool giveUp,
                    const std::shared_ptr<NSMutableArray>& result) override;
  // What createNewVote answers (empty: the editor opened).
  std::string createError;

 private:
  ServiceLog* m_log;
};

// Answers from fields the test fills in and writes no log. The fields are independent: adding to
// tabs moves neither selected nor selectedUserId.
class FakeDataTabBar final : public IMeetingDataTabBar {
 public:
  uint64_t getTabAreaDataBlockListAndSelectItemPos(std::vector<std::shared_ptr<DataBlockObj>>* blocks) override;
  int64_t enterMeetingTime() override { return enteredSeconds; }
  // Answers null, so code under test that goes through this fake has to manage without a button
  // bar.
  std::shared_ptr<KQWidgetButtonArrayBar> buttonArrayBar() override { return nullptr; }
  int64_t selectedItemUserId() override { return selectedUserId; }
  bool hasItemWithUserData(uint64_t userData) override;
  bool setItemUserData(uint64_t userData, uint64_t newUserData) override;
  std::vector<std::shared_ptr<DataBlockObj>> tabs;
  // Stays -1 until the test sets it, while selected starts at 0 even when tabs is empty.
  int64_t selectedUserId = -1;
  uint64_t selected = 0;
  int64_t enteredSeconds = 0;
};

class FakeDataArea final : public IMeetingDataAreaCtrl {
 public:
  explicit FakeDataArea(ServiceLog* log);
  std::shared_ptr<NSView> view() override { return m_view; }
  void destroy() override;
  void languageChanged() override;
  void viewDidResize() override;
  void setWndState(const std::shared_ptr<RoomWndStateObj>& state, bool isNewProtocol) override;
  // This and selectedItemType() read two separate fields, so a test that needs them to agree must
  // set both.
  int64_t getActiveDataType() override { return activeDataType; }
  int64_t selectedItemType() override { return selectedType; }
  void resetWBTopLeft() override;
  void UpdateWBBtnPage(bool enabled) override;
  void activeWB(uint64_t whiteboardId) override;
  void autoCloseAllSelfShareItem(bool flag) override;
  void resetVncSession() override;
  void UserVNCState(uint64_t userId, uint8_t state) override;
  void OnUserVNCState(uint64_t userId, uint8_t state) override;
  void OnUserVNCAudioState(uint64_t userId, uint8_t audioShareId) override;
  void OnUserMediaShare(uint64_t userId, uint8_t audioShareId, uint8_t videoShareId, uint8_t state) override;
  void OnUserDataState(uint64_t userId, uint8_t dataState) override;
  void OnUserWBMarkState(uint64_t userId, uint8_t markState) override;
  void closeUserVNC(uint64_t userId) override;
  void closeUserMediaShare(uint64_t userId) override;
  void newWBWithOperateRightsData(const std::shared_ptr<OperateRightsDataObj>& granted) override;
  void newPictureWithOperateRightsData(const std::shared_ptr<OperateRightsDataObj>& granted,
                                       const std::string& filePath) override;
  void convertWithFilePath(const std::string& filePath, const std::shared_ptr<OperateRightsDataObj>& granted) override;
  // Points at a member, so it is not null and stays valid for as long as this data area lives.
  IMultipleVoteManage* voteManager() override { return &votes; }
  // The tab bar set, else the recording one.
  IMeetingDataTabBar* viewCtrl_TabBar() override { return realTabBar ? realTabBar.get() : &tabBar; }
  int32_t getWBHeight() override { return wbHeight; }

  int64_t activeDataType = 0;
  int32_t wbHeight = 0;
  int64_t selectedType = 0;
  // The last window state given.
  std::shared_ptr<RoomWndStateObj> lastState;
  // votes and tabBar are part of the area, so a newly made area starts with an empty createError
  // and no tabs, whatever the test set on an earlier one.
  FakeVoteManager votes;
  FakeDataTabBar tabBar;
  // A real tab bar the area answers instead, before the data area itself exists.
  std::shared_ptr<IMeetingDataTabBar> realTabBar;

 private:
  ServiceLog* m_log;
  std::shared_ptr<NSView> m_view;
};

// The four views are made once and the same objects are returned on each call, so the test can
// inspect the very views that the code under test filled.
class FakeLayoutForLCR final : public IMeetingLayoutForLCR {
 public:
  explicit FakeLayoutForLCR(ServiceLog* log);
  std::shared_ptr<NSView> view_() override { return m_root; }
  std::shared_ptr<NSView> view_Left() override { return m_left; }
  std::shared_ptr<NSView> view_Center() override { return m_center; }
  std::shared_ptr<NSView> view_Right() override { return m_right; }
  void setWndState(const std::shared_ptr<RoomWndStateObj>& state) override;

 private:
  ServiceLog* m_log;
  std::shared_ptr<NSView> m_root, m_left, m_center, m_right;
};

class FakeLayoutSetWindow final : public ILayoutSetWindow {
 public:
  explicit FakeLayoutSetWindow(ServiceLog* log);
  std::shared_ptr<NSWindow> window() override { return m_window; }
  void showKQWindow() override;
  void languageChanged() override;
  void setWndState(const std::shared_ptr<RoomWndStateObj>& state) override;

 private:
  ServiceLog* m_log;
  std::shared_ptr<NSWindow> m_window;
};

// The share, invitation and remote-settings windows differ only in what they log.
class FakeShareWindow final : public IShareWindow {
 public:
  explicit FakeShareWindow(ServiceLog* log) : m_log(log) {}
  void showKQWindow() override;
  void languageChanged() override;

 private:
  ServiceLog* m_log;
};

class FakeInvitationWindow final : public IInvitationWindow {
 public:
  explicit FakeInvitationWindow(ServiceLog* log) : m_log(log) {}
  void showKQWindow() override;
  void languageChanged() override;
  bool isWindowVisible() override { return visible; }
  void close() override;
  bool visible = false;  // showKQWindow shows it

 private:
  ServiceLog* m_log;
};

class FakeRecordingToolItem final : public IRecordingToolItem {
 public:
  explicit FakeRecordingToolItem(ServiceLog* log);
  std::shared_ptr<NSView> view() override { return m_view; }
  void setItemImages(const std::shared_ptr<NSImage>& pause, const std::shared_ptr<NSImage>& restore,
                     const std::shared_ptr<NSImage>& stop, const std::shared_ptr<NSImage>& hotPause,
                     const std::shared_ptr<NSImage>& hotRestore, const std::shared_ptr<NSImage>& hotStop) override;
  // Mind the order: the texts come as pause, stop, restore, while setItemImages() takes pause,
  // restore, stop.
  void setText(const std::string& pause, const std::string& stop, const std::string& restore) override;
  // The three blocks are stored without a log line. A test runs pauseBlk or restoreBlk directly;
  // stopBlk is also run by stopRecord().
  void setPauseBlk(std::function<void()> block) override { pauseBlk = std::move(block); }
  void setRestoreBlk(std::function<void()> block) override { restoreBlk = std::move(block); }
  void setStopBlk(std::function<void()> block) override { stopBlk = std::move(block); }
  void stopRecord() override;
  std::shared_ptr<NSTextField> timePerform() override { return elapsed; }

  std::function<void()> pauseBlk, restoreBlk, stopBlk;
  // timePerform() hands out this same field each time, so text that the code under test writes to
  // it can be read here. The initialiser calls NSTextField::make, which is why this header
  // includes NSTextField.h instead of declaring the class.
  std::shared_ptr<NSTextField> elapsed = NSTextField::make(NSMakeRect(0, 0, 60, 16));

 private:
  ServiceLog* m_log;
  std::shared_ptr<NSView> m_view;
};

class FakeSystemSetWindow final : public ISystemSetWindow {
 public:
  explicit FakeSystemSetWindow(ServiceLog* log) : m_log(log) {}
  void initDefaultCarema() override;
  void initVideoDeviceParam() override;
  void languageChanged() override;
  void initVideo() override;
  int64_t videoResolution() override { return resolution; }
  void remoteSystemSet(const std::shared_ptr<VideoParamObj>& param) override;
  // The answer of videoResolution(); a test that needs another value sets it before the code asks.
  int64_t resolution = 3;

 private:
  ServiceLog* m_log;
};

// Keeps nothing of what it is told: the id given to setDwDstUserID() goes into the log and has no
// effect on the lines of later replies.
class FakeRemoteSystemSetWindow final : public IRemoteSystemSetWindow {
 public:
  explicit FakeRemoteSystemSetWindow(ServiceLog* log) : m_log(log) {}
  void showKQWindow() override;
  void setDwDstUserID(uint64_t userId) override;
  void OnAudioParamRep(uint64_t srcUserId, uint64_t dstUserId, const std::shared_ptr<RemoteAudioParamObj>& param) override;
  void OnVideoParamRep(uint64_t srcUserId, uint64_t dstUserId, const std::shared_ptr<RemoteVideoParamObj>& param) override;
  void languageChanged() override;

 private:
  ServiceLog* m_log;
};

// The view stays a bare NSView: documents added, renamed or deleted show up in the log and not as
// subviews.
class FakeDocumentsView final : public IDocumentsViewCtrl {
 public:
  explicit FakeDocumentsView(ServiceLog* log);
  std::shared_ptr<NSView> view() override { return m_view; }
  void reloadFileList() override;
  void languageChanged() override;
  void addDocument(const std::shared_ptr<FileListItemObj>& item, bool isDir) override;
  void deleteDocument(const std::string& guid, bool isDir) override;
  void renameRep(const std::string& guid, const std::string& displayName) override;
  void closeDocumentsMenu() override;
  void openDocument() override;

 private:
  ServiceLog* m_log;
  std::shared_ptr<NSView> m_view;
};

// One object serves for the whole life of FakeMeetingServices, unlike the windows created by
// makers, so its flags, attributes and blocks carry over from one use to the next until something
// resets them.
class FakeMarkTool final : public IMarkToolWhiteBoardCtrl {
 public:
  explicit FakeMarkTool(ServiceLog* log) : m_log(log) {}
  void hiddenWindow() override;
  void resetOriginRect() override;
  // No method of this class sets shown to true. The test does that, and closeWindow() sets it back
  // to false.
  bool bShowMarkTool() override { return shown; }
  void closeWindow() override;
  int64_t objectType() override { return type; }
  int64_t lineWidth() override { return width; }
  int64_t lineStyle() override { return style; }
  int64_t fillMode() override { return fill; }
  NSColorRef strokeColor() override { return stroke; }
  NSColorRef fillColor() override { return brush; }
  NSColorRef textColor() override { return text; }
  NSFontRef font() override { return textFont; }
  // Stored for the test to run: no method here calls addPicture or toggle, whereas resetGraphics
  // is run by runResetWBGraphicsBlock().
  void setAddPictureObjectBlock(AddPictureObjectBlock block) override { addPicture = std::move(block); }
  void setResetWBGraphicsBlock(std::function<void()> block) override { resetGraphics = std::move(block); }
  // The window's own visibility, apart from `shown` (bShowMarkTool).
  bool isWindowVisible() override { return visible; }
  void showWindow() override;
  // Writes the field that objectType() reads, so the next read answers the new type. The width,
  // style, fill, colours and font have no setter here and change when the test assigns them.
  void setObjectType(int64_t objectType) override { type = objectType; }
  void languageChanged() override;
  void setMarkToolWindowBlock(std::function<void()> block) override { toggle = std::move(block); }
  bool runResetWBGraphicsBlock() override;
  bool shown = false;
  bool visible = false;
  std::function<void()> toggle;
  // Settable attributes, as the user would pick them.
  int64_t type = 3;
  int64_t width = 4;
  int64_t style = 0;
  int64_t fill = 0;
  // Stroke, fill and text start as opaque red, blue and black, three different colours, so a test
  // can notice when one is used in place of another.
  NSColorRef stroke = NSColor::colorWithRGBA(1, 0, 0, 1);
  NSColorRef brush = NSColor::colorWithRGBA(0, 0, 1, 1);
  NSColorRef text = NSColor::colorWithRGBA(0, 0, 0, 1);
  NSFontRef textFont = NSFont::systemFontOfSize(20);
  AddPictureObjectBlock addPicture;
  std::function<void()> resetGraphics;

 private:
  ServiceLog* m_log;
};

// Every fake above installed at once, sharing one log.
class FakeMeetingServices {
 public:
  FakeMeetingServices();
  ~FakeMeetingServices();
  // The fakes hold the address of log, and MeetingServices holds addresses of members. A copy
  // would log into the original and would not be the registered object.
  FakeMeetingServices(const FakeMeetingServices&) = delete;
  FakeMeetingServices& operator=(const FakeMeetingServices&) = delete;

  // Declared ahead of the fakes that take its address. Members are destroyed in reverse order, so
  // the log outlives the fakes below it.
  ServiceLog log;
  FakeMainMenu mainMenu{&log};
  FakeJoinDropdown joinDropdown{&log};
  FakeFileModel fileModel;
  FakeMarkTool markTool{&log};
  // When set, every data area made from then on answers this tab bar.
  std::shared_ptr<IMeetingDataTabBar> dataTabBar;
  // The last of each made through MeetingServices.
  std::shared_ptr<FakeExitWindow> exitWindow;
  // This and the other slots are null until their maker has run. They share ownership, so the
  // latest object stays open to inspection after the code under test has let it go.
  std::shared_ptr<FakeDataArea> dataArea;
  std::shared_ptr<FakeLayoutForLCR> layoutForLCR;
  std::shared_ptr<FakeLayoutSetWindow> layoutSetWindow;
  std::shared_ptr<FakeShareWindow> shareWindow;
  std::shared_ptr<FakeRecordingToolItem> recordingToolItem;
  std::shared_ptr<FakeInvitationWindow> invitationWindow;
  std::shared_ptr<FakeSystemSetWindow> systemSetWindow;
  std::shared_ptr<FakeRemoteSystemSetWindow> remoteSystemSetWindow;
  std::shared_ptr<FakeDocumentsView> documentsView;
};

}  // namespace testsupport
