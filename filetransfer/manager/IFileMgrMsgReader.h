#pragma once
// What the file-list server's replies are read into: one slot per reply, each answering
// whether it took the reply. Slot order is the declaration order.
#include <cstdint>

#include "base/wtypes.h"
#include "filetransfer/FileConvertInfo.h"
#include "filetransfer/WFileListItem.h"

class IFileMgrMsgReader {
 public:
  virtual bool OnLoginRep(uint32_t userId, uint16_t result, uint8_t right, uint8_t saveInServer) = 0;
  // addrLink: null when the reply names no server.
  virtual bool OnSendFileRep(const GUID& guid, uint16_t result, uint32_t checkCode, uint16_t appId,
                             const char* addrLink) = 0;
  virtual bool OnAddFileRep(const GUID& guid, uint16_t result) = 0;
  virtual bool OnAddFile(const WFILELISTITEM& item) = 0;
  virtual bool OnDelFileRep(const GUID& guid, uint16_t result) = 0;
  virtual bool OnDelFile(const GUID& guid) = 0;
  virtual bool OnAddDir(const WFILELISTITEM& item) = 0;
  virtual bool OnDelDir(const GUID& guid) = 0;
  virtual bool OnAddDirRep(const GUID& guid, uint16_t result) = 0;
  virtual bool OnDelDirRep(const GUID& guid, uint16_t result) = 0;
  virtual bool OnRenameRep(const GUID& guid, const wchar_t* name, uint16_t result) = 0;
  virtual bool OnMoveFileRep(const GUID& guid, const GUID& parent, uint16_t result) = 0;
  virtual bool OnConvertFile(const FileConvertInfo& info) = 0;
  virtual bool OnRecvFileRep(const GUID& guid, uint16_t result, uint32_t checkCode, uint16_t appId,
                             const char* addrLink) = 0;

 protected:
  ~IFileMgrMsgReader() = default;
};
