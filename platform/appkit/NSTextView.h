#pragma once
// Editable text: the multi-line text view, and the field editor through which a window
// edits the text field in focus (one per window, see NSWindow::fieldEditor).
// It keeps a selection and the marked text of an input method's composition, inserts
// typed characters, deletes whole composed characters, and performs cut:, copy:, paste:
// and selectAll: through the general pasteboard. Every change asks the delegate first
// and tells it after; the first change of an editing session tells it that editing began.
// A field editor is one line: Return and Tab end editing instead of inserting; it
// scrolls sideways to keep the caret in sight.
// Keys: printable characters without Command or Control insert; the others stand for
// the standard actions, sent up the responder chain from the view (actionForKey):
// arrows, Home and End move the caret (with Shift they extend the selection),
// Backspace (0x08 or 0x7F) and Delete delete, Command+A, C, X and V select all, copy,
// cut and paste. A press places the caret, a drag selects. While the view is its
// window's first responder the caret blinks on the run loop's timer (kCaretBlinkMs) and
// the selection is shaded; marked text is underlined. Secure editors show bullets and
// refuse cut and copy.
// Leaves out: undo, rich text, drag and drop, word and line moves in wrapped text.
// Threads: main thread only.
#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/NSAttributedString.h"
#include "platform/appkit/NSFont.h"
#include "platform/appkit/NSView.h"
#include "platform/appkit/TextSystem.h"

class NSNotification;
class NSTextView;
class NSTimer;

// What a text view tells its delegate. The notifications' object is the text view.
class NSTextDelegate {
 public:
  virtual ~NSTextDelegate() = default;
  // Before text in `range` is replaced by `replacement`; NO refuses the edit.
  virtual bool textShouldChange(NSTextView&, NSRange /*range*/, const std::u16string& /*replacement*/) {
    return true;
  }
  virtual void textDidBeginEditing(const NSNotification&) {}
  virtual void textDidChange(const NSNotification&) {}
  virtual void textDidEndEditing(const NSNotification&) {}
};

// A text view's delegate that also hears link clicks.
class NSTextViewDelegate : public NSTextDelegate {
 public:
  // YES: handled; NO leaves the click to the view, which opens nothing.
  virtual bool textViewClickedOnLink(NSTextView&, const std::string& /*link*/, unsigned long /*charIndex*/) {
    return false;
  }
};

class NSTextView : public NSView {
 public:
  static std::shared_ptr<NSTextView> make(NSRect frame = {});
  explicit NSTextView(NSRect frame = {});

  const NSString& string() const { return *m_text; }
  std::string stringValue() const { return m_text->utf8(); }
  // Replaces the whole text without asking or telling the delegate; the caret goes to
  // the end and marked text is dropped.
  void setString(const std::string& utf8);
  void setStringUTF16(std::u16string text);

  NSRange selectedRange() const { return m_selected; }
  // Clamped to the text.
  void setSelectedRange(NSRange range);
  NSRange markedRange() const { return m_marked; }
  bool hasMarkedText() const { return m_marked.length > 0; }
  // An input method's composition replaces the marked text (or the selection) and stays
  // marked; `selectedWithin` is the caret inside it.
  void setMarkedText(const std::string& utf8, NSRange selectedWithin);
  // The composition is taken as it stands.
  void unmarkText() { m_marked = {m_selected.location, 0}; }

  // Typing: replaces the marked text or the selection; false when the delegate refused.
  bool insertText(const std::string& utf8);
  // Deletes the selection, or the composed character before the caret.
  bool deleteBackward();
  // Deletes the selection, or the composed character after the caret.
  bool deleteForward();
  // The standard action a key stands for in an editor ("moveLeft:", "deleteBackward:",
  // "selectAll:", ...); "" when the key inserts its characters or means nothing here.
  static std::string actionForKey(const NSEvent& event);

