/*
 * Holds editable text and turns keys, presses and pasteboard contents into selection moves and
 * edits, both as a multi-line view and as a window's one-line field editor. Keys become action
 * names that travel the responder chain and come back through performAction; edits meet in
 * Replace, which asks the delegate, changes the text and reports it. The plain text and the
 * attributed storage must stay in step, and selection, anchor and marked range are UTF-16 indexes
 * into them. Each change raises a version that makes the cached line stale. Field editors and
 * secure views draw one line, others paragraph by paragraph.
 */
#include "platform/appkit/NSTextView.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/appkit/NSEvent.h"
#include "platform/appkit/NSPasteboard.h"
#include "platform/appkit/NSScrollView.h"
#include "platform/appkit/NSWindow.h"
#include "platform/appkit/TextSystem.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSRunLoop.h"

namespace {
std::u16string TextViewUTF16(const std::string& utf8) { return NSString::from(utf8)->utf16(); }

// Clamps the start first, so the subtraction cannot wrap and location + length is never summed.
// For a length of 5, {3, 10} becomes {3, 2} and {9, 1} becomes {5, 0}.
NSRange ClampRange(NSRange r, unsigned long length) {
  const unsigned long start = std::min(r.location, length);
  return {start, std::min(r.length, length - start)};
}

NSRange Between(unsigned long a, unsigned long b) { return a < b ? NSRange{a, b - a} : NSRange{b, a - b}; }

// The first code point of UTF-8 text (0 for none).
char32_t FirstCodePoint(const std::string& utf8) {
  if (utf8.empty()) return 0;
  const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
  const size_t n = utf8.size();
  if (p[0] < 0x80) return p[0];
  // The bytes C3 A9 give 0x03 << 6 | 0x29 = 0xE9. A sequence cut short falls through to 0xFFFD;
  // the continuation bytes themselves are not checked.
  if ((p[0] & 0xE0) == 0xC0 && n >= 2) return char32_t(p[0] & 0x1F) << 6 | (p[1] & 0x3F);
  if ((p[0] & 0xF0) == 0xE0 && n >= 3) return char32_t(p[0] & 0x0F) << 12 | char32_t(p[1] & 0x3F) << 6 | (p[2] & 0x3F);
  if ((p[0] & 0xF8) == 0xF0 && n >= 4)
    return char32_t(p[0] & 0x07) << 18 | char32_t(p[1] & 0x3F) << 12 | char32_t(p[2] & 0x3F) << 6 | (p[3] & 0x3F);
  return 0xFFFD;
}

// Selection shading and the caret's colour.
constexpr double kSelection[3] = {0.70, 0.83, 1.0};
}  // namespace

// Answers the action's selector name, or an empty string for a key that has none here.
std::string NSTextView::actionForKey(const NSEvent& event) {
  // Caps Lock is masked out, so the Command shortcuts still match while it is on.
  const uint64_t flags = event.modifierFlags() & NSEventModifierFlagDeviceIndependentFlagsMask &
                         ~uint64_t(NSEventModifierFlagCapsLock);
  const bool shift = flags & NSEventModifierFlagShift;
  const bool command = flags & (NSEventModifierFlagCommand | NSEventModifierFlagControl);
  const uint64_t others = flags & ~uint64_t(NSEventModifierFlagShift);
  if (others == NSEventModifierFlagCommand && !shift) {
    const char32_t key = FirstCodePoint(event.charactersIgnoringModifiers());
    switch (key | 0x20) {  // either case
      case 'a': return "selectAll:";
      case 'c': return "copy:";
      case 'x': return "cut:";
      case 'v': return "paste:";
      default: break;
    }
  }
  auto moving = [shift](const char* plain) {
    // The insertion goes before the final colon: "moveLeft:" becomes
    // "moveLeftAndModifySelection:", the form PerformMove takes apart again.
    std::string action(plain);
    if (shift) action.insert(action.size() - 1, "AndModifySelection");
    return action;
  };
  switch (FirstCodePoint(event.characters())) {
    case NSLeftArrowFunctionKey: return moving(command ? "moveToBeginningOfLine:" : "moveLeft:");
    case NSRightArrowFunctionKey: return moving(command ? "moveToEndOfLine:" : "moveRight:");
    case NSUpArrowFunctionKey: return moving(command ? "moveToBeginningOfDocument:" : "moveUp:");
    case NSDownArrowFunctionKey: return moving(command ? "moveToEndOfDocument:" : "moveDown:");
    case NSHomeFunctionKey: return moving(command ? "moveToBeginningOfDocument:" : "moveToBeginningOfLine:");
    case NSEndFunctionKey: return moving(command ? "moveToEndOfDocument:" : "moveToEndOfLine:");
    case 0x08:
    // With Command or Control there is no action, and keyDown then passes the event to NSView.
    case NSDeleteCharacter: return command ? "" : "deleteBackward:";
    case NSDeleteFunctionKey: return "deleteForward:";
    default: return "";
  }
}

