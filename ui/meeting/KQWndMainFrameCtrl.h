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
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/NSButton.h"
#include "platform/appkit/NSTextField.h"
#include "platform/appkit/NSWindow.h"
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
  // Session end (frame/MainFrameSessionEnd.cpp).
  void windowCloseAction();
  void quitMeetingRoom();
  void startKickedTimer();
  void bindPaasOnlineSignal();
  // Rights (frame/MainFrameRights.cpp).
  bool onToolBarItemChange(const std::shared_ptr<KQWidgetToolBarItem>& item) override;
  void updateUserRightData();
  void updateUIWithSharePermission();
  void updateUIWithLocalPermission();
  void enableMainMenu();
  void disEnableMainMenu();
  void showNoPermissionSheet();
  // Roles (frame/MainFrameRoles.cpp).
  void onChairPsdOK();
  void onChairPsdCancel();
  // Share, more and translation menus (frame/MainFrameShare.cpp).
  void initShareMenuController();
  void initMoreMenuController();
  void initTranslationMenuController();
  void shareMenuLanguageChanged(const std::vector<std::string>& titles);
  // Room events (frame/MainFrameRoomEvents.cpp).
  void OnUserEnter(Obj<RoomUserInfoObj> user) override;
  // Sign-in, cameras and feedback protection (frame/MainFrameSignIn.cpp).
  void stopSignInTimer();
  void handleHowlChanged(int32_t level) override;
  int32_t handleDelayDetectCallBack(uint64_t state, int32_t delay) override;
  // Recording (frame/MainFrameRecording.cpp).
  void recordCompleteMsg();
  void updateUIWithServerRecord();
  void updateCloudRecordButton();
  void showRecordFilePath();
  // Caption (frame/MainFrameCaption.cpp).
  void hideCaption();

  // IMeetingWindow.
  std::shared_ptr<MeetingRoomStateAdaptor> meetingRoomActionAdaptor() const override { return m_adaptor; }
  std::shared_ptr<NSWindow> window() const override;
  int64_t inviteCode() const override { return m_inviteCode; }
  int32_t productType() const override { return m_productType; }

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
  std::vector<std::shared_ptr<RoomWndStateObj>> tempQueueWndState;
  bool bPreInitValidFullMode = false, bPreInitIsNewProtocol = false;
  bool isWorkingToFullScreen = false, isMaxSizeOnFullScreen = false;
  bool isEnableWndLayout = false;
  bool isListener = false;
  bool fixedSelectd = false;
  int64_t itemId = 0;
  bool isBack2Login = false, isRoomClosed = false, isForbidCamera = false;
  std::vector<std::string> videoDevices;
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
  std::shared_ptr<NSDate> howlAudioTimeStart;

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
  // Toolbar (frame/MainFrameToolbar.cpp).
  void buildToolBar();
  void buildRecordingToolItem(const std::shared_ptr<KQWidgetToolBarItem>& recording);
  std::shared_ptr<KQWidgetToolBarItem> addItem(const std::vector<NSImageRef>& images, bool enable);
  void toolBarLanguageChanged();

  std::shared_ptr<MeetingRoomStateAdaptor> m_adaptor;
  std::shared_ptr<NSObject> m_observer = std::make_shared<NSObject>();
  // The permission observers, stopped by destroy.
  std::vector<Id> m_observerTokens;
  int32_t m_productType = 0;
  int64_t m_inviteCode = 0;
  bool m_destroyed = false;
  bool m_registered = false;
};
