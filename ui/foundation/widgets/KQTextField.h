#pragma once
// The client's single-line text input: tells its focus delegate when it takes the focus
// and when it gives it up (the end of editing counts, since the field editor rather
// than the field holds the focus meanwhile), and takes the Command editing shortcuts
// itself (KQEditingShortcuts.h). KQSecureTextField reports focus the same way.
#include <memory>

#include "platform/appkit/NSSecureTextField.h"
#include "platform/appkit/NSTextField.h"
#include "ui/foundation/widgets/KQXTextFieldDelegate.h"

class KQTextField : public NSTextField {
 public:
  static std::shared_ptr<KQTextField> make(NSRect frame = {}) { return std::make_shared<KQTextField>(frame); }
  using NSTextField::NSTextField;
  std::shared_ptr<KQXTextFieldDelegate> kq_Delegate() const { return m_kqDelegate.lock(); }
  void setKq_Delegate(const std::shared_ptr<KQXTextFieldDelegate>& delegate) { m_kqDelegate = delegate; }
  bool becomeFirstResponder() override;
  bool resignFirstResponder() override;
  void textDidEndEditing(const NSNotification& note) override;
  bool performKeyEquivalent(const NSEvent& event) override;

 private:
  std::weak_ptr<KQXTextFieldDelegate> m_kqDelegate;
};

class KQSecureTextField : public NSSecureTextField {
 public:
  static std::shared_ptr<KQSecureTextField> make(NSRect frame = {}) {
    return std::make_shared<KQSecureTextField>(frame);
  }
  using NSSecureTextField::NSSecureTextField;
  std::shared_ptr<KQXTextFieldDelegate> kq_Delegate() const { return m_kqDelegate.lock(); }
  void setKq_Delegate(const std::shared_ptr<KQXTextFieldDelegate>& delegate) { m_kqDelegate = delegate; }
  bool becomeFirstResponder() override;
  bool resignFirstResponder() override;
  void textDidEndEditing(const NSNotification& note) override;

 private:
  std::weak_ptr<KQXTextFieldDelegate> m_kqDelegate;
};