namespace {
}  // namespace

std::shared_ptr<NSTextView> NSTextView::make(NSRect frame) { return std::make_shared<NSTextView>(frame); }

NSTextView::NSTextView(NSRect frame)
    : NSView(frame),
      m_text(NSMutableString::make()),
      m_font(NSFont::systemFontOfSize(13)),
      m_textColor(NSColor::blackColor()) {}

void NSTextView::setString(const std::string& utf8) { setStringUTF16(TextViewUTF16(utf8)); }

// Replaces everything and puts the caret at the end, without asking or telling the delegate and
// without regard to m_editable. The storage is made first because the text is moved away on the
// next line.
void NSTextView::setStringUTF16(std::u16string text) {
  m_storage = NSAttributedString::fromUTF16(text);
  m_text->setUTF16(std::move(text));
  m_selected = {m_text->length(), 0};
  m_anchor = m_selected.location;
  m_marked = {m_selected.location, 0};
  Changed();
}

// The anchor goes to the start of the range, so a later extending move shifts its end.
void NSTextView::setSelectedRange(NSRange range) {
  m_selected = ClampRange(range, m_text->length());
  m_anchor = m_selected.location;
  RestartBlink();
  setNeedsDisplay();
}

void NSTextView::setFont(NSFontRef font) {
  if (font) m_font = std::move(font);
  Changed();
}

// Several edits may come before the next fit, so the lowest edited index is kept: edits at 40 and
// then 10 leave 10.
void NSTextView::Changed(unsigned long editedFrom) {
  ++m_version;
  RestartBlink();
  setNeedsDisplay();
  m_fitFrom = std::min(m_fitFrom, editedFrom);
}

// Sizes a view inside a clip view to its text, but no lower than the clip view. Finished
// paragraphs are summed once in m_fit.complete, so appending measures from the last paragraph on
// instead of the whole text.
void NSTextView::FitToClipView() {
  const unsigned long editedFrom = m_fitFrom;
  m_fitFrom = kNoEdit;
  if (m_fieldEditor) return;
  auto clip = std::dynamic_pointer_cast<NSClipView>(superview());
  if (!clip) return;
  const double width = rectForDrawing(bounds()).size.width;
  // The sum holds while the edit is at or after the last paragraph's start. In "ab\ncd" that start
  // is 3: an edit at 5 keeps the sum, one at 1 begins again from 0. Width, spacing, font and
  // generation change every height, so they reset it too.
  if (!m_fit.valid || editedFrom < m_fit.lastStart || m_fit.width != width ||
      m_fit.lineSpacing != m_paragraphStyle.lineSpacing || m_fit.generation != TextSystem::generation() ||
      m_fit.font != m_font.get())
    m_fit = {true, width, m_paragraphStyle.lineSpacing, TextSystem::generation(), m_font.get(), 0, 0};
  const std::u16string& text = m_text->utf16();
  size_t start = m_fit.lastStart;
  for (size_t end; (end = text.find(u'\n', start)) != std::u16string::npos; start = end + 1)
    m_fit.complete += ParagraphHeight(text.substr(start, end - start), width);
  m_fit.lastStart = start;
  const double last = start < text.size() ? ParagraphHeight(text.substr(start), width) : 0;
  const double height = std::max(clip->bounds().size.height, std::ceil(m_fit.complete + last));
  // An unchanged height stops here, so the scroll view is not told of a resize that did not
  // happen.
  if (height == frame().size.height) return;
  setFrameSize({frame().size.width, height});
  NSScrollViewDocumentDidResize(*this);
}

// Asks the window each time instead of keeping a flag, so it holds even when the focus is handed
// over without a call to this view.
bool NSTextView::IsFocused() const {
  auto window = this->window();
  return window && window->firstResponder().get() == this;
}

// Shows the caret at once and replaces the timer, so the caret stays solid for a full interval
// after each edit or move.
void NSTextView::RestartBlink() {
  m_caretOn = true;
  if (m_blink) m_blink->invalidate();
  m_blink.reset();
  KeepBlinking();
}

void NSTextView::KeepBlinking() {
  if (m_blink || !IsFocused()) return;
  // The repeating timer holds a weak pointer, so it does not keep the view alive.
  std::weak_ptr<NSTextView> weak = std::static_pointer_cast<NSTextView>(shared_from_this());
  m_blink = NSTimer::scheduledTimer(kCaretBlinkMs, true, [weak](NSTimer& timer) {
    auto self = weak.lock();
    if (!self || !self->IsFocused()) {
      // Out of focus: the timer ends, and the caret waits shown for the next focus.
      timer.invalidate();
      if (self) {
        self->m_blink.reset();
        self->m_caretOn = true;
        self->setNeedsDisplay();
      }
      return;
    }
    self->m_caretOn = !self->m_caretOn;
    self->setNeedsDisplay();
  });
}

