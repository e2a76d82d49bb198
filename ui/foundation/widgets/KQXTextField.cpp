/*
 * Builds the boxed input and carries its edits, picks and record deletions to the owner's
 * callbacks. Make creates the object and then runs setupUI, which builds all three inputs and the
 * drop-down panel whatever the kind; the kind decides which input is shown, and value and setValue
 * go by that visibility. The panel counts as open exactly while it has a superview. The table
 * reads m_recordList directly and shows one extra row after the records, so a change to the list
 * must be followed by a table update, and by a height update while the panel is open.
 */
#include "ui/foundation/widgets/KQXTextField.h"

#include <algorithm>

#include "platform/appkit/NSLayoutConstraint.h"
#include "platform/appkit/NSWindow.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSRunLoop.h"
#include "ui/foundation/strings/KQCommonString.h"
#include "ui/foundation/support/BLTools.h"
#include "ui/foundation/support/ColorConversion.h"
#include "ui/foundation/support/KQObjectAdditions.h"
#include "ui/foundation/widgets/BLTableRowView.h"
#include "ui/foundation/widgets/KQDropDownCell.h"
#include "ui/foundation/widgets/TextLengthLimit.h"
#include "ui/foundation/widgets/ViewFrameAdditions.h"

namespace {
constexpr uint32_t kComboDismissDelayMs = 100;

// The owner takes both delegate roles: one brings text changes to controlTextDidChange, the other
// brings focus changes to the two first-responder methods. In a box 264 points wide the input
// spans x 46 to 254.
template <class Field>
void SetUpInput(const std::shared_ptr<Field>& field, const std::shared_ptr<KQXTextField>& owner,
                const std::string& placeholder) {
  field->cell()->setScrollable(true);
  field->setPlaceholderString(placeholder);
  field->setBackgroundColor(NSColor::whiteColor());
  field->setDrawsBackground(true);
  field->setBordered(false);
  field->setBezeled(false);
  field->cell()->setShowsFocusRing(false);
  field->setDelegate(owner);
  field->setKq_Delegate(owner);
  field->setFont(NSFont::systemFontOfSize(14));
  owner->addSubview(field);
  auto self = std::static_pointer_cast<NSView>(owner);
  ConstraintMaker::make(field, [&](ConstraintMaker& make) {
    make.left().equalTo(self).offset(46);
    make.centerY().equalTo(self);
    make.right().equalTo(self).offset(-10);
  });
}
}  // namespace

// One input is visible on return: kPlain and kHistory share textField, and kHistory also shows the
// drop-down button, even before any list is set. setupUI runs after make_shared because it calls
// shared_from_this, which needs an owning shared_ptr. The keyed placeholder is set up for the
// visible input alone.
std::shared_ptr<KQXTextField> KQXTextField::Make(Kind kind, const std::string& imageName,
                                                 const std::string& placeholder, CallBack callBack,
                                                 std::vector<std::string> items) {
  auto field = std::make_shared<KQXTextField>();
  field->setupUI(imageName, placeholder);
  field->imageName = imageName;
  field->textField->setHidden(kind == Kind::kSecure || kind == Kind::kCombo);
  field->secureTextField->setHidden(kind != Kind::kSecure);
  field->combox->setHidden(kind != Kind::kCombo);
  if (kind == Kind::kCombo) field->dataSource = std::move(items);
  if (kind == Kind::kHistory) field->dropDownBtn->setHidden(false);
  field->callBack = std::move(callBack);
  const std::shared_ptr<NSTextField> visible = kind == Kind::kSecure  ? std::shared_ptr<NSTextField>(field->secureTextField)
                                               : kind == Kind::kCombo ? std::shared_ptr<NSTextField>(field->combox)
                                                                      : std::shared_ptr<NSTextField>(field->textField);
  field->setPlaceholderString(placeholder, visible);
  return field;
}

