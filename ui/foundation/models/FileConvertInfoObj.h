#pragma once
// One report on the server's conversion of a meeting document into whiteboard pages,
// filled on the thread that delivers the core's report and read on the main thread once
// handed over. Strings start nil and numbers zero.
#include <cstdint>
#include <memory>

#include "ui/foundation/models/ValueObject.h"

class FileConvertInfoObj final : public ValueObject {
 public:
  KQ_VALUE_OBJECT(FileConvertInfoObj)
  std::shared_ptr<NSMutableString> guid;  // GUID text
  int64_t state = 0;                      // 0 waiting, 1 converting, 2 done, 4 and 5 failed
  uint32_t remainTime = 0;
  uint32_t fileSize = 0;
  uint32_t subFileCount = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  std::shared_ptr<NSMutableString> fileExtension;
  uint32_t checkCode = 0;
  uint32_t queueFiles = 0;
  uint32_t fileServerAppid = 0;
  std::shared_ptr<NSMutableString> fileUrl;
  std::shared_ptr<NSMutableString> serverAddr;
};
