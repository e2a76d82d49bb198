#include "ui/app/models/BLTreeNodeModel.h"

#include "ui/foundation/models/ArchivedText.h"

KQ_PROPERTIES(BLTreeNodeModel, KQ_PROPERTY(BLTreeNodeModel, name), KQ_PROPERTY(BLTreeNodeModel, nodeId),
              KQ_PROPERTY(BLTreeNodeModel, parentNodeId), KQ_PROPERTY(BLTreeNodeModel, nodeLevel),
              KQ_PROPERTY(BLTreeNodeModel, nextNodes))

namespace {
const bool kTreeNodeCoding = NSKeyedUnarchiver::registerClass(
    BLTreeNodeModel::kClassName, [](const NSCoder& coder) -> Id { return BLTreeNodeModel::initWithCoder(coder); });
}  // namespace

std::shared_ptr<BLTreeNodeModel> BLTreeNodeModel::initWithCoder(const NSCoder& coder) {
  (void)kTreeNodeCoding;
  auto node = std::make_shared<BLTreeNodeModel>();
  if (auto text = DecodedText(coder, "name")) node->name = text;
  node->nodeId = coder.decodeIntegerForKey("nodeId");
  node->parentNodeId = coder.decodeIntegerForKey("parentNodeId");
  node->nodeLevel = coder.decodeIntegerForKey("nodeLevel");
  node->isSelectedBkgd = coder.decodeBoolForKey("isSelectedBkgd") ? 1 : 0;
  if (auto children = ns_cast<NSArray>(coder.decodeObjectForKey("nextNodes"))) {
    for (const Id& child : children->items()) {
      if (!ns_cast<BLTreeNodeModel>(child)) return nullptr;
      node->nextNodes->addObject(child);
    }
  }
  return node;
}

void BLTreeNodeModel::encodeWithCoder(NSCoder& coder) const {
  coder.encodeObject(name, "name");
  coder.encodeInteger(nodeId, "nodeId");
  coder.encodeInteger(parentNodeId, "parentNodeId");
  coder.encodeInteger(nodeLevel, "nodeLevel");
  coder.encodeBool(isSelectedBkgd != 0, "isSelectedBkgd");
  coder.encodeObject(nextNodes, "nextNodes");
}
