#pragma once
// The member panel of the meeting window: the all, active (speaking) and requesting
// participants' lists, one shown at a time under a three-way switch, and a second
// switch between those lists and the meeting documents list. The lists hold user ids
// and follow the room's user events; the all-users list is rebuilt from the user
// manager, at once for the first request and then at most once per kDeferredRebuildMs
// while requests keep coming within kThrottleMs of each other. The active and request
// lists change one entry at a time.
//
// Made by MeetingPanelFactory::makeMeetingUser; view() loads it. The per-user menu, the
// channel menus and the row buttons act on a participant through the window's
// in-meeting adaptor, asking the host for the window's messages, tiles and chat
// (KQViewMeetingUserCtrlMenus.cpp); the user-information window shows and saves a
// participant's names and addresses (KQViewMeetingUserCtrlUserInfo.cpp). Speaker audio
// comes through getMediaDataSink, handed to the panel on the main thread.
// Threads: main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/NSButton.h"
#include "platform/appkit/NSMenu.h"
#include "platform/appkit/NSScrollView.h"
#include "platform/appkit/NSTextField.h"
#include "platform/foundation/NSRunLoop.h"
#include "ui/bridges/conversions/SpeakerAudioDataCallBack.h"
#include "ui/foundation/widgets/BLLineView.h"
#include "ui/foundation/widgets/KQSwitchButtonItem.h"
#include "ui/foundation/widgets/KQSwitchCtrl.h"
#include "ui/foundation/widgets/KQTableView.h"
#include "ui/foundation/windows/BLViewController.h"
#include "ui/foundation/windows/KQWindowController.h"
#include "ui/foundation/widgets/KQTextField.h"
#include "ui/meeting/MeetingPanels.h"
#include "ui/meeting/members/KQViewMeetingUserHost.h"
#include "ui/meeting/members/SpeakerAudioLog.h"

class RoomUserInfoObj;
class RoomWndStateObj;
class VideoChannelObj;

