#pragma once
// The meeting window's data area: the tab bar over the views of the tab controllers, the
// registry of those controllers by tab id, and the chain that closes a tab (a question
// for another user's tab, the release of the operate right, the per-kind teardown, the
// tab's removal). It follows the room's window states, closes the local user's own tabs
// when the user loses the right to share or leaves, and reacts to the local user's data
// right. The meeting window owns it (MeetingServices::makeDataArea) and ends its life
// with destroy. Release answers and whiteboard callbacks hold it weakly.
// Its share half (KQViewMeetingDataAreaShare.cpp) opens, feeds and removes the desktop-
// and media-share tabs, receives a desktop share's sound through one playback source at a
// time, and retries a lost desktop-share viewer every 6 s.
// Main thread only, but for dic_MeetingDataCtrls: the registry is written on the main
// thread under m_registryLock, so the viewer bridge's thread reads a snapshot under it.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/appkit/NSAlert.h"
#include "platform/appkit/NSView.h"
#include "ui/bridges/adaptors/MultiAVMPAdaptor.h"
#include "ui/bridges/window/MeetingDataArea.h"
#include "ui/dataarea/base/KQEmptyDataView.h"
#include "ui/dataarea/base/KQViewMeetingDataItemCtrl.h"
#include "ui/dataarea/base/KQViewMeetingDataTabBarCtrl.h"
#include "ui/foundation/support/BLGCDTimer.h"
#include "ui/foundation/windows/BLViewController.h"
#include "ui/meeting/services/DataAreaServices.h"
#include "ui/whiteboard/tabs/MutiWBCtrl.h"

class FileListItemObj;
class KQViewWhiteBoardItemCtrl;
class MultipleVoteManage;
class NSError;

class KQViewMeetingDataAreaCtrl;
class RoomUserInfoObj;

// The area's root view: every new frame reaches the tab controllers.
class KQMeetingDataAreaView final : public NSView {
 public:
  using NSView::NSView;
  void setFrame(NSRect frame) override;
  std::weak_ptr<KQViewMeetingDataAreaCtrl> ctrl;
};