bool NSTextView::becomeFirstResponder() {
  // The window takes the responder after this answers: blinking starts a turn later.
  std::weak_ptr<NSTextView> weak = std::static_pointer_cast<NSTextView>(shared_from_this());
  NSRunLoop::post([weak] {
    // A drawing or an edit may have started the timer in the meantime; then it is left to run.
    if (auto self = weak.lock(); self && self->IsFocused() && !self->m_blink) self->RestartBlink();
  });
  return true;
}

// The start of the last composed character that begins before the index, 0 when there is none.
// With "e", a combining accent and "x", index 3 gives 2 and index 2 gives 0, so the caret does not
// stop between letter and accent.
unsigned long NSTextView::PreviousCharacter(unsigned long index) const {
  unsigned long before = 0;
  m_text->enumerateComposedCharacterSequences([&](NSRange r) {
    if (r.location < index) before = r.location;
  });
  return before;
}

// The end of the composed character that holds the index; at the end of the text, the text's
// length.
unsigned long NSTextView::NextCharacter(unsigned long index) const {
  unsigned long after = m_text->length();
  bool found = false;
  m_text->enumerateComposedCharacterSequences([&](NSRange r) {
    if (!found && r.location >= index && r.location + r.length > index) {
      after = r.location + r.length;
      found = true;
    }
  });
  return after;
}

// Lines here are those between newlines, not the wrapped ones. The search starts one unit back
// because a caret standing before a newline still belongs to the line it ends: in "ab\ncd" index 2
// gives 0 and index 3 gives 3.
unsigned long NSTextView::LineStart(unsigned long index) const {
  if (m_fieldEditor || index == 0) return 0;
  const std::u16string& units = m_text->utf16();
  const size_t at = units.rfind(u'\n', index - 1);
  return at == std::u16string::npos ? 0 : at + 1;
}

// Stops before the newline, so the caret stays on its line. A field editor has a single line,
// which ends with the text.
unsigned long NSTextView::LineEnd(unsigned long index) const {
  const std::u16string& units = m_text->utf16();
  if (m_fieldEditor) return units.size();
  const size_t at = units.find(u'\n', index);
  return at == std::u16string::npos ? units.size() : at;
}

// The end of the selection that is not the anchor. For {2, 3} it is 5 with the anchor at 2, and 2
// with the anchor at 5; for an empty selection both are the caret.
unsigned long NSTextView::MovingEnd() const {
  return m_anchor == m_selected.location ? m_selected.location + m_selected.length : m_selected.location;
}

void NSTextView::MoveTo(unsigned long index, bool extend) {
  index = std::min(index, m_text->length());
  // Moving the caret ends a composition: its text stays, only the mark goes.
  m_marked = {m_selected.location, 0};
  if (extend) {
    // The anchor stays put, so extending may cross it: anchor 5 and index 2 select {2, 3}.
    m_selected = Between(m_anchor, index);
  } else {
    m_selected = {index, 0};
    m_anchor = index;
  }
  RestartBlink();
  setNeedsDisplay();
}

bool NSTextView::PerformMove(const std::string& action) {
  const std::string suffix = "AndModifySelection:";
  // Splits off the suffix, so both forms share the branches below: "moveLeftAndModifySelection:"
  // extends with the base "moveLeft:".
  const bool extend = action.size() > suffix.size() && action.compare(action.size() - suffix.size(), suffix.size(), suffix) == 0;
  const std::string base = extend ? action.substr(0, action.size() - suffix.size()) + ":" : action;
  const unsigned long moving = extend ? MovingEnd() : m_selected.location;
  const unsigned long end = m_selected.location + m_selected.length;
  const bool field = m_fieldEditor;
  if (base == "moveLeft:" || base == "moveBackward:") {
    // A plain move with a selection only collapses it. With {2, 3} selected, left goes to 2 and
    // right, below, to 5; neither steps a character further.
    MoveTo(!extend && m_selected.length > 0 ? m_selected.location : PreviousCharacter(moving), extend);
  } else if (base == "moveRight:" || base == "moveForward:") {
    MoveTo(!extend && m_selected.length > 0 ? end : NextCharacter(extend ? moving : end), extend);
  } else if (base == "moveToBeginningOfLine:" || base == "moveToLeftEndOfLine:") {
    MoveTo(LineStart(moving), extend);
  } else if (base == "moveToEndOfLine:" || base == "moveToRightEndOfLine:") {
    MoveTo(LineEnd(extend ? moving : end), extend);
  } else if (base == "moveToBeginningOfDocument:" || (field && base == "moveUp:")) {
    MoveTo(0, extend);
  } else if (base == "moveToEndOfDocument:" || (field && base == "moveDown:")) {
    MoveTo(m_text->length(), extend);
  } else {
    // An unknown move is reported, so performAction hands it to NSView.
    return false;
  }
  return true;
}

