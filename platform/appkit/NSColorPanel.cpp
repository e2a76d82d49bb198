/*
 * Builds the one shared palette window on first request and turns a press on a crayon into the
 * panel's colour. The index into the crayon table is the link: BuildPalette stores it as a
 * button's tag, and performAction reads it back and hands that crayon to chooseColor. The picker
 * mask and mode live outside the panel, so they can be set before it exists.
 */
#include "platform/appkit/NSColorPanel.h"

#include <vector>

#include "platform/appkit/NSApplication.h"
#include "platform/appkit/NSButton.h"
#include "platform/foundation/NSNotificationCenter.h"

namespace {
unsigned long g_pickerMask = NSColorPanelAllModesMask;
long g_pickerMode = NSColorPanelModeCrayon;

// Never destroyed: a window torn down after the application at exit would reach for it.
std::shared_ptr<NSColorPanel>*& SharedColorPanel() {
  // Null until sharedColorPanel has made the panel, which is what sharedColorPanelExists tests.
  static std::shared_ptr<NSColorPanel>* panel = nullptr;
  return panel;
}

// The 8 greys and 16 RGB colours make 24, one for each cell of the 8 by 3 grid; a change of either
// count has to keep them equal.
std::vector<NSColorRef> MakeCrayons() {
  std::vector<NSColorRef> crayons;
  // Greys, white to black, as grey colours.
  for (double white : {1.0, 0.86, 0.72, 0.58, 0.44, 0.30, 0.16, 0.0})
    crayons.push_back(NSColor::colorWithCalibratedWhite(white, 1));
  const unsigned rgb[] = {0xFF0000, 0xFF8000, 0xFFFF00, 0x00FF00, 0x00FFFF, 0x0000FF, 0x8000FF, 0xFF00FF,
                          0x800000, 0x804000, 0x808000, 0x008000, 0x008080, 0x000080, 0x400080, 0x800040};
  // Splits the packed bytes: 0xFF8000 gives red 1, green 128 / 255 (about 0.502) and blue 0.
  for (unsigned c : rgb)
    crayons.push_back(NSColor::colorWithRGBA(((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0, 1));
  return crayons;
}

constexpr double kWellHeight = 20;
}  // namespace

std::shared_ptr<NSColorPanel> NSColorPanel::sharedColorPanel() {
  auto& shared = SharedColorPanel();
  if (shared) return *shared;
  const double side = kCrayonSide + kCrayonGap;
  // A cell is 24 + 4 = 28, so the content is 8 * 28 + 4 = 228 wide and 3 * 28 + 2 * 4 + 20 = 112
  // high.
  const NSRect content = NSMakeRect(0, 0, kColumns * side + kCrayonGap, kRows * side + 2 * kCrayonGap + kWellHeight);
  auto panel = std::make_shared<NSColorPanel>(content);
  panel->initWithContentRect(content, NSWindowStyleMaskTitled | NSWindowStyleMaskClosable);
  panel->setTitle("Colors");
  panel->setReleasedWhenClosed(false);
  // Has to follow make_shared, because it calls shared_from_this, which a constructor could not.
  panel->BuildPalette();
  panel->center();
  panel->m_color = crayon(0);
  shared = new std::shared_ptr<NSColorPanel>(panel);
  return panel;
}

bool NSColorPanel::sharedColorPanelExists() { return SharedColorPanel() != nullptr; }
void NSColorPanel::setPickerMask(unsigned long mask) { g_pickerMask = mask; }
unsigned long NSColorPanel::pickerMask() { return g_pickerMask; }
void NSColorPanel::setPickerMode(long mode) { g_pickerMode = mode; }
long NSColorPanel::mode() const { return g_pickerMode; }

const NSColorRef& NSColorPanel::crayon(int index) {
  static const std::vector<NSColorRef> crayons = MakeCrayons();
  // An index past the end wraps round: 24 gives crayon 0 again.
  return crayons[size_t(index) % crayons.size()];
}

void NSColorPanel::BuildPalette() {
  auto root = contentView();
  const double height = root->frame().size.height, side = kCrayonSide + kCrayonGap;
  const auto self = std::static_pointer_cast<NSResponder>(shared_from_this());
  for (int index = 0; index < kColumns * kRows; ++index) {
    const int row = index / kColumns, column = index % kColumns;
    // Rows count down from the top: in a height of 112, index 9 is row 1, column 1, at x = 4 + 28
    // = 32 and y = 112 - 56 = 56.
    auto button = NSButton::make(
        NSMakeRect(kCrayonGap + column * side, height - (row + 1) * side, kCrayonSide, kCrayonSide));
    button->setBordered(false);
    button->setWantsLayer(true);
    button->layer().backgroundColor = crayon(index);
    button->layer().borderWidth = 1;
    button->layer().borderColor = NSColor::colorWithCalibratedWhite(0.6, 1);
    button->setTag(index);
    button->setTarget(self);
    button->setAction("pickCrayon:");
    root->addSubview(button);
  }
  // The colour chosen last, under the crayons.
  m_well = NSView::make(NSMakeRect(kCrayonGap, kCrayonGap, root->frame().size.width - 2 * kCrayonGap, kWellHeight));
  m_well->setWantsLayer(true);
  m_well->layer().borderWidth = 1;
  m_well->layer().borderColor = NSColor::colorWithCalibratedWhite(0.6, 1);
  root->addSubview(m_well);
}

void NSColorPanel::setColor(NSColorRef color) {
  m_color = std::move(color);
  // Before BuildPalette there is no well, and the colour is just stored.
  if (m_well) {
    m_well->layer().backgroundColor = m_color;
    m_well->setNeedsDisplay();
  }
}

void NSColorPanel::chooseColor(NSColorRef color) {
  // The colour is set first, so the action's receiver and the observers read the new one from
  // color(). With no action set, the notification still goes out.
  setColor(std::move(color));
  if (!m_action.empty()) NSApplication::shared()->sendAction(m_action, target(), shared_from_this());
  NSNotificationCenter::defaultCenter().postNotification(NSColorPanelColorDidChangeNotification, shared_from_this());
}

void NSColorPanel::orderFront(const Id&) { NSWindow::orderFront(); }

bool NSColorPanel::performAction(const std::string& action, const Id& sender) {
  if (action != "pickCrayon:") return NSPanel::performAction(action, sender);
  // A sender that is not a view changes no colour, yet the action counts as handled.
  if (auto button = ns_cast<NSView>(sender)) chooseColor(crayon(int(button->tag())));
  return true;
}
