#pragma once
// The home window of an account user: a title bar with the logo, the tab buttons (home,
// contacts while presence is supported, file unless the login is public) and the head
// button with the "me" menu, over a tab view with one page per button. It follows the
// presence service and the network (the reconnect question, the kicked-out notice, the
// network-lost alert) and owns the way back to the login window, back2Login.
// Made by ViewControllerManager's mainSplit; main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/NSAlert.h"
#include "platform/appkit/NSTabView.h"
#include "ui/foundation/widgets/BLButton.h"
#include "ui/foundation/windows/BLSplitViewController.h"

class KQHomeSplitViewController;
class KQFileSplitViewContoller;
class KQContactSplitViewController;

extern const char kHomeViewControllerIdentifier[];
extern const char kContactViewControllerIdentifier[];
extern const char kFileViewControllerIdentifier[];

class BLMainSplitViewController : public BLSplitViewController {
 public:
  static constexpr int64_t kReconnectFailedOpen = -999;
  static constexpr double kTitleBarHeight = 60;

  // A new controller hosted in a new BLWindow of the default frame, its view loaded.
  static std::shared_ptr<BLMainSplitViewController> makeInWindow();
  ~BLMainSplitViewController() override;

  int32_t selectedTab() const { return m_selectedTab; }
  int64_t reconnectNumber() const { return m_reconnectNumber; }
  const std::shared_ptr<BLButton>& logoImageView() const { return m_logo; }
  const std::shared_ptr<BLButton>& homeBtn() const { return m_homeBtn; }
  const std::shared_ptr<BLButton>& contactsBtn() const { return m_contactsBtn; }
  const std::shared_ptr<BLButton>& fileButton() const { return m_fileButton; }
  const std::shared_ptr<BLButton>& myHeadBtn() const { return m_myHeadBtn; }
  const std::shared_ptr<BLButton>& lastTabBtn() const { return m_lastTabBtn; }
  const NSAlertRef& networkReconnectAlert() const { return m_networkReconnectAlert; }
  const NSAlertRef& kickedAlert() const { return m_kickedAlert; }
  // The reconnect-failed notice while it is up; kept here, as no other record holds it.
  const NSAlertRef& reconnectFailedAlert() const { return m_failedAlert; }
  const std::shared_ptr<NSTabView>& tabView() const { return m_tabView; }
  std::shared_ptr<KQHomeSplitViewController> homePage() const { return m_homePage; }
  // Nil for a public login, which has no file page.
  std::shared_ptr<KQFileSplitViewContoller> filePage() const { return m_filePage; }
  std::shared_ptr<KQContactSplitViewController> contactsPage() const { return m_contactsPage; }
  // The "me" menu's keys, in order.
  const std::vector<std::string>& meMenuKeys() const { return m_meMenuKeys; }
  // A choice of the "me" menu by its shown text.
  void chooseMeMenuItem(const std::string& title);

  void back2Login();
  // YES when the manager holds another controller or none, or after a logout.
  bool isWillDealloc() const;

  void homeBtnAction();
  void contactsBtnAction();
  void onFileButtonClicked();
  void onUploadLogButtonClicked();

  void setupUI() override;
  void setupNotifi() override;
  void setupKVO() override;
  void windowCloseAction() override;
  void viewWillAppear() override;

  // Presence and network handlers (the streams' subscribers).
  void onOffline(int64_t reason);
  void onReconnectReady(int64_t tunnel);
  void onReconnectSuccess(int64_t tunnel);
  void onReconnectFailed(int64_t tunnel, int64_t errorCode);
  void onNetworkChange(bool reachable);

 protected:
  void viewDidLoad() override;

 private:
  std::shared_ptr<BLMainSplitViewController> Self() {
    return std::static_pointer_cast<BLMainSplitViewController>(shared_from_this());
  }
  void setupData();
  void setupTabView();
  void bindViewModel();
  void refreshData();
  void clearData();
  std::shared_ptr<BLButton> MakeTabButton(const char* key, const char* image, const char* selectedImage,
                                          const std::string& action);
  void SelectTab(const char* identifier, int32_t tab, const std::shared_ptr<BLButton>& button);
  void SetOfflineLook(bool offline);
  NSAlertRef ShowAlert(const std::string& message, const std::vector<std::string>& buttons,
                       NSAlert::CompletionHandler handler);
  bool performAction(const std::string& action, const Id& sender) override;

  int32_t m_selectedTab = 0;
  int64_t m_reconnectNumber = 0;
  std::shared_ptr<BLButton> m_logo, m_homeBtn, m_contactsBtn, m_fileButton, m_myHeadBtn, m_lastTabBtn;
  NSAlertRef m_networkReconnectAlert, m_kickedAlert, m_failedAlert;
  std::shared_ptr<NSTabView> m_tabView;
  std::shared_ptr<KQHomeSplitViewController> m_homePage;
  std::shared_ptr<KQFileSplitViewContoller> m_filePage;
  std::shared_ptr<KQContactSplitViewController> m_contactsPage;
  std::vector<std::shared_ptr<BLSplitViewController>> m_pages;
  std::vector<std::string> m_meMenuKeys;
};
