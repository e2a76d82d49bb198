#include "platform/appkit/NSTextView.h"

#include <algorithm>
#include <vector>

#include "platform/appkit/NSEvent.h"
#include "platform/appkit/NSPasteboard.h"
#include "platform/appkit/NSWindow.h"
#include "platform/appkit/TextSystem.h"
#include "platform/foundation/NSNotificationCenter.h"

namespace {
std::u16string TextViewUTF16(const std::string& utf8) { return NSString::from(utf8)->utf16(); }

NSRange ClampRange(NSRange r, unsigned long length) {
  const unsigned long start = std::min(r.location, length);
  return {start, std::min(r.length, length - start)};
}
}  // namespace

std::shared_ptr<NSTextView> NSTextView::make(NSRect frame) { return std::make_shared<NSTextView>(frame); }

NSTextView::NSTextView(NSRect frame)
    : NSView(frame),
      m_text(NSMutableString::make()),
      m_font(NSFont::systemFontOfSize(13)),
      m_textColor(NSColor::blackColor()) {}

void NSTextView::setString(const std::string& utf8) { setStringUTF16(TextViewUTF16(utf8)); }

void NSTextView::setStringUTF16(std::u16string text) {
  m_storage = NSAttributedString::fromUTF16(text);
  m_text->setUTF16(std::move(text));
  m_selected = {m_text->length(), 0};
  m_marked = {m_selected.location, 0};
  setNeedsDisplay();
}

void NSTextView::setSelectedRange(NSRange range) {
  m_selected = ClampRange(range, m_text->length());
  setNeedsDisplay();
}

void NSTextView::setFont(NSFontRef font) {
  if (font) m_font = std::move(font);
  setNeedsDisplay();
}

void NSTextView::setTextColor(NSColorRef color) {
  if (color) m_textColor = std::move(color);
  setNeedsDisplay();
}

void NSTextView::setDelegate(const std::shared_ptr<NSTextDelegate>& delegate) {
  m_delegate = delegate;
  m_editing = false;
}

std::shared_ptr<NSResponder> NSTextView::nextResponder() const {
  if (auto owner = m_owner.lock()) return owner;
  return NSView::nextResponder();
}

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

void NSTextView::clickedOnCharacterAtIndex(unsigned long index) {
  const NSTextAttributes attributes = m_storage.attributesAtIndex(index);
  if (attributes.link.empty()) return;
  auto self = shared_from_this();
  if (auto delegate = std::dynamic_pointer_cast<NSTextViewDelegate>(m_delegate.lock()))
    delegate->textViewClickedOnLink(*this, attributes.link, index);
}

long NSTextView::characterIndexForPoint(NSPoint point) const {
  if (m_fieldEditor || m_secure) return -1;
  const NSRect area = rectForDrawing(bounds());
  // Drawing runs down from the top: the point in those terms.
  const NSPoint down{point.x - area.origin.x, bounds().size.height - point.y + m_scrollOffset};
  const std::u16string text = m_text->utf16();
  double top = 0;
  size_t start = 0;
  while (start <= text.size()) {
    const size_t end = std::min(text.find(u'\n', start), text.size());
    double height = 0;
    const long at = TextSystem::current().paragraphIndexAtPoint(*NSString::fromUTF16(text.substr(start, end - start)),
                                                               *m_font, area.size.width, m_paragraphStyle.lineSpacing,
                                                               {down.x, down.y - top}, &height);
    if (down.y < top + height) return at < 0 ? -1 : long(start) + at;
    top += height;
    if (end == text.size()) break;
    start = end + 1;
  }
  return -1;
}

void NSTextView::mouseDown(const NSEvent& event) {
  const long at = characterIndexForPoint(convertPointFromView(event.locationInWindow(), nullptr));
  const auto index = static_cast<unsigned long>(at);
  if (at >= 0 && !m_storage.attributesAtIndex(index).link.empty()) return clickedOnCharacterAtIndex(index);
  NSView::mouseDown(event);
}

bool NSTextView::Replace(NSRange range, const NSAttributedString& attributed) {
  const std::u16string replacement = attributed.utf16();
  if (!m_editable) return false;
  range = ClampRange(range, m_text->length());
  auto self = shared_from_this();  // the delegate may drop the last other owner
  if (auto delegate = m_delegate.lock())
    if (!delegate->textShouldChange(*this, range, replacement)) return false;
  if (!m_editing) {
    m_editing = true;
    Notify(&NSTextDelegate::textDidBeginEditing);
  }
  m_text->replaceUTF16(range.location, range.length, replacement);  // an append costs what it adds
  m_storage.replaceCharactersInRange(range, attributed);
  m_selected = {range.location + replacement.size(), 0};
  m_marked = {m_selected.location, 0};
  setNeedsDisplay();
  Notify(&NSTextDelegate::textDidChange);
  return true;
}