class KQViewMeetingDataAreaCtrl final : public KQViewController,
                                        public KQViewMeetingDataTabbarDelegate,
                                        public IMeetingDataAreaCtrl,
                                        public IMeetingDataArea {
 public:
  using ItemRef = std::shared_ptr<KQViewMeetingDataItemCtrl>;
  // What closes a vote tab (the tab's controller or nil, the vote id) in place of the
  // data area's own close; unset, the data area closes it.
  using CloseVoteBlock = std::function<void(const ItemRef& ctrl, uint64_t voteId)>;
  static constexpr double kTabBarHeight = 32;
  static constexpr long kCancelReturn = 1000, kOkReturn = 1001;

  static std::shared_ptr<KQViewMeetingDataAreaCtrl> make();
  ~KQViewMeetingDataAreaCtrl() override;

  // Adds a tab for a controller and registers it under the new tab id (its view hidden
  // in the lower area); nil when the strip added nothing. The share, whiteboard and vote
  // hooks make their tabs through it.
  std::shared_ptr<KQTabBarItemButton> addMeetingDataItem(const ItemRef& ctrl, const std::string& title, int32_t dataType,
                                                         uint64_t userData, int32_t userId);
  // Registry lookups; the lowest tab id first. nil when none matches.
  ItemRef findFirstMeetingDataItem(int32_t itemType) const;
  ItemRef findMeetingDataItem(int32_t itemType, uint64_t userData) const;
  ItemRef itemCtrl(int64_t itemId) const;
  const std::map<int64_t, ItemRef>& meetingDataCtrls() const { return m_ctrls; }

  // The close chain.
  void tabBarItemClosed(const std::shared_ptr<KQTabBarItemButton>& tab, bool isAutoClose, bool isExitMeeting);
  bool tabBarItemWillClosed(const ItemRef& ctrl, int64_t itemId, bool isAutoClose, bool isExitMeeting);
  void tabBarItemWillClosedImp(const ItemRef& ctrl, int64_t itemId, bool isAutoClose, bool isExitMeeting);
  void dataAreaCloseItem(int64_t itemId);
  void releaseAutoLayout();
  void closeMarkToolIfNeed();
  // The confirmation before closing another user's tab; nil until first shown.
  std::shared_ptr<NSAlert> closeOtherShareAlert() const { return m_closeOtherShareAlert; }
  // Its answer (kCancelReturn, kOkReturn or anything else) for the tab it asked about.
  void closeOtherShareAnswered(long returnCode, const ItemRef& ctrl, int64_t itemId, bool isExitMeeting);

  // IMeetingDataAreaCtrl.
  std::shared_ptr<NSView> view() override;
  void destroy() override;
  void languageChanged() override;
  void viewDidResize() override;
  void setWndState(const std::shared_ptr<RoomWndStateObj>& state, bool isNewProtocol) override;
  int64_t getActiveDataType() override { return activeDataType; }
  int64_t selectedItemType() override;
  void resetWBTopLeft() override;
  void UpdateWBBtnPage(bool enabled) override;
  void activeWB(uint64_t whiteboardId) override;
  void autoCloseAllSelfShareItem(bool exit) override;
  // The share half.
  void resetVncSession() override;
  void UserVNCState(uint64_t userId, uint8_t state) override;
  void OnUserVNCState(uint64_t userId, uint8_t state) override;
  void OnUserVNCAudioState(uint64_t userId, uint8_t audioShareId) override;
  void OnUserMediaShare(uint64_t userId, uint8_t audioShareId, uint8_t videoShareId, uint8_t state) override;
  void OnUserDataState(uint64_t userId, uint8_t dataState) override;
  void OnUserWBMarkState(uint64_t userId, uint8_t markState) override;
  int32_t getWBHeight() override;
  void closeUserVNC(uint64_t userId) override;
  void closeUserMediaShare(uint64_t userId) override;
  void removeVNVViewOrMSView(const ItemRef& ctrl);
  // The desktop share's sound; a start while a source is held first ends that reception.
  void startRecvVNCAudioWithUserID(uint64_t userId);
  void stopRecvVNCAudioWithUserID(uint64_t userId);

  // IMeetingDataArea: a snapshot of the registry (any thread); the reset flag (main thread),
  // which starts the 6-s reset timer on YES and cancels it either way.
  std::map<int64_t, std::shared_ptr<NSObject>> dic_MeetingDataCtrls() const override;
  void setIsNeedResetVnc(bool reset) override;
  // The whiteboard entry points; without a whiteboard controller they log and do nothing.
  void newWBWithOperateRightsData(const std::shared_ptr<OperateRightsDataObj>& granted) override;
  void newPictureWithOperateRightsData(const std::shared_ptr<OperateRightsDataObj>& granted,
                                       const std::string& filePath) override;
  void convertWithFilePath(const std::string& filePath, const std::shared_ptr<OperateRightsDataObj>& granted) override;
  // The documents view: is the room file open already (by its GUID text)? Opening one that
  // is selects its tab; else the controller opens it. NO when the controller answers an error.
  bool isShowWithFileListObj(const std::shared_ptr<FileListItemObj>& file) const override;
  bool newDocumentWithFileListObj(const std::shared_ptr<FileListItemObj>& file,
                                  const std::shared_ptr<OperateRightsDataObj>& granted) override;
  void cancelFileConvert(uint32_t fileId);
  // The whiteboard view interface: the page of a board's tab, its lower view (nil without
  // the tab), and the end of every board's selection state.
  void SetCurPage(uint64_t wbId, int32_t page);
  std::shared_ptr<NSView> GetWndHandle(uint64_t wbId) const;
  void ClearWB();
  // The rest of that interface has no effect here, or answers 0.
  void Enable(bool, bool, bool) {}
  void SetFollowPage(bool) {}
  void UpdateToolBar(uint64_t) {}
  void SetCurZoom(uint64_t, int32_t) {}
  void SetTotalPage(uint64_t, int32_t) {}
  void SetMessage(uint64_t, const std::string&) {}
  void SetProgress(uint64_t, int32_t) {}
  void SetCurTool(uint64_t, int32_t) {}
  void GetWndSize(uint64_t, int32_t*, int32_t*) {}
  void UpdateRect(uint64_t, int32_t, int32_t, int32_t, int32_t, bool) {}
  void SetViewSize(uint64_t, int32_t, int32_t) {}
  void GetViewSize(uint64_t, int32_t*, int32_t*) {}
  void GetViewOrg(uint64_t, int32_t*, int32_t*) {}
  void UpdateDocument(uint64_t) {}
  void NextAnimation(uint64_t) {}
  void SetScrollPosition(uint64_t, int32_t, int32_t) {}
  void SetScrollRealPosition(uint64_t, int32_t, int32_t, bool) {}
  void GetScrollRealPosition(uint64_t, int32_t*, int32_t*) {}
  void WrongFormat(uint64_t) {}
  int32_t GetWBIndex(uint64_t) const { return 0; }
  uint64_t GetWBID(int32_t) const { return 0; }
  int32_t GetWBCount() const { return 0; }
  int32_t MessageBox(const std::string&, uint32_t) const { return 0; }
  // The one alert of the whiteboard messages; nil until first needed.
  std::shared_ptr<NSAlert> alert_WBCount() const { return m_alertWBCount; }
  IMultipleVoteManage* voteManager() override;
  const std::shared_ptr<MultipleVoteManage>& multipleVoteManage() const { return m_voteManager; }
  IMeetingDataTabBar* viewCtrl_TabBar() override { return m_tabBar.get(); }
  bool whiteBoardFileGuid(int64_t itemId, std::string* guid) override;
  std::shared_ptr<KQViewMeetingDataTabBarCtrl> tabBar() const { return m_tabBar; }

  // The tab bar's delegate.
  void onTabBarItemDidChanged(int64_t itemId, int32_t state) override;
  bool onTabBarItemWillClosed(const std::shared_ptr<KQTabBarItemButton>& tab) override;

  int32_t activeDataType = 0;
  uint64_t int_LastSelectWBItemID = 0;
  std::shared_ptr<MutiWBCtrl> wbCtrl;
  CloseVoteBlock closeVote;
  std::shared_ptr<NSView> view_TopArea, view_BottomArea;
  std::shared_ptr<KQEmptyDataView> emptyView;
  // Where the share half and its media tabs find the media processor; the room's by default.
  std::function<std::unique_ptr<MultiAVMPAdaptor>()> mediaProcessor = &MultiAVMPAdaptor::init;
  int64_t vncAudioSourceID = 0;
  bool isNeedResetVnc = false;
  BLTimer vncResetTimer;

 protected:
  void loadView() override;
  void viewDidLoad() override;

 private:
  void initData();
  // The local user's record; false (and an empty record) when it is not found.
  static bool LocalUser(RoomUserInfoObj* user);
  bool StripHoldsTab(int64_t itemId) const;
  // Takes a controller out: registry entry, view and (by its tab id) its tab.
  void RemoveItem(int64_t itemId, bool removeView);
  // Registry writes, under the registry lock.
  void SetCtrl(int64_t itemId, const ItemRef& ctrl);
  void EraseCtrl(int64_t itemId);
  void ClearCtrls();
  // Opens a share tab for the sharer (selected for a desktop share); the controller, or
  // nil when it could not be made. `hand` gives it the share state once it is registered.
  template <class Ctrl>
  std::shared_ptr<Ctrl> AddShareTab(const char* nibName, const char* titleKey, int32_t dataType, uint64_t sharer,
                                    const std::function<void(Ctrl&)>& hand);
  // The whiteboard controller and its three callbacks, and the boards' notifications.
  void InstallWhiteBoardController();
  void AddBoardTab(const std::shared_ptr<KQViewWhiteBoardItemCtrl>& ctrl, uint64_t wbId, const std::string& title,
                   int32_t docType, uint64_t creatorId);
  void ActivateBoard(uint64_t wbId);
  void SelectActivatedBoard(uint64_t wbId);
  void SelectBoardTab(const ItemRef& board);
  // The registered tab showing this room file, by its GUID; nil for a file without one.
  ItemRef OpenDocumentTab(const std::shared_ptr<FileListItemObj>& file) const;
  void CloseBoardTab(uint64_t wbId);
  void ObserveBoardRequests();
  // An opening's error in the alert (its text replaced, run unless visible); true when none.
  bool OpeningSucceeded(const std::shared_ptr<NSError>& error);
  NSAlert& WBAlert();
  void ShowUnsupportedPicture();
  // The vote manager and its three callbacks.
  void InstallVoteManager();
  void CloseVoteTab(const ItemRef& ctrl, uint64_t voteId);
  void addVoteView(const ItemRef& ctrl, uint64_t voteId, const std::string& name);
  void ReplaceVoteView(const ItemRef& replaced, const ItemRef& ballot);
  void CloseVoteView(const ItemRef& ctrl, uint64_t voteId);
  // Layout modes other than 1 and 2 hide the data area: mode 1 then.
  void ShowDataAreaForVote();

  std::shared_ptr<KQViewMeetingDataTabBarCtrl> m_tabBar;
  mutable std::mutex m_registryLock;
  std::map<int64_t, ItemRef> m_ctrls;  // by tab id, so the lowest id comes first; written under m_registryLock
  uint64_t m_vncAudioUserID = 0;       // whose sound the held source plays
  std::shared_ptr<NSAlert> m_closeOtherShareAlert;
  std::shared_ptr<NSAlert> m_alertWBCount;
  std::vector<Id> m_observerTokens;
  std::shared_ptr<MultipleVoteManage> m_voteManager;
  bool m_destroyed = false;
};
