#pragma once
// What the meeting window and its panels use of the in-meeting data area: the data-area
// controller with its tab bar and vote manager, the three-column container, the layout
// chooser, the share window, the share-switch window and the recording tool item. The
// data area's own subsystem implements them; the meeting window makes them through the
// makers of MeetingServices. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class DataBlockObj;
class KQWidgetButtonArrayBar;
class NSImage;
class NSMutableArray;
class NSTextField;
class NSView;
class NSWindow;
class FileListItemObj;
class IDocumentsViewCtrl;
class OperateRightsDataObj;
class RoomWndStateObj;
class VoteInfoObj;

// MultipleVoteManage: the data area's voteManager.
class IMultipleVoteManage {
 public:
  virtual ~IMultipleVoteManage() = default;
  // Empty when a new vote editor tab opened, else the message text ("errorInfo").
  virtual std::string createNewVote(uint64_t voteId) = 0;
  virtual void OnStartVote(uint64_t srcUserId, const std::shared_ptr<VoteInfoObj>& info) = 0;
  virtual void OnStopVote(uint64_t srcUserId, uint64_t voteId) = 0;
  virtual void OnCloseVote(uint64_t srcUserId, uint64_t voteId) = 0;
  virtual void OnBrdVoteResult(uint64_t srcUserId, const std::shared_ptr<VoteInfoObj>& info) = 0;
  // result: the room's VoteResultItemObj entries, as the room event carries them.
  virtual void OnVoteResult(uint64_t srcUserId, uint64_t voteId, bool giveUp,
                            const std::shared_ptr<NSMutableArray>& result) = 0;
};

// KQViewMeetingDataTabBarCtrl.
class IMeetingDataTabBar {
 public:
  virtual ~IMeetingDataTabBar() = default;
  // One DataBlockObj per tab appended; answers the selected tab's position.
  virtual uint64_t getTabAreaDataBlockListAndSelectItemPos(std::vector<std::shared_ptr<DataBlockObj>>* blocks) = 0;
  // Seconds since the meeting was entered.
  virtual int64_t enterMeetingTime() = 0;
  // The strip of tabs, for the share switcher and the toolbars; nil where there is none.
  virtual std::shared_ptr<KQWidgetButtonArrayBar> buttonArrayBar() = 0;
  // The user id of the selected tab; -1 when none is selected.
  virtual int64_t selectedItemUserId() { return -1; }
  // Whether a tab carries this user data, and the move of a tab to new user data (NO,
  // and nothing changed, when none carries it).
  virtual bool hasItemWithUserData(uint64_t /*userData*/) { return false; }
  virtual bool setItemUserData(uint64_t /*userData*/, uint64_t /*newUserData*/) { return false; }
};

// KQViewMeetingDataAreaCtrl: the meeting window's viewCtrl_MeetingDataArea.
class IMeetingDataAreaCtrl {
 public:
  virtual ~IMeetingDataAreaCtrl() = default;
  virtual std::shared_ptr<NSView> view() = 0;
  virtual void destroy() = 0;
  virtual void languageChanged() = 0;
  virtual void viewDidResize() = 0;
  virtual void setWndState(const std::shared_ptr<RoomWndStateObj>& state, bool isNewProtocol) = 0;
  virtual int64_t getActiveDataType() = 0;  // 1 whiteboard
  virtual int64_t selectedItemType() = 0;
  virtual void resetWBTopLeft() = 0;
  virtual void UpdateWBBtnPage(bool enabled) = 0;
  virtual void activeWB(uint64_t whiteboardId) = 0;
  virtual void autoCloseAllSelfShareItem(bool flag) = 0;
  virtual void resetVncSession() = 0;
  virtual void UserVNCState(uint64_t userId, uint8_t state) = 0;
  virtual void OnUserVNCState(uint64_t userId, uint8_t state) = 0;
  virtual void OnUserVNCAudioState(uint64_t userId, uint8_t audioShareId) = 0;
  virtual void OnUserMediaShare(uint64_t userId, uint8_t audioShareId, uint8_t videoShareId, uint8_t state) = 0;
  virtual void OnUserDataState(uint64_t userId, uint8_t dataState) = 0;
  virtual void OnUserWBMarkState(uint64_t userId, uint8_t markState) = 0;
  virtual void closeUserVNC(uint64_t userId) = 0;
  virtual void closeUserMediaShare(uint64_t userId) = 0;
  virtual void newWBWithOperateRightsData(const std::shared_ptr<OperateRightsDataObj>& granted) = 0;
  virtual void newPictureWithOperateRightsData(const std::shared_ptr<OperateRightsDataObj>& granted,
                                               const std::string& filePath) = 0;
  virtual void convertWithFilePath(const std::string& filePath,
                                   const std::shared_ptr<OperateRightsDataObj>& granted) = 0;
  virtual IMultipleVoteManage* voteManager() = 0;
  virtual IMeetingDataTabBar* viewCtrl_TabBar() = 0;
  // The file GUID text of the whiteboard controller that runs the tab; NO when no
  // whiteboard controller runs it. The share switcher tells documents from boards so.
  virtual bool whiteBoardFileGuid(int64_t /*itemId*/, std::string* /*guid*/) { return false; }
  // The height of the first whiteboard's bottom area; 0 without one.
  virtual int32_t getWBHeight() { return 0; }
  // The documents list: is the room file open already; open it (selecting its tab when
  // it is), answering whether the board is open or on its way.
  virtual bool isShowWithFileListObj(const std::shared_ptr<FileListItemObj>& /*file*/) const { return false; }
  virtual bool newDocumentWithFileListObj(const std::shared_ptr<FileListItemObj>& /*file*/,
                                          const std::shared_ptr<OperateRightsDataObj>& /*granted*/) {
    return false;
  }
};

