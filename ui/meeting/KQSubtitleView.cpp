/*
 * Lays out one caption banner and moves it by repeated view animations. A caption arrives in
 * OnMeetingCharNotify, which stores it and has setFrameWithContent measure and frame it; for type
 * 0 addLoopScrollAnimation then starts a pass from that frame. animationDidEnd puts the banner
 * back at the right edge and starts the next pass, so the loop is a chain of single animations.
 * The mouse handlers, windowResize and reset break into this chain and restart it from the frame
 * they leave, which is why the frame has to be set before a roll is started.
 */
#include "ui/meeting/KQSubtitleView.h"

#include <algorithm>
#include <limits>

#include "platform/appkit/NSFont.h"
#include "platform/appkit/TextSystem.h"
#include "ui/foundation/widgets/ViewFrameAdditions.h"

namespace {

// A rolling text keeps its lines as written, however long they are.
constexpr double kUnlimitedWidth = std::numeric_limits<double>::infinity();
constexpr double kHorizontalPadding = 22;  // 8 each side of the label, and the label's own
constexpr double kVerticalPadding = 12;
constexpr double kMinTextInset = 6;

// Added on top of kVerticalPadding. It depends on the index alone: one outside 1 to 3 gets 32
// point type but no extra height.
double ExtraHeight(int64_t index) {
  switch (index) {
    case 1:
      return 12;
    case 2:
      return 14;
    case 3:
      return 16;
    default:
      return 0;
  }
}

}  // namespace

// setupUI runs here and not in the constructor because it calls shared_from_this, which needs a
// shared_ptr to own the view already. A view built by the constructor alone has no label, and
// OnMeetingCharNotify uses the label unchecked.
std::shared_ptr<KQSubtitleView> KQSubtitleView::make(NSRect frame) {
  auto view = std::make_shared<KQSubtitleView>(frame);
  view->setupUI();
  return view;
}

KQSubtitleView::KQSubtitleView(NSRect frame) : KQDraggableView(frame) {}

void KQSubtitleView::setupUI() {
  if (m_setUp) return;
  m_setUp = true;
  setWantsLayer(true);
  layer().backgroundColor = NSColor::colorWithRGBA(0, 0, 0, 0.1);
  layer().cornerRadius = 8;
  layer().masksToBounds = true;
  m_subtitleLab = KQLabel::make();
  m_subtitleLab->setAlignment(NSTextAlignment::kLeft);
  m_subtitleLab->setLineBreakMode(NSLineBreakMode::kByWordWrapping);
  m_subtitleLab->setMaximumNumberOfLines(0);
  m_subtitleLab->setDrawsBackground(false);
  m_subtitleLab->setBordered(false);
  m_subtitleLab->setEditable(false);
  m_subtitleLab->setSelectable(false);
  setBl_userInteractionDisenabled(*m_subtitleLab, true);
  // The text is drawn once into pictures that a roll only moves: a long caption costs
  // its layout per caption, not per frame.
  m_subtitleLab->layer().shouldRasterize = true;
  addSubview(m_subtitleLab);
  auto self = std::static_pointer_cast<NSView>(shared_from_this());
  auto made = ConstraintMaker::make(m_subtitleLab, [&](ConstraintMaker& make) {
    make.top().equalTo(self, NSLayoutAttribute::kTop).offset(kMinTextInset);
    make.bottom().equalTo(self, NSLayoutAttribute::kBottom).offset(-kMinTextInset);
    make.left().equalTo(self, NSLayoutAttribute::kLeft).offset(8);
    make.right().equalTo(self, NSLayoutAttribute::kRight).offset(-8);
  });
  // Kept because setFrameWithContent rewrites their constants for each caption, to centre the text
  // in the banner's height.
  for (const auto& constraint : made) {
    if (constraint->firstAttribute() == NSLayoutAttribute::kTop) m_top = constraint;
    if (constraint->firstAttribute() == NSLayoutAttribute::kBottom) m_bottom = constraint;
  }
}

double KQSubtitleView::getFontSizeWith(int64_t index) {
  switch (index) {
    case 1:
      return 24;
    case 3:
      return 48;
    default:
      return 32;
  }
}

double KQSubtitleView::textInset() const { return m_top ? m_top->constant : kMinTextInset; }

NSSize KQSubtitleView::superviewSize() const {
  auto parent = superview();
  return parent ? parent->bounds().size : NSSize{};
}

void KQSubtitleView::OnMeetingCharNotify(int64_t type, int64_t align, const std::shared_ptr<NSString>& content,
                                         int64_t /*rollTime*/, const NSColorRef& fontColor, int64_t fontSize) {
  // windowResize lays out from these stored values later; the text goes into a string object of
  // the banner's own.
  m_animationType = type;
  m_contentStr = content ? NSString::from(content->utf8()) : nullptr;
  m_alignType = align;
  m_fontSize = fontSize;
  m_subtitleLab->setFont(NSFont::systemFontOfSize(getFontSizeWith(fontSize)));
  // Without a colour the label keeps the one it had.
  if (fontColor) m_subtitleLab->setTextColor(fontColor);
  m_subtitleLab->setStringValue(m_contentStr ? m_contentStr->utf8() : std::string());
  setFrameWithContent(m_contentStr, align, type, fontSize);
  if (type == 0)
    addLoopScrollAnimation();
  else
    removeAllAnimations();
}

