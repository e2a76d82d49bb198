#pragma once
// What the document converter reports to the user interface, which implements it. Slot
// order is the declaration order; it has no IUnknown slots.
//
// Threads: every call comes on the converter's own dispatcher thread.
#include <cstdint>

#include "base/wtypes.h"
#include "filetransfer/FileConvertInfo.h"

class IRemoteFileConvertNotify {
 public:
  // State 1: uploading; 0, 2, 3, 4: the upload failed with the room file manager's
  // reason; 5: the path was too long.
  virtual void OnFileUploadState(uint32_t convertId, uint32_t total, uint32_t sent, int32_t state) = 0;
  // The server's conversion state; ConvertStatus 2 means converted.
  virtual void OnFileConvertState(uint32_t convertId, const FileConvertInfo* info) = 0;
  // 0: stored in the room's file list; 1: storing failed.
  virtual void OnFileSaveState(uint32_t convertId, const GUID* fileGuid, int32_t result) = 0;

 protected:
  ~IRemoteFileConvertNotify() = default;
};