void NSTextView::setTextColor(NSColorRef color) {
  if (color) m_textColor = std::move(color);
  setNeedsDisplay();
}

void NSTextView::setDelegate(const std::shared_ptr<NSTextDelegate>& delegate) {
  m_delegate = delegate;
  // The field editor passes from field to field; clearing the flag makes the new delegate hear
  // that editing began at its first edit.
  m_editing = false;
}

// An owner comes before the superview, so what a field editor does not handle goes to the field
// being edited.
std::shared_ptr<NSResponder> NSTextView::nextResponder() const {
  if (auto owner = m_owner.lock()) return owner;
  return NSView::nextResponder();
}

// The locked pointer keeps the delegate alive through the call, even if it is let go meanwhile.
void NSTextView::Notify(void (NSTextDelegate::*method)(const NSNotification&)) {
  auto delegate = m_delegate.lock();
  if (!delegate) return;
  static const char* const kNames[] = {"NSTextDidBeginEditingNotification", "NSTextDidChangeNotification",
                                       "NSTextDidEndEditingNotification"};
  const char* name = method == &NSTextDelegate::textDidBeginEditing ? kNames[0]
                     : method == &NSTextDelegate::textDidChange     ? kNames[1]
                                                                    : kNames[2];
  const NSNotification note(name, shared_from_this(), nullptr);
  ((*delegate).*method)(note);
}

bool NSTextView::Replace(NSRange range, const std::u16string& replacement) {
  return Replace(range, NSAttributedString::fromUTF16(replacement));
}

bool NSTextView::insertText(const NSAttributedString& text, NSRange replacementRange) {
  return Replace(replacementRange, text);
}

// A link is reported only to a delegate that is also an NSTextViewDelegate; self keeps the view
// alive while that delegate runs.
void NSTextView::clickedOnCharacterAtIndex(unsigned long index) {
  const NSTextAttributes attributes = m_storage.attributesAtIndex(index);
  if (attributes.link.empty()) return;
  auto self = shared_from_this();
  if (auto delegate = std::dynamic_pointer_cast<NSTextViewDelegate>(m_delegate.lock()))
    delegate->textViewClickedOnLink(*this, attributes.link, index);
}

// Answers -1 for a field editor, a secure view and a point on no character. It adds up paragraph
// heights from the top until the point falls inside one.
long NSTextView::characterIndexForPoint(NSPoint point) const {
  if (m_fieldEditor || m_secure) return -1;
  const NSRect area = rectForDrawing(bounds());
  // Drawing runs down from the top: the point in those terms.
  const NSPoint down{point.x - area.origin.x, bounds().size.height - point.y + m_scrollOffset};
  const std::u16string text = m_text->utf16();
  double top = 0;
  size_t start = 0;
  // The test includes the text's end, so an empty text or an empty last paragraph is measured too.
  while (start <= text.size()) {
    const size_t end = std::min(text.find(u'\n', start), text.size());
    double height = 0;
    const long at = TextSystem::current().paragraphIndexAtPoint(*NSString::fromUTF16(text.substr(start, end - start)),
                                                               *m_font, area.size.width, m_paragraphStyle.lineSpacing,
                                                               {down.x, down.y - top}, &height);
    // The answer is relative to the paragraph: in "ab\ncd" the second starts at 3, so a hit at 1
    // means index 4.
    if (down.y < top + height) return at < 0 ? -1 : long(start) + at;
    top += height;
    if (end == text.size()) break;
    start = end + 1;
  }
  return -1;
}

void NSTextView::mouseDown(const NSEvent& event) {
  const NSPoint point = convertPointFromView(event.locationInWindow(), nullptr);
  const long at = characterIndexForPoint(point);
  const auto index = static_cast<unsigned long>(at);
  // Links are tried before the flags are checked, so they also work in a view that is neither
  // selectable nor editable.
  if (at >= 0 && !m_storage.attributesAtIndex(index).link.empty()) return clickedOnCharacterAtIndex(index);
  if (!m_selectable && !m_editable) return NSView::mouseDown(event);
  auto self = std::static_pointer_cast<NSTextView>(shared_from_this());
  // A field editor does not take the focus itself; its text field has arranged that before passing
  // the press on.
  if (auto window = this->window(); window && !m_fieldEditor && window->firstResponder() != self)
    window->makeFirstResponder(self);
  const long caret = IndexAtPoint(point);
  if (caret >= 0) MoveTo(static_cast<unsigned long>(caret), (event.modifierFlags() & NSEventModifierFlagShift) != 0);
}

