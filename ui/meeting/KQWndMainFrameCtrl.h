#pragma once
// The meeting window: one controller per meeting (the class holds the one alive), built
// by instance, given its in-meeting adaptor by initAction, loaded on the first request
// for its window (awake, then window loaded: panels, observers, toolbar), shown through
// the show hooks, and torn down by cleanUpData. It owns the panels and side windows of
// the meeting (MeetingPanels.h) and is the delegate of the in-meeting adaptor.
//
// The features that change the window after set-up live in their own sources under
// frame/ (window states, session end, rights, roles, share menus, room events, sign-in,
// recording, caption); they reach the window only through its members.
//
// Threads: main thread only.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/appkit/NSButton.h"
#include "platform/appkit/NSTextField.h"
#include "platform/appkit/NSWindow.h"
#include "platform/foundation/Signal.h"
#include "ui/bridges/adaptors/AudioDeviceDelegate.h"
#include "ui/bridges/notifies/MeetingRoomStateDelegate.h"
#include "ui/bridges/window/MeetingWindow.h"
#include "ui/foundation/windows/KQWindowController.h"
#include "ui/foundation/widgets/KQWidgetToolBar.h"
#include "ui/foundation/widgets/KQWidgetToolBarItem.h"
#include "ui/meeting/MeetingPanels.h"

class MeetingRoomStateAdaptor;
class NSDictionary;
class RoomUserInfoObj;
class VideoChannelObj;
class RoomWndStateObj;
class AudioDeviceAdaptor;
class InfoAlertWindowController;
class ConfRecorderAdaptor;
class DispatchTimerSource;
class KQMenuCell;
class KQMenuController;
class NSAlert;
class NSDate;
class NSOpenPanel;
class OperateRightsDataObj;
class TranslateEngineAdaptor;
class KQSubtitleView;
class VideoDeviceAdaptor;
class VideoDeviceObject;

