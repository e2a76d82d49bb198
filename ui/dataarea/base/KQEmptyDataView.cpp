/*
 * Builds a picture and two labels once and positions them by hand from the view's bounds. make
 * runs setupUI after construction, and setFrame repeats the placing at every new size, so no
 * constraints are involved.
 */
#include "ui/dataarea/base/KQEmptyDataView.h"

#include "platform/appkit/NSFont.h"
#include "platform/appkit/NSImage.h"
#include "platform/appkit/TextSystem.h"
#include "ui/foundation/support/ColorConversion.h"
#include "ui/foundation/widgets/ViewFrameAdditions.h"

namespace {

constexpr double kImageSide = 180;
constexpr double kImageAboveCentre = 41;
constexpr double kWelcomeGap = 30, kNoContentGap = 16;
constexpr double kWelcomeFontSize = 24, kNoContentFontSize = 14;

// A read-only, transparent line of text: without a background of its own it shows the panel colour
// behind it.
std::shared_ptr<KQLabel> MakeLabel(const char* key, double fontSize, const char* colour) {
  auto label = KQLabel::make();
  label->setText(NSString::from(key));
  label->setAlignment(NSTextAlignment::kCenter);
  label->setFont(NSFont::systemFontOfSize(fontSize));
  label->setTextColor(kq_rgbByHexString(colour));
  label->setDrawsBackground(false);
  label->setBordered(false);
  label->setBezeled(false);
  label->setEditable(false);
  label->setSelectable(false);
  setBl_userInteractionDisenabled(*label, true);
  return label;
}

// One line of the font.
double LineHeight(const NSTextField& label) {
  // Measured on a sample with a capital and a descender, not on the label's text, so the height
  // depends on the font alone and stays the same when the text changes.
  return TextSystem::current().sizeOfText(*NSString::from("Ag"), *label.font()).height;
}

}  // namespace

std::shared_ptr<KQEmptyDataView> KQEmptyDataView::make(NSRect frame) {
  auto view = std::make_shared<KQEmptyDataView>(frame);
  view->setupUI();
  return view;
}

void KQEmptyDataView::setupUI() {
  setWantsLayer(true);
  layer().backgroundColor = kq_rgbByHexString("E3E7F1");
  imageView = NSImageView::make();
  imageView->setImage(NSImage::imageNamed("EmptyData"));
  addSubview(imageView);
  welcomeLabel = MakeLabel("WelcomeToCorvalink", kWelcomeFontSize, "42424A");
  addSubview(welcomeLabel);
  noContentLabel = MakeLabel("NoContentInTheMeeting", kNoContentFontSize, "767A82");
  addSubview(noContentLabel);
  Place();
}

void KQEmptyDataView::setFrame(NSRect frame) {
  NSView::setFrame(frame);
  Place();
}

void KQEmptyDataView::Place() {
  // setFrame can be called on a view whose setupUI has not run, when there is nothing to place
  // yet.
  if (!imageView) return;
  const NSSize size = bounds().size;
  // The view is not flipped: y grows upwards, so "below" is a smaller y.
  const double centreY = size.height / 2 + kImageAboveCentre;
  // In an 800 x 600 view the centre is at y 341, so the picture's frame starts at (310, 251).
  const NSRect image = NSMakeRect((size.width - kImageSide) / 2, centreY - kImageSide / 2, kImageSide, kImageSide);
  imageView->setFrame(image);
  const double welcomeHeight = LineHeight(*welcomeLabel);
  // Continuing that example, the welcome line's top is at 251 - 30 = 221. With a line height of 28
  // its frame starts at y 193, and the second line's top is at 177.
  const double welcomeTop = image.origin.y - kWelcomeGap;
  welcomeLabel->setFrame(NSMakeRect(0, welcomeTop - welcomeHeight, size.width, welcomeHeight));
  const double noContentHeight = LineHeight(*noContentLabel);
  const double noContentTop = welcomeTop - welcomeHeight - kNoContentGap;
  noContentLabel->setFrame(NSMakeRect(0, noContentTop - noContentHeight, size.width, noContentHeight));
}