  // The caret: half of each blink period shown, and shown again by every edit or move.
  static constexpr uint32_t kCaretBlinkMs = 500;
  bool caretShown() const { return m_caretOn; }
  // Where the caret stands, in the view's drawing space (x from the left, as drawn).
  NSRect caretRect();
  // How far a field editor's line is scrolled to the left to show the caret.
  double horizontalOffset();

  bool isEditable() const { return m_editable; }
  void setEditable(bool on) { m_editable = on; }
  bool isSelectable() const { return m_selectable; }
  void setSelectable(bool on) { m_selectable = on; }
  bool isFieldEditor() const { return m_fieldEditor; }
  void setFieldEditor(bool on) { m_fieldEditor = on; }
  bool isSecure() const { return m_secure; }
  void setSecure(bool on) {
    m_secure = on;
    ++m_version;
  }
  NSFontRef font() const { return m_font; }
  void setFont(NSFontRef font);
  NSColorRef textColor() const { return m_textColor; }
  void setTextColor(NSColorRef color);

  std::shared_ptr<NSTextDelegate> delegate() const { return m_delegate.lock(); }
  void setDelegate(const std::shared_ptr<NSTextDelegate>& delegate);
  // The view a field editor stands in for: the next responder while it edits.
  void setOwner(const std::shared_ptr<NSResponder>& owner) { m_owner = owner; }
  std::shared_ptr<NSResponder> nextResponder() const override;

  bool acceptsFirstResponder() const override { return m_editable || m_selectable; }
  // A press in text that takes the keyboard places the caret, also in a window that moves
  // by its background.
  bool mouseDownCanMoveWindow() const override { return !acceptsFirstResponder(); }
  bool becomeFirstResponder() override;
  // A field editor ends the editing session: the delegate hears textDidEndEditing.
  bool resignFirstResponder() override;
  void keyDown(const NSEvent& event) override;
  bool performAction(const std::string& action, const Id& sender) override;
  void cut();
  void copy();
  void paste();
  void selectAll() { setSelectedRange({0, m_text->length()}); }
  void drawRect(cairo_t* cr, NSRect dirtyRect) override;
  // The size of the text laid out in the view's width.
  NSSize textSize() const;

  // Attributed text. Plain edits carry no attributes; setString drops them all.
  const NSAttributedString& textStorage() const { return m_storage; }
  // Replaces the range (clamped) through the delegate's check, as typing does; false
  // when the view is not editable or the delegate refused.
  bool insertText(const NSAttributedString& text, NSRange replacementRange);
  const NSParagraphStyle& defaultParagraphStyle() const { return m_paragraphStyle; }
  void setDefaultParagraphStyle(const NSParagraphStyle& style) {
    m_paragraphStyle = style;
    Changed();
  }
  bool displaysLinkToolTips() const { return m_linkToolTips; }
  void setDisplaysLinkToolTips(bool on) { m_linkToolTips = on; }
  // A click on the character at the index: a link there goes to the delegate.
  void clickedOnCharacterAtIndex(unsigned long index);
  // The character at a point of the view, -1 when there is none (multi-line views).
  long characterIndexForPoint(NSPoint point) const;
  // A press on a link goes to the delegate; elsewhere it places the caret (Shift
  // extends the selection), and a drag from there selects.
  void mouseDown(const NSEvent& event) override;
  void mouseDragged(const NSEvent& event) override;
  // The vertical offset of the text's first shown line (0: the top).
  double scrollOffset() const { return m_scrollOffset; }
  void scrollToOffset(double offset) { m_scrollOffset = offset < 0 ? 0 : offset; }
  // As a scroll view's document a multi-line view is as tall as its text, and never
  // lower than what the scroll view shows: its first line at the top, and all of it
  // within reach of the scroller. Laid out when its window draws, or when the scroll view
  // changes its size: text changed many times between two pictures is measured once.
  void clipViewBoundsDidChange() override { FitToClipView(); }
  void layout() override {
    if (m_fitFrom != kNoEdit) FitToClipView();
  }

