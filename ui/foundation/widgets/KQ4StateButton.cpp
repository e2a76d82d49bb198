/*
 * Draws a button from the picture and title colour that match its state, and shortens titles that
 * are too wide. The button swaps its cell for a KQ4StateButtonCell in setUp(), then passes
 * pictures, colours and mouse state on to it. Mouse events set a flag in the cell and ask for a
 * redraw, and the cell chooses the picture while drawing.
 */
#include "ui/foundation/widgets/KQ4StateButton.h"

#include <cmath>

#include "platform/appkit/TextSystem.h"

KQ4StateButtonCell::KQ4StateButtonCell()
    : m_colorNormal(NSColor::whiteColor()), m_colorPress(NSColor::colorWithRGBA(0.5, 0.5, 0.5, 1)) {}

void KQ4StateButtonCell::setImages(NSImageRef normal, NSImageRef hot, NSImageRef press, NSImageRef disable) {
  m_img[0] = std::move(normal);
  m_img[1] = std::move(hot);
  m_img[2] = std::move(press);
  m_img[3] = std::move(disable);
}

const NSImageRef& KQ4StateButtonCell::currentImage() const {
  // The order sets the priority: a disabled button shows its disabled picture even under the
  // mouse, and a pressed one shows the pressed picture rather than the hot one.
  if (!isEnabled()) return m_img[3];
  if (isHighlighted()) return m_img[2];
  if (m_mouseEnter) return m_img[1];
  return m_img[0];
}

void KQ4StateButtonCell::drawBezelWithFrame(cairo_t* cr, NSRect frame, NSView&) {
  if (const auto& image = currentImage()) image->drawInRect(cr, frame);
}

NSRect KQ4StateButtonCell::drawTitle(cairo_t* cr, const std::string& title, NSRect frame, NSView&) {
  if (title.empty()) return frame;
  // No font is given: the text system's default, 12 points.
  const auto text = NSString::from(title);
  const auto font = NSFont::systemFontOfSize(12);
  const double h = TextSystem::current().sizeOfText(*text, *font).height;
  // Centres the line vertically: a text 14 points high in a frame of 28 starts 7 points from the
  // frame's origin.
  const NSRect line = NSMakeRect(frame.origin.x, frame.origin.y + (frame.size.height - h) / 2, frame.size.width, h);
  TextSystem::current().drawText(cr, *text, *font, *(isHighlighted() ? m_colorPress : m_colorNormal), line,
                                 NSTextAlignment::kCenter);
  return frame;
}

std::shared_ptr<KQ4StateButton> KQ4StateButton::make(NSRect frame, bool fromInterfaceFile) {
  auto button = std::make_shared<KQ4StateButton>(frame);
  // Set up after construction because setUp() calls shared_from_this(), which needs an owning
  // shared pointer.
  button->setUp(fromInterfaceFile ? 12 : 14);
  return button;
}

void KQ4StateButton::setUp(double fontSize) {
  addTrackingRect(bounds(), std::static_pointer_cast<NSResponder>(shared_from_this()), nullptr, false);
  const auto old = cell();
  m_stateCell = std::make_shared<KQ4StateButtonCell>();
  // The new cell takes over these four values from the old one, so what was set on the button
  // before the swap is kept.
  m_stateCell->setBezelStyle(old->bezelStyle());
  m_stateCell->setFont(old->font());
  m_stateCell->setTitle(old->title());
  m_stateCell->setEnabled(old->isEnabled());
  setCell(m_stateCell);
  setFont(NSFont::systemFontOfSize(fontSize));
}

namespace {
int TitleWidth(const std::string& text) {
  // Measures at 12 points, the size drawTitle() uses, whatever font the button itself carries. The
  // cast drops the fraction, so 100.9 counts as 100.
  return int(TextSystem::current().sizeOfText(*NSString::from(text), *NSFont::systemFontOfSize(12)).width);
}
}  // namespace

void KQ4StateButton::setTitle(const std::string& title) {
  // A button 145 points wide leaves room for 100; a title measuring exactly 100 is still set
  // whole.
  const int room = int(bounds().size.width - kTitleMargin);
  if (TitleWidth(title) <= room) {
    NSButton::setTitle(title);
  } else {
    // The shortest prefix (in UTF-16 units, whole characters) with "..." that reaches the room.
    const auto text = NSString::from(title);
    bool found = false;
    text->enumerateComposedCharacterSequences([&](NSRange r) {
      if (found) return;
      // The prefix ends where the current composed character starts, so a surrogate pair or an
      // accent is not split. The first candidate is the bare "...".
      const std::string candidate = text->substringWithRange({0, r.location})->utf8() + "...";
      if (TitleWidth(candidate) >= room) {
        NSButton::setTitle(candidate);
        found = true;
      }
    });
  }
  // The full title is kept in both branches, so realTitle() and the tool tip do not depend on the
  // shortening.
  m_realTitle = title;
  NSView::setToolTip(title);
}

void KQ4StateButton::setImages(NSImageRef normal, NSImageRef hot, NSImageRef press, NSImageRef disable) {
  // Before setUp() there is no state cell, and pictures given then are dropped.
  if (m_stateCell) m_stateCell->setImages(std::move(normal), std::move(hot), std::move(press), std::move(disable));
  setNeedsDisplay();
}

void KQ4StateButton::setTitleColor(NSColorRef normal, NSColorRef press) {
  if (!m_stateCell) return;
  // A null colour leaves the current one in place, so either can be changed alone.
  if (normal) m_stateCell->setColor_Normal(std::move(normal));
  if (press) m_stateCell->setColor_Press(std::move(press));
  setNeedsDisplay();
}

void KQ4StateButton::mouseEntered(const NSEvent& event) {
  if (m_stateCell) m_stateCell->setMouseEnter(true);
  NSButton::mouseEntered(event);
  setNeedsDisplay();
}

void KQ4StateButton::mouseExited(const NSEvent& event) {
  if (m_stateCell) m_stateCell->setMouseEnter(false);
  NSButton::mouseExited(event);
  setNeedsDisplay();
}