void NSTextView::mouseDragged(const NSEvent& event) {
  if (!m_selectable && !m_editable) return NSView::mouseDragged(event);
  const long caret = IndexAtPoint(convertPointFromView(event.locationInWindow(), nullptr));
  // Extends from the anchor the press left, so dragging back over the starting point turns the
  // selection round.
  if (caret >= 0) MoveTo(static_cast<unsigned long>(caret), true);
}

// Where the caret goes for a press. A field editor undoes its scrolling and takes the nearest
// position on its line; elsewhere a press that hits no character gives the end of the text.
long NSTextView::IndexAtPoint(NSPoint point) {
  if (m_fieldEditor) {
    const double x = point.x - rectForDrawing(bounds()).origin.x + horizontalOffset();
    return long(TextIndex(Line().indexNearest(x)));
  }
  const long at = characterIndexForPoint(point);
  return at < 0 ? long(m_text->length()) : at;
}

TextLine& NSTextView::Line() {
  // Edits and font changes raise the version, so comparing two numbers is enough to know the line
  // is current.
  if (m_line && m_lineOf.version == m_version && m_lineOf.generation == TextSystem::generation()) return *m_line;
  m_shownAt.clear();
  if (m_secure) {
    // One bullet per composed character.
    m_shownAt.assign(m_text->length() + 1, 0);
    std::u16string bullets;
    m_text->enumerateComposedCharacterSequences([&](NSRange r) {
      for (unsigned long i = r.location; i < r.location + r.length; ++i) m_shownAt[i] = bullets.size();
      bullets += u'\u2022';
    });
    m_shownAt.back() = bullets.size();
    m_line = TextSystem::current().layoutLine(NSString(std::move(bullets)), *m_font);
  } else {
    m_line = TextSystem::current().layoutLine(*m_text, *m_font);
  }
  m_lineOf = {m_version, TextSystem::generation()};
  return *m_line;
}

unsigned long NSTextView::ShownIndex(unsigned long index) {
  // Called for its effect: it brings the map up to date before it is read.
  Line();
  if (m_shownAt.empty()) return index;
  return m_shownAt[std::min<size_t>(index, m_shownAt.size() - 1)];
}

unsigned long NSTextView::TextIndex(unsigned long shown) {
  Line();
  if (m_shownAt.empty()) return shown;
  // Finds the first text index with that bullet, so a press lands at the start of a composed
  // character: in the map 0, 0, 1, 2, bullet 1 gives index 2.
  return static_cast<unsigned long>(std::lower_bound(m_shownAt.begin(), m_shownAt.end(), shown) - m_shownAt.begin());
}

double NSTextView::horizontalOffset() {
  if (!m_fieldEditor) return 0;
  TextLine& line = Line();
  const double room = rectForDrawing(bounds()).size.width - 1;  // the caret's own pixel at the end
  const double caret = line.caretOffset(ShownIndex(MovingEnd()));
  if (line.size().width <= room) return m_scrollX = 0;
  if (caret - m_scrollX > room) m_scrollX = caret - room;
  if (caret < m_scrollX) m_scrollX = caret;
  // After a deletion the old offset may reach past the shorter line; the clamp keeps the line's
  // end at the right edge.
  m_scrollX = std::clamp(m_scrollX, 0.0, line.size().width - room);
  return m_scrollX;
}

NSRect NSTextView::caretRect() {
  NSRect caret = CaretRectAt(MovingEnd());
  // A whole x keeps the one-point caret from being smeared over two pixel columns.
  caret.origin.x = std::floor(caret.origin.x);
  return caret;
}