class KQWndMainFrameCtrl final : public KQWindowController,
                                 public MeetingRoomStateDelegate,
                                 public KQWidgetToolBarItemDelegate,
                                 public AudioDeviceDelegate,
                                 public IMeetingWindow {
 public:
  // The class-wide images (four-image sets in the order normal, hot, pressed, disabled),
  // loaded once per process on first use; a missing picture is nil.
  struct ImageCache {
    std::vector<NSImageRef> speakIdle, speakApplying, speaking, camClosed, camApplying, camOpen;
    std::vector<NSImageRef> presenterIdle, presenterApplying, presenterActive, share, localRecord;
    std::vector<NSImageRef> chat, layout, more, exit;
    // pause, continue, stop, then their hover pictures.
    std::vector<NSImageRef> recordTool;
    NSImageRef chatNotice;
  };
  static const ImageCache& images();

  // The singleton.
  static std::shared_ptr<KQWndMainFrameCtrl> instance();
  static bool bExistInstance();
  static void destroyMainFrame();

  KQWndMainFrameCtrl();
  ~KQWndMainFrameCtrl() override;

  // Lifecycle.
  void initAction();
  void openCameraAndMicrophoneIfNeed();
  // The channel of the lowest media id among a channel map's values (a dictionary's order
  // is no order); nil when there is none.
  static std::shared_ptr<VideoChannelObj> lowestCamera(const NSDictionary* channels);
  void languageChanged() override;
  void onBeforShowWindow() override;
  void onAfterShowWindow() override;
  void saveRunInfo();
  // The run information back to its empty values (";" and "0").
  static void resetRunInfo();
  void cleanUpData();
  void destroy();

  // Message panel and modal alert. An empty action with a target falls back to onIKnow.
  void sheetMsg(const std::string& message, const std::string* btnString, const std::shared_ptr<NSResponder>& target,
                const std::string& action);
  void endSheetMsg();
  void onIKnow();
  void alertMsg(const std::string& message, const std::string& btnString, const std::shared_ptr<NSResponder>& target,
                const std::string& action, bool isKicked);
  void endAlertMsg();

  // Small actions.
  void onAVSettingButtonClicked();
  void onMeetingInfoButtonClicked();
  void showPreferences();
  void onlineHelp();
  void onUploadLogItemClicked();
  static long validModesForFontPanel() { return 1031; }
  void alertDidEnd(long returnCode, const int* contextInfo);
  // The link onlineHelp would open: absolute http or https only, else empty.
  static std::string helpLinkToOpen(const std::string& serviceLink);

  // Window states (frame/MainFrameWindowStates.cpp).
  void meetingRoomWndStateChanged(const std::shared_ptr<RoomWndStateObj>& state);
  void onWndStateChanged(const std::shared_ptr<RoomWndStateObj>& state);
  void syncWndState();
  void willEnterOrExitFullScreen();
  void vncHostWindowDeminiaturize();
  // The window's style mask has the full-screen bit.
  bool isMainframeFullScreen() const;
  void OnWndState(Obj<RoomWndStateObj> state, bool isValidFullMode, bool isNewProtocol) override;
  void OnGetWndStateReq(UInt srcUserId, UInt dwDstUserID) override;
  // Applying a state to the panels, one turn of the main queue later; states given before
  // the panels took the last one replace it.
  void setMeetingRoomWndState(const std::shared_ptr<RoomWndStateObj>& state, bool isValidFullMode,
                              bool isNewProtocol);
  std::shared_ptr<RoomWndStateObj> filterFullStateForLocalRecvVideo();
  bool wndStateModelChanged(const std::shared_ptr<RoomWndStateObj>& state) const;
  void setCenterAreaLayout(const std::shared_ptr<RoomWndStateObj>& state);
  void setFullScreenWndState(const std::shared_ptr<RoomWndStateObj>& state, bool bValidFullMode);
  void modifyStateWhenEnterOrExitFullScreen(const std::shared_ptr<RoomWndStateObj>& state, bool bValidFullMode);
  void enterMainframeFullScreen();
  void leaveMainframeFullScreen();
  void exitFullScreen();
  void keyDown(const NSEvent& event) override;
  // In full screen the controller is the first responder, so that Escape reaches keyDown.
  bool acceptsFirstResponder() const override { return true; }
  void RestoreNotWorking();
  bool signalReturn() const;
  // The window's delegate events.
  void windowWillEnterFullScreen();
  void windowDidEnterFullScreen();
  void windowDidFailToEnterFullScreen();
  void windowWillExitFullScreen();
  void windowDidExitFullScreen();
  void windowDidFailToExitFullScreen();
  void windowDidResize();
  void windowDidEndLiveResize() {}
  // The layout menu.
  void onSplitScreenMenu(int64_t tag);
  void onStandardLayoutMenu();
  void onTrainLayoutMenu();
  // Session end (frame/MainFrameSessionEnd.cpp).
  void windowCloseAction();
  void quitMeetingRoom();
  void startKickedTimer();
  void bindPaasOnlineSignal();
  void OnUserKicked(UInt userId) override;
  void OnCloseRoom(Int reason) override;
  void OnSessionReconnecting(UInt session) override;
  void OnSessionReconnected(UInt session) override;
  void OnSessionClosed(UInt session) override;
  void onQuit();
  void onQuitOk();
  void endMeeting();
  void stopKickedTimer();
  void kickedFunction();
  void startReconnectTimer();
  void stopReconnectTimer();
  void onQuitRoomButtonClicked();
  void reConnect();
  bool windowShouldClose(const NSWindow& window);
  void terminateMeetingRoom();
  void kickUser() {}
  // Rights (frame/MainFrameRights.cpp).
  void OnUserRight(UInt userId, uint8_t bUserRight) override;
  void OnReqChairRightRet(UInt userId, Int nResult) override;
  void OnRolePermissionNotify(const Text& role, const Text& permission, bool state) override;
  void OnUserPermissionNotify(UInt userId, const Text& permission, Int state) override;
  void OnUserSharerState(Int userId, Int state) override;
  void OnUserManagerState(Int userId, Int state) override;
  void OnOperateRights(Int result, Obj<OperateRightsDataObj> rights) override;
  bool onToolBarItemChange(const std::shared_ptr<KQWidgetToolBarItem>& item) override;
  void updateUserRightData();
  void updateUIWithSharePermission();
  void updateUIWithLocalPermission();
  void enableMainMenu();
  void disEnableMainMenu();
  void showNoPermissionSheet();
  void updateUIWithPermission();
  void updateUIWithAudioPermission();
  void updateUIWithVideoPermission();
  void updateUIWithPresenterPermission();
  void showApplyManagerAlert();
  void main_notPermissionSheet() { showNoPermissionSheet(); }
  void onChangeBroadcastVideoState();
  // Roles (frame/MainFrameRoles.cpp).
  void onChairPsdOK();
  void onChairPsdCancel();
  void onApplyChair();
  void applyManager();
  void applyMain();
  void cancel();
  void updateChairItemTitle();
  // The actions of the session-end, rights and roles controls by name; false for another.
  bool performSessionAndRightsAction(const std::string& action);
  void onApplyMain();
  void onApplySpeak();
  // The longest chair password, in UTF-16 units.
  static constexpr size_t kMaxChairPasswordUnits = 32;
  // Share, more and translation menus (frame/MainFrameShare.cpp).
  void initShareMenuController();
  void initMoreMenuController();
  void initTranslationMenuController();
  void shareMenuLanguageChanged(const std::vector<std::string>& titles);
  void stopVncHost(uint64_t userId, bool isVirtual);
  void permissionUpdateShareMenu();
  void showShareMenu();
  void showTranslationMenu();
  void showMoreMenu();
  void onDesktopShare();
  void shareScreen();
  void startVncHost();
  void vncHostWndstateChange();
  void shareScreenShowDesktop();
  void createWB();
  void createWBImpWithOperateRightsData(const std::shared_ptr<OperateRightsDataObj>& record);
  void onDocumentShare();
  void documentShareImp();
  // The picker's answer: a picture takes the whiteboard right first, a document does not.
  void sharePickedFile(const std::string& path);
  // The vote item's part: a new vote, its error sheet; createNewVote also closes the menu.
  void createVote();
  void createNewVote();
  void makePopupChatWindow();
  void restoreChatWindow();
  void showChatWindow();
  std::shared_ptr<NSOpenPanel> docPanel;
  // Where the chat area sat before it went into the pop-out window.
  std::weak_ptr<NSView> chatAreaHome;
  NSRect chatAreaHomeFrame{};
  std::shared_ptr<NSAlert> voteAlert;
  // The translation engine the menu uses; null: the process's.
  std::shared_ptr<TranslateEngineAdaptor> translateEngine;
  // Room events (frame/MainFrameRoomEvents.cpp). The events the window does not act on
  // keep the protocol's empty bodies.
  void OnUserOnline(Obj<RoomUserInfoObj> user) override;
  void OnUserEnter(Obj<RoomUserInfoObj> user) override;
  void OnUserLeave(UInt userId) override;
  void OnUserAVInfoState(UInt userId) override;
  void OnUserAudioState(UInt userId, uint8_t bMediaID, uint8_t bAudioState) override;
  void OnUserDataState(UInt userId, uint8_t bDataState) override;
  void OnUserVideoState(UInt userId, uint8_t bState, uint8_t bID) override;
  void OnUserVNCState(UInt userId, uint8_t bVNCState) override;
  void OnUserVNCAudioState(UInt userId, uint8_t bAudioShareID) override;
  void OnUserMediaShare(UInt userId, uint8_t bAudioShareID, uint8_t bVideoShareID, uint8_t bMediaShareState) override;
  void OnUserUpdateInfo(Obj<RoomUserInfoObj> user) override;
  void OnUserWBMarkState(UInt userId, uint8_t bWBMarkState) override;
  void OnChatMsg(Obj<ChatMsgInfoObj> message) override;
  void OnAudioParamRep(UInt srcUserId, UInt dwDstUserID, Obj<RemoteAudioParamObj> param) override;
  void OnVideoParamRep(UInt srcUserId, UInt dwDstUserID, Obj<RemoteVideoParamObj> param) override;
  void OnRoomEnableChat(bool enable) override;
  void OnRoomEnableP2PChat(bool enable) override;
  void OnRoomEnablePubChat(bool enable) override;
  void OnUserEnableChat(UInt userId, bool bEnableChat) override;
  void OnStartVote(UInt srcUserId, Obj<VoteInfoObj> info) override;
  void OnStopVote(UInt srcUserId, UInt dwVoteID) override;
  void OnCloseVote(UInt srcUserId, UInt dwVoteID) override;
  void OnBrdVoteResult(UInt srcUserId, Obj<VoteInfoObj> info) override;
  void OnVoteResult(UInt srcUserId, UInt dwVoteID, bool bGiveup, Obj<NSMutableArray> result) override;
  void OnAddFile(Obj<FileListItemObj> item) override;
  void OnDelFile(const Text& fileGuid) override;
  void OnAddDir(Obj<FileListItemObj> item) override;
  void OnDelDir(const Text& fileGuid) override;
  void OnRenameRep(const Text& fileGuid, const Text& wszFileDisaplayName, uint16_t wResult) override;
  void OnUserGroupStateMsg(UInt userId, uint8_t bState) override;
  void OnInvitationCodeReq(const Text& code) override;
  void OnEnableOnlineInvitation(UInt userId, bool enableOnlineInvitation) override;
  void OnVideoPollingStateNotify(Obj<VideoPollingStateObj> state) override;
  // The invitation code a text reports: its value when it is all digits and fits, else 0.
  static int64_t inviteCodeFromText(const std::string& text);
  // Sign-in, cameras and feedback protection (frame/MainFrameSignIn.cpp).
  void popupSignInAlert();
  void startSignInTimer();
  void stopSignIn();
  void stopSignInTimer();
  void onSignInButtonClicked();
  // The status bar's camera button: the cameras send the still picture or their own again.
  void setIsForbidCamera(bool forbid) {
    if (isForbidCamera == forbid) return;
    isForbidCamera = forbid;
    cameraStateChange();
  }
  void cameraStateChange();
  std::shared_ptr<VideoDeviceObject> findVideoDevice(uint64_t mediaId) const;
  void removeVideoDevice(uint64_t mediaId);
  void disableCamera(const std::shared_ptr<VideoDeviceAdaptor>& adaptor);
  void notDisableCamera(const std::shared_ptr<VideoDeviceAdaptor>& adaptor);
  // Called on the audio engine's thread: the level is handed to the main queue.
  void handleHowlChanged(int32_t level) override;
  int32_t handleDelayDetectCallBack(uint64_t state, int32_t delay) override;
  RemoteParamAnswer OnSetAudioParamByRemote(Obj<AudioParamObj> param) override;
  RemoteParamAnswer OnSetVideoParamByRemote(Obj<VideoParamObj> param) override;
  void OnStartQuickRollCall(UInt srcUserId, const Text& rollCallGuid, UInt dwDuration) override;
  void OnStopQuickRollCall(UInt srcUserId, const Text& rollCallGuid) override;
  // Recording (frame/MainFrameRecording.cpp).
  void recordCompleteMsg();
  void updateUIWithServerRecord();
  void updateCloudRecordButton();
  void showRecordFilePath();
  void OnSetRoomRecord(uint8_t record) override;
  void OnServerRecordNotify(UInt userId, UInt status, UInt type, UInt dwRecordStartTime) override;
  void OnServerRecordErrorNotify(Int error) override;
  void startRecord();
  void openRecordFile();
  void recordCanle();
  void onRecordOkButtnClicked();
  void onCloudRecordItemClicked();
  void addCloudRecordButton();
  void removeCloudRecordButton();
  // The room's last word on local recording (OnSetRoomRecord).
  bool roomAllowsRecord = true;
  // Caption (frame/MainFrameCaption.cpp).
  void hideCaption();
  void OnMeetingCharNotify(Int type, Int align, const Text& content, Int rollTime, Obj<NSColor> fontColor,
                           Int fontSize) override;
  void OnMeetingCharClose() override;

  // IMeetingWindow.
  std::shared_ptr<MeetingRoomStateAdaptor> meetingRoomActionAdaptor() const override { return m_adaptor; }
  std::shared_ptr<NSWindow> window() const override;
  int64_t inviteCode() const override { return m_inviteCode; }
  // The data container's current room; nil when it has none.
  std::shared_ptr<RoomInfoObj> currentRoomInfo() const override;
  int32_t productType() const override { return m_productType; }
  // The data area (its registry snapshot and the viewer-reset flag); any thread, null
  // before the window made it and after destroy.
  IMeetingDataArea* meetingDataArea() const override;

  bool performAction(const std::string& action, const Id& sender) override;

  // Nib outlets.
  std::shared_ptr<KQWidgetToolBar> toolBar_Main;
  std::shared_ptr<NSView> view_MainFrameArea, view_MeetingArea, view_StatusBar;
  std::shared_ptr<NSWindow> wnd_ChairPsd;
  std::shared_ptr<NSTextField> lab_PsdMsg, lab_Psd, lab_PsdErrorMsg, edit_Psd;
  std::shared_ptr<NSButton> btn_OK, btn_Cancel;
  std::shared_ptr<NSWindow> wnd_SheetMsg;
  std::shared_ptr<NSTextField> Lab_SheetMsg;
  std::shared_ptr<NSButton> btn_SheetOK;
  std::shared_ptr<NSWindow> wnd_AlertMsg;
  std::shared_ptr<NSTextField> lab_AlertMsg;
  std::shared_ptr<NSButton> btn_AlertOK;
  std::shared_ptr<NSWindow> wnd_ChatPopWindow;
  std::shared_ptr<NSWindow> wnd_ApplyManager;
  std::shared_ptr<NSTextField> lab_applyManagerMsg;
  std::shared_ptr<NSButton> btn_CloseWnd, btn_ApplyManager;
  std::shared_ptr<NSWindow> wnd_RecordComplete;
  std::shared_ptr<NSTextField> lab_recordMsg;
  std::shared_ptr<NSButton> btn_OpenRecordFile, btn_RecordCancel;
  std::shared_ptr<NSWindow> wnd_CloudRecordComplete;
  std::shared_ptr<NSTextField> recordCompleteLabel;
  std::shared_ptr<NSButton> recordOkButton;
  std::shared_ptr<NSWindow> signInWindow;

  // Panels and side windows.
  std::shared_ptr<IMeetingLayoutForLR> viewCtrl_LayoutForLR;
  std::shared_ptr<IMeetingLayoutForLCR> viewCtrl_LayoutForLCR;
  std::shared_ptr<IMeetingUserPanel> viewCtrl_MeetingUser;
  std::shared_ptr<IChatPanel> viewCtrl_Chat;
  std::shared_ptr<IMeetingDataAreaCtrl> viewCtrl_MeetingDataArea;
  std::shared_ptr<IVideoAreaPanel> viewCtrl_VideoArea;
  std::shared_ptr<IStatusBarPanel> viewCtrl_StatusBar;
  std::shared_ptr<ILayoutSetWindow> wndCtrl_LayoutSet;
  std::shared_ptr<ISystemSetWindow> wndCtrl_SystemSet;
  std::shared_ptr<IRemoteSystemSetWindow> wndCtrl_RemoteSystemSet;
  std::shared_ptr<IInvitationWindow> wndCtrl_Invitation;
  std::shared_ptr<IShareWindow> wndCtrl_Share;
  std::shared_ptr<IExitWindow> exitWindowController;
  std::shared_ptr<InfoAlertWindowController> infoAlertWindowController;
  IMainMenu* ctrl_MainMenu = nullptr;  // not owned
  std::unique_ptr<AudioDeviceAdaptor> audioDeviceAdaptor;

  // Toolbar (the bar owns its items).
  std::weak_ptr<KQWidgetToolBarItem> toolbarItem_Speak, toolbarItem_Video, toolbarItem_Share, toolbarItem_Translation,
      toolbarItem_WndLayout, toolbarItem_Chat, toolbarItem_Main, toolbarItem_Invitation, toolbarItem_Recording,
      toolbarItem_CloudRecording, toolbarItem_Exit, toolbarItem_More, toolbarItem_Vote;
  std::shared_ptr<IRecordingToolItem> playRecordItem;
  // The local recorder the window drives: the process's (ConfRecorderAdaptor instance)
  // unless another is given before the window loads.
  std::shared_ptr<ConfRecorderAdaptor> confRecorder;
  NSRect toolBarMainCGRect;

  // Meeting and window state.
  std::shared_ptr<RoomWndStateObj> MainframeWndState, preInitState;
  // A state received during a full-screen transition, with its two flags.
  struct QueuedWndState {
    std::shared_ptr<RoomWndStateObj> state;
    bool bValidFullMode = false, isNewProtocol = false;
  };
  std::vector<QueuedWndState> tempQueueWndState;
  // Only the newest queued state is applied: older ones beyond this many are dropped.
  static constexpr size_t kMaxQueuedWndStates = 8;
  bool bPreInitValidFullMode = false, bPreInitIsNewProtocol = false;
  bool isWorkingToFullScreen = false, isMaxSizeOnFullScreen = false;
  bool isEnableWndLayout = false;
  bool isListener = false;
  bool fixedSelectd = false;
  int64_t itemId = 0;
  bool isBack2Login = false, isRoomClosed = false, isForbidCamera = false;
  // One per local video channel seen, never pruned during the meeting.
  std::vector<std::shared_ptr<VideoDeviceObject>> videoDevices;
  bool isShareDesktop = false, isShareMedia = false;
  bool didVncHost = false, isVncHostMiniaturize = false, vncAllWindowExitFullScreen = false;
  std::shared_ptr<RoomUserInfoObj> remoteVncHostUserInfo;
  int64_t recordStatus = 0, recordType = 0;
  int64_t signInCountDown = 0, reconnectCountDown = 0, kickedCountDown = 0;
  uint64_t dstUserID = 0;
  std::string guid;
  bool hasInFiveSeconds = false;

  void setInviteCode(int64_t code) { m_inviteCode = code; }
  // The item of the last toolbar click; the share menu's titles of the last re-texting.
  std::weak_ptr<KQWidgetToolBarItem> lastToolBarItem;
  std::vector<std::string> shareMenuTitles;

  // Filled by the features that use them: the share, more and translation menus and
  // their cells; sign-in, reconnection and removal timers; the howling guard's start.
  std::shared_ptr<KQMenuController> shareMenu, moreMenu, TranslationMenu;
  std::shared_ptr<KQMenuCell> applyAdmin, vncShare, docShare, wbShare;
  std::shared_ptr<DispatchTimerSource> signInTimer, reconnectTimer, kickedTimer;
  std::weak_ptr<NSTextField> signInHintLabel;
  std::weak_ptr<NSButton> signInButton;
  std::shared_ptr<NSAlert> networkReconnectAlert;
  // Window states: the state waiting for its turn to reach the panels, with its flags.
  std::shared_ptr<RoomWndStateObj> pendingWndState;
  bool pendingValidFullMode = false, pendingIsNewProtocol = false;
  // While a state reaches the panels: the selections it makes there are its own, not the
  // user's, and are not sent to the room (the room returns each state to its sender).
  bool applyingWndState = false;
  std::shared_ptr<NSWindowDelegate> windowStateDelegate;
  // Fires once when the local user is removed.
  Signal<Id> kickedSubject;
  // When a howling level of 41 or more was first seen while the own audio was broadcast,
  // in seconds of the main run loop's clock (the 5-s hold runs on the same clock); unset
  // while the guard's clock is stopped. Main thread only, as is hasInFiveSeconds.
  std::optional<double> howlAudioTimeStart;
  // The caption banner on show.
  std::shared_ptr<KQSubtitleView> subtitleView;

 protected:
  void loadWindow() override;
  void windowDidLoad() override;

 private:
  std::shared_ptr<KQWndMainFrameCtrl> self();
  void awakeFromNib();
  void placeViews();
  void addObservers();
  void updateInvitation();
  void hostGivenUp();
  void addJoinHistory();
  void applyInitialWndState();
  // Window states (frame/MainFrameWindowStates.cpp).
  void installWindowStateDelegate();
  void recordWndState(const std::shared_ptr<RoomWndStateObj>& state, bool broadcast);
  void applyWndStateNow(const std::shared_ptr<RoomWndStateObj>& state, bool isValidFullMode, bool isNewProtocol);
  void layOutWindowAreas();
  void closeMenusForFullScreen();
  // Toolbar (frame/MainFrameToolbar.cpp).
  void buildToolBar();
  void buildRecordingToolItem(const std::shared_ptr<KQWidgetToolBarItem>& recording);
  std::shared_ptr<KQWidgetToolBarItem> addItem(const std::vector<NSImageRef>& images, bool enable);
  void toolBarLanguageChanged();
  // Sign-in (frame/MainFrameSignIn.cpp): the feedback guard on the main queue.
  void howlLevelArrived(int32_t level);
  void setSignInButtonTitle();
  // Room events (frame/MainFrameRoomEvents.cpp).
  void takeDataRight(uint64_t userId, const RoomUserInfoObj& local);
  IMultipleVoteManage* voteManager() const;
  std::shared_ptr<IDocumentsViewCtrl> documentsVC() const;
  void eachDocumentsList(const std::function<void(IDocumentsViewCtrl&)>& apply) const;
  // Share menus and recording (frame/MainFrameShare.cpp, frame/MainFrameRecording.cpp).
  void showMenu(const std::shared_ptr<KQMenuController>& menu, const std::weak_ptr<KQWidgetToolBarItem>& anchor,
                bool more);
  bool performShareAction(const std::string& action);
  void showChildWindow(const std::shared_ptr<NSWindow>& child);
  void relayOutToolBar();

  std::shared_ptr<MeetingRoomStateAdaptor> m_adaptor;
  // The data area as the viewer bridge's thread reads it.
  mutable std::mutex m_bridgeDataAreaLock;
  std::shared_ptr<IMeetingDataAreaCtrl> m_bridgeDataArea;  // guarded by m_bridgeDataAreaLock
  std::shared_ptr<NSObject> m_observer = std::make_shared<NSObject>();
  // The permission observers, stopped by destroy.
  std::vector<Id> m_observerTokens;
  int32_t m_productType = 0;
  int64_t m_inviteCode = 0;
  bool m_destroyed = false;
  bool m_registered = false;
  // Session end: the reconnect-start subscription, the pending 60-s check (a later
  // check or a leave makes an earlier one void), the room-closed notice up.
  void endRollCall();
  void closeReconnectAlert();
  void showWindowAfterLeaving();
  uint64_t m_reconnectStartToken = 0;
  uint64_t m_reconnectCheck = 0;
  bool m_roomClosedNoticeUp = false;
  // Roles: a chair request was sent and its first reply is still to come.
  bool m_chairRequestPending = false;
};
