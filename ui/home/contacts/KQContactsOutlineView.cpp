/*
 * Makes the outline's expand control a toggle button, so that its state alone decides which of the
 * two pictures is shown.
 */
#include "ui/home/contacts/KQContactsOutlineView.h"

#include "platform/appkit/NSImage.h"

std::shared_ptr<NSButton> KQContactsOutlineView::makeDisclosureButton() {
  auto button = NSButton::make();
  button->setButtonType(NSButtonType::kToggle);
  button->setImage(NSImage::imageNamed("contacts_close"));
  button->setAlternateImage(NSImage::imageNamed("contacts_open"));
  button->setBordered(false);
  button->setTitle("");
  return button;
}
