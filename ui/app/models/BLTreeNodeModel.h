#pragma once
// A node of the company's department tree as the home window keeps it (a cached row
// class). Archivable under its class name, children and all, so that the tree can be
// stored and read back. Main thread only.
#include <cstdint>
#include <memory>

#include "platform/foundation/NSKeyedArchiver.h"
#include "ui/foundation/models/BLDBModel.h"
#include "ui/foundation/models/ModelText.h"

class BLTreeNodeModel final : public BLDBModel, public NSCoding {
 public:
  KQ_VALUE_OBJECT(BLTreeNodeModel)
  // initWithCoder: nil when a child is not a node.
  static std::shared_ptr<BLTreeNodeModel> initWithCoder(const NSCoder& coder);
  const char* codingClassName() const override { return kClassName; }
  void encodeWithCoder(NSCoder& coder) const override;

  MutableText name = NewText();
  int64_t nodeId = 0;        // department id
  int64_t parentNodeId = 0;
  int64_t nodeLevel = 0;     // 1 for the root
  MutableList nextNodes = NewList();  // child nodes, in server order
};