std::shared_ptr<KQXTextField> KQXTextField::initTextFile(const std::string& imageName, const std::string& placeholder,
                                                         CallBack callBack) {
  return Make(Kind::kPlain, imageName, placeholder, std::move(callBack), {});
}

std::shared_ptr<KQXTextField> KQXTextField::initSecureTextFile(const std::string& imageName,
                                                               const std::string& placeholder, CallBack callBack) {
  return Make(Kind::kSecure, imageName, placeholder, std::move(callBack), {});
}

std::shared_ptr<KQXTextField> KQXTextField::initComboBox(const std::string& imageName, const std::string& placeholder,
                                                         std::vector<std::string> items, CallBack callBack) {
  return Make(Kind::kCombo, imageName, placeholder, std::move(callBack), std::move(items));
}

std::shared_ptr<KQXTextField> KQXTextField::initCustomComboBox(const std::string& imageName,
                                                               const std::string& placeholder, CallBack callBack) {
  return Make(Kind::kHistory, imageName, placeholder, std::move(callBack), {});
}

void KQXTextField::setupUI(const std::string& name, const std::string& placeholder) {
  auto self = std::static_pointer_cast<KQXTextField>(shared_from_this());
  auto selfView = std::static_pointer_cast<NSView>(self);
  setBl_backgroundColor(*this, NSColor::whiteColor());
  layer().masksToBounds = false;
  setFrame(NSMakeRect(0, 0, 264, 44));
  maxLength = ~0ul;

  imageView = NSImageView::make();
  imageView->setImage(NSImage::imageNamed(name));
  addSubview(imageView);
  ConstraintMaker::make(imageView, [&](ConstraintMaker& make) {
    make.left().equalTo(selfView);
    make.right().equalTo(selfView);
    make.top().equalTo(selfView);
    make.bottom().equalTo(selfView);
  });

  textField = KQTextField::make();
  SetUpInput(textField, self, placeholder);
  secureTextField = KQSecureTextField::make();
  SetUpInput(secureTextField, self, placeholder);

  combox = KQComboBox::loadFromInterface(NSMakeRect(42, 0, 222, 42));
  combox->setPlaceholderString(placeholder);
  combox->setKq_Delegate(self);
  combox->setDelegate(self);
  combox->setDataSource(self);
  combox->setUsesDataSource(true);
  addSubview(combox);
  ConstraintMaker::make(combox, [&](ConstraintMaker& make) {
    make.left().equalTo(selfView).offset(40);
    make.centerY().equalTo(selfView);
    make.right().equalTo(selfView).offset(-10);
    make.height().equalTo(selfView);
  });

  dropDownBtn = KQXImageButton::make("", std::string("img-cmb-normal"));
  dropDownBtn->setHidden(true);
  dropDownBtn->setTarget(self);
  // performAction compares against this string, so the two must change together.
  dropDownBtn->setAction("dropDownBtnAction");
  addSubview(dropDownBtn);
  // Tied to textField and not to the box, so the button follows when setTextFieldWidth moves the
  // right edge. Its 50 points stand 3 points over the 44-point box above and below.
  ConstraintMaker::make(dropDownBtn, [&](ConstraintMaker& make) {
    make.centerY().equalTo(textField);
    make.right().equalTo(textField);
    make.width().equalToConstant(20);
    make.height().equalToConstant(50);
  });

  // Built but left unattached: dropDownBtnAction adds the panel to the field's parent, and having
  // no superview means closed.
  dropDownView = NSView::make();
  setBl_backgroundColor(*dropDownView, NSColor::whiteColor());
  dropDownView->layer().borderWidth = 1;
  dropDownView->layer().borderColor = kq_rgbByHexString("C9CDD2");
  dropDownView->layer().cornerRadius = 4;
  dropDownView->layer().masksToBounds = true;

  tableView = NSTableView::make();
  tableView->headerView()->setFrameSize({0, 0});
  // kPanelRowHeight is this height plus the row spacing; change both together, or the panel's
  // height no longer matches its rows.
  tableView->setRowHeight(35);
  tableView->setDelegate(self);
  tableView->setDataSource(self);
  tableView->addTableColumn(NSTableColumn::make("KQXTextFieldColumn"));

  scrollView = NSScrollView::make();
  scrollView->setAutohidesScrollers(true);
  scrollView->setDocumentView(tableView);
  scrollView->setWantsLayer(true);
  scrollView->layer().cornerRadius = 4;
  scrollView->layer().masksToBounds = true;
  dropDownView->addSubview(scrollView);
  ConstraintMaker::make(scrollView, [&](ConstraintMaker& make) {
    make.left().equalTo(dropDownView);
    make.right().equalTo(dropDownView);
    make.top().equalTo(dropDownView);
    make.bottom().equalTo(dropDownView);
  });
}

