#pragma once
// One option of a ballot or result row: the button that shows and toggles its mark and
// its "A.text" label, wrapped at the row width less 108 points. It keeps no mark of its
// own: a click tells the row, the ballot changes the record and reloads. Main thread only.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/appkit/NSButton.h"
#include "platform/appkit/NSTextField.h"

class VoteItemView;

class VoteItemDelegate {
 public:
  virtual ~VoteItemDelegate() = default;
  virtual void onSelectedVoteItemView(VoteItemView& view) = 0;
};

class VoteItemView final : public NSView {
 public:
  static constexpr const char* kLetters = "ABCDEFGHIJKLMNOPQRST";
  static constexpr int64_t kLetterCount = 20;
  // The "VoteCellView" nib's option template.
  static std::shared_ptr<VoteItemView> make();
  // The letter of a 0-based index; empty beyond T.
  static std::string Letter(int64_t index);

  // Set the content before the index: the label shows both.
  void setItemContent(const std::string& content) { m_itemContent = content; }
  const std::string& itemContent() const { return m_itemContent; }
  void setIndex(int64_t index);
  int64_t index() const { return m_index; }
  void setIsSelected(bool selected);
  void setIsNotSelected(bool notSelected);
  void onSelectButtonClicked(const Id& sender);
  bool performAction(const std::string& action, const Id& sender) override;

  std::shared_ptr<NSButton> selectedButton;
  std::shared_ptr<NSTextField> itemLabel;
  std::weak_ptr<VoteItemDelegate> delegate;

  using NSView::NSView;

 private:
  void SetupUI();
  std::string m_itemContent;
  int64_t m_index = 0;
};
