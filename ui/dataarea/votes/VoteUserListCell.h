#pragma once
// One participant of the voter list: a check box and the name. A click on the box
// stores its state and tells the list. Made under "VoteUserListCellIdentifier" and
// reused by the list's table. Main thread only.
#include <memory>
#include <string>

#include "platform/appkit/NSButton.h"
#include "platform/appkit/NSTableView.h"
#include "platform/appkit/NSTextField.h"

class VoteUserListCell;

class VoteUserListCellDelegate {
 public:
  virtual ~VoteUserListCellDelegate() = default;
  virtual void voteUserListCellDidSelectButtonClicked(VoteUserListCell& cell, const std::shared_ptr<NSButton>& button) = 0;
};

class VoteUserListCell final : public NSTableCellView {
 public:
  static constexpr const char* kIdentifier = "VoteUserListCellIdentifier";
  static std::shared_ptr<VoteUserListCell> init();

  void setIsSelected(bool selected);
  bool isSelected() const { return m_isSelected; }
  void setName(const std::string& name);
  const std::string& name() const { return m_name; }
  void onSelectorButtonClicked(const Id& sender);
  bool performAction(const std::string& action, const Id& sender) override;

  std::shared_ptr<NSButton> selectorButton;
  std::shared_ptr<NSTextField> nameLabel;
  std::weak_ptr<VoteUserListCellDelegate> delegate;

  using NSTableCellView::NSTableCellView;

 private:
  bool m_isSelected = false;
  std::string m_name;
};
