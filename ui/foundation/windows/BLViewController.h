#pragma once
// The base view controllers of the client's screens.
// KQViewController (the in-meeting panes) only follows language changes.
// BLViewController fixes the order of set-up hooks (window title, then selfSetupNotifi
// with setupText, setupUI, setupAction, setupNotifi, setupKVO), re-texts itself on a
// language change (setupText, then languageChanged), tears itself down on logout
// unless a subclass keeps its screen (then resetUI runs at its next appearance), and
// offers OK, Cancel and Back buttons and background views, each made on first read.
// It lives in a BLWindow of its own (ViewControllerAdditions.h) or in a pane of a
// BLSplitViewController. Make them through create<T>(); main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <typeinfo>

#include "platform/appkit/NSViewController.h"
#include "ui/foundation/widgets/BLButton.h"
#include "ui/foundation/widgets/BLImageView.h"
#include "ui/foundation/widgets/BLScrollView.h"
#include "ui/foundation/widgets/KQBackButton.h"

class BLSplitViewController;
class BLNilDetailViewController;

class KQViewController : public NSViewController {
 public:
  ~KQViewController() override;
  virtual void languageChanged() {}

 protected:
  void viewDidLoad() override;
};

class BLViewController : public NSViewController {
 public:
  template <class T = BLViewController>
  static std::shared_ptr<T> create() {
    auto controller = std::make_shared<T>();
    controller->m_className = className(typeid(T));
    return controller;
  }
  // The readable name of a class, for the log.
  static std::string className(const std::type_info& type);
  ~BLViewController() override;

  // Hooks, in the order they first run.
  virtual void selfSetupNotifi();
  virtual void setupText() {}
  virtual void setupUI();
  virtual void setupAction();
  virtual void setupNotifi() {}
  virtual void setupKVO() {}
  virtual void languageChanged() {}
  virtual void logoutNotifi() { windowExited(); }
  virtual void resetUI() {}
  virtual void windowExited();
  virtual void okBtnAction(const Id& sender);
  virtual void cancelBtnAction(const Id& sender);
  virtual void windowCloseAction();
  virtual void backBtnAction(const Id& sender);
  // "okBtnAction:", "cancelBtnAction:", "backBtnAction:", "windowCloseAction".
  bool performAction(const std::string& action, const Id& sender) override;

  void viewWillAppear() override;
  void viewDidAppear() override;

  std::shared_ptr<BLImageView> bkgdView();
  std::shared_ptr<BLScrollView> bkgdScrollView();
  std::shared_ptr<BLButton> okBtn();
  std::shared_ptr<BLButton> cancelBtn();
  std::shared_ptr<KQBackButton> backBtn();
  uint64_t willAppearCount() const { return m_willAppearCount; }
  bool isLogout() const { return m_isLogout; }
  void setIsLogout(bool logout) { m_isLogout = logout; }
  std::shared_ptr<BLSplitViewController> splitVC() const;
  void setSplitVC(const std::shared_ptr<BLSplitViewController>& split);
  // Never nil: the empty detail pane when no detail was set.
  std::shared_ptr<BLViewController> detailVC();
  void setDetailVC(const std::shared_ptr<BLViewController>& detail) { m_detailVC = detail; }
  std::shared_ptr<BLNilDetailViewController> nilDetailVC();

 protected:
  void loadView() override;
  void viewDidLoad() override;

 private:
  std::shared_ptr<BLViewController> Self() {
    return std::static_pointer_cast<BLViewController>(shared_from_this());
  }
  std::shared_ptr<BLImageView> m_bkgdView;
  std::shared_ptr<BLScrollView> m_bkgdScrollView;
  std::shared_ptr<BLButton> m_okBtn, m_cancelBtn;
  std::shared_ptr<KQBackButton> m_backBtn;
  uint64_t m_willAppearCount = 0;
  bool m_isLogout = false;
  std::weak_ptr<NSViewController> m_splitVC;
  std::weak_ptr<BLViewController> m_detailVC;
  std::shared_ptr<BLNilDetailViewController> m_nilDetailVC;
  // Taken when the view loads: a destructor sees only its own class.
  std::string m_className = "BLViewController";
};
