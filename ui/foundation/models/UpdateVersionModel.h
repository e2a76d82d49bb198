#pragma once
// The update service's reply, as the update prompt reads it: whether the update may be
// postponed, the prompt's title, the new version, its description and where to fetch it.
// Main thread only.
#include "ui/foundation/models/BLModel.h"

class UpdateVersionModel final : public BLModel {
 public:
  KQ_VALUE_OBJECT(UpdateVersionModel)
  int8_t optionalUpdate = 0;
  std::shared_ptr<NSMutableString> title = NSMutableString::make();
  std::shared_ptr<NSMutableString> version = NSMutableString::make();
  std::shared_ptr<NSMutableString> desc = NSMutableString::make();
  std::shared_ptr<NSMutableString> updateUrl = NSMutableString::make();
};
