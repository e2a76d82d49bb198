/*
 * Wires a pane's Back button to its dismissal: the click comes back by name through performAction,
 * which calls the virtual backBtnAction, so a subclass can replace the pop; other action names go
 * to the base class.
 */
#include "ui/app/login/KQXViewController.h"

#include <typeinfo>

#include "ui/foundation/support/UiLog.h"
#include "ui/foundation/widgets/BLLabel.h"
#include "ui/foundation/windows/ViewControllerAdditions.h"

namespace {
constexpr double kBackTop = 10;
constexpr double kBackLeft = 1;
}  // namespace

KQXViewController::~KQXViewController() {
  UiLogLine("dealloc:%s", BLViewController::className(typeid(*this)).c_str());
}

void KQXViewController::loadView() { setView(KQView::make()); }

std::shared_ptr<KQBackButton> KQXViewController::backBtn() {
  if (m_backBtn) return m_backBtn;
  auto root = view();
  const NSRect bounds = root->bounds();
  // The y origin counts up from the bottom edge and is worked out once from the current bounds,
  // since later calls return the stored button.
  m_backBtn = KQBackButton::make(NSMakeRect(kBackLeft, bounds.size.height - kBackTop - KQBackButton::kHeight,
                                            KQBackButton::kWidth, KQBackButton::kHeight));
  m_backBtn->setTarget(std::static_pointer_cast<NSResponder>(shared_from_this()));
  m_backBtn->setAction("backBtnAction:");
  root->addSubview(m_backBtn);
  return m_backBtn;
}

void KQXViewController::backBtnAction(const Id&) { popViewController(*this); }

void KQXViewController::viewDidAppear() {
  KQViewController::viewDidAppear();
  // Repeated appearances add no second button, because backBtn returns the existing one.
  if (presentingViewController()) backBtn();
}

bool KQXViewController::performAction(const std::string& action, const Id& sender) {
  if (action == "backBtnAction:") {
    backBtnAction(sender);
    return true;
  }
  return KQViewController::performAction(action, sender);
}
