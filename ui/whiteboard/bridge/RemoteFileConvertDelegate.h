#pragma once
// What the document converter reports, as the interface receives it from
// CRemoteFileNotifyAdaptor, in the converter's slot order. Every message comes on the
// converter's own thread.
#include <cstdint>
#include <memory>

#include "platform/foundation/NSString.h"
#include "ui/foundation/models/FileConvertInfoObj.h"

class RemoteFileConvertDelegate {
 public:
  virtual ~RemoteFileConvertDelegate() = default;
  // State 1 uploading; 0, 2, 3, 4 failed (both counts 0); 5 refused.
  virtual void OnFileUploadState(uint32_t convertId, uint32_t totalBytes, uint32_t transferedBytes, int32_t state) = 0;
  virtual void OnFileConvertState(uint32_t convertId, const std::shared_ptr<FileConvertInfoObj>& info) = 0;
  // Result 0: saved as a room file.
  virtual void OnFileSaveState(uint32_t convertId, const NSStringRef& guid, int32_t result) = 0;
};
