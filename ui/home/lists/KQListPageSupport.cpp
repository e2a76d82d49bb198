#include "ui/home/lists/KQListPageSupport.h"

#include <unicode/unistr.h>

#include "platform/appkit/NSLayoutConstraint.h"
#include "ui/app/data/BLNetAttribute.h"
#include "ui/foundation/strings/KQCommonString.h"
#include "ui/foundation/support/ColorConversion.h"
#include "ui/foundation/support/UiServices.h"
#include "ui/foundation/widgets/BLImageView.h"
#include "ui/foundation/widgets/BLLineView.h"
#include "ui/foundation/widgets/BLTableRowView.h"
#include "ui/foundation/widgets/KQXImageButton.h"
#include "ui/foundation/widgets/ViewFrameAdditions.h"
#include "ui/foundation/windows/NSAlertAdditions.h"

namespace {

std::string ListText(const std::string& key) {
  auto text = KQCommonString::getCommonStringByKey(key);
  return text ? text->utf8() : key;
}

bool IsOnScreen(const Id& kept) {
  auto alert = ns_cast<NSAlert>(kept);
  if (!alert) return false;
  return alert->isSheetRunning() || (alert->window() && alert->window()->isVisible());
}

}  // namespace

void KQListSearchBar::build(BLTableBoxViewController& controller, const std::shared_ptr<NSTextFieldDelegate>& delegate) {
  auto header = controller.headerView();
  // A closed bar (height 0) would still draw its field over the rows.
  header->setHidden(controller.headerViewHeight() == 0);
  BLLineView::addHorizontalLineWithSuperView(header, 0);
  auto icon = BLImageView::make();
  icon->setImage(NSImage::imageNamed("btn_search_hot"));
  header->addSubview(icon);
  ConstraintMaker::make(icon, [&](ConstraintMaker& make) {
    make.left().equalTo(header).offset(4);
    make.centerY().equalTo(header);
    make.width().equalToConstant(30);
    make.height().equalToConstant(30);
  });
  clearBtn = KQXImageButton::make();
  clearBtn->setImageNameWithNormal(std::string("menu_delete"));
  clearBtn->setImageNameWithPress(std::string("menu_delete"), std::string("menu_delete"));
  clearBtn->setTarget(std::static_pointer_cast<NSResponder>(controller.shared_from_this()));
  clearBtn->setAction("cancelBtnAction:");
  header->addSubview(clearBtn);
  ConstraintMaker::make(clearBtn, [&](ConstraintMaker& make) {
    make.right().equalTo(header).offset(-10);
    make.centerY().equalTo(header);
    make.width().equalToConstant(16);
    make.height().equalToConstant(16);
  });
  textField = NSTextField::make();
  textField->cell()->setScrollable(true);
  textField->setPlaceholderString(ListText("SearchMeeting"));
  textField->setBackgroundColor(NSColor::whiteColor());
  textField->setDrawsBackground(true);
  textField->setBordered(false);
  textField->setBezeled(false);
  textField->setFont(NSFont::systemFontOfSize(14));
  textField->setDelegate(delegate);
  header->addSubview(textField);
  ConstraintMaker::make(textField, [&](ConstraintMaker& make) {
    make.left().equalTo(icon, NSLayoutAttribute::kRight).offset(4);
    make.right().equalTo(clearBtn, NSLayoutAttribute::kLeft).offset(-20);
    make.centerY().equalTo(header);
    make.height().equalToConstant(20);
  });
}

void KQListSearchBar::toggle(BLTableBoxViewController& controller) {
  if (textField) textField->setStringValue("");
  const float height = controller.headerViewHeight() == kOpenHeight ? 0 : kOpenHeight;
  controller.setHeaderViewHeight(height);
  controller.headerView()->setHidden(height == 0);
  ConstraintMaker::update(controller.headerView(), [height](ConstraintMaker& make) {
    make.height().equalToConstant(height);
  });
}

bool KQListNameMatches(const std::string& name, const std::string& text) {
  if (text.empty()) return true;
  auto folded = icu::UnicodeString::fromUTF8(name).foldCase();
  auto wanted = icu::UnicodeString::fromUTF8(text).foldCase();
  return folded.indexOf(wanted) >= 0;
}

void KQListRequestAttribute(BLNetAttribute& attribute) {
  attribute.showLoadingString = NSString::from("");
  attribute.isShowErrTips = true;
  attribute.delayShowLoadingSec = 1;
}

int KQCurrentAppStep() {
  auto* home = UiServices::homeWindow();
  return home ? home->applicationStep() : 0;
}

void KQShowListFailure(BLTableBoxViewController& controller, int64_t code, const std::string& timeOutKey,
                       const std::string& failedKey) {
  if (KQCurrentAppStep() != 2) return;
  const bool timedOut = code == -899;
  const Id& kept = timedOut ? controller.reqtimeOutAlert() : controller.reqListErrAlert();
  if (IsOnScreen(kept)) return;
  auto alert = NSAlertBLAdd::showAlertWithMessage(ListText(timedOut ? timeOutKey : failedKey));
  if (timedOut) controller.setReqtimeOutAlert(alert);
  else controller.setReqListErrAlert(alert);
}

std::shared_ptr<KQLabel> KQListLabel(const char* hexColor, double fontSize, const std::string& text) {
  auto label = KQLabel::make();
  label->setTextColor(kq_rgbByHexString(hexColor));
  label->setFont(NSFont::systemFontOfSize(fontSize));
  if (!text.empty()) label->setText(NSString::from(text));
  return label;
}

void KQListShowName(NSTextField& label, const std::shared_ptr<NSString>& name) {
  label.setStringValue(name ? name->utf8() : std::string());
}

std::shared_ptr<NSView> KQListEmptyView(const std::shared_ptr<NSView>& root, const char* image, double side,
                                        double top, const char* textKey, double gap, double fontSize) {
  auto empty = NSView::make();
  root->addSubview(empty);
  ConstraintMaker::make(empty, [&](ConstraintMaker& make) {
    make.left().equalTo(root);
    make.right().equalTo(root);
    make.top().equalTo(root);
    make.bottom().equalTo(root);
  });
  auto picture = BLImageView::make();
  picture->setImage(NSImage::imageNamed(image));
  empty->addSubview(picture);
  ConstraintMaker::make(picture, [&](ConstraintMaker& make) {
    make.centerX().equalTo(empty);
    make.top().equalTo(empty).offset(top);
    make.width().equalToConstant(side);
    make.height().equalToConstant(side);
  });
  auto label = KQListLabel("999EA3", fontSize, textKey);
  label->setAlignment(NSTextAlignment::kCenter);
  empty->addSubview(label);
  ConstraintMaker::make(label, [&](ConstraintMaker& make) {
    make.centerX().equalTo(empty);
    make.top().equalTo(picture, NSLayoutAttribute::kBottom).offset(gap);
  });
  return empty;
}

std::shared_ptr<NSString> KQInviteCodeLine(const std::shared_ptr<NSMutableString>& formattedCode) {
  return NSString::from(ListText("InvitationCode") + ": " + (formattedCode ? formattedCode->utf8() : std::string()));
}

std::shared_ptr<NSTableRowView> KQListRowView(NSTableView& table, const NSObject* owner) {
  auto rowView = std::dynamic_pointer_cast<BLTableRowView>(table.makeViewWithIdentifier("rowView", owner));
  if (!rowView) {
    rowView = BLTableRowView::create();
    rowView->setIdentifier("rowView");
    rowView->setIsBkgdBorder(false);
  }
  return rowView;
}