class KQViewMeetingUserCtrl : public KQViewController,
                              public IMeetingUserPanel,
                              public KQSwitchCtrlDelegate,
                              public KQTableViewDelegate,
                              public NSTableViewDataSource,
                              public NSTableViewDelegate,
                              public IMediaDataSinkAdaptor {
 public:
  static constexpr long kUserSwitchTag = 200;
  static constexpr long kDocSwitchTag = 300;
  static constexpr uint64_t kThrottleMs = 500;
  static constexpr uint32_t kDeferredRebuildMs = 300;
  static constexpr double kWidth = 240, kHeight = 600;

  static std::shared_ptr<KQViewMeetingUserCtrl> make();
  ~KQViewMeetingUserCtrl() override;

  // IMeetingPanel and the room's user events (IMeetingUserPanel).
  std::shared_ptr<NSView> view() override { return KQViewController::view(); }
  void languageChanged() override;
  void destroy() override;
  void OnUserEnter(const std::shared_ptr<RoomUserInfoObj>& user) override;
  void OnUserOnline(const std::shared_ptr<RoomUserInfoObj>& user) { OnUserEnter(user); }
  void OnUserListEnter() {}
  void OnUserLeave(uint64_t userId) override;
  void OnUserUpdateByUserID(uint64_t userId) override;
  void UpdateUserInfo(const std::shared_ptr<RoomUserInfoObj>& user) override;
  void hideMenu(uint64_t userId) override;
  std::shared_ptr<IDocumentsViewCtrl> documentsVC() override { return m_documentsVC; }
  void updateUserState(const std::shared_ptr<RoomUserInfoObj>& user);
  void setWndState(const std::shared_ptr<RoomWndStateObj>& state);
  int32_t participantsCount() const override { return m_participantsCount; }
  void setParticipantsCountChanged(std::function<void(int32_t)> changed) override {
    m_participantsCountChanged = std::move(changed);
  }

  // The lists, each a user id at most once.
  const std::vector<uint64_t>& tableData_AllUser() const { return m_allUsers; }
  const std::vector<uint64_t>& tableData_ActiveUser() const { return m_activeUsers; }
  const std::vector<uint64_t>& tableData_ReqUser() const { return m_reqUsers; }
  bool canReloadData() const { return m_canReloadData; }
  // How often the all-users list was rebuilt from the user manager.
  uint64_t rebuildCount() const { return m_rebuilds; }

  void addUserInfo(const RoomUserInfoObj& user);
  void removeUserInfo(const RoomUserInfoObj& user);
  void resetCurrentUserList();
  void addColumnInAllUser();
  void loadTableView();
  void updateAllUserCount();
  void removeColumnInAllUser(const RoomUserInfoObj& user);
  void addColumnInActiveUser(const RoomUserInfoObj& user);
  void addColumnInRequestUser(const RoomUserInfoObj& user);
  void removeColumnInActiveUser(const RoomUserInfoObj& user);
  void removeColumnInRequestUser(const RoomUserInfoObj& user);
  bool updateColumnInAllUser(const RoomUserInfoObj& user);
  bool updateColumnInActiveUser(const RoomUserInfoObj& user);
  bool updateColumnInRequestUser(const RoomUserInfoObj& user);
  void updateAllTableViewByUser(const RoomUserInfoObj& user);
  static bool isActiveUser(const RoomUserInfoObj& user);
  static bool isRequestUser(const RoomUserInfoObj& user);
  static bool isVideoWaitingWithUserInfo(const RoomUserInfoObj& user);

  // The per-user menu's entries: index in menu_More and tag.
  enum MenuTag : long {
    kTagRecvVideo = 0,
    kTagBroadVideo = 1,
    kTagBroadAudioAndVideo = 2,
    kTagRemoteSettings = 3,
    kTagAwardSpeak = 4,
    kTagAwardMain = 5,
    kTagAwardAdmin = 6,
    kTagPrivateChat = 7,
    kTagUserInfo = 8,
    kTagKick = 9,
  };
  static constexpr long kNoUserTag = 2147483647;

  // Row buttons (sender's tag: the user id) and the menus' actions.
  void onUserAudioBtnAction(const Id& sender);
  void onUserVideoBtnAction(const Id& sender);
  void onUserMoreBtnAction(const Id& sender);
  void onUserRequestBtnAction(const Id& sender);
  void onMenuChange(const Id& sender);
  void onBroadMultiVideoMenuChange(const Id& sender);
  void onRecvMultiVideoMenuChange(const Id& sender);
  bool performAction(const std::string& action, const Id& sender) override;

  // Audio and video rules.
  void changeBroadcastAudioStateWithUser(const RoomUserInfoObj& user);
  void changeBroadcastVideoStateWithUser(const RoomUserInfoObj& user, const VideoChannelObj& channel);
  void changeBroadcastVideoStateWithLocalUser();
  void broadcastAudioWithUser(const RoomUserInfoObj& user);
  void stopBroadcastAudioWithUser(const RoomUserInfoObj& user);
  void broadcastVideoWithUser(const RoomUserInfoObj& user, const VideoChannelObj& channel);
  void stopBroadcastVideoWithUser(const RoomUserInfoObj& user, const VideoChannelObj& channel);
  void onBroadUserAudio(const RoomUserInfoObj& user, uint8_t state);
  void onBroadUserVideo(uint64_t userId, uint8_t mediaId, uint8_t state);
  void onRecvUserVideo(uint64_t userId, uint8_t mediaId, bool recv);
  // The participant's video channels, lowest media id first.
  static std::vector<std::shared_ptr<VideoChannelObj>> channelsOf(const RoomUserInfoObj& user);

  // Menus.
  void initMenu();
  void resetMenu();
  void resetMenuWithItemUserInfo(const RoomUserInfoObj& user);
  void openMoreMenu(int64_t userId);
  std::shared_ptr<NSMenu> buildMultiVideoSubMenu(const std::shared_ptr<NSMenu>& menu, const RoomUserInfoObj& user,
                                                 bool isRecvMenu, const std::string& action);
  // Pops the menu up at a point on the screen, no entry preselected, no owning view.
  void popMultableVideoMenu(const std::shared_ptr<NSMenu>& menu, NSPoint position);

  // The user-information window.
  void showWndForUserInfo(const RoomUserInfoObj& user);
  void onUserInfoSave(const Id& sender);
  void onUserInfoCancel(const Id& sender);
  void showMsg(const std::string& message, const std::shared_ptr<NSWindow>& parent);
  // The first check of the Save inputs that fails: its message key, empty when all pass.
  static std::string userInfoInputFault(const std::string& nick, const std::string& mobile, const std::string& email);

  // KQSwitchCtrlDelegate: index, sender's tag.
  void onActive(long index, long sender) override;
  // KQTableViewDelegate.
  void menuWhenRClickedInRow(KQTableView& tableView, long row) override;
  // NSTableViewDataSource and NSTableViewDelegate of the three tables.
  long numberOfRowsInTableView(NSTableView& tableView) override;
  std::shared_ptr<NSView> tableViewViewForTableColumn(NSTableView& tableView,
                                                      const std::shared_ptr<NSTableColumn>& column, long row) override;
  std::shared_ptr<NSTableRowView> tableViewRowViewForRow(NSTableView& tableView, long row) override;
  double tableViewHeightOfRow(NSTableView&, long) override { return 40; }

  // IMediaDataSinkAdaptor: speaker audio on the main thread.
  void OnMediaData(uint8_t mediaType, uint8_t mediaID, const uint8_t* data, uint32_t dataLen, uint32_t userID,
                   uint64_t userData) override;
  wmultiavmp::IMediaDataSink* getMediaDataSink() override;

  std::shared_ptr<KQSwitchCtrl> switch_User;
  std::weak_ptr<KQSwitchButtonItem> switch_item_AllUser, switch_item_ActiveUser, switch_item_RequestUser;
  std::shared_ptr<NSScrollView> tableView_AllUser, tableView_ActiveUser, tableView_ReqUser;
  std::shared_ptr<KQTableView> table_AllUser, table_ActiveUser, table_ReqUser;
  std::shared_ptr<NSTextField> lab_Title;
  std::weak_ptr<KQWidgetView> backgroundView;
  std::shared_ptr<KQSwitchCtrl> docOrUserSwitch;
  std::weak_ptr<KQSwitchButtonItem> userSwitchItem, docSwitchItem;
  std::weak_ptr<KQWidgetView> containerView;
  std::shared_ptr<KQWidgetView> usersListView;
  std::shared_ptr<NSMenu> menu_More, menu_MultiVideo;
  int64_t menuUserID = 0;
  std::shared_ptr<KQViewMeetingUserHost> host;
  std::shared_ptr<KQWindowController> wndCtrl_UserInfo;
  std::shared_ptr<NSTextField> lab_UserName, lab_NickName, lab_Mobile, lab_Email;
  std::shared_ptr<KQTextField> edit_UserName, edit_NickName, edit_Mobile, edit_Email;
  std::shared_ptr<NSButton> btn_Cancel, btn_Save;
  std::shared_ptr<SpeakerAudioDataCallBack> speakAudioDataSink;

 protected:
  void loadView() override;
  void viewDidLoad() override;

 private:
  void initSubviews();
  void initUserInfoWindow();
  void userInfoLanguageChanged();
  // The table of the list on show made the window's first responder, so that the menus'
  // entries reach the panel through the responder chain.
  void makeShownTableFirstResponder();
  void popUpAtMouse(const std::shared_ptr<NSMenu>& menu);
  void initMeetingUserData();
  void styleListItem(const std::shared_ptr<KQSwitchButtonItem>& item, const char* stem);
  // The list and count item of a table; null for another table.
  std::vector<uint64_t>* listOf(const NSTableView& tableView);
  void setCountText(const std::weak_ptr<KQSwitchButtonItem>& item, size_t count);
  // Gives the row of the table that shows the user, when there is one, the new record.
  void refreshRow(KQTableView& table, const RoomUserInfoObj& user);
  std::shared_ptr<KQViewMeetingUserCtrl> self();

  std::vector<uint64_t> m_allUsers, m_activeUsers, m_reqUsers;
  int32_t m_participantsCount = 0;
  std::function<void(int32_t)> m_participantsCountChanged;
  bool m_canReloadData = false;
  uint64_t m_rebuilds = 0;
  std::shared_ptr<NSTimer> m_deferredRebuild;
  std::shared_ptr<IDocumentsViewCtrl> m_documentsVC;
  std::shared_ptr<NSView> m_documentsView;
  std::vector<std::shared_ptr<NSView>> m_ownViews;  // the views the weak outlets point into
  SpeakerAudioLog m_speakerLog;
  // The participant the user-information window shows: Save writes that record.
  int64_t m_userInfoUserID = 0;
};