// KQViewMeetingLayoutForLCRCtrl: the three-column container.
class IMeetingLayoutForLCR {
 public:
  virtual ~IMeetingLayoutForLCR() = default;
  virtual std::shared_ptr<NSView> view_() = 0;
  virtual std::shared_ptr<NSView> view_Left() = 0;
  virtual std::shared_ptr<NSView> view_Center() = 0;
  virtual std::shared_ptr<NSView> view_Right() = 0;
  virtual void setWndState(const std::shared_ptr<RoomWndStateObj>& state) = 0;
};

// KQWndLayoutSetCtrl: the layout chooser window.
class ILayoutSetWindow {
 public:
  virtual ~ILayoutSetWindow() = default;
  virtual std::shared_ptr<NSWindow> window() = 0;
  virtual void showKQWindow() = 0;
  virtual void languageChanged() = 0;
  virtual void setWndState(const std::shared_ptr<RoomWndStateObj>& state) = 0;
  // Marks the chooser's item of a layout (mode 1 standard, 2 train, 3 the split count).
  virtual void itemChange(int32_t /*layoutMode*/, int32_t /*splitCount*/) {}
};

// KQShareController: the share window; its start button calls back into the window.
class IShareWindow {
 public:
  virtual ~IShareWindow() = default;
  // Closes the window when it is open; the meeting window closes its side windows so.
  virtual bool isWindowVisible() { return false; }
  virtual void close() {}
  virtual void showKQWindow() = 0;
  virtual void languageChanged() = 0;
  // The open picker's documents list, which the room's file-list events reach too.
  virtual std::shared_ptr<IDocumentsViewCtrl> documentsVC() { return nullptr; }
};

// KQRecordingToolItem: pause/resume and stop buttons and the elapsed-time label.
class IRecordingToolItem {
 public:
  virtual ~IRecordingToolItem() = default;
  virtual std::shared_ptr<NSView> view() = 0;
  virtual void setItemImages(const std::shared_ptr<NSImage>& pause, const std::shared_ptr<NSImage>& restore,
                             const std::shared_ptr<NSImage>& stop, const std::shared_ptr<NSImage>& hotPause,
                             const std::shared_ptr<NSImage>& hotRestore, const std::shared_ptr<NSImage>& hotStop) = 0;
  virtual void setText(const std::string& pause, const std::string& stop, const std::string& restore) = 0;
  virtual void setPauseBlk(std::function<void()> block) = 0;
  virtual void setRestoreBlk(std::function<void()> block) = 0;
  virtual void setStopBlk(std::function<void()> block) = 0;
  // Runs the stop block and resets the pause button.
  virtual void stopRecord() = 0;
  // The elapsed-time label; the recorder writes its clock into it.
  virtual std::shared_ptr<NSTextField> timePerform() = 0;
};
