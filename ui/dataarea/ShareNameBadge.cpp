/*
 * Creates a name label once and refits it for each user shown. build puts the hidden box and its
 * text into a container; place finds that container again as the box's superview, gets the text
 * from textFor, measures it and shows the box. build has to come first: without a box in a
 * superview, place does nothing.
 */
#include "ui/dataarea/ShareNameBadge.h"

#include <cmath>

#include "platform/appkit/NSFont.h"
#include "platform/appkit/TextSystem.h"
#include "ui/bridges/adaptors/ConfDataContainerAdaptor.h"
#include "ui/bridges/adaptors/UserMgrAdaptor.h"
#include "ui/foundation/models/RoomUserObjects.h"
#include "ui/foundation/strings/KQCommonString.h"
#include "ui/foundation/support/ColorConversion.h"

namespace {
constexpr double kBadgeInset = 10, kBadgeHeight = 28, kBadgePadding = 20, kBadgeFontSize = 12;
constexpr const char* kBadgeColour = "515671";
}  // namespace

void ShareNameBadge::build(const std::shared_ptr<NSView>& container) {
  nameView = NSView::make();
  nameView->setWantsLayer(true);
  nameView->layer().backgroundColor = kq_rgbByHexString(kBadgeColour);
  nameView->layer().cornerRadius = 3;
  nameView->layer().masksToBounds = true;
  nameTextField = NSTextField::make();
  nameTextField->setBackgroundColor(kq_rgbByHexString(kBadgeColour));
  nameTextField->setDrawsBackground(true);
  nameTextField->setTextColor(NSColor::whiteColor());
  nameTextField->setAlignment(NSTextAlignment::kCenter);
  nameTextField->setFont(NSFont::systemFontOfSize(kBadgeFontSize));
  nameTextField->setEditable(false);
  nameTextField->setBordered(false);
  nameTextField->setBezeled(false);
  nameTextField->setWantsLayer(true);
  nameTextField->layer().borderColor = kq_rgbByHexString(kBadgeColour);
  nameTextField->layer().borderWidth = 1;
  nameView->addSubview(nameTextField);
  nameView->setHidden(true);
  container->addSubview(nameView);
}

// With an empty nick the separator is dropped too, and a share key with no text is shown as it is.
std::string ShareNameBadge::textFor(uint64_t userId, const char* shareTextKey) {
  RoomUserInfoObj user;
  auto* data = ConfDataContainerAdaptor::getInstance();
  if (data && data->userMgr) data->userMgr->getUser(userId, &user);
  const std::string nick = user.strNickName ? user.strNickName->utf8() : std::string();
  auto share = KQCommonString::getCommonStringByKey(shareTextKey);
  return (nick.empty() ? std::string() : nick + " - ") + (share ? share->utf8() : std::string(shareTextKey));
}

void ShareNameBadge::place(uint64_t userId, const char* shareTextKey) {
  auto container = nameView ? nameView->superview() : nullptr;
  if (!container) return;
  const std::string text = textFor(userId, shareTextKey);
  nameTextField->setStringValue(text);
  // Measured in the same font that build gave the field. A text 61.3 wide gives 62 + 20 = 82.
  const double width =
      std::ceil(TextSystem::current().sizeOfText(*NSString::from(text), *NSFont::systemFontOfSize(kBadgeFontSize)).width) +
      kBadgePadding;
  const NSRect area = container->bounds();
  // y counts from the bottom: in a container 300 high the box sits at 300 - 10 - 28 = 262.
  nameView->setFrame(NSMakeRect(kBadgeInset, area.size.height - kBadgeInset - kBadgeHeight, width, kBadgeHeight));
  // The margins below and to the right are the flexible ones, so the box stays in its corner when
  // the container is resized.
  nameView->setAutoresizingMask(NSViewMinYMargin | NSViewMaxXMargin);
  const double line = kBadgeFontSize + 4;
  // A 16-point line in a 28-point box starts at (28 - 16) / 2 = 6, which centres it.
  nameTextField->setFrame(NSMakeRect(0, (kBadgeHeight - line) / 2, width, line));
  nameView->setHidden(false);
}
