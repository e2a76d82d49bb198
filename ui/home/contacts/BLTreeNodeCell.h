#pragma once
// A row of the department list: a disclosure button 20 per level from the left (hidden
// for a department without sub-departments; on while expanded), the picture
// "contacts_organization" and the name; the row shows the current node's selected look.
// A press on the button expands or collapses the node in its list. Main thread only.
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

  void setUp() override;
  const std::shared_ptr<BLTreeNodeModel>& nodeModel() const { return m_nodeModel; }
  void setNodeModel(std::shared_ptr<BLTreeNodeModel> node);
  std::shared_ptr<BLTreeTableBoxView> treeTableBoxView() const { return m_treeTableBoxView.lock(); }
  void setTreeTableBoxView(const std::shared_ptr<BLTreeTableBoxView>& box) { m_treeTableBoxView = box; }
  const std::shared_ptr<NSButton>& disclosureButton() const { return m_button; }
  const std::shared_ptr<KQLabel>& nameLabel() const { return m_name; }
  bool performAction(const std::string& action, const Id& sender) override;

 private:
  std::shared_ptr<BLTreeNodeModel> m_nodeModel;
  std::weak_ptr<BLTreeTableBoxView> m_treeTableBoxView;
  std::shared_ptr<NSButton> m_button;
  std::shared_ptr<NSImageView> m_icon;
  std::shared_ptr<KQLabel> m_name;
};
