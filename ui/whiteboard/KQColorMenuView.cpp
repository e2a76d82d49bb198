#include "ui/whiteboard/KQColorMenuView.h"

#include "ui/foundation/support/ColorConversion.h"

namespace {
constexpr double kColorButtonSide = 30, kFirstLeft = 20, kSpacing = 16;

struct ColorEntry {
  const char* name;
  const char* action;
  long index;
};
constexpr ColorEntry kEntries[] = {{"black", "blackColorBtnAction", 5},
                                   {"pink", "pinkColorBtnAction", 4},
                                   {"lightblue", "lightblueColorBtnAction", 3},
                                   {"lightgreen", "lightgreenColorBtnAction", 1},
                                   {"lightyellow", "lightyellowColorBtnAction", 2},
                                   {"white", "whiteColorBtnAction", 0}};
}  // namespace

std::shared_ptr<KQColorMenuView> KQColorMenuView::make(NSRect frame) {
  auto view = std::make_shared<KQColorMenuView>(frame);
  view->setupUI();
  return view;
}

void KQColorMenuView::setupUI() {
  setWantsLayer(true);
  layer().cornerRadius = 6;
  layer().masksToBounds = true;
  layer().borderWidth = 1;
  layer().borderColor = kq_rgbByHexString("E5E5E5");
  layer().backgroundColor = NSColor::whiteColor();
  double left = kFirstLeft;
  const double top = (frame().size.height - kColorButtonSide) / 2;
  for (const ColorEntry& entry : kEntries) {
    auto button = makeColorBtnWith(entry.name, entry.action);
    button->setFrame(NSMakeRect(left, top, kColorButtonSide, kColorButtonSide));
    addSubview(button);
    left += kColorButtonSide + kSpacing;
  }
}

std::shared_ptr<KQXImageButton> KQColorMenuView::makeColorBtnWith(const std::string& name, const std::string& action) {
  const std::string image = "color_menu_" + name;
  auto button = KQXImageButton::make("", image);
  button->setImageNameWithPress(image + "_press", image + "_hot");
  button->setTarget(std::static_pointer_cast<NSResponder>(shared_from_this()));
  button->setAction(action);
  return button;
}

bool KQColorMenuView::performAction(const std::string& action, const Id& sender) {
  for (const ColorEntry& entry : kEntries) {
    if (action != entry.action) continue;
    if (colorMenuCallback) colorMenuCallback(entry.index);
    return true;
  }
  return NSView::performAction(action, sender);
}