 private:
  // Replaces `range` through the delegate's check; the caret goes after the new text.
  bool Replace(NSRange range, const std::u16string& replacement);
  // `marking`: the new text stays marked, with the selection at `selectedWithin` in it,
  // as the delegate hears of the change.
  bool Replace(NSRange range, const NSAttributedString& replacement, bool marking = false, NSRange selectedWithin = {});
  void Notify(void (NSTextDelegate::*method)(const NSNotification&));
  // Moves the caret to index, or (extending) the selection's moving end; marked text is
  // taken as it stands.
  void MoveTo(unsigned long index, bool extend);
  unsigned long MovingEnd() const;
  unsigned long PreviousCharacter(unsigned long index) const;
  unsigned long NextCharacter(unsigned long index) const;
  unsigned long LineStart(unsigned long index) const;
  unsigned long LineEnd(unsigned long index) const;
  bool PerformMove(const std::string& action);
  // The field editor's line, laid out once per text (bullets for a secure editor).
  TextLine& Line();
  unsigned long ShownIndex(unsigned long index);
  unsigned long TextIndex(unsigned long shown);
  // The text index nearest a point of the view, -1 when none.
  long IndexAtPoint(NSPoint point);
  void DrawLine(cairo_t* cr);
  // The caret before the index, in the view's drawing space (x not rounded).
  NSRect CaretRectAt(unsigned long index);
  double ParagraphHeight(const std::u16string& paragraph, double width) const;
  // The rectangles a range covers, one per run of lines: shaded when selected,
  // underlined when marked.
  std::vector<NSRect> RangeRects(NSRange range);
  // Before the text: the selection; after it: the marked text's underline and the caret.
  void DrawSelection(cairo_t* cr);
  void DrawMarkedTextAndCaret(cairo_t* cr);
  bool IsFocused() const;
  // The caret shows at once and blinks on from now.
  void RestartBlink();
  // Blinks on from now when focused and not blinking yet.
  void KeepBlinking();
  static constexpr unsigned long kNoEdit = ~0ul;
  // `editedFrom`: the first index the change touched.
  void Changed(unsigned long editedFrom = 0);
  // The height the scroll view's document takes; the laid-out height of the paragraphs
  // before the last is kept, so an edit at the end lays out only what it changed.
  void FitToClipView();

  std::shared_ptr<NSMutableString> m_text;
  NSAttributedString m_storage;  // the same text with its runs
  NSParagraphStyle m_paragraphStyle;
  bool m_linkToolTips = true;
  double m_scrollOffset = 0;
  NSRange m_selected{0, 0};
  NSRange m_marked{0, 0};
  unsigned long m_anchor = 0;  // the selection's fixed end
  bool m_caretOn = true;
  std::shared_ptr<NSTimer> m_blink;
  double m_scrollX = 0;
  uint64_t m_version = 0;  // every change of the text or its look
  struct Fit {
    bool valid = false;
    double width = 0, lineSpacing = 0;
    uint64_t generation = 0;
    const void* font = nullptr;
    double complete = 0;         // the height of the paragraphs before lastStart
    unsigned long lastStart = 0;  // where the last paragraph begins
  } m_fit;
  unsigned long m_fitFrom = kNoEdit;  // the first index changed since the last fit
  struct LineOf {
    uint64_t version = ~uint64_t(0), generation = 0;
  } m_lineOf;
  std::unique_ptr<TextLine> m_line;
  std::vector<unsigned long> m_shownAt;  // secure editors: the bullet before each index
  bool m_editable = true, m_selectable = true, m_fieldEditor = false, m_secure = false;
  bool m_editing = false;  // a change was made since the session began
  NSFontRef m_font;
  NSColorRef m_textColor;
  std::weak_ptr<NSTextDelegate> m_delegate;
  std::weak_ptr<NSResponder> m_owner;
};
using NSTextViewRef = std::shared_ptr<NSTextView>;