// Works out the size first, then the origin. With a 1000 by 600 superview, type 0, font index 2,
// align 1 and a text of 178 by 40: w = 200, h = 40 + 12 + 14 = 66, x = 1000 (just past the right
// edge), y = (600 - 66) / 2 = 267, and the label's inset is (66 - 40) / 2 = 13. An align outside 0
// to 2 leaves y as it was.
void KQSubtitleView::setFrameWithContent(const std::shared_ptr<NSString>& content, int64_t align, int64_t type,
                                         int64_t fontSize) {
  const NSSize area = superviewSize();
  const double W = area.width, H = area.height;
  NSSize text{};
  if (content && !content->utf8().empty()) {
    auto font = NSFont::systemFontOfSize(getFontSizeWith(fontSize));
    // std::max keeps the wrap width positive while there is no superview and W is 0.
    text = TextSystem::current().sizeOfWrappedText(*content, *font, type != 0 ? std::max(W, 1.0) : kUnlimitedWidth);
  }
  double w = text.width + kHorizontalPadding;
  double h = text.height + kVerticalPadding;
  double x = type != 0 ? (W - w) / 2 : W;
  h += ExtraHeight(fontSize);
  double y = frame().origin.y;
  if (align == 0)
    y = H - h;
  else if (align == 1)
    y = (H - h) / 2;
  else if (align == 2)
    y = 0;
  // A text as wide as the window or wider starts at the left edge, even when it rolls. One that is
  // too tall keeps its top edge at the window's top, so y turns negative.
  if (w >= W) x = 0;
  if (h >= H) y = H - h;
  if (type == 1) {
    if (h > H) {
      h = H;
      y = 0;
    }
    if (w > W) {
      w = W;
      x = 0;
    }
  }
  // The minimum counts when type 1 has cut h down to H and the text is taller than that leaves
  // room for.
  const double inset = std::max(kMinTextInset, (h - text.height) / 2);
  if (m_top) m_top->constant = inset;
  if (m_bottom) m_bottom->constant = -inset;
  setFrame(NSMakeRect(x, y, w, h));
  layoutSubtreeIfNeeded();
}

void KQSubtitleView::addLoopScrollAnimation() {
  removeAllAnimations();
  const NSRect start = frame();
  const NSRect end = NSMakeRect(-start.size.width, start.origin.y, start.size.width, start.size.height);
  auto animation = NSViewAnimation::make({{std::static_pointer_cast<NSView>(shared_from_this()), start, end}});
  // Distance over speed, so the pace is the same from any starting point: from x = 1000 with a
  // width of 200 a pass takes 12 seconds, dropped at x = 400 it takes 6.
  animation->setDuration((start.origin.x + start.size.width) / kRollSpeed);
  animation->setDelegate(std::static_pointer_cast<KQSubtitleView>(shared_from_this()));
  animation->setAnimationCurve(NSAnimationCurve::kLinear);
  animation->setAnimationBlockingMode(NSAnimationBlockingMode::kNonblocking);
  m_animation = animation;
  animation->startAnimation();
}

void KQSubtitleView::removeAllAnimations() {
  if (!m_animation) return;
  m_animation->stopAnimation();
  m_animation.reset();
}

void KQSubtitleView::animationDidEnd(NSAnimation&) {
  const NSRect f = frame();
  setFrame(NSMakeRect(superviewSize().width, f.origin.y, f.size.width, f.size.height));
  addLoopScrollAnimation();
}

void KQSubtitleView::mouseDown(const NSEvent& event) {
  KQDraggableView::mouseDown(event);
  if (m_animationType != 0) return;
  // The roll stops before the drag begins, since both set the view's frame.
  removeAllAnimations();
  mouseDragged(event);
}

void KQSubtitleView::mouseUp(const NSEvent& event) {
  KQDraggableView::mouseUp(event);
  if (m_animationType == 0) addLoopScrollAnimation();
}

void KQSubtitleView::windowResize() {
  const bool rolling = m_animation && m_animation->isAnimating();
  // Read before setFrameWithContent, which puts a rolling banner back at its starting x.
  const double x = frame().origin.x;
  setFrameWithContent(m_contentStr, m_alignType, m_animationType, m_fontSize);
  if (!rolling) return;
  // The pass goes on from where it is, at the new height: its own frames would put the
  // banner back at the old height, outside a smaller window, and every later pass with it.
  const NSRect f = frame();
  setFrame(NSMakeRect(x, f.origin.y, f.size.width, f.size.height));
  addLoopScrollAnimation();
}

void KQSubtitleView::reset() {
  const int64_t type = m_animationType;
  if (type != 1) removeAllAnimations();
  const NSSize area = superviewSize();
  NSRect f = frame();
  if (f.origin.y > area.height - f.size.height) f.origin.y = area.height - f.size.height;
  if (f.origin.y < 0) f.origin.y = 0;
  // With a width of 200 in a window of 1000, x = 950 becomes 800, and so does a negative x.
  if (f.origin.x > area.width - f.size.width) f.origin.x = area.width - f.size.width;
  if (f.origin.x < 0) f.origin.x = area.width - f.size.width;
  setFrame(f);
  if (auto parent = superview()) {
    // Held across the move: the superview holds the only other reference.
    auto self = std::static_pointer_cast<NSView>(shared_from_this());
    removeFromSuperview();
    parent->addSubview(self);
  }
  if (type != 1) addLoopScrollAnimation();
}
