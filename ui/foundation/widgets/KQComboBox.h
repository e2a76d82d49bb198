#pragma once
// The editable drop-down list of the login and join forms. KQComboBoxCell draws a clear
// rounded outline, the arrow picture at the right ("img-cmb-press" while the list is
// open, else "img-cmb-normal") and the text in a band of fixed height centred in the
// box; Temp_ComboBoxDelegate tells the cell when the list opens and closes. KQComboBox
// reports the focus to its KQXTextFieldDelegate. NSComboBoxCopypast gives every combo
// box the Command editing shortcuts.
#include <memory>

#include "platform/appkit/NSComboBox.h"
#include "platform/appkit/NSImage.h"
#include "ui/foundation/widgets/KQXTextFieldDelegate.h"

class KQComboBoxCell : public NSComboBoxCell {
 public:
  KQComboBoxCell();
  NSImageRef img_Btn_Normal, img_Btn_Press;
  long int_BtnWidth = 20;
  NSColorRef color_Border;
  long int_BorderWidth = 1;
  long int_MarginLeft = 5;
  long int_EditHeight = 24;
  bool b_IsPopup() const { return m_isPopup; }
  void setB_IsPopup(bool open) { m_isPopup = open; }
  void setBorderColor(NSColorRef color) { color_Border = std::move(color); }

  // The rectangles of a cell frame: the arrow, the drawn text and the field editor.
  NSRect arrowRect(NSRect frame) const;
  NSRect titleRectForBounds(NSRect frame) const override;
  NSRect editingRectForFrame(NSRect frame) const override;
  // The arrow picture the next drawing shows.
  NSImageRef arrowImage() const { return m_isPopup ? img_Btn_Press : img_Btn_Normal; }
  void drawWithFrame(cairo_t* cr, NSRect frame, NSTextField& view) override;

 private:
  bool m_isPopup = false;
};

class Temp_ComboBoxDelegate : public NSComboBoxDelegate {
 public:
  std::weak_ptr<KQComboBoxCell> cell;
  void comboBoxWillPopUp(const NSNotification&) override;
  void comboBoxWillDismiss(const NSNotification&) override;
};

class KQComboBox : public NSComboBox {
 public:
  // As the interface file "KQComboBox" builds it: a KQComboBoxCell, and a
  // Temp_ComboBoxDelegate as the box's delegate.
  static std::shared_ptr<KQComboBox> loadFromInterface(NSRect frame = {});
  // A bare box: no pop-up tracking until a Temp_ComboBoxDelegate is attached.
  static std::shared_ptr<KQComboBox> make(NSRect frame = {});
  explicit KQComboBox(NSRect frame = {});
  std::shared_ptr<KQXTextFieldDelegate> kq_Delegate() const { return m_kqDelegate.lock(); }
  void setKq_Delegate(const std::shared_ptr<KQXTextFieldDelegate>& delegate) { m_kqDelegate = delegate; }
  std::shared_ptr<Temp_ComboBoxDelegate> delegate_Cmb;
  std::shared_ptr<KQComboBoxCell> comboCell() const { return std::dynamic_pointer_cast<KQComboBoxCell>(cell()); }
  void setBorderColor(NSColorRef color);
  bool becomeFirstResponder() override;
  bool resignFirstResponder() override;
  void textDidEndEditing(const NSNotification& note) override;

 private:
  std::weak_ptr<KQXTextFieldDelegate> m_kqDelegate;
};

// Command with x, c, v or a in any combo box goes to the first responder
// (KQEditingShortcuts.h); installed once for the process.
struct NSComboBoxCopypast {
  static void install();
};