void NSTextView::setMarkedText(const std::string& utf8, NSRange selectedWithin) {
  const NSRange target = hasMarkedText() ? m_marked : m_selected;
  const std::u16string units = TextViewUTF16(utf8);
  if (!Replace(target, units)) return;
  m_marked = {target.location, units.size()};
  const NSRange inside = ClampRange(selectedWithin, units.size());
  m_selected = {target.location + inside.location, inside.length};
}

bool NSTextView::insertText(const std::string& utf8) {
  return Replace(hasMarkedText() ? m_marked : m_selected, TextViewUTF16(utf8));
}

bool NSTextView::deleteBackward() {
  if (m_selected.length > 0) return Replace(m_selected, u"");
  if (m_selected.location == 0) return false;
  NSRange before{0, 0};
  m_text->enumerateComposedCharacterSequences([&](NSRange r) {
    if (r.location < m_selected.location) before = r;
  });
  return Replace({before.location, m_selected.location - before.location}, u"");
}

bool NSTextView::resignFirstResponder() {
  if (m_fieldEditor) {
    m_marked = {m_selected.location, 0};
    auto self = shared_from_this();
    Notify(&NSTextDelegate::textDidEndEditing);
    m_editing = false;
  }
  return true;
}

void NSTextView::keyDown(const NSEvent& event) {
  const std::string& chars = event.characters();
  const bool command = event.modifierFlags() & (NSEventModifierFlagCommand | NSEventModifierFlagControl);
  if (chars.empty() || command) return NSView::keyDown(event);
  const unsigned char first = static_cast<unsigned char>(chars[0]);
  if (first == 0x08 || first == 0x7F) {
    deleteBackward();
    return;
  }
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

bool NSTextView::performAction(const std::string& action, const Id& sender) {
  if (action == "cut:") return cut(), true;
  if (action == "copy:") return copy(), true;
  if (action == "paste:") return paste(), true;
  if (action == "selectAll:") return selectAll(), true;
  return NSView::performAction(action, sender);
}

void NSTextView::cut() {
  if (m_secure || m_selected.length == 0) return;
  copy();
  Replace(m_selected, u"");
}

void NSTextView::copy() {
  if (m_secure || m_selected.length == 0) return;
  NSPasteboard::generalPasteboard().setString(m_text->substringWithRange(m_selected)->utf8());
}

void NSTextView::paste() {
  auto text = NSPasteboard::generalPasteboard().stringForType();
  if (!text) return;
  std::string pasted = *text;
  if (m_fieldEditor) pasted.erase(std::remove_if(pasted.begin(), pasted.end(), [](char c) { return c == '\n' || c == '\r'; }),
                                  pasted.end());
  insertText(pasted);
}

NSSize NSTextView::textSize() const {
  if (m_fieldEditor) return TextSystem::current().sizeOfText(*m_text, *m_font);
  return TextSystem::current().sizeOfWrappedText(*m_text, *m_font, frame().size.width);
}

void NSTextView::drawRect(cairo_t* cr, NSRect) {
  const NSRect area = rectForDrawing(bounds());
  if (m_secure) {
    std::string bullets;
    m_text->enumerateComposedCharacterSequences([&](NSRange) { bullets += "\u2022"; });
    TextSystem::current().drawText(cr, *NSString::from(bullets), *m_font, *m_textColor, area, NSTextAlignment::kLeft);
    return;
  }
  if (m_fieldEditor) {
    TextSystem::current().drawText(cr, *m_text, *m_font, *m_textColor, area, NSTextAlignment::kLeft);
    return;
  }
  // Paragraph by paragraph, each with its runs' colours, until the area is full.
  cairo_save(cr);
  cairo_rectangle(cr, area.origin.x, area.origin.y, area.size.width, area.size.height);
  cairo_clip(cr);
  std::u16string paragraph;
  std::vector<TextColorRange> colors;
  double y = area.origin.y - m_scrollOffset;
  auto flush = [&] {
    if (y < area.origin.y + area.size.height)
      y += TextSystem::current().drawParagraph(cr, *NSString::fromUTF16(paragraph), *m_font, *m_textColor,
                                               {area.origin.x, y}, area.size.width, colors,
                                               m_paragraphStyle.lineSpacing);
    paragraph.clear();
    colors.clear();
  };
  for (const NSTextRun& run : m_storage.runs()) {
    size_t from = 0;
    while (from <= run.text.size()) {
      const size_t end = std::min(run.text.find(u'\n', from), run.text.size());
      if (end > from && run.attributes.foregroundColor)
        colors.push_back({paragraph.size(), end - from, run.attributes.foregroundColor});
      paragraph.append(run.text, from, end - from);
      if (end == run.text.size()) break;
      flush();
      from = end + 1;
    }
  }
  if (!paragraph.empty()) flush();
  cairo_restore(cr);
}
