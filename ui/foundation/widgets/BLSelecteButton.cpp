/*
 * Makes a button its own click target so that a click toggles it. The action name set in make
 * comes back through performAction, which calls selecteBtnAction to flip the state and then signal
 * the watchers; other actions go to BLButton.
 */
#include "ui/foundation/widgets/BLSelecteButton.h"

namespace {
constexpr char kSelecteAction[] = "selecteBtnAction:";
}

std::shared_ptr<BLSelecteButton> BLSelecteButton::make() {
  auto button = create<BLSelecteButton>();
  button->setNormalImage(NSImage::imageNamed("checkbox"));
  button->setSelectedImage(NSImage::imageNamed("checkbox_sel"));
  button->addAction(kSelecteAction, button);
  return button;
}

void BLSelecteButton::selecteBtnAction(const Id& sender) {
  // A sender that is not a BLButton flips nothing, yet the signal below is still sent.
  if (auto button = ns_cast<BLButton>(sender)) button->setBl_selected(!button->isSelected());
  // Watchers of the selector (bl_delegateForSelector) hear each call.
  sendInvocation(kSelecteAction, {sender});
}

bool BLSelecteButton::performAction(const std::string& action, const Id& sender) {
  if (action != kSelecteAction) return BLButton::performAction(action, sender);
  selecteBtnAction(sender);
  return true;
}
