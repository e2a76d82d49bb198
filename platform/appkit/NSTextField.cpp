/*
 * Draws a text value and edits it through the field editor borrowed from the window. Taking the
 * focus loads that editor with the field's text, font, colour and flags and makes the field its
 * delegate and owner; edits then come back through the textDid... methods, which copy the text
 * into m_text before the field's own delegate hears of them. Reading, setting, drawing and
 * resizing all branch on currentEditor, the one test of whether the field is being edited.
 * Measures are kept per text object, font and text system generation, so a changed text must be a
 * new NSString object.
 */
#include "platform/appkit/NSTextField.h"

#include "platform/appkit/NSWindow.h"
#include "platform/foundation/NSNotificationCenter.h"

// Takes the inset from both sides: bounds 100 wide at x 0 give a rectangle at x 2, 96 wide.
// cellSize adds the same amount, so a field sized to fit leaves exactly the text's width.
NSRect NSTextFieldCell::titleRectForBounds(NSRect bounds) const {
  return NSMakeRect(bounds.origin.x + NSTextField::kHorizontalInset, bounds.origin.y,
                    bounds.size.width - 2 * NSTextField::kHorizontalInset, bounds.size.height);
}

// The title rectangle comes from a virtual method that editingRectForFrame also uses by default,
// so a subclass that moves it moves the drawn text and the field editor together.
void NSTextFieldCell::drawWithFrame(cairo_t* cr, NSRect frame, NSTextField& view) {
  if (view.drawsBackground() && view.backgroundColor()) {
    const NSRect area = view.rectForDrawing(frame);
    const auto& c = *view.backgroundColor();
    cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha);
    cairo_rectangle(cr, area.origin.x, area.origin.y, area.size.width, area.size.height);
    cairo_fill(cr);
  }
  drawInteriorWithFrame(cr, titleRectForBounds(frame), view);
}

void NSTextFieldCell::drawInteriorWithFrame(cairo_t* cr, NSRect frame, NSTextField& view) {
  if (view.currentEditor()) return;  // the field editor shows the text meanwhile
  const NSRect area = view.rectForDrawing(frame);
  auto& measurer = TextSystem::current();
  // Null while the field is enabled; otherwise it overrides both the text colour and the
  // placeholder's grey below.
  const auto disabled = view.isEnabled() ? nullptr
                                          : NSColor::colorWithRGBA(NSTextField::kDisabledGrey, NSTextField::kDisabledGrey,
                                                                   NSTextField::kDisabledGrey, 1);
  if (view.string().length() == 0) {
    if (view.placeholderString().empty()) return;
    const auto grey = disabled ? disabled : NSColor::colorWithRGBA(0.6, 0.6, 0.6, 1);
    measurer.drawText(cr, *NSString::from(view.placeholderString()), *view.font(), *grey, area, view.alignment());
    return;
  }
  const NSColor& colour = disabled ? *disabled : *view.textColor();
  if (view.isSecure()) {
    std::string bullets;
    // One bullet per composed character, not per UTF-16 unit: a letter with a combining accent is
    // two units but shows one bullet, as in the secure editor.
    view.string().enumerateComposedCharacterSequences([&](NSRange) { bullets += "\u2022"; });
    measurer.drawText(cr, *NSString::from(bullets), *view.font(), colour, area, view.alignment());
    return;
  }
  // A line limit of 0, the default, counts as more than one line; the default clipping mode still
  // keeps the text on one line.
  const bool wraps = view.maximumNumberOfLines() != 1 && (view.lineBreakMode() == NSLineBreakMode::kByWordWrapping ||
                                                          view.lineBreakMode() == NSLineBreakMode::kByCharWrapping);
  if (wraps)
    view.wrappedLayout(area.size.width).draw(cr, colour, area);
  else
    measurer.drawText(cr, view.string(), *view.font(), colour, area, view.alignment());
}

std::shared_ptr<NSTextField> NSTextField::make(NSRect frame) { return std::make_shared<NSTextField>(frame); }

