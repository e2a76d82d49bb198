/*
 * Runs the shared font panel and its manager. A button click reaches performAction, which turns
 * the button's tag into a family or size and hands it to the manager; the manager stores the pick
 * and sends its action, and the receiver calls convertFont to apply it. Picks last until
 * setSelectedFont clears them.
 */
#include "platform/appkit/NSFontPanel.h"

#include "platform/appkit/ApplicationFonts.h"
#include "platform/appkit/NSApplication.h"
#include "platform/appkit/NSButton.h"

namespace {
constexpr double kButtonWidth = 200, kButtonHeight = 22, kGap = 4;

// Never destroyed: a window torn down after the application at exit would reach for it.
std::shared_ptr<NSFontPanel>*& SharedFontPanel() {
  static std::shared_ptr<NSFontPanel>* panel = nullptr;
  return panel;
}
}  // namespace

std::shared_ptr<NSFontPanel> NSFontPanel::sharedFontPanel() {
  auto& shared = SharedFontPanel();
  if (shared) return *shared;
  const int rows = kFamilyButtons + 1;
  // Eight family rows and one size row: 9 * (22 + 4) + 4 = 238 high, and 200 + 2 * 4 = 208 wide.
  const NSRect content = NSMakeRect(0, 0, kButtonWidth + 2 * kGap, rows * (kButtonHeight + kGap) + kGap);
  auto panel = std::make_shared<NSFontPanel>(content);
  panel->initWithContentRect(content, NSWindowStyleMaskTitled | NSWindowStyleMaskClosable);
  panel->setTitle("Fonts");
  // The same panel is handed out again after it is closed, so closing must not release it.
  panel->setReleasedWhenClosed(false);
  shared = new std::shared_ptr<NSFontPanel>(panel);
  return panel;
}

bool NSFontPanel::sharedFontPanelExists() { return SharedFontPanel() != nullptr; }

void NSFontPanel::BuildButtons() {
  // Every orderFront comes through here; a filled list means the buttons are already in place.
  if (!m_families.empty()) return;
  m_families = appkit::ApplicationFontFamilies();
  if (m_families.size() > size_t(kFamilyButtons)) m_families.resize(kFamilyButtons);
  auto root = contentView();
  const auto self = std::static_pointer_cast<NSResponder>(shared_from_this());
  // Rows are laid from the top edge down. With a height of 238 the first button sits at y = 212,
  // the eighth at 30 and the size row at 4.
  double y = root->frame().size.height;
  for (size_t i = 0; i < m_families.size(); ++i) {
    y -= kButtonHeight + kGap;
    auto button = NSButton::make(NSMakeRect(kGap, y, kButtonWidth, kButtonHeight));
    button->setTitle(m_families[i]);
    // performAction uses the tag as an index into m_families, so the list must keep the order the
    // buttons were made in.
    button->setTag(long(i));
    button->setTarget(self);
    button->setAction("pickFamily:");
    root->addSubview(button);
  }
  y -= kButtonHeight + kGap;
  // Four buttons and three gaps fill one family button's width: (200 - 12) / 4 = 47, which puts
  // them at x = 4, 55, 106 and 157.
  const double sizeWidth = (kButtonWidth - 3 * kGap) / 4;
  for (size_t i = 0; i < std::size(kSizes); ++i) {
    auto button = NSButton::make(NSMakeRect(kGap + i * (sizeWidth + kGap), y, sizeWidth, kButtonHeight));
    button->setTitle(std::to_string(int(kSizes[i])));
    button->setTag(long(i));
    button->setTarget(self);
    button->setAction("pickSize:");
    root->addSubview(button);
  }
}

void NSFontPanel::orderFront(const Id&) {
  auto manager = NSFontManager::sharedFontManager();
  // The cast gives null both for no target and for a target that does not implement the validation
  // interface.
  auto* validation = dynamic_cast<NSFontPanelValidation*>(manager->target().get());
  m_validModes = validation ? validation->validModesForFontPanel(*this) : NSFontPanelModesMaskStandardModes;
  BuildButtons();
  NSWindow::orderFront();
}

void NSFontPanel::chooseFamily(const std::string& family) { NSFontManager::sharedFontManager()->pickFamily(family); }
void NSFontPanel::chooseSize(double size) { NSFontManager::sharedFontManager()->pickSize(size); }

bool NSFontPanel::performAction(const std::string& action, const Id& sender) {
  auto button = ns_cast<NSView>(sender);
  // A negative tag becomes a huge size_t and fails the bound, so one comparison covers both ends;
  // a sender that is no view, or an index out of range, falls through to NSPanel.
  if (action == "pickFamily:" && button && size_t(button->tag()) < m_families.size()) {
    chooseFamily(m_families[size_t(button->tag())]);
    return true;
  }
  if (action == "pickSize:" && button && size_t(button->tag()) < std::size(kSizes)) {
    chooseSize(kSizes[button->tag()]);
    return true;
  }
  return NSPanel::performAction(action, sender);
}

std::shared_ptr<NSFontManager> NSFontManager::sharedFontManager() {
  // Allocated once and never freed, so code running during exit still finds the manager.
  static auto* manager = new std::shared_ptr<NSFontManager>(std::make_shared<NSFontManager>());
  return *manager;
}

void NSFontManager::setSelectedFont(const NSFontRef& font, bool isMultiple) {
  m_selected = font;
  m_multiple = isMultiple;
  // A new selection starts with nothing picked.
  m_family.reset();
  m_size.reset();
}

std::shared_ptr<NSFontPanel> NSFontManager::fontPanel(bool create) {
  // Lets a caller ask for the panel without bringing it into being.
  if (!create && !NSFontPanel::sharedFontPanelExists()) return nullptr;
  return NSFontPanel::sharedFontPanel();
}

void NSFontManager::orderFrontFontPanel(const Id& sender) { fontPanel(true)->orderFront(sender); }

NSFontRef NSFontManager::convertFont(const NSFontRef& font) const {
  if (!font) return font;
  if (!m_family && !m_size) return font;
  // Whatever was not picked comes from the given font: after a size pick of 24 alone, Helvetica 12
  // becomes Helvetica 24. A family and a size picked one after the other both apply.
  return NSFont::fontWithName(m_family ? *m_family : font->fontName(), m_size ? *m_size : font->pointSize());
}

void NSFontManager::pickFamily(const std::string& family) {
  // Stored before the action goes, because the receiver calls convertFont while handling it.
  m_family = family;
  SendAction();
}

void NSFontManager::pickSize(double size) {
  m_size = size;
  SendAction();
}

void NSFontManager::SendAction() {
  if (m_action.empty()) return;
  NSApplication::shared()->sendAction(m_action, target(), shared_from_this());
}