// Hands over a step that looks the text up by key when it runs. The input is held weakly, so the
// step does not keep it alive and does nothing once it is gone. A key without a text empties the
// placeholder; a null input or an invalid key sets up nothing.
void KQXTextField::setPlaceholderString(const std::string& key, const std::shared_ptr<NSTextField>& field) {
  if (!field || !BLTools::isValidString(NSString::from(key))) return;
  std::weak_ptr<NSTextField> weak = field;
  kq_setupText(shared_from_this(), [weak, key](const NSNotification*) {
    auto held = weak.lock();
    if (!held) return;
    auto text = KQCommonString::getCommonStringByKey(key);
    held->setPlaceholderString(text ? text->utf8() : "");
  });
}

// The first visible input answers, in this fixed order; with all three hidden the result is empty.
std::string KQXTextField::value() const {
  if (!textField->isHidden()) return textField->stringValue();
  if (!combox->isHidden()) return combox->stringValue();
  if (!secureTextField->isHidden()) return secureTextField->stringValue();
  return "";
}

void KQXTextField::setValue(const std::string& text) {
  if (!textField->isHidden()) textField->setStringValue(text);
  if (!combox->isHidden()) combox->setStringValue(text);
  if (!secureTextField->isHidden()) secureTextField->setStringValue(text);
}

void KQXTextField::setTextFieldWidth(double width) {
  auto self = std::static_pointer_cast<NSView>(shared_from_this());
  // Remaking drops the right-edge constraint from SetUpInput, which would conflict with a fixed
  // width. A width of 150 puts the input at x 46 to 196.
  ConstraintMaker::remake(textField, [&](ConstraintMaker& make) {
    make.centerY().equalTo(self);
    make.left().equalTo(self).offset(46);
    make.width().equalToConstant(width);
  });
}

void KQXTextField::setComboBoxWithDataSource(std::vector<std::string> items) {
  dataSource = std::move(items);
  combox->reloadData();
}

unsigned long KQXTextField::indexOfString(const std::string& text) const {
  auto it = std::find(dataSource.begin(), dataSource.end(), text);
  // Among duplicates the first match wins.
  return it == dataSource.end() ? NSNotFound : static_cast<unsigned long>(it - dataSource.begin());
}

std::string KQXTextField::comboBoxObjectValueForItemAtIndex(NSComboBox&, long index) {
  // An index out of range, -1 included, gives an empty string instead of a read outside the
  // vector.
  return index >= 0 && size_t(index) < dataSource.size() ? dataSource[size_t(index)] : "";
}

void KQXTextField::setRecordList(RecordList list) {
  m_recordList = std::move(list);
  // For a null or empty list this also clears the typed text and closes the panel, so the height
  // step below then has nothing to do.
  hiddenDropDownBtn();
  if (isDropDownOpen()) UpdatePanelHeight();
  tableView->reloadData();
}

void KQXTextField::setTextFieldType(unsigned long type) {
  m_textFieldType = type;
  tableView->reloadData();
}