// Text, cell, font and text colour start non-null and their setters ignore or replace null, so
// drawing uses them unchecked. The background may be set to null and is tested instead.
NSTextField::NSTextField(NSRect frame)
    : NSView(frame),
      m_text(NSString::from("")),
      m_cell(std::make_shared<NSTextFieldCell>()),
      m_font(NSFont::systemFontOfSize(13)),
      m_textColor(NSColor::blackColor()),
      m_backgroundColor(NSColor::whiteColor()) {}

// The editor's text comes first because m_text catches up only in textDidChange or when the editor
// is detached.
const NSString& NSTextField::string() const {
  if (auto editor = currentEditor()) return editor->string();
  return *m_text;
}

// A new object replaces m_text, which makes the kept measures miss. The editor is loaded directly,
// so neither the formatter nor the delegate hears of it.
void NSTextField::setStringValue(const std::string& text) {
  m_text = NSString::from(text);
  if (auto editor = currentEditor()) editor->setStringUTF16(m_text->utf16());
  setNeedsDisplay();
}

void NSTextField::setPlaceholderString(const std::string& text) {
  m_placeholder = text;
  setNeedsDisplay();
}

void NSTextField::setCell(NSTextFieldCellRef cell) {
  if (cell) m_cell = std::move(cell);
  setNeedsDisplay();
}

void NSTextField::setFont(NSFontRef font) {
  if (font) m_font = std::move(font);
  if (auto editor = currentEditor()) editor->setFont(m_font);
  setNeedsDisplay();
}

void NSTextField::setTextColor(NSColorRef color) {
  if (color) m_textColor = std::move(color);
  setNeedsDisplay();
}

void NSTextField::setBackgroundColor(NSColorRef color) {
  m_backgroundColor = std::move(color);
  setNeedsDisplay();
}

void NSTextField::setAlignment(NSTextAlignment alignment) {
  m_alignment = alignment;
  setNeedsDisplay();
}

// The weak pointer alone proves nothing: the editor may since have been lent to another field,
// which then is its delegate.
std::shared_ptr<NSTextView> NSTextField::currentEditor() const {
  auto editor = m_editor.lock();
  if (editor && editor->delegate().get() == static_cast<const NSTextDelegate*>(this)) return editor;
  return nullptr;
}

bool NSTextField::becomeFirstResponder() {
  auto window = this->window();
  if (!window) return true;
  auto editor = window->fieldEditor();
  auto self = std::static_pointer_cast<NSTextField>(shared_from_this());
  // The editor may still sit in another view; it is taken out before it gets its new delegate and
  // owner.
  editor->removeFromSuperview();
  editor->setDelegate(self);
  editor->setOwner(self);
  editor->setEditable(m_editable);
  editor->setSelectable(m_selectable);
  editor->setSecure(isSecure());
  editor->setFont(m_font);
  editor->setTextColor(m_textColor);
  editor->setStringUTF16(m_text->utf16());
  editor->selectAll();
  editor->setFrame(m_cell->editingRectForFrame(bounds()));
  // From here currentEditor answers, since the delegate is already this field. The focus goes over
  // last, to an editor that is loaded and in place.
  m_editor = editor;
  addSubview(editor);
  window->handFocusTo(editor);
  setNeedsDisplay();
  return true;
}

void NSTextField::setEnabled(bool on) {
  if (m_enabled == on) return;
  m_enabled = on;
  // Goes through the window rather than detachFieldEditor, which would end the editing without
  // telling the delegate.
  if (!on && currentEditor())
    if (auto window = this->window()) window->makeFirstResponder(nullptr);
  setNeedsDisplay();
}

void NSTextField::mouseDown(const NSEvent& event) {
  if (!m_enabled || !m_editable) return NSView::mouseDown(event);
  auto window = this->window();
  if (!window) return;
  // Skipped while editing: taking the focus again would reload the editor and select all its text.
  if (!currentEditor()) window->makeFirstResponder(std::static_pointer_cast<NSResponder>(shared_from_this()));
  // The press places the caret where it fell, as a press on the editor itself would.
  if (auto editor = currentEditor()) editor->mouseDown(event);
}

