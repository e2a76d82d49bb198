/*
 * Builds the form's rows from the public properties in a single pass. createKeyValueWithTitles()
 * clears the previous rows, measures the widest title to place the value column, then hangs each
 * title below the one before and aligns its value view to it. Properties changed afterwards need
 * another build to show, except isColon, which the title blocks read whenever they run. The form
 * should already be in its superview, because the constraint that ties its bottom to the last row
 * is added there.
 */
#include "ui/foundation/widgets/BLKeyValueView.h"

#include <algorithm>

#include "platform/appkit/NSLayoutConstraint.h"
#include "ui/foundation/strings/KQCommonString.h"
#include "ui/foundation/support/BLTools.h"
#include "ui/foundation/support/ColorConversion.h"
#include "ui/foundation/support/KQObjectAdditions.h"
#include "ui/foundation/widgets/BLLabel.h"
#include "ui/foundation/widgets/BLTextField.h"
#include "ui/foundation/widgets/ViewFrameAdditions.h"

namespace {
constexpr double kRowHeight = 30;
constexpr double kRowGap = 10;
constexpr double kValueGap = 10;
constexpr double kRequiredIndent = 10;

std::string LocalisedTitle(const std::string& key) {
  // A key without a string shows as the key itself, both on screen and in the width measurement.
  auto text = KQCommonString::getCommonStringByKey(key);
  return text ? text->utf8() : key;
}
}  // namespace

double BLKeyValueView::getMaxTextWidth(const std::vector<std::string>& titles) const {
  if (titles.empty()) return 0;
  double widest = 0;
  const auto font = NSFont::systemFontOfSize(12);
  for (const auto& key : titles) widest = std::max(widest, BLTools::getSizeWithText(LocalisedTitle(key), font).width);
  // The colon is allowed for with a flat 3 points: titles 40 and 65 wide give 68, and the value
  // column then starts at 78.
  return widest + (isColon ? 3 : 0);
}

void BLKeyValueView::setPopUpButton(const std::shared_ptr<NSPopUpButton>& button, const std::vector<std::string>& keys,
                                    BLMenu::TapMenuItemBlock block) {
  if (!button) return;
  auto menu = BLMenu::make();
  menu->setItmes(keys, std::move(block));
  button->setMenu(menu);
}

void BLKeyValueView::createKeyValueWithTitles(const std::vector<std::string>& titles) {
  bl_removeAllSubView(*this);
  valueViews.clear();
  m_titles.clear();
  m_stars.clear();
  // The old bottom constraint sits on the superview and names a value view of the previous build,
  // so it is taken off before new rows exist.
  if (m_bottom) {
    if (auto parent = superview()) parent->removeConstraint(m_bottom.get());
    m_bottom.reset();
  }
  auto self = std::static_pointer_cast<NSView>(shared_from_this());
  std::weak_ptr<BLKeyValueView> weakSelf = std::static_pointer_cast<BLKeyValueView>(self);
  const double w = getMaxTextWidth(titles);
  const double indent = requiredIndex.empty() ? 0 : kRequiredIndent;
  std::shared_ptr<BLLabel> previous;
  for (size_t i = 0; i < titles.size(); ++i) {
    auto title = BLLabel::make();
    std::weak_ptr<BLLabel> weakTitle = title;
    const std::string key = titles[i];
    // The block is set up on the form rather than on the label, so it can outlast a label. It
    // holds both weakly and does nothing once either has gone.
    kq_setupText(self, [weakSelf, weakTitle, key](const NSNotification*) {
      auto form = weakSelf.lock();
      auto label = weakTitle.lock();
      if (!form || !label) return;
      const std::string text = LocalisedTitle(key);
      label->setStringValue(form->isColon ? text + ":" : text);
    });
    addSubview(title);
    m_titles.push_back(title);

    const auto kindIt = valueViewTypeDic.find(int(i));
    // A row without an entry is a text box, and so is one with an unknown kind, since the last
    // branch below takes whatever is neither pop-up nor text.
    const int kind = kindIt == valueViewTypeDic.end() ? kTextBox : kindIt->second;
    // Placeholders and values may be shorter than the titles; rows past their end get empty
    // strings.
    const std::string placeholder = i < placeholders.size() ? placeholders[i] : "";
    const std::string value = i < valueTexts.size() ? valueTexts[i] : "";
    std::shared_ptr<NSView> valueView;
    if (kind == kPopUp) {
      auto popUp = NSPopUpButton::make();
      popUp->setPreferredEdge(2);
      popUp->setStringValue(value);
      valueView = popUp;
    } else if (kind == kText) {
      auto label = BLLabel::make();
      label->setStringValue(value);
      valueView = label;
    } else {
      auto box = BLTextFieldBoxView::make();
      box->setPlaceholderString(placeholder);
      box->setStringValue(value);
      valueView = box;
    }
    addSubview(valueView);
    valueViews.push_back(valueView);

    // n is the margin that centres a title in its row. A title 16 high gives 7: it spans 7 to 23
    // and its box starts at 0. The next title starts at 23 + 14 + 10 = 47, so its box starts at
    // 40.
    const double n = (kRowHeight - title->stringSize().height) / 2;
    ConstraintMaker::make(title, [&](ConstraintMaker& make) {
      make.left().equalTo(self).offset(indent);
      if (previous)
        make.top().equalTo(previous, NSLayoutAttribute::kBottom).offset(2 * n + kRowGap);
      else
        make.top().equalTo(self).offset(n);
      make.width().greaterThanOrEqualToConstant(1);
      make.height().greaterThanOrEqualToConstant(1);
    });
    // Row numbers start at 0. A number listed twice still gives one star, and one beyond the last
    // row gives none.
    if (std::find(requiredIndex.begin(), requiredIndex.end(), int(i)) != requiredIndex.end()) {
      auto star = BLLabel::make();
      star->setStringValue("*");
      star->setTextColor(hexStringToColor("f77376"));
      addSubview(star);
      m_stars.push_back(star);
      ConstraintMaker::make(star, [&](ConstraintMaker& make) {
        make.left().equalTo(self);
        make.centerY().equalTo(title).offset(2);
        make.width().greaterThanOrEqualToConstant(1);
        make.height().greaterThanOrEqualToConstant(1);
      });
    }
    ConstraintMaker::make(valueView, [&](ConstraintMaker& make) {
      make.left().equalTo(self).offset(w + kValueGap);
      // Plain text lines up with the title's top and keeps its own height, so it returns before
      // the fixed row height and the shift by n are applied.
      if (kind == kText) {
        make.top().equalTo(title);
        make.right().lessThanOrEqualTo(self);
        make.height().greaterThanOrEqualToConstant(1);
        return;
      }
      make.top().equalTo(title).offset(-n);
      make.height().equalToConstant(kRowHeight);
      if (kind == kPopUp)
        make.width().equalTo(self).multipliedBy(0.3);
      else
        make.right().equalTo(self);
    });
    previous = title;
  }
  // Without titles there is no last value view, and back() on an empty vector is undefined.
  if (valueViews.empty()) return;
  // A form built outside a superview gets no bottom constraint, so its height does not follow its
  // rows until it is built again inside one.
  if (auto parent = superview()) {
    m_bottom = std::make_shared<NSLayoutConstraint>(self, NSLayoutAttribute::kBottom, NSLayoutRelation::kEqual,
                                                    valueViews.back(), NSLayoutAttribute::kBottom, 1, 0);
    parent->addConstraint(m_bottom);
  }
}