void KQXTextField::UpdatePanelHeight() {
  // One row more than there are records, for the clear-all row: 3 records make 4 rows and 148
  // points. A null list counts as empty.
  const double rows = double((m_recordList ? m_recordList->size() : 0) + 1);
  ConstraintMaker::update(dropDownView, [&](ConstraintMaker& make) { make.height().equalToConstant(kPanelRowHeight * rows); });
  // The panel is a sibling of the field, so layout has to start at their parent.
  if (auto parent = dropDownView->superview()) parent->layoutSubtreeIfNeeded();
}

void KQXTextField::dropDownBtnAction() {
  // A press while the panel is open just closes it and leaves the focus alone.
  if (isDropDownOpen()) return dismissDropDownView();
  if (auto window = this->window())
    window->makeFirstResponder(textField);
  else
    textField->becomeFirstResponder();
  auto parent = superview();
  if (!parent) return;
  // The panel hangs below the box, outside its frame, so it goes into the parent and not into the
  // field.
  parent->addSubview(dropDownView);
  // Only the panel's own placing is replaced: the scroll view's edges inside it stay.
  auto self = std::static_pointer_cast<NSView>(shared_from_this());
  // Counted again at each opening, because setRecordList adjusts the height only while the panel
  // is open.
  const double rows = double((m_recordList ? m_recordList->size() : 0) + 1);
  ConstraintMaker::remake(dropDownView, [&](ConstraintMaker& make) {
    make.left().equalTo(self);
    make.width().equalTo(self);
    make.top().equalTo(self, NSLayoutAttribute::kBottom);
    make.height().equalToConstant(kPanelRowHeight * rows);
  });
  parent->layoutSubtreeIfNeeded();
  tableView->reloadData();
}

// Shows the button when there are records and hides it otherwise. An empty list has two more
// effects a caller must expect: the typed text is wiped and the panel closes. With records
// present, text and panel stay as they are.
void KQXTextField::hiddenDropDownBtn() {
  const bool empty = !m_recordList || m_recordList->empty();
  dropDownBtn->setHidden(empty);
  if (!empty) return;
  textField->setStringValue("");
  dismissDropDownView();
}

long KQXTextField::numberOfRowsInTableView(NSTableView&) {
  return long(m_recordList ? m_recordList->size() : 0) + 1;
}

std::shared_ptr<NSView> KQXTextField::tableViewViewForTableColumn(NSTableView& table,
                                                                  const std::shared_ptr<NSTableColumn>&, long row) {
  // Cells are reused, so the type has to be set on every pass: a former clear-all cell may come
  // back for a record.
  auto cell = std::dynamic_pointer_cast<KQDropDownCell>(table.makeViewWithIdentifier("KQXTextFieldCell", nullptr));
  if (!cell) {
    cell = KQDropDownCell::make();
    cell->setIdentifier("KQXTextFieldCell");
  }
  const size_t count = m_recordList ? m_recordList->size() : 0;
  if (row >= 0 && size_t(row) < count) {
    cell->setType(0);
    cell->setModel((*m_recordList)[size_t(row)]);
    // The field holds the table and the table holds its cells, so a strong capture here would form
    // a cycle.
    std::weak_ptr<KQXTextField> weak = std::static_pointer_cast<KQXTextField>(shared_from_this());
    cell->deleteAction = [weak](const std::shared_ptr<TagJoinMeetingRecordObj>& record) {
      if (auto self = weak.lock()) self->DeleteRecord(record);
    };
  } else {
    cell->setType(1);
  }
  // Just types 0 and 1 are passed on; with another value the cell keeps the setting it has.
  if (m_textFieldType == 0 || m_textFieldType == 1) cell->setCellType(m_textFieldType);
  return cell;
}

std::shared_ptr<NSTableRowView> KQXTextField::tableViewRowViewForRow(NSTableView& table, long) {
  auto row = std::dynamic_pointer_cast<NSTableRowView>(table.makeViewWithIdentifier("rowView", this));
  if (row) return row;
  auto made = BLTableRowView::create();
  made->setIdentifier("rowView");
  return made;
}

