/*
 * Builds a grid of picture buttons from a table, one row for each setting, and sends a press to
 * the callback its action name selects. A button's tag both picks its picture in loadView and is
 * the value reported in performAction, so picture and value stay together.
 */
#include "ui/whiteboard/KQLineStylePopVC.h"

#include "platform/appkit/NSButton.h"

namespace {
constexpr double kStyleButtonSide = 28, kStyleGap = 6;
}

void KQLineStylePopVC::loadView() {
  struct Row {
    const char* action;
    std::vector<long> tags;
    const char* imagePrefix;  // the button's picture: the prefix and its tag
  } rows[] = {{"clickLineWidthBtn:", {std::begin(kLineWidths), std::end(kLineWidths)}, "wb_width_"},
              {"clickLineStyleBtn:", {0, 1, 2, 3, 4}, "wb_style_"},
              {"clickFillModeBtn:", {0, 1, 2}, "wb_fill_"}};
  // Sized for five columns and three rows: 6 + 5 * 34 = 176 wide and 6 + 3 * 34 = 108 high. A
  // sixth entry in a row would fall outside.
  auto root = NSView::make(NSMakeRect(0, 0, kStyleGap + 5 * (kStyleButtonSide + kStyleGap), kStyleGap + 3 * (kStyleButtonSide + kStyleGap)));
  double y = kStyleGap;
  for (const Row& row : rows) {
    double x = kStyleGap;
    for (long tag : row.tags) {
      auto button = NSButton::make(NSMakeRect(x, y, kStyleButtonSide, kStyleButtonSide));
      button->setTag(tag);
      button->setAction(row.action);
      // Width 8, for example, asks for the image "wb_width_8".
      button->setImage(NSImage::imageNamed(row.imagePrefix + std::to_string(tag)));
      root->addSubview(button);
      x += kStyleButtonSide + kStyleGap;
    }
    y += kStyleButtonSide + kStyleGap;
  }
  setView(root);
}

void KQLineStylePopVC::viewDidLoad() {
  KQViewController::viewDidLoad();
  const auto self = std::static_pointer_cast<NSResponder>(shared_from_this());
  for (const auto& sub : view()->subviews())
    if (auto button = std::dynamic_pointer_cast<NSButton>(sub)) button->setTarget(self);
}

bool KQLineStylePopVC::performAction(const std::string& action, const Id& sender) {
  // Points at the member itself, so null means an unknown action, while a known action with an
  // empty callback still counts as handled.
  const std::function<void(long)>* callback = action == "clickLineWidthBtn:"   ? &returnLineWidth
                                              : action == "clickLineStyleBtn:" ? &returnLineStyle
                                              : action == "clickFillModeBtn:"  ? &returnFillMode
                                                                               : nullptr;
  if (callback == nullptr) return KQViewController::performAction(action, sender);
  const auto view = ns_cast<NSView>(sender);
  if (view && *callback) (*callback)(view->tag());
  return true;
}
