#pragma once
// One condition of a local configuration-centre setting, as the user interface gives
// it: the client property's name and the value it must have.
#include "ui/foundation/models/ValueObject.h"

class FeatureConfigCondition final : public ValueObject {
 public:
  KQ_VALUE_OBJECT(FeatureConfigCondition)
  std::shared_ptr<NSMutableString> property = NSMutableString::make();
  std::shared_ptr<NSMutableString> value = NSMutableString::make();
};