void KQXTextField::DeleteRecord(const std::shared_ptr<TagJoinMeetingRecordObj>& record) {
  // Without a delete handler the record stays, since the owner must hear of a removal first.
  if (!deleteRecordHandler || !m_recordList || !record) return;
  auto self = shared_from_this();  // the handler may drop the caller's hold
  deleteRecordHandler(record);
  // Searched only now because the handler may have changed the list and moved the record. Shared
  // pointers are compared, so this finds that very object, not another with equal contents.
  auto it = std::find(m_recordList->begin(), m_recordList->end(), record);
  if (it == m_recordList->end()) return;  // the handler took it out itself
  const long row = long(it - m_recordList->begin());
  // Erased before the table is told, so numberOfRowsInTableView already gives the new count:
  // deleting one of 3 records takes the table from 4 rows to 3.
  m_recordList->erase(it);
  tableView->removeRowsAtIndexes({row}, NSTableViewAnimationSlideDown);
  if (isDropDownOpen()) UpdatePanelHeight();
  // After the last record this hides the button, clears the text and closes the panel.
  hiddenDropDownBtn();
}

void KQXTextField::tableViewSelectionDidChange(const NSNotification&) {
  // No selection is -1, which turns into the largest unsigned value and reaches the last branch.
  // With 3 records, rows 0 to 2 are picks and row 3 clears all.
  const unsigned long selected = static_cast<unsigned long>(tableView->selectedRow());
  const size_t count = m_recordList ? m_recordList->size() : 0;
  if (selected < count) {
    // Copied out first, because callBack may replace or empty the list.
    const std::string picked = (*m_recordList)[selected]->joinValue->utf8();
    // Deselecting lets the same row be picked again next time; a notification it causes finds no
    // selection and returns early.
    tableView->deselectAll();
    if (callBack) callBack(picked);
  } else if (selected == count) {
    // Without this handler the records stay and the click merely closes the panel.
    if (deleteAllRecordHandler) {
      deleteAllRecordHandler();
      if (m_recordList) m_recordList->clear();
      tableView->reloadData();
    }
    tableView->deselectAll();
    hiddenDropDownBtn();
  } else {
    return;  // the selection was cleared
  }
  dismissDropDownView();
}

void KQXTextField::controlTextDidChange(const NSNotification& note) {
  auto input = std::dynamic_pointer_cast<NSTextField>(note.object());
  if (!input) return;
  // The cut comes before the report, so callBack sees the shortened text. With maxLength 4, "abc"
  // plus a two-unit emoji has 5 units and becomes "abc"; the default limit of ~0ul cuts nothing.
  if (input->string().length() > maxLength)
    input->setStringValue(NSString::fromUTF16(kq_textCutToLength(input->string(), maxLength))->utf8());
  if (callBack) callBack(input->stringValue());
}

void KQXTextField::comboBoxWillDismiss(const NSNotification&) {
  // The notification comes before the list has closed, when the text may still be the earlier one,
  // so the value is read after the delay. The weak pointer lets the field go away meanwhile; then
  // nothing is reported.
  std::weak_ptr<KQXTextField> weak = std::static_pointer_cast<KQXTextField>(shared_from_this());
  NSRunLoop::postAfter(kComboDismissDelayMs, [weak] {
    auto self = weak.lock();
    if (self && self->callBack) self->callBack(self->combox->stringValue());
  });
}

bool KQXTextField::textFieldDidBecomeFirstResponder(NSView&) {
  // A base name "box" selects "box_focus"; imageName must therefore stay without the suffix, or
  // losing the focus would not restore the plain picture.
  imageView->setImage(NSImage::imageNamed(imageName + "_focus"));
  return true;
}

bool KQXTextField::textFieldDidResignFirstResponder(NSView&) {
  imageView->setImage(NSImage::imageNamed(imageName));
  return true;
}

bool KQXTextField::performAction(const std::string& action, const Id& sender) {
  if (action == "dropDownBtnAction") return dropDownBtnAction(), true;
  return NSView::performAction(action, sender);
}
