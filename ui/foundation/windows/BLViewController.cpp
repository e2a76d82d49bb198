#include "ui/foundation/windows/BLViewController.h"

#include <cxxabi.h>

#include <cstdlib>
#include <typeinfo>

#include "platform/appkit/NSApplication.h"
#include "platform/appkit/NSLayoutConstraint.h"
#include "platform/appkit/NSScreen.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "ui/foundation/strings/KQCommonString.h"
#include "ui/foundation/support/BLTools.h"
#include "ui/foundation/support/ColorConversion.h"
#include "ui/foundation/support/KQNotificationNames.h"
#include "ui/foundation/support/KQObjectAdditions.h"
#include "ui/foundation/support/UiLog.h"
#include "ui/foundation/widgets/BLLabel.h"
#include "ui/foundation/widgets/ViewFrameAdditions.h"
#include "ui/foundation/windows/BLNilDetailViewController.h"
#include "ui/foundation/windows/BLSplitViewController.h"
#include "ui/foundation/windows/ViewControllerAdditions.h"
#include "ui/foundation/windows/WindowAdditions.h"

namespace {

NSRect DefaultControllerFrame() {
  const NSSize screen = NSScreen::mainScreenSize();
  const bool known = screen.width > 0 && screen.height > 0;
  return BLTools::defaultWindowFrame(known ? &screen : nullptr);
}

}  // namespace

std::string BLViewController::className(const std::type_info& type) {
  int status = 0;
  char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string out = status == 0 && name ? name : type.name();
  std::free(name);
  return out;
}

KQViewController::~KQViewController() { NSNotificationCenter::defaultCenter().removeObserver(this); }

void KQViewController::viewDidLoad() {
  NSViewController::viewDidLoad();
  NSNotificationCenter::defaultCenter().addObserver(
      shared_from_this(),
      [](NSObject& observer, const NSNotification&) { static_cast<KQViewController&>(observer).languageChanged(); },
      kAppLanguageChanged, nullptr);
}

BLViewController::~BLViewController() {
  NSNotificationCenter::defaultCenter().removeObserver(this);
  UiLogLine(" ------ %s: 已销毁 -------", m_className.c_str());
}

void BLViewController::loadView() {
  NSRect frame;
  if (auto window = bl_window(*this)) frame = window->frame();
  else if (auto split = splitVC(); split && bl_window(*split)) frame = bl_window(*split)->frame();
  else frame = DefaultControllerFrame();
  setView(KQView::make(frame));
}

void BLViewController::viewDidLoad() {
  m_className = className(typeid(*this));
  NSViewController::viewDidLoad();
  if (auto window = bl_window(*this)) window->setTitle("ProductName");
  selfSetupNotifi();
  setupUI();
  setupAction();
  setupNotifi();
  setupKVO();
}

void BLViewController::selfSetupNotifi() {
  setupText();
  std::weak_ptr<BLViewController> weak = Self();
  bl_addNotificationWithName(shared_from_this(), kAppLanguageChanged, nullptr, [weak](const NSNotification&) {
    if (auto self = weak.lock()) {
      self->setupText();
      self->languageChanged();
    }
  });
  bl_addNotificationWithName(shared_from_this(), kNotificationLogout, nullptr, [weak](const NSNotification&) {
    if (auto self = weak.lock()) {
      self->m_isLogout = true;
      self->logoutNotifi();
    }
  });
}

void BLViewController::setupUI() {
  if (auto window = bl_window(*this)) window->setTitleBarViewHeight(30);
  setBl_backgroundColor(*view(), NSColor::whiteColor());
}

void BLViewController::setupAction() {
  if (auto window = bl_window(*this)) hookCloseAction(*window, "windowCloseAction", Self());
}

void BLViewController::windowExited() {
  setIsDisposable(*this, true);
  if (isViewLoaded()) bl_removeAllSubView(*view());
  bl_removeAllKeyPathObservations(*this);
  NSNotificationCenter::defaultCenter().removeObserver(this);
  notifiBlockDic(*this)->removeAllObjects();
}

void BLViewController::okBtnAction(const Id&) { cancelBtnAction(cancelBtn()); }

void BLViewController::cancelBtnAction(const Id&) {
  auto window = bl_window(*this);
  if (window && window->isModalPanel()) NSApplication::shared()->stopModal();
  if (window) window->close();
  windowExited();
}

void BLViewController::windowCloseAction() { cancelBtnAction(cancelBtn()); }

void BLViewController::backBtnAction(const Id&) { popViewController(*this); }

bool BLViewController::performAction(const std::string& action, const Id& sender) {
  if (action == "okBtnAction:") okBtnAction(sender);
  else if (action == "cancelBtnAction:") cancelBtnAction(sender);
  else if (action == "backBtnAction:") backBtnAction(sender);
  else if (action == "windowCloseAction") windowCloseAction();
  else return NSViewController::performAction(action, sender);
  return true;
}

