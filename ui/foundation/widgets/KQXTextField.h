#pragma once
// The input box of the sign-in and join windows: a 264 x 44 background picture (the
// field's frame and leading symbol; "<name>_focus" while the input has the focus) with
// one input over its right part. Four kinds, by the maker: plain text, secure text, a
// combo box over a list of strings, and a history field whose drop-down button opens a
// panel under the field listing the caller's TagJoinMeetingRecordObj records, each
// with a delete button, above a row that clears them all.
// The record list is the caller's own array: the field removes records from it only
// after the caller's delete handler heard of them. Picks and every edit reach callBack.
// maxLength cuts edits at a composed-character boundary.
// Main thread only; the one deferred step is the combo box's report 0.1 s after its
// list closes.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/NSImageView.h"
#include "platform/appkit/NSScrollView.h"
#include "platform/appkit/NSTableView.h"
#include "ui/foundation/models/TagJoinMeetingRecordObj.h"
#include "ui/foundation/widgets/KQComboBox.h"
#include "ui/foundation/widgets/KQTextField.h"
#include "ui/foundation/widgets/KQXImageButton.h"

class KQXTextField : public NSView,
                     public NSComboBoxDataSource,
                     public NSComboBoxDelegate,
                     public NSTableViewDelegate,
                     public NSTableViewDataSource,
                     public KQXTextFieldDelegate {
 public:
  using CallBack = std::function<void(const std::string& text)>;
  using RecordList = std::shared_ptr<std::vector<std::shared_ptr<TagJoinMeetingRecordObj>>>;
  static std::shared_ptr<KQXTextField> initTextFile(const std::string& imageName, const std::string& placeholder,
                                                    CallBack callBack);
  static std::shared_ptr<KQXTextField> initSecureTextFile(const std::string& imageName,
                                                          const std::string& placeholder, CallBack callBack);
  static std::shared_ptr<KQXTextField> initComboBox(const std::string& imageName, const std::string& placeholder,
                                                    std::vector<std::string> dataSource, CallBack callBack);
  static std::shared_ptr<KQXTextField> initCustomComboBox(const std::string& imageName,
                                                          const std::string& placeholder, CallBack callBack);
  KQXTextField() : NSView(NSMakeRect(0, 0, 264, 44)) {}

  static constexpr double kPanelRowHeight = 37;  // 35-point rows and the 2-point spacing

  std::string imageName;
  std::shared_ptr<NSImageView> imageView;
  std::shared_ptr<KQTextField> textField;
  std::shared_ptr<KQSecureTextField> secureTextField;
  std::shared_ptr<KQComboBox> combox;
  std::vector<std::string> dataSource;
  CallBack callBack;
  unsigned long maxLength = ~0ul;
  std::shared_ptr<KQXImageButton> dropDownBtn;
  std::shared_ptr<NSView> dropDownView;
  std::shared_ptr<NSTableView> tableView;
  std::shared_ptr<NSScrollView> scrollView;
  std::function<void(const std::shared_ptr<TagJoinMeetingRecordObj>&)> deleteRecordHandler;
  std::function<void()> deleteAllRecordHandler;

  const RecordList& recordList() const { return m_recordList; }
  void setRecordList(RecordList list);
  unsigned long textFieldType() const { return m_textFieldType; }
  void setTextFieldType(unsigned long type);
  std::string value() const;
  void setValue(const std::string& text);
  void setTextFieldWidth(double width);
  void setTextFieldMaxLength(unsigned long length) { maxLength = length; }
  void setComboBoxWithDataSource(std::vector<std::string> items);
  void setPlaceholderString(const std::string& key, const std::shared_ptr<NSTextField>& field);
  void dropDownBtnAction();
  void dismissDropDownView() { dropDownView->removeFromSuperview(); }
  bool isDropDownOpen() const { return dropDownView->superview() != nullptr; }
  void hiddenDropDownBtn();
  unsigned long indexOfString(const std::string& text) const;

  // The combo box's items.
  long numberOfItemsInComboBox(NSComboBox&) override { return long(dataSource.size()); }
  std::string comboBoxObjectValueForItemAtIndex(NSComboBox&, long index) override;
  unsigned long comboBoxIndexOfItemWithStringValue(NSComboBox&, const std::string& text) override {
    return indexOfString(text);
  }
  void comboBoxWillDismiss(const NSNotification& note) override;
  void controlTextDidChange(const NSNotification& note) override;
  // The drop-down list.
  long numberOfRowsInTableView(NSTableView&) override;
  std::shared_ptr<NSView> tableViewViewForTableColumn(NSTableView&, const std::shared_ptr<NSTableColumn>&,
                                                      long row) override;
  std::shared_ptr<NSTableRowView> tableViewRowViewForRow(NSTableView&, long row) override;
  void tableViewSelectionDidChange(const NSNotification& note) override;
  // Focus of the inputs: the focus picture.
  bool textFieldDidBecomeFirstResponder(NSView& field) override;
  bool textFieldDidResignFirstResponder(NSView& field) override;
  bool performAction(const std::string& action, const Id& sender) override;

 private:
  enum class Kind { kPlain, kSecure, kCombo, kHistory };
  static std::shared_ptr<KQXTextField> Make(Kind kind, const std::string& imageName, const std::string& placeholder,
                                            CallBack callBack, std::vector<std::string> items);
  void setupUI(const std::string& imageName, const std::string& placeholder);
  void UpdatePanelHeight();
  void DeleteRecord(const std::shared_ptr<TagJoinMeetingRecordObj>& record);
  RecordList m_recordList;
  unsigned long m_textFieldType = 0;
};
