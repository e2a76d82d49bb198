#pragma once
// A row of the department list: an arrow 20 per level from the left ("contacts_close",
// "contacts_open" while expanded; 0 wide and hidden for a department without
// sub-departments), the picture "contacts_organization" and the name; the row shows the
// current node's selected look. A click on the row flips the arrow; deselecting leaves
// it. A name that would reach the list's right edge widens the list's content (never
// narrows it), so the list scrolls sideways. Pressing the arrow itself toggles the node
// as a click on the row does. Main thread only.
#include <memory>

#include "platform/appkit/NSButton.h"
#include "platform/appkit/NSImageView.h"
#include "ui/app/models/BLTreeNodeModel.h"
#include "ui/foundation/widgets/BLLabel.h"
#include "ui/foundation/widgets/BLTableCellView.h"

class BLTreeTableBoxView;

class BLTreeNodeCell final : public BLTableCellView {
 public:
  static constexpr double kIndentPerLevel = 20;
  static constexpr double kButtonWidth = 10;
  static constexpr double kGap = 5;
  static constexpr double kIconSize = 16;
  static constexpr double kNameRightInset = 20;

  void setUp() override;
  const std::shared_ptr<BLTreeNodeModel>& nodeModel() const { return m_nodeModel; }
  void setNodeModel(std::shared_ptr<BLTreeNodeModel> node);
  // Shows the node: name, arrow state and place, the row's look, and the widening.
  void layoutUI();
  // YES flips the arrow; NO leaves it.
  void bl_setSelected(bool selected) override;
  std::shared_ptr<BLTreeTableBoxView> treeTableBoxView() const { return m_treeTableBoxView.lock(); }
  void setTreeTableBoxView(const std::shared_ptr<BLTreeTableBoxView>& box) { m_treeTableBoxView = box; }
  const std::shared_ptr<NSButton>& disclosureButton() const { return m_button; }
  const std::shared_ptr<NSImageView>& iconView() const { return m_icon; }
  const std::shared_ptr<KQLabel>& nameLabel() const { return m_name; }
  bool performAction(const std::string& action, const Id& sender) override;

 private:
  std::shared_ptr<BLTreeNodeModel> m_nodeModel;
  std::weak_ptr<BLTreeTableBoxView> m_treeTableBoxView;
  std::shared_ptr<NSButton> m_button;
  std::shared_ptr<NSImageView> m_icon;
  std::shared_ptr<KQLabel> m_name;
};
