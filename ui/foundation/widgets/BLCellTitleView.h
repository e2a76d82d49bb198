#pragma once
// The column-title bar of the lists: a select-all check button 40 points wide at the
// left, then one button per title key, each a third of the bar less 13 points wide and
// each followed by a vertical line, with lines along the bar's top and bottom. The
// titles re-text themselves after every language change. Main thread only.
#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/NSView.h"

class BLButton;
class BLSelecteButton;

class BLCellTitleView final : public NSView {
 public:
  static std::shared_ptr<BLCellTitleView> make();
  using NSView::NSView;

  const std::vector<std::string>& titles() const { return m_titles; }
  // Keys of the string table; the bar gains a button per key.
  void setTitles(const std::vector<std::string>& titles);
  std::shared_ptr<BLSelecteButton> selectedBtn();
  const std::vector<std::shared_ptr<BLButton>>& titleButtons() const { return m_titleButtons; }

 private:
  std::vector<std::string> m_titles;
  std::shared_ptr<BLSelecteButton> m_selectedBtn;
  std::vector<std::shared_ptr<BLButton>> m_titleButtons;
};
