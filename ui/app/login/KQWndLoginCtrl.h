#pragma once
// The login window: the first window of the application. A picture on the left, the
// right-hand pane with its navigation bar and the entry view, a loading cover over the
// pane while a sign-in runs, and the login-server sheet. It checks what the panes hand
// it, keeps the current login's parameters (loginParam, read by the other windows) and
// drives the front service through the entrance configuration, the service addresses
// and the account or room-number login; then it shows a message, the update prompt, the
// home window or the start-up window of a room. It also runs link launches, answers
// the presence service (kicked, login conflict) and takes the server setting of the
// preferences. One sign-in runs at a time (from the loading view shown to it hidden),
// and at most one alert of this window is up at a time.
//
// Threads: main thread only; the presence service's online event is read where it
// arrives and handled on the main queue.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/appkit/NSComboBox.h"
#include "platform/appkit/NSImageView.h"
#include "ui/foundation/widgets/BRNumberField.h"
#include "ui/foundation/widgets/BLLabel.h"
#include "ui/foundation/widgets/KQBackButton.h"
#include "ui/foundation/widgets/KQImageStateButton.h"
#include "ui/foundation/widgets/KQLoading.h"
#include "ui/foundation/windows/KQWindowController.h"

class ConfConfigAdaptor;
class ILoginEntryView;
class LoginParamObj;
class MeetingFrontService;
class NSAlert;
class NetworkParamObj;
class PaasOnlineManager;
class PrivateServerObj;
class AccountInfoObj;
class UpdateVersionModel;

// The parameters of a link launch. The texts are borrowed from the caller for the
// call; the copy kept afterwards is read only for whether it named a room.
struct KQUrlLoginParam {
  unsigned nLoginType : 10 = 0;  // 0 account login, 1 join a room by number
  const char* sUserName = nullptr;
  const char* sRoomID = nullptr;
  const char* sRoomPwd = nullptr;
  const char* sUserPwd = nullptr;
  const char* sSvr = nullptr;
  const char* sNickName = nullptr;
  int32_t nPort = 0;  // 0 when absent
  int32_t nAuto = 0;
  int32_t sType = 0;
  bool bMD5Pwd = false;
};

