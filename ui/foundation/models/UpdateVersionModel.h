#pragma once
// The update service's reply, as the update prompt reads it: the check's result flag,
// whether a newer version exists and may be postponed, the prompt's texts and one place
// to fetch it. The front service offers the update only for flag 0 with a new version.
// Main thread only.
#include "platform/foundation/NSValue.h"
#include "ui/foundation/models/BLModel.h"

class UpdateVersionModel final : public BLModel {
 public:
  KQ_VALUE_OBJECT(UpdateVersionModel)
  // Fills a new model from the reply: "flag", "hasNewVersion", "optionalUpdate", "msg",
  // "newVersion", "title", "desc", and the first non-empty address of "updateUrl" (split
  // at ";", else at the full-width "；"). Missing or null values give 0, NO or "".
  static std::shared_ptr<UpdateVersionModel> initWithDic(const NSDictionary* reply);

  int32_t flag = 0;
  int8_t hasNewVersion = 0;
  int8_t optionalUpdate = 0;
  std::shared_ptr<NSMutableString> msg = NSMutableString::make();
  std::shared_ptr<NSMutableString> title = NSMutableString::make();
  std::shared_ptr<NSMutableString> version = NSMutableString::make();
  std::shared_ptr<NSMutableString> desc = NSMutableString::make();
  std::shared_ptr<NSMutableString> updateUrl = NSMutableString::make();
};
