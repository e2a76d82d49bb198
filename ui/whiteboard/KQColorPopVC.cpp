/*
 * Lays out a stroke row and a fill row, then handles their actions by name in performAction. A
 * press goes to SelectColor, which opens the shared panel and records the button; the panel later
 * sends "changeColor:" to the same performAction, and currentBtn decides which swatch and callback
 * get the colour. The outlets are weak, so each use locks them first.
 */
#include "ui/whiteboard/KQColorPopVC.h"

#include "platform/appkit/NSColorPanel.h"
#include "ui/foundation/strings/KQCommonString.h"

namespace {
constexpr double kWidth = 200, kRowHeight = 24, kGap = 10, kButtonWidth = 120, kSwatchWidth = 44, kSwatchHeight = 20;

// A key without a text is shown as the key itself.
std::string ButtonTitle(const std::string& key) {
  const auto text = KQCommonString::getCommonStringByKey(key);
  return text ? text->utf8() : key;
}

// Layer backing is switched on before the colour is set, as the colour is kept on the layer. A
// swatch that has gone is skipped.
void PaintSwatch(const std::weak_ptr<NSView>& swatch, const NSColorRef& color) {
  auto view = swatch.lock();
  if (!view) return;
  view->setWantsLayer(true);
  view->layer().backgroundColor = color;
  view->setNeedsDisplay();
}
}  // namespace

void KQColorPopVC::loadView() {
  // The height is 2 * 24 + 3 * 10 = 78: two rows with a gap below, between and above.
  auto root = NSView::make(NSMakeRect(0, 0, kWidth, 2 * kRowHeight + 3 * kGap));
  struct Row {
    std::weak_ptr<NSButton>* button;
    std::weak_ptr<NSView>* swatch;
    const char* action;
    double y;
  } rows[] = {{&strokeColorBtn, &strokeColorView, "selectStrokeColor:", 2 * kGap + kRowHeight},
              {&fillColorBtn, &fillColorView, "selectFillColor:", kGap}};
  for (const Row& row : rows) {
    auto button = NSButton::make(NSMakeRect(kGap, row.y, kButtonWidth, kRowHeight));
    button->setAction(row.action);
    root->addSubview(button);
    *row.button = button;
    // Set against the right edge at x = 200 - 10 - 44 = 146, and raised by (24 - 20) / 2 = 2 to
    // centre it on its button.
    auto swatch = NSView::make(NSMakeRect(kWidth - kGap - kSwatchWidth, row.y + (kRowHeight - kSwatchHeight) / 2,
                                          kSwatchWidth, kSwatchHeight));
    root->addSubview(swatch);
    *row.swatch = swatch;
  }
  setView(root);
}

void KQColorPopVC::viewDidLoad() {
  KQViewController::viewDidLoad();
  const auto self = std::static_pointer_cast<NSResponder>(shared_from_this());
  for (const auto* outlet : {&strokeColorBtn, &fillColorBtn})
    if (auto button = outlet->lock()) button->setTarget(self);
  // The core's default line and fill colour.
  PaintSwatch(strokeColorView, NSColor::greenColor());
  PaintSwatch(fillColorView, NSColor::greenColor());
  // Gives the buttons their first titles, which loadView does not set.
  languageChanged();
}

void KQColorPopVC::languageChanged() {
  if (auto button = strokeColorBtn.lock()) button->setTitle(ButtonTitle("whiteBoardMarkTool_StrokeColor"));
  if (auto button = fillColorBtn.lock()) button->setTitle(ButtonTitle("whiteBoardMarkTool_FillColor"));
}

void KQColorPopVC::SelectColor(const Id& sender) {
  openColorPanel();
  if (closePopover) closePopover();
  // Set last, so a colour change that arrives while the panel opens or the pop-over closes still
  // belongs to the button pressed before, or to none on the first press.
  currentBtn = ns_cast<NSButton>(sender);
}

void KQColorPopVC::openColorPanel() {
  // AppKit takes the picker mask into account only when the shared panel is first created, so it
  // is set before the panel is fetched.
  NSColorPanel::setPickerMask(NSColorPanelCrayonModeMask);
  NSColorPanel::setPickerMode(NSColorPanelModeCrayon);
  auto panel = NSColorPanel::sharedColorPanel();
  panel->setAction("changeColor:");
  panel->setTarget(std::static_pointer_cast<NSResponder>(shared_from_this()));
  panel->orderFront(shared_from_this());
}

void KQColorPopVC::changeColor(const Id& sender) {
  auto panel = ns_cast<NSColorPanel>(sender);
  const NSColorRef color = panel ? panel->color() : nullptr;
  if (!color) return;
  // A colour change made for a font choice is not the pen's.
  if (NSFontPanel::sharedFontPanelExists() && NSFontPanel::sharedFontPanel()->isVisible()) return;
  if (color == NSColor::textColor()) return;
  // Converted first: a grey has two components, a pattern none.
  const auto device = color->colorUsingColorSpace(NSColorSpace::deviceRGBColorSpace());
  double components[4] = {0, 0, 0, 0};
  // Red, green, blue and alpha are all needed; any other count drops the change and leaves swatch
  // and callback alone.
  if (!device || device->getComponents(components, 4) != 4) return;
  const auto chosen = NSColor::colorWithColorSpace(NSColorSpace::deviceRGBColorSpace(), components, 4);
  const auto current = currentBtn.lock();
  // The test for null comes first because two expired weak pointers both lock to null and would
  // compare equal, sending the colour to the stroke side.
  if (current && current == strokeColorBtn.lock()) {
    PaintSwatch(strokeColorView, chosen);
    if (returnStrokeColor) returnStrokeColor(chosen);
  } else if (current && current == fillColorBtn.lock()) {
    PaintSwatch(fillColorView, chosen);
    if (returnFillColor) returnFillColor(chosen);
  }
}

bool KQColorPopVC::performAction(const std::string& action, const Id& sender) {
  if (action == "selectStrokeColor:") selectStrokeColor(sender);
  else if (action == "selectFillColor:") selectFillColor(sender);
  else if (action == "changeColor:") changeColor(sender);
  else return KQViewController::performAction(action, sender);
  return true;
}