NSRect NSTextView::CaretRectAt(unsigned long index) {
  const NSRect area = rectForDrawing(bounds());
  if (m_fieldEditor) {
    TextLine& line = Line();
    // An empty line may have no height; the caret then takes 1.25 times the font size, 16.25 for
    // 13 points.
    const double height = line.size().height > 0 ? line.size().height : m_font->pointSize() * 1.25;
    const double x = area.origin.x - horizontalOffset() + line.caretOffset(ShownIndex(index));
    return NSMakeRect(x, area.origin.y + (area.size.height - height) / 2, 1, height);
  }
  // Paragraph by paragraph down to the index's.
  const std::u16string& text = m_text->utf16();
  index = std::min<unsigned long>(index, text.size());
  double top = area.origin.y - m_scrollOffset;
  size_t start = 0;
  while (true) {
    const size_t end = std::min(text.find(u'\n', start), text.size());
    // An index on the newline belongs to the paragraph it ends. The index is clamped to the text's
    // length, so the last paragraph always matches and the loop ends.
    if (index <= end) {
      double height = 0;
      const NSRect inParagraph = TextSystem::current().paragraphCaretRect(
          NSString(text.substr(start, end - start)), *m_font, area.size.width, m_paragraphStyle.lineSpacing,
          index - start, &height);
      return NSMakeRect(area.origin.x + inParagraph.origin.x, top + inParagraph.origin.y, 1, inParagraph.size.height);
    }
    top += ParagraphHeight(text.substr(start, end - start), area.size.width);
    start = end + 1;
  }
}

// Asks for the caret at index 0 merely to get the paragraph's height from the out parameter.
double NSTextView::ParagraphHeight(const std::u16string& paragraph, double width) const {
  double height = 0;
  TextSystem::current().paragraphCaretRect(NSString(paragraph), *m_font, width, m_paragraphStyle.lineSpacing, 0,
                                           &height);
  return height;
}

// One rectangle for a range on a single line, otherwise two or three. Selection shading and the
// underline of marked text both use them.
std::vector<NSRect> NSTextView::RangeRects(NSRange range) {
  const NSRect from = CaretRectAt(range.location);
  const NSRect to = CaretRectAt(range.location + range.length);
  // On one line: between the two carets.
  if (std::abs(from.origin.y - to.origin.y) < 0.5) return {NSMakeRect(from.origin.x, from.origin.y, to.origin.x - from.origin.x, from.size.height)};
  // Over several: the first line's rest, the whole lines between, the last line's start.
  const NSRect area = rectForDrawing(bounds());
  const double left = area.origin.x, right = area.origin.x + area.size.width;
  std::vector<NSRect> rects{NSMakeRect(from.origin.x, from.origin.y, right - from.origin.x, from.size.height)};
  const double between = to.origin.y - (from.origin.y + from.size.height);
  if (between > 0) rects.push_back(NSMakeRect(left, from.origin.y + from.size.height, area.size.width, between));
  rects.push_back(NSMakeRect(left, to.origin.y, to.origin.x - left, to.size.height));
  return rects;
}

// Must run before the text is drawn, or the shading would cover it. Without the focus no selection
// shows.
void NSTextView::DrawSelection(cairo_t* cr) {
  if (!IsFocused() || m_selected.length == 0) return;
  cairo_set_source_rgb(cr, kSelection[0], kSelection[1], kSelection[2]);
  for (const NSRect& r : RangeRects(m_selected)) cairo_rectangle(cr, r.origin.x, r.origin.y, r.size.width, r.size.height);
  cairo_fill(cr);
}

void NSTextView::DrawMarkedTextAndCaret(cairo_t* cr) {
  const auto& c = *m_textColor;
  cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha);
  if (hasMarkedText()) {
    // The composition under way: underlined where it stands, on each of its lines.
    for (const NSRect& r : RangeRects(m_marked))
      cairo_rectangle(cr, std::floor(r.origin.x), std::floor(r.origin.y + r.size.height) - 1, std::ceil(r.size.width), 1);
    cairo_fill(cr);
  }
  // A selection hides the caret, and so does a view that can be selected but not edited.
  if (IsFocused() && m_caretOn && m_selected.length == 0 && m_editable) {
    const NSRect caret = caretRect();
    cairo_rectangle(cr, caret.origin.x, caret.origin.y, caret.size.width, caret.size.height);
    cairo_fill(cr);
  }
}

void NSTextView::DrawLine(cairo_t* cr) {
  const NSRect area = rectForDrawing(bounds());
  TextLine& line = Line();
  const double x0 = area.origin.x - horizontalOffset();
  const double top = area.origin.y + (area.size.height - line.size().height) / 2;
  // Focus handed over without asking this view (a field's editor) blinks from its first drawing.
  if (IsFocused()) KeepBlinking();
  // A scrolled line starts left of the area, so it is clipped to keep it inside the field.
  cairo_save(cr);
  cairo_rectangle(cr, area.origin.x, area.origin.y, area.size.width, area.size.height);
  cairo_clip(cr);
  DrawSelection(cr);
  line.draw(cr, *m_textColor, {x0, top});
  DrawMarkedTextAndCaret(cr);
  cairo_restore(cr);
}

