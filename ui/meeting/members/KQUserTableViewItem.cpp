/*
 * Builds one member line and chooses its icon and name colour from the participant's record.
 * buildSubviews must run before showRole, which writes to the label and the icon without a null
 * check. The highlight starts hidden and follows the pointer through the tracking area, while
 * resetMouseState also lets the owner of a reused line clear it.
 */
#include "ui/meeting/members/KQUserTableViewItem.h"

#include <map>

#include "ui/foundation/models/RoomUserObjects.h"
#include "ui/foundation/support/ColorConversion.h"

NSImageRef KQUserTableViewItem::rowImage(const std::string& name) {
  static std::map<std::string, NSImageRef> loaded;
  auto found = loaded.find(name);
  // The result is stored whatever imageNamed gave, so a name is looked up once and later rows get
  // the same image.
  if (found == loaded.end()) found = loaded.emplace(name, NSImage::imageNamed(name)).first;
  return found->second;
}

std::string KQUserTableViewItem::roleIconName(const RoomUserInfoObj& user, bool requestRow) {
  // The order decides when several tests hold: a presenter with TerminalType 4 gets the main icon,
  // and a TerminalType 3 user in a group gets the mobile one.
  if (user.bDataState == 2) return "img-userlist-userico-main";
  if (!requestRow && user.TerminalType == 4) return "img-userlist-userico-phone";
  if (user.TerminalType == 3) return "img-userlist-usericon-mobile_device";
  if (!requestRow && user.bGroupState == 2) {
    if (user.bUserRight == 3) return "img-userlist-userico-chair-group";
    if (user.bUserRight == 2) return "img-userlist-userico-attender-group";
    return "img-userlist-userico-listener-group";
  }
  if (user.bUserRight == 3) return "img-userlist-userico-chair";
  if (user.bUserRight == 2) return "img-userlist-userico-attender";
  return "img-userlist-userico-listener";
}

std::string KQUserTableViewItem::nameColorHex(const RoomUserInfoObj& user) {
  return user.bDataState == 2 ? "F96900" : "42424A";
}

void KQUserTableViewItem::buildSubviews() {
  const NSRect b = bounds();
  // Added first so that it lies beneath the icon and the name.
  imgView_Float = NSImageView::make(b);
  imgView_Float->setImage(rowImage("img-userlist-hot"));
  imgView_Float->setHidden(true);
  addSubview(imgView_Float);
  imgView_User = NSImageView::make(NSMakeRect(8, 8, 24, 24));
  addSubview(imgView_User);
  lab_UserName = NSTextField::make(NSMakeRect(32, 11, b.size.width - 6, 18));
  lab_UserName->setBordered(false);
  lab_UserName->setEditable(false);
  // The control colour, drawn only where a label draws its background (this one does not).
  lab_UserName->setBackgroundColor(NSColor::whiteColor());
  lab_UserName->setDrawsBackground(false);
  lab_UserName->setTextColor(NSColor::colorWithRGBA(58 / 255.0, 69 / 255.0, 84 / 255.0, 1));
  addSubview(lab_UserName);
  addTrackingArea(std::make_shared<NSTrackingArea>(
      b, NSTrackingMouseEnteredAndExited | NSTrackingActiveAlways,
      std::static_pointer_cast<NSResponder>(shared_from_this()), nullptr));
}

void KQUserTableViewItem::showRole(const RoomUserInfoObj& user, bool requestRow) {
  lab_UserName->setTextColor(kq_rgbByHexString(nameColorHex(user)));
  imgView_User->setImage(rowImage(roleIconName(user, requestRow)));
}

void KQUserTableViewItem::resetMouseState() {
  // Tolerates a call made before buildSubviews has created the highlight.
  if (imgView_Float) imgView_Float->setHidden(true);
}

void KQUserTableViewItem::mouseEntered(const NSEvent&) {
  if (imgView_Float) imgView_Float->setHidden(false);
}

void KQUserTableViewItem::mouseExited(const NSEvent&) { resetMouseState(); }
