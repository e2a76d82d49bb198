#pragma once
// The chat message input: Return (or keypad Enter) and Shift-Return go to its delegate
// instead of the text, unless an input method is composing (marked text), when the
// key is the text view's; takes the Command editing shortcuts itself.
#include <memory>

#include "platform/appkit/NSTextView.h"

class KQTextViewDelegate {
 public:
  virtual ~KQTextViewDelegate() = default;
  virtual void onEnterKeyPress() = 0;
  virtual void onShiftAndEnterKeyPress() = 0;
};

class KQTextView : public NSTextView {
 public:
  static std::shared_ptr<KQTextView> make(NSRect frame = {}) { return std::make_shared<KQTextView>(frame); }
  using NSTextView::NSTextView;
  std::shared_ptr<KQTextViewDelegate> textViewDelegate() const { return m_textViewDelegate.lock(); }
  void setTextViewDelegate(const std::shared_ptr<KQTextViewDelegate>& delegate) { m_textViewDelegate = delegate; }
  void keyDown(const NSEvent& event) override;
  bool performKeyEquivalent(const NSEvent& event) override;

 private:
  std::weak_ptr<KQTextViewDelegate> m_textViewDelegate;
};
