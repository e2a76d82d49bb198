/*
 * Builds and runs a one-row pop-over from the table a subclass returns in entries(). loadView
 * stores each button through its entry's outlet; viewDidLoad and languageChanged find the buttons
 * through the same outlets, and performAction turns an action name back into a type code. The
 * table is made anew on each call, so it must list the same outlets each time.
 */
#include "ui/whiteboard/KQObjectTypePopovers.h"

#include "ui/foundation/strings/KQCommonString.h"

namespace {
constexpr double kTypeButtonSide = 32, kTypeGap = 8;

std::string Localised(const std::string& key) {
  const auto text = KQCommonString::getCommonStringByKey(key);
  return text ? text->utf8() : key;
}
}  // namespace

void KQObjectTypePopVC::loadView() {
  const auto list = entries();
  // One leading gap, then a button and a gap for each entry: two entries give 8 + 2 * 40 = 88,
  // three give 128.
  const double width = kTypeGap + list.size() * (kTypeButtonSide + kTypeGap);
  auto root = NSView::make(NSMakeRect(0, 0, width, kTypeButtonSide + 2 * kTypeGap));
  double x = kTypeGap;
  for (const Entry& entry : list) {
    auto button = std::make_shared<NSButton>(NSMakeRect(x, kTypeGap, kTypeButtonSide, kTypeButtonSide));
    button->setAction(entry.action);
    button->setImage(NSImage::imageNamed(entry.imageName));
    root->addSubview(button);
    *entry.outlet = button;
    x += kTypeButtonSide + kTypeGap;
  }
  setView(root);
}

void KQObjectTypePopVC::viewDidLoad() {
  KQViewController::viewDidLoad();
  const auto self = std::static_pointer_cast<NSResponder>(shared_from_this());
  for (const Entry& entry : entries())
    if (auto button = entry.outlet->lock()) button->setTarget(self);
  languageChanged();
}

void KQObjectTypePopVC::languageChanged() {
  // An outlet that does not lock, as before the view has loaded, is skipped, so a language change
  // may come early.
  for (const Entry& entry : entries())
    if (auto button = entry.outlet->lock()) button->setToolTip(Localised(entry.tooltipKey));
}

bool KQObjectTypePopVC::performAction(const std::string& action, const Id& sender) {
  for (const Entry& entry : entries()) {
    // The first match wins, so action names must be unique within one table.
    if (entry.action != action) continue;
    if (returnObjectType) returnObjectType(entry.type);
    return true;
  }
  return KQViewController::performAction(action, sender);
}

// The outlets point at this controller's own members, so an Entry must not outlive it. The codes 3
// and 4 here, 1 and 2 for lines and 5 to 7 for shapes do not overlap, so one handler can serve all
// three pop-overs.
std::vector<KQObjectTypePopVC::Entry> KQPenPopVC::entries() {
  return {{"clickPencilBtn:", 3, "whiteBoardMarkTool_Stylus", &pencilBtn, "wb_pen_pencil"},
          {"clickMarkerBtn:", 4, "whiteBoardMarkTool_Highlighter", &maskPencilBtn, "wb_pen_highlighter"}};
}

std::vector<KQObjectTypePopVC::Entry> KQLineTypePopVC::entries() {
  return {{"clickBeeLineBtn:", 1, "whiteBoardMarkTool_Straight", &beelineBtn, "wb_line_straight"},
          {"clickArrowBtn:", 2, "whiteBoardMarkTool_Arrow", &arrowBtn, "wb_line_arrow"}};
}

std::vector<KQObjectTypePopVC::Entry> KQRectTypePopVC::entries() {
  return {{"clickRectangleBtn:", 5, "whiteBoardMarkTool_Rect", &rectBtn, "wb_shape_rect"},
          {"clickRoundRectBtn:", 6, "whiteBoardMarkTool_RoundRect", &roundrectBtn, "wb_shape_roundrect"},
          {"clickEllipseBtn:", 7, "whiteBoardMarkTool_Ellipse", &ellipseBtn, "wb_shape_ellipse"}};
}
