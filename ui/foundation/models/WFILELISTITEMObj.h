#pragma once
// A room file-list entry shaped like the file manager's record, filled by the caller of
// an upload that the room keeps. Strings start empty, as every model's do, and numbers
// zero; the numbers are wider than the record's fields, which take their low bits.
// Main thread only.
#include <cstdint>
#include <memory>

#include "ui/foundation/models/ValueObject.h"

class WFILELISTITEMObj final : public ValueObject {
 public:
  KQ_VALUE_OBJECT(WFILELISTITEMObj)
  std::shared_ptr<NSMutableString> guidFile = NSMutableString::make();    // GUID text
  std::shared_ptr<NSMutableString> guidParent = NSMutableString::make();  // GUID text; all zero: the root
  std::shared_ptr<NSMutableString> fileDisplayName = NSMutableString::make();
  std::shared_ptr<NSMutableString> fileName = NSMutableString::make();
  std::shared_ptr<NSMutableString> fileExName = NSMutableString::make();
  int64_t fileSize = 0;
  int64_t checkCode = 0;
  int64_t creatorID = 0;
  int32_t fileType = 0;
  int32_t fileWidth = 0;
  int32_t fileHeight = 0;
  int32_t subFileCount = 0;
  std::shared_ptr<NSMutableString> fileUrl = NSMutableString::make();
  int32_t fileServerAppID = 0;
  std::shared_ptr<NSMutableString> fileServerAddrLink = NSMutableString::make();
};