void BLViewController::viewWillAppear() {
  NSViewController::viewWillAppear();
  ++m_willAppearCount;
}

void BLViewController::viewDidAppear() {
  NSViewController::viewDidAppear();
  if (m_isLogout) {
    resetUI();
    m_isLogout = false;
  }
  if (presentingViewController()) backBtn();
}

std::shared_ptr<BLImageView> BLViewController::bkgdView() {
  if (m_bkgdView) return m_bkgdView;
  m_bkgdView = BLImageView::make();
  auto root = view();
  root->addSubview(m_bkgdView);
  ConstraintMaker::make(m_bkgdView, [&](ConstraintMaker& make) {
    make.left().equalTo(root);
    make.right().equalTo(root);
    make.bottom().equalTo(root);
    make.top().equalTo(root).offset(-30);
  });
  return m_bkgdView;
}

std::shared_ptr<BLScrollView> BLViewController::bkgdScrollView() {
  if (m_bkgdScrollView) return m_bkgdScrollView;
  m_bkgdScrollView = BLScrollView::make();
  auto root = view();
  root->addSubview(m_bkgdScrollView);
  ConstraintMaker::make(m_bkgdScrollView, [&](ConstraintMaker& make) {
    make.left().equalTo(root);
    make.right().equalTo(root);
    make.top().equalTo(root);
    make.bottom().equalTo(root);
  });
  return m_bkgdScrollView;
}

std::shared_ptr<BLButton> BLViewController::okBtn() {
  if (m_okBtn) return m_okBtn;
  m_okBtn = BLButton::make();
  m_okBtn->setBkgdColor(hexStringToColor("0F87E4"));
  m_okBtn->titleLab()->setText(NSString::from("startupMeetingRoomWnd_btn_Ok"));
  m_okBtn->setTextColor(NSColor::whiteColor());
  m_okBtn->addAction("okBtnAction:", Self());
  m_okBtn->setBl_enable(false);
  setBorderWithCornerRadius(*m_okBtn, 3, hexStringToColor("4899F4"), 1);
  auto root = view();
  root->addSubview(m_okBtn);
  ConstraintMaker::make(m_okBtn, [&](ConstraintMaker& make) {
    make.right().equalTo(root).offset(-20);
    make.bottom().equalTo(root).offset(-20);
    make.width().equalToConstant(100);
    make.height().equalToConstant(30);
  });
  return m_okBtn;
}

std::shared_ptr<BLButton> BLViewController::cancelBtn() {
  if (m_cancelBtn) return m_cancelBtn;
  auto ok = okBtn();
  m_cancelBtn = BLButton::make();
  m_cancelBtn->setBkgdColor(NSColor::whiteColor());
  m_cancelBtn->titleLab()->setText(NSString::from("loginWnd_btn_Cancel"));
  m_cancelBtn->setTextColor(kq_rgbByHexString("42424A", 0.7));
  m_cancelBtn->addAction("cancelBtnAction:", Self());
  setBorderWithCornerRadius(*m_cancelBtn, 3, hexStringToColor("DEE4E9"), 1);
  view()->addSubview(m_cancelBtn);
  ConstraintMaker::make(m_cancelBtn, [&](ConstraintMaker& make) {
    make.top().equalTo(ok);
    make.right().equalTo(ok, NSLayoutAttribute::kLeft).offset(-10);
    make.width().equalTo(ok);
    make.height().equalTo(ok);
  });
  return m_cancelBtn;
}

std::shared_ptr<KQBackButton> BLViewController::backBtn() {
  if (m_backBtn) return m_backBtn;
  m_backBtn = KQBackButton::make();
  m_backBtn->setTarget(Self());
  m_backBtn->setAction("backBtnAction:");
  auto root = view();
  root->addSubview(m_backBtn);
  ConstraintMaker::make(m_backBtn, [&](ConstraintMaker& make) {
    make.top().equalTo(root).offset(10);
    make.left().equalTo(root).offset(1);
    make.width().equalToConstant(64);
    make.height().equalToConstant(28);
  });
  return m_backBtn;
}

std::shared_ptr<BLSplitViewController> BLViewController::splitVC() const {
  return std::static_pointer_cast<BLSplitViewController>(m_splitVC.lock());
}

void BLViewController::setSplitVC(const std::shared_ptr<BLSplitViewController>& split) { m_splitVC = split; }

std::shared_ptr<BLViewController> BLViewController::detailVC() {
  if (auto held = m_detailVC.lock()) return held;
  auto empty = nilDetailVC();
  m_detailVC = empty;
  return empty;
}

std::shared_ptr<BLNilDetailViewController> BLViewController::nilDetailVC() {
  if (!m_nilDetailVC) m_nilDetailVC = std::make_shared<BLNilDetailViewController>();
  return m_nilDetailVC;
}