void NSTextField::mouseDragged(const NSEvent& event) {
  if (auto editor = currentEditor()) return editor->mouseDragged(event);
  NSView::mouseDragged(event);
}

// Builds the text as it would be after the edit: "12" with range {1, 1} replaced by "34" gives
// "134" and a caret at 3. The editor has clamped the range already, which u16string::replace
// needs.
bool NSTextField::textShouldChange(NSTextView& editor, NSRange range, const std::u16string& replacement) {
  if (!m_formatter) return true;
  std::u16string proposed = editor.string().utf16();
  proposed.replace(range.location, range.length, replacement);
  const NSRange proposedSelection{range.location + replacement.size(), 0};
  return m_formatter->isPartialStringValid(NSString(std::move(proposed)), proposedSelection, editor.string(),
                                           editor.selectedRange());
}

void NSTextField::TellDelegate(void (NSTextFieldDelegate::*method)(const NSNotification&)) {
  auto delegate = m_delegate.lock();
  if (!delegate) return;
  const char* name = method == &NSTextFieldDelegate::controlTextDidBeginEditing ? "NSControlTextDidBeginEditingNotification"
                     : method == &NSTextFieldDelegate::controlTextDidChange   ? "NSControlTextDidChangeNotification"
                                                                              : "NSControlTextDidEndEditingNotification";
  const NSNotification note(name, shared_from_this(), nullptr);
  ((*delegate).*method)(note);
}

void NSTextField::textDidBeginEditing(const NSNotification&) {
  TellDelegate(&NSTextFieldDelegate::controlTextDidBeginEditing);
}

void NSTextField::textDidChange(const NSNotification&) {
  // Copied before the delegate is told, so both the field and its measures show the new text by
  // then.
  if (auto editor = currentEditor()) m_text = NSString::fromUTF16(editor->string().utf16());
  TellDelegate(&NSTextFieldDelegate::controlTextDidChange);
}

void NSTextField::textDidEndEditing(const NSNotification&) {
  // Detached first, so the delegate sees a field with its final text and no editor.
  detachFieldEditor();
  TellDelegate(&NSTextFieldDelegate::controlTextDidEndEditing);
}

void NSTextField::detachFieldEditor() {
  if (auto editor = currentEditor()) {
    // The text must be read before the delegate is cleared, because currentEditor fails from then
    // on.
    m_text = NSString::fromUTF16(editor->string().utf16());
    editor->setDelegate(nullptr);
    editor->setOwner(nullptr);
    editor->removeFromSuperview();
  }
  m_editor.reset();
  setNeedsDisplay();
}

void NSTextField::setFrame(NSRect frame) {
  NSView::setFrame(frame);
  if (auto editor = currentEditor()) editor->setFrame(m_cell->editingRectForFrame(bounds()));
}

// Compares pointers, not characters. A text 40 wide gives a cell 44 wide.
NSSize NSTextField::cellSize() const {
  if (!m_sizeOf.matches(m_text, m_font)) {
    m_textSize = TextSystem::current().sizeOfText(*m_text, *m_font);
    m_sizeOf = {m_text, m_font, TextSystem::generation()};
  }
  return {m_textSize.width + 2 * kHorizontalInset, m_textSize.height};
}

// The reference is good until a call with another text, font, width or generation replaces the
// layout.
TextLayout& NSTextField::wrappedLayout(double width) const {
  if (!m_layout || !m_layoutOf.matches(m_text, m_font) || m_layoutWidth != width) {
    m_layout = TextSystem::current().layoutWrappedText(*m_text, *m_font, width);
    m_layoutOf = {m_text, m_font, TextSystem::generation()};
    m_layoutWidth = width;
  }
  return *m_layout;
}

void NSTextField::sizeToFit() { setFrameSize(cellSize()); }

void NSTextField::drawRect(cairo_t* cr, NSRect) {
  m_cell->drawWithFrame(cr, bounds(), *this);
  if (m_cell->showsFocusRing() && currentEditor()) m_cell->drawFocusRingMaskWithFrame(cr, bounds(), *this);
}