// The shared path of typing, deleting, pasting and composing. A refusal returns false before
// anything has changed or been announced; after that the order is began, text, selection, changed.
bool NSTextView::Replace(NSRange range, const NSAttributedString& attributed, bool marking, NSRange selectedWithin) {
  const std::u16string replacement = attributed.utf16();
  if (!m_editable) return false;
  range = ClampRange(range, m_text->length());
  auto self = shared_from_this();  // the delegate may drop the last other owner
  if (auto delegate = m_delegate.lock())
    if (!delegate->textShouldChange(*this, range, replacement)) return false;
  if (!m_editing) {
    // Set before the delegate is told, so an edit made from within that call does not announce the
    // beginning twice.
    m_editing = true;
    Notify(&NSTextDelegate::textDidBeginEditing);
  }
  m_text->replaceUTF16(range.location, range.length, replacement);  // an append costs what it adds
  // The same range must be replaced in both stores, since links and colours are looked up by the
  // text's indexes.
  m_storage.replaceCharactersInRange(range, attributed);
  m_selected = {range.location + replacement.size(), 0};
  m_marked = {m_selected.location, 0};
  if (marking) {
    // Composing "ab" at 4 with {1, 0} selected within it marks {4, 2} and puts the caret at 5.
    m_marked = {range.location, replacement.size()};
    const NSRange inside = ClampRange(selectedWithin, replacement.size());
    m_selected = {range.location + inside.location, inside.length};
  }
  m_anchor = m_selected.location;
  // Comes before the notification, so a delegate that measures or draws gets the new text and not
  // the cached line.
  Changed(range.location);
  Notify(&NSTextDelegate::textDidChange);
  return true;
}

void NSTextView::setMarkedText(const std::string& utf8, NSRange selectedWithin) {
  const std::u16string units = TextViewUTF16(utf8);
  // A composition cleared takes its marked text away and leaves the selection alone.
  if (units.empty() && !hasMarkedText()) return;
  // Each step of a composition replaces the one before it; the first replaces the selection.
  const NSRange target = hasMarkedText() ? m_marked : m_selected;
  Replace(target, NSAttributedString::fromUTF16(units), !units.empty(), selectedWithin);
}

bool NSTextView::insertText(const std::string& utf8) {
  // While composing, the final text takes the place of the marked text, and Replace clears the
  // mark.
  return Replace(hasMarkedText() ? m_marked : m_selected, TextViewUTF16(utf8));
}

// Deletes the selection, or else the whole composed character before the caret. False means there
// was nothing to delete or the edit was refused.
bool NSTextView::deleteBackward() {
  if (m_selected.length > 0) return Replace(m_selected, u"");
  if (m_selected.location == 0) return false;
  const unsigned long before = PreviousCharacter(m_selected.location);
  return Replace({before, m_selected.location - before}, u"");
}

bool NSTextView::deleteForward() {
  if (m_selected.length > 0) return Replace(m_selected, u"");
  if (m_selected.location >= m_text->length()) return false;
  const unsigned long after = NextCharacter(m_selected.location);
  return Replace({m_selected.location, after - m_selected.location}, u"");
}

bool NSTextView::resignFirstResponder() {
  if (m_blink) m_blink->invalidate();
  m_blink.reset();
  m_caretOn = true;
  setNeedsDisplay();
  if (m_fieldEditor) {
    m_marked = {m_selected.location, 0};
    // The delegate may remove the editor from its superview during the call, so the view holds
    // itself until it returns. The end is reported even if nothing was edited.
    auto self = shared_from_this();
    Notify(&NSTextDelegate::textDidEndEditing);
    m_editing = false;
  }
  return true;
}

void NSTextView::keyDown(const NSEvent& event) {
  const std::string& chars = event.characters();
  const std::string action = actionForKey(event);
  // A standard action goes up the chain from here, as the platform's key bindings send it.
  if (!action.empty() && tryToPerform(action, shared_from_this())) return;
  // An action that nobody performed still uses up the key; otherwise a delete key's own character
  // could be inserted as text.
  if (!action.empty()) return;
  const bool command = event.modifierFlags() & (NSEventModifierFlagCommand | NSEventModifierFlagControl);
  if (chars.empty() || command) return NSView::keyDown(event);
  const unsigned char first = static_cast<unsigned char>(chars[0]);
  // Other function keys (private-use characters) insert nothing.
  if (FirstCodePoint(chars) >= 0xF700 && FirstCodePoint(chars) <= 0xF8FF) return;
  // Must be tested before the next block, where the same key would end a field's editing or insert
  // a newline in the middle of a composition.
  if ((first == '\r' || first == 0x03) && hasMarkedText()) {
    unmarkText();  // Return takes the composition as it stands
    return;
  }
  if (first == '\r' || first == 0x03 || first == '\t') {
    if (m_fieldEditor) {
      // Tab moves to the edited view's next key view; otherwise editing ends and the
      // window takes the focus back.
      auto owner = std::dynamic_pointer_cast<NSView>(m_owner.lock());
      auto next = first == '\t' && owner ? owner->nextKeyView() : nullptr;
      // The next key view counts only if it is in this window; without one the focus is cleared,
      // and without a window the editor resigns by itself.
      if (auto window = this->window(); window && next && next->window() == window) window->makeFirstResponder(next);
      else if (window) window->makeFirstResponder(nullptr);
      else resignFirstResponder();
      return;
    }
    if (first == '\t') {
      insertText("\t");
      return;
    }
    insertText("\n");
    return;
  }
  if (first < 0x20) return NSView::keyDown(event);
  insertText(chars);
}

