#pragma once
// A department row of the outline: the picture "contacts_organization" and the name.
// Main thread only.
#include <memory>

#include "platform/appkit/NSImageView.h"
#include "ui/app/models/BLTreeNodeModel.h"
#include "ui/foundation/widgets/BLLabel.h"
#include "ui/foundation/widgets/BLTableCellView.h"

class KQContactsCellView final : public BLTableCellView {
 public:
  void setUp() override;
  const std::shared_ptr<BLTreeNodeModel>& nodeModel() const { return m_nodeModel; }
  void setNodeModel(std::shared_ptr<BLTreeNodeModel> node);
  const std::shared_ptr<NSImageView>& iconView() const { return m_icon; }
  const std::shared_ptr<KQLabel>& nameLabel() const { return m_name; }

 private:
  std::shared_ptr<BLTreeNodeModel> m_nodeModel;
  std::shared_ptr<NSImageView> m_icon;
  std::shared_ptr<KQLabel> m_name;
};
