#pragma once
// What the board file manager tells the core about a board's files: each call names the
// board first, and the core forwards it to that board.
//
// Threads: the whiteboard's dispatcher thread; never called under the file manager's lock.
#include <cstdint>

#include "base/wtypes.h"

namespace multiwhiteboard {

class IMultiWBFileNotify {
 public:
  // A page of a download arrived at path (page indexes count from 0).
  virtual void OnGetSubFile(uint32_t boardId, const GUID& guid, int32_t index, const wchar_t* path) = 0;
  virtual void OnFileError(uint32_t boardId, const GUID& guid, bool upload) = 0;
  virtual void OnFileFinished(uint32_t boardId, const GUID& guid, bool upload) = 0;
  virtual void OnFileProgress(uint32_t boardId, const GUID& guid, bool upload, uint32_t total, uint32_t done) = 0;
  // The uploaded file may be fetched with these: announce it in the board's file list.
  // 1 when announced, 0 without the board or a session.
  virtual int32_t OnAddFileNode(uint32_t boardId, const GUID& guid, uint32_t checkCode, uint16_t appId,
                                const char* link) = 0;

 protected:
  ~IMultiWBFileNotify() = default;
};

}  // namespace multiwhiteboard
