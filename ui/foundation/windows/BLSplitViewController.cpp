#include "ui/foundation/windows/BLSplitViewController.h"

#include <algorithm>
#include <cstdlib>
#include <typeinfo>

#include "platform/appkit/NSLayoutConstraint.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "ui/foundation/support/BLTools.h"
#include "ui/foundation/support/KQNotificationNames.h"
#include "ui/foundation/support/KQObjectAdditions.h"
#include "ui/foundation/support/UiLog.h"
#include "ui/foundation/widgets/ViewFrameAdditions.h"
#include "ui/foundation/windows/BLViewController.h"
#include "ui/foundation/windows/ViewControllerAdditions.h"
#include "ui/foundation/windows/WindowAdditions.h"

BLSplitViewController::~BLSplitViewController() {
  UiLogLine(" ------ %s(%p): 已销毁 -------", m_className.c_str(), static_cast<void*>(this));
}

void BLSplitViewController::loadView() {
  setUp();
  NSSplitViewController::loadView();
}

void BLSplitViewController::setUp() {
  if (m_setUpDone) return;
  m_setUpDone = true;
  minMasterWith = 320;
  maxMasterWith = 480;
  minDetailWith = 640;
  maxDetailWith = 1040;
  auto split = splitView();
  split->setDelegate(std::dynamic_pointer_cast<NSSplitViewDelegate>(shared_from_this()));
  split->setVertical(true);
  split->setDividerStyle(NSSplitViewDividerStyle::kThin);
}

void BLSplitViewController::viewDidLoad() {
  m_className = BLViewController::className(typeid(*this));
  NSSplitViewController::viewDidLoad();
  setupUI();
  setupAction();
  setupNotifi();
  setupKVO();
  selfSetupNotifi();
}

void BLSplitViewController::selfSetupNotifi() {
  setupText();
  std::weak_ptr<BLSplitViewController> weak = std::static_pointer_cast<BLSplitViewController>(shared_from_this());
  bl_addNotificationWithName(shared_from_this(), kAppLanguageChanged, nullptr, [weak](const NSNotification&) {
    if (auto self = weak.lock()) {
      self->setupText();
      self->languageChanged();
    }
  });
  bl_addNotificationWithName(shared_from_this(), kNotificationLogout, nullptr, [weak](const NSNotification&) {
    if (auto self = weak.lock()) {
      self->m_isLogout = true;
      setIsDisposable(*self, true);
    }
  });
}

void BLSplitViewController::setupUI() {
  auto split = splitView();
  auto parent = split->superview();
  if (!parent) return;
  auto window = bl_window(*this);
  const double top = window ? window->titleBarViewBottom() : 0;
  const NSRect frame = BLTools::defaultWindowFrame(nullptr);
  split->setTranslatesAutoresizingMaskIntoConstraints(false);
  ConstraintMaker::remake(split, [&](ConstraintMaker& make) {
    make.left().equalTo(parent);
    make.top().equalTo(parent).offset(top);
    make.width().equalToConstant(frame.size.width);
    // Down to the window's bottom: the content here already starts below the bar, so
    // taking the bar's 60 off the default height again would leave a strip under the panes.
    make.bottom().equalTo(parent);
  });
}

void BLSplitViewController::setupAction() {
  if (auto window = bl_window(*this))
    hookCloseAction(*window, "windowCloseAction", std::static_pointer_cast<NSResponder>(shared_from_this()));
}

bool BLSplitViewController::performAction(const std::string& action, const Id& sender) {
  if (action != "windowCloseAction") return NSSplitViewController::performAction(action, sender);
  windowCloseAction();
  return true;
}

void BLSplitViewController::windowCloseAction() {
  if (auto window = bl_window(*this)) window->close();
  if (isViewLoaded()) bl_removeAllSubView(*view());
  NSNotificationCenter::defaultCenter().removeObserver(this);
  bl_removeAllKeyPathObservations(*this);
}

void BLSplitViewController::viewDidAppear() {
  NSSplitViewController::viewDidAppear();
  if (m_isLogout) {
    resetUI();
    m_isLogout = false;
  }
}

void BLSplitViewController::setMasterVC(const std::shared_ptr<BLViewController>& master,
                                        const std::shared_ptr<BLViewController>& detail) {
  showMasterVC(master);
  showDetailVC(detail);
}

void BLSplitViewController::showMasterVC(const std::shared_ptr<BLViewController>& master) {
  if (!master) return;
  auto self = std::static_pointer_cast<BLSplitViewController>(shared_from_this());
  master->setSplitVC(self);
  const auto& items = splitViewItems();
  if (m_masterItem && std::find(items.begin(), items.end(), m_masterItem) != items.end())
    removeSplitViewItem(m_masterItem);
  m_masterItem = NSSplitViewItem::splitViewItemWithViewController(master);
  addSplitViewItem(m_masterItem);
  ConstraintMaker::remake(master->view(), [&](ConstraintMaker& make) {
    make.width().greaterThanOrEqualToConstant(minMasterWith);
    make.width().lessThanOrEqualToConstant(maxMasterWith);
  });
  // The panes' limits hold from now on: place them by the limits, not by their old sizes.
  splitView()->adjustSubviews();
  showDetailVC(master->detailVC());
}

void BLSplitViewController::showDetailVC(const std::shared_ptr<BLViewController>& detail) {
  if (!detail) return;
  if (m_masterItem)
    if (auto master = std::dynamic_pointer_cast<BLViewController>(m_masterItem->viewController()))
      master->setDetailVC(detail);
  detail->setSplitVC(std::static_pointer_cast<BLSplitViewController>(shared_from_this()));
  const auto& items = splitViewItems();
  if (m_detailItem && std::find(items.begin(), items.end(), m_detailItem) != items.end())
    removeSplitViewItem(m_detailItem);
  m_detailItem = NSSplitViewItem::splitViewItemWithViewController(detail);
  addSplitViewItem(m_detailItem);
  ConstraintMaker::remake(detail->view(), [&](ConstraintMaker& make) {
    make.width().greaterThanOrEqualToConstant(minDetailWith);
    make.width().lessThanOrEqualToConstant(maxDetailWith);
  });
  splitView()->adjustSubviews();
}

double BLSplitViewController::splitViewConstrainSplitPosition(NSSplitView&, double proposed, long index) {
  UiLogLine("constrainSplitPosition %ld , %f", index, proposed);
  return proposed;
}