class KQWndLoginCtrl final : public KQWindowController,
                             public NSComboBoxDataSource,
                             public NSComboBoxDelegate {
 public:
  static constexpr double kWidth = 640;
  static constexpr double kHeight = 370;
  static constexpr double kPictureWidth = 260;
  static constexpr double kPaneWidth = 380;
  static constexpr double kNavBarHeight = 30;
  static constexpr double kSheetWidth = 380;
  static constexpr double kSheetHeight = 190;
  static constexpr const char* kPaneColor = "FBFBFB";
  static constexpr const char* kNotificationLoginBackBtn = "kNotificationLoginBackBtn";
  static constexpr const char* kNotificationLoginPop = "kNotificationLoginPop";

  // The window is built on first use of the window or of a sign-in.
  static std::shared_ptr<KQWndLoginCtrl> instance();
  // Drops the process's controller, closing its window (tests and the gallery).
  static void resetInstance();

  // What the window asks of its surroundings; each has the application's default.
  using Clock = std::function<std::chrono::system_clock::time_point()>;
  void setClock(Clock clock) { m_clock = std::move(clock); }
  void setNetworkCheck(std::function<bool()> check) { m_networkCheck = std::move(check); }
  void setFrontService(std::shared_ptr<MeetingFrontService> front) { m_front = std::move(front); }
  // Before the window loads: the presence service whose events it answers.
  void setPresence(PaasOnlineManager* presence) { m_presence = presence; }
  // The core configuration the login and network parameters are read from and written to.
  void setConfiguration(ConfConfigAdaptor* config) { m_config = config; }

  // Fields shared with the other windows.
  std::shared_ptr<LoginParamObj> loginParam;
  std::shared_ptr<NetworkParamObj> networkParam;
  bool isRememberPw() const { return m_isRememberPw; }
  void setIsRememberPw(bool remember) { m_isRememberPw = remember; }
  bool isDisplayServerAddress() const { return m_isDisplayServerAddress; }
  bool isLoginWithParam() const { return m_isLoginWithParam; }
  const std::shared_ptr<ILoginEntryView>& loginVC() const { return m_loginVC; }

  // Sign-ins, from the panes, the application delegate and the other windows.
  void accountLoginWithAccount(const std::string& account, const std::string& password, bool rememberPassword);
  void phoneLoginWithPhone(const std::string& phone, const std::string& code);
  void joinMeetingWithRoomId(const std::string& roomId, const std::string& roomPassword, const std::string& nickName);
  void onLoginWithParam(KQUrlLoginParam param);
  void loginSuccess();
  void reloginAccount();
  void quitLogin() { showLoadingView(false); }
  void resetLoginInfoAfterUrlLogin();
  void updateLoginInfo();
  void updateServerWithCustom(bool custom, const std::string& address, const std::string& port);
  // The prompt of a newer client: download (an absolute https address only), later (an
  // optional update: the sign-in goes on), or, for a required update the client cannot
  // fetch, its text alone, which ends the sign-in.
  void updatePrompt(const UpdateVersionModel& model);

  // Messages and the window's parts.
  void showMsg(const std::string& text, const std::shared_ptr<NSWindow>& parent);
  void showErrorByErrorCode(uint8_t kind, long long code);
  void OnSessionClosed() { showErrorByErrorCode(1, 1); }
  void OnSessionCreateFailed() { showErrorByErrorCode(1, 2); }
  void setIsHiddenBackButton(bool hidden);
  void showLoadingView(bool show);
  bool isLoadingViewShown() const;
  void closeAlert();
  // This window's alert now up, nil when none.
  const std::shared_ptr<NSAlert>& alert() const { return m_alert; }
  // Opens the login-server sheet with the fields as stored now; Cancel restores these.
  void showSettingSheet();

  // Combo box of the stored servers (other combo boxes get nothing).
  long numberOfItemsInComboBox(NSComboBox& comboBox) override;
  std::string comboBoxObjectValueForItemAtIndex(NSComboBox& comboBox, long index) override;
  unsigned long comboBoxIndexOfItemWithStringValue(NSComboBox& comboBox, const std::string& text) override;
  void comboBoxSelectionDidChange(const NSNotification& notification) override;
  void controlTextDidChange(const NSNotification& notification) override;
  std::shared_ptr<PrivateServerObj> serverLoginInfo(long index) const;
  // Newest first.
  std::shared_ptr<AccountInfoObj> accountInfo(long index) const;

  // Settings-sheet and navigation-bar actions.
  void onSetServerAddr();
  void onSaveCustomServerParam();
  void onSetLoginCancel();
  void backBtnAction();
  void networkSettingAction();
  // YES; the settings sheet is ended first, the login window quits the application.
  bool windowShouldClose(const std::shared_ptr<NSWindow>& window);
  bool performAction(const std::string& action, const Id& sender) override;

  // The parts, for the panes and the tests.
  const std::shared_ptr<NSImageView>& imgView_Image() const { return m_imgView; }
  const std::shared_ptr<NSView>& rightPane() const { return m_pane; }
  const std::shared_ptr<NSView>& navigationBar() const { return m_navBar; }
  const std::shared_ptr<KQBackButton>& backBtn() const { return m_backBtn; }
  const std::shared_ptr<KQImageStateButton>& settingButton() const { return m_setBtn; }
  const std::shared_ptr<KQImageStateButton>& helpButton() const { return m_helpBtn; }
  const std::shared_ptr<NSView>& view_Load() const { return m_viewLoad; }
  const std::shared_ptr<BLLabel>& lab_LoadState() const { return m_labLoadState; }
  const std::shared_ptr<NSPanel>& wnd_SetLogin() const { return m_sheet; }
  const std::shared_ptr<NSButton>& btn_CustomServer() const { return m_btnCustom; }
  const std::shared_ptr<NSComboBox>& cmb_SrvAddress() const { return m_cmbAddress; }
  const std::shared_ptr<BRNumberField>& edit_Port() const { return m_editPort; }
  const std::shared_ptr<BLLabel>& lab_SrvAddress() const { return m_labAddress; }
  const std::shared_ptr<BLLabel>& lab_Port() const { return m_labPort; }
  const std::shared_ptr<NSButton>& btn_Cancel() const { return m_btnCancel; }
  const std::shared_ptr<NSButton>& btn_Save() const { return m_btnSave; }

  void languageChanged() override;
  void onAfterShowWindow() override;

 protected:
  void loadWindow() override;
  void windowDidLoad() override;

 private:
  void setupUI();
  void setupNavUI(const std::shared_ptr<NSView>& pane);
  void setupSettingSheet();
  void bindViewModel();
  MeetingFrontService& front();
  ConfConfigAdaptor* config() const;
  std::string text(const std::string& key) const;
  // The road of a sign-in.
  bool passesClockAndNetwork();
  // The account and phone-code roads: the input's refusal ("" passes), then the clock
  // and network checks, then the entrance.
  void startAccountRoad(int64_t kind, const std::string& refused, const std::string& user, const std::string& secret,
                        bool remember);
  void saveLoginParamToCacheWithAccount(const std::string& account, const std::string& password);
  void saveRoomParamToCache(const std::string& roomId, const std::string& roomPassword, const std::string& nickName);
  void saveServerParamToCacheWithAddress(const std::string& address, const std::string& port);
  void requestEntranceConfig();
  bool checkServerVersion(const std::string& version);
  void fetchServiceAddresses();
  void onLoginAnswer(long long type, const Id& model, const std::string& message);
  void continueAfterUpdateLater();
  void back2LoginInPrivate();
  void failWith(const std::string& key);
  void showRegisterButtonForEdition();
  // Presence.
  void onOffline(long long code);
  void userKicked();
  void userCanNotLogin();
  void loginConflict();
  void showPresenceAlert(const std::string& message, const std::vector<std::string>& buttons,
                         std::function<void(long)> handler);
  void applyServerSetting(bool custom, const std::string& address, const std::string& port, bool writePort);
  void setServerFieldsEnabled(bool enabled);
  std::shared_ptr<KQWndLoginCtrl> self();

  Clock m_clock;
  std::function<bool()> m_networkCheck;
  std::shared_ptr<MeetingFrontService> m_front;
  PaasOnlineManager* m_presence = nullptr;
  ConfConfigAdaptor* m_config = nullptr;
  bool m_configSet = false;

  KQUrlLoginParam m_urlParam;
  bool m_urlHadRoom = false;
  bool m_isLoginWithParam = false;
  bool m_isDisplayServerAddress = true;
  bool m_isRememberPw = false;
  bool m_isCustomAddress = false;
  std::string m_srvAddress, m_srvPort;
  std::shared_ptr<NSAlert> m_alert;
  std::shared_ptr<ILoginEntryView> m_loginVC;
  Id m_observer = std::make_shared<NSObject>();

  std::shared_ptr<NSImageView> m_imgView;
  std::shared_ptr<NSView> m_pane, m_navBar, m_viewLoad;
  std::shared_ptr<KQBackButton> m_backBtn;
  std::shared_ptr<KQImageStateButton> m_setBtn, m_helpBtn;
  std::shared_ptr<KQLoading> m_loading;
  std::shared_ptr<BLLabel> m_labLoadState, m_labAddress, m_labPort;
  std::shared_ptr<NSPanel> m_sheet;
  std::shared_ptr<NSButton> m_btnCustom, m_btnCancel, m_btnSave;
  std::shared_ptr<NSComboBox> m_cmbAddress;
  std::shared_ptr<BRNumberField> m_editPort;
};
