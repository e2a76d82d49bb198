#pragma once
// A form built in code: one row per title key, the localised title on the left and a
// value view on the right (a text box, a read-only text or a pop-up button), with a
// red star before required rows. Rows are 30 high and start 40 apart when their titles
// are equally high; the value column starts 10 right of the widest title. Titles follow
// the language; values and stars are the caller's.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/NSPopUpButton.h"
#include "ui/foundation/widgets/BLMenu.h"

class BLKeyValueView : public NSView {
 public:
  enum ValueKind : int { kTextBox = 0, kText = 1, kPopUp = 2 };
  static std::shared_ptr<BLKeyValueView> make(NSRect frame = {}) { return std::make_shared<BLKeyValueView>(frame); }
  using NSView::NSView;

  std::vector<std::shared_ptr<NSView>> valueViews;
  std::map<int, int> valueViewTypeDic;   // row -> ValueKind; missing rows are text boxes
  std::vector<std::string> placeholders;  // keys, text boxes only
  std::vector<std::string> valueTexts;
  std::vector<int> requiredIndex;
  bool isColon = false;

  // Rebuilds the whole form; set the properties first.
  void createKeyValueWithTitles(const std::vector<std::string>& titles);
  double getMaxTextWidth(const std::vector<std::string>& titles) const;
  void setPopUpButton(const std::shared_ptr<NSPopUpButton>& button, const std::vector<std::string>& keys,
                      BLMenu::TapMenuItemBlock block);
  // The title labels and stars of the rows built last, in row order.
  const std::vector<std::shared_ptr<NSView>>& titleLabels() const { return m_titles; }
  const std::vector<std::shared_ptr<NSView>>& starLabels() const { return m_stars; }

 private:
  std::vector<std::shared_ptr<NSView>> m_titles, m_stars;
  std::shared_ptr<NSLayoutConstraint> m_bottom;
};
