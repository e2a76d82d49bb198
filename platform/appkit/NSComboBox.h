#pragma once
// An editable text field with a list of items to pick from: items of its own or those
// of a data source. popUp shows the list (the delegate hears comboBoxWillPopUp first),
// dismissPopUp hides it (comboBoxWillDismiss first); picking an item puts its text in
// the field, tells the delegate comboBoxSelectionDidChange and closes the list.
// A press on the arrow at its right end (kArrowWidth wide) opens or closes the list; the
// open list is drawn over the window (ComboListDrawing), and one box of the process shows
// its list at a time. Key equivalents go to the one process-wide handler when one is set
// (the client's editing shortcuts for every combo box), else as for any view.
// Leaves out: completion, the list's scrolling and row height.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/NSTextField.h"

constexpr unsigned long NSNotFound = 0x7fffffffffffffffUL;

class NSComboBox;

class NSComboBoxDataSource {
 public:
  virtual ~NSComboBoxDataSource() = default;
  virtual long numberOfItemsInComboBox(NSComboBox&) = 0;
  virtual std::string comboBoxObjectValueForItemAtIndex(NSComboBox&, long index) = 0;
  virtual unsigned long comboBoxIndexOfItemWithStringValue(NSComboBox&, const std::string&) { return NSNotFound; }
};

// A combo box's delegate is its text field delegate too.
class NSComboBoxDelegate : public NSTextFieldDelegate {
 public:
  virtual void comboBoxWillPopUp(const NSNotification&) {}
  virtual void comboBoxWillDismiss(const NSNotification&) {}
  virtual void comboBoxSelectionDidChange(const NSNotification&) {}
  // The highlighted row of the open list moved (the user goes through the list).
  virtual void comboBoxSelectionIsChanging(const NSNotification&) {}
};

// The text keeps clear of the arrow, drawn as a small triangle at the right end.
class NSComboBoxCell : public NSTextFieldCell {
 public:
  static constexpr double kArrowWidth = 20;
  NSRect titleRectForBounds(NSRect bounds) const override;
  void drawWithFrame(cairo_t* cr, NSRect frame, NSTextField& view) override;
};

class NSComboBox : public NSTextField {
 public:
  static std::shared_ptr<NSComboBox> make(NSRect frame = {});
  explicit NSComboBox(NSRect frame = {});

  std::shared_ptr<NSComboBoxDelegate> comboDelegate() const { return m_comboDelegate.lock(); }
  // Also the text field delegate.
  void setDelegate(const std::shared_ptr<NSComboBoxDelegate>& delegate);
  std::shared_ptr<NSComboBoxDataSource> dataSource() const { return m_dataSource.lock(); }
  void setDataSource(const std::shared_ptr<NSComboBoxDataSource>& source) { m_dataSource = source; }
  bool usesDataSource() const { return m_usesDataSource; }
  void setUsesDataSource(bool on) { m_usesDataSource = on; }
  void addItemWithObjectValue(const std::string& item) { m_items.push_back(item); }
  void removeAllItems() { m_items.clear(); }
  long numberOfItems();
  std::string itemObjectValueAtIndex(long index);
  // Index of the item with the text: the data source's answer, or a search of the items.
  unsigned long indexOfItemWithObjectValue(const std::string& text);
  void reloadData() { setNeedsDisplay(); }
  long indexOfSelectedItem() const { return m_selected; }
  // Puts the item's text in the field, tells the delegate and closes the list.
  void selectItemAtIndex(long index);
  // While the list is open: the row under the pointer or the arrow keys becomes the
  // selected one and the delegate hears that the selection is changing.
  void highlightItemAtIndex(long index);

  bool isPoppedUp() const { return m_poppedUp; }
  // Closes the list another box shows first.
  void popUp();
  void dismissPopUp();
  // The box whose list is open; nil when none.
  static std::shared_ptr<NSComboBox> poppedUpBox();

  static constexpr double kArrowWidth = NSComboBoxCell::kArrowWidth;
  void mouseDown(const NSEvent& event) override;

  bool performKeyEquivalent(const NSEvent& event) override;
  using KeyEquivalentHandler = std::function<bool(NSComboBox& box, const NSEvent& event)>;
  static void setKeyEquivalentHandler(KeyEquivalentHandler handler);

 private:
  void Tell(void (NSComboBoxDelegate::*method)(const NSNotification&));
  std::weak_ptr<NSComboBoxDelegate> m_comboDelegate;
  std::weak_ptr<NSComboBoxDataSource> m_dataSource;
  bool m_usesDataSource = false;
  std::vector<std::string> m_items;
  long m_selected = -1;
  bool m_poppedUp = false;
};