// The comma drops each method's own result: the action counts as handled even when the delegate
// refused the edit or there was nothing to do, so it does not travel further up the chain.
bool NSTextView::performAction(const std::string& action, const Id& sender) {
  if (action == "cut:") return cut(), true;
  if (action == "copy:") return copy(), true;
  if (action == "paste:") return paste(), true;
  if (action == "selectAll:") return selectAll(), true;
  if (action == "deleteBackward:") return deleteBackward(), true;
  if (action == "deleteForward:") return deleteForward(), true;
  if (action.rfind("move", 0) == 0 && PerformMove(action)) return true;
  return NSView::performAction(action, sender);
}

void NSTextView::cut() {
  if (m_secure || m_selected.length == 0) return;
  copy();
  Replace(m_selected, u"");
}

void NSTextView::copy() {
  // A secure view gives nothing to the pasteboard, and cut, which relies on this copy, stops on
  // the same test before it removes text.
  if (m_secure || m_selected.length == 0) return;
  NSPasteboard::generalPasteboard().setString(m_text->substringWithRange(m_selected)->utf8());
}

void NSTextView::paste() {
  auto text = NSPasteboard::generalPasteboard().stringForType();
  if (!text) return;
  std::string pasted = *text;
  // A field holds one line, so "a\nb" is pasted as "ab". Removing single bytes leaves UTF-8
  // intact, because its multi-byte sequences hold no byte below 0x80.
  if (m_fieldEditor) pasted.erase(std::remove_if(pasted.begin(), pasted.end(), [](char c) { return c == '\n' || c == '\r'; }),
                                  pasted.end());
  insertText(pasted);
}

NSSize NSTextView::textSize() const {
  if (m_fieldEditor) return TextSystem::current().sizeOfText(*m_text, *m_font);
  // Wraps at the frame's width, so the height depends on the current frame.
  return TextSystem::current().sizeOfWrappedText(*m_text, *m_font, frame().size.width);
}

void NSTextView::drawRect(cairo_t* cr, NSRect) {
  const NSRect area = rectForDrawing(bounds());
  if (m_fieldEditor || m_secure) return DrawLine(cr);
  // Paragraph by paragraph, each with its runs' colours, until the area is full.
  cairo_save(cr);
  cairo_rectangle(cr, area.origin.x, area.origin.y, area.size.width, area.size.height);
  cairo_clip(cr);
  if (IsFocused()) KeepBlinking();
  DrawSelection(cr);
  std::u16string paragraph;
  std::vector<TextColorRange> colors;
  double y = area.origin.y - m_scrollOffset;
  // Draws the collected paragraph and moves y down by its height. Below the area nothing more is
  // laid out, but the buffers are still emptied for the next paragraph.
  auto flush = [&] {
    if (y < area.origin.y + area.size.height)
      y += TextSystem::current().drawParagraph(cr, *NSString::fromUTF16(paragraph), *m_font, *m_textColor,
                                               {area.origin.x, y}, area.size.width, colors,
                                               m_paragraphStyle.lineSpacing);
    paragraph.clear();
    colors.clear();
  };
  // Runs and paragraphs need not end together, so pieces of several runs gather until a newline.
  // With "ab" and a red "cd\nef", the first paragraph is "abcd" with red at {2, 2} and the second
  // "ef" with red at {0, 2}.
  for (const NSTextRun& run : m_storage.runs()) {
    size_t from = 0;
    while (from <= run.text.size()) {
      const size_t end = std::min(run.text.find(u'\n', from), run.text.size());
      // The colour's start is the paragraph's length so far, so it must be recorded before the
      // piece is appended.
      if (end > from && run.attributes.foregroundColor)
        colors.push_back({paragraph.size(), end - from, run.attributes.foregroundColor});
      paragraph.append(run.text, from, end - from);
      if (end == run.text.size()) break;
      // Flushes an empty paragraph as well, which gives blank lines their height.
      flush();
      from = end + 1;
    }
  }
  if (!paragraph.empty()) flush();
  DrawMarkedTextAndCaret(cr);
  cairo_restore(cr);
}
