#pragma once
// What CFileMsgProcessor hands the messages it reads to: the transfer's control reader
// (replies on its control session) and data reader (messages on its data sessions).
// Both are implemented by the transfer and called on its own thread. Slot order is the
// declaration order.
#include <cstdint>

#include "filetransfer/SubFileItem.h"

class CFileControlMsgReader {
 public:
  virtual ~CFileControlMsgReader() = default;
  virtual bool OnBye(uint32_t userId, uint32_t fileId, uint16_t session) = 0;
  virtual bool OnSendLoginRep(uint32_t userId, uint32_t fileId, uint16_t result, const char* url,
                              uint16_t session) = 0;
  virtual bool OnRecvLoginRep(uint32_t userId, uint32_t fileId, uint32_t totalSize, uint16_t result,
                              uint16_t subFileCount, const char* url, uint16_t session) = 0;
  virtual bool OnSendRep(uint32_t userId, uint32_t fileId, uint32_t channelId, uint32_t channelKey,
                         uint16_t subFileIndex, uint16_t result, uint16_t session) = 0;
  virtual bool OnRecvRep(uint32_t userId, uint32_t fileId, uint32_t channelId, uint32_t channelKey,
                         const SubFileItem& subFile, uint16_t result, uint16_t session) = 0;
};

class CFileDataMsgReader {
 public:
  virtual ~CFileDataMsgReader() = default;
  virtual bool OnSendOK(uint32_t channelId, uint16_t session) = 0;
  virtual bool OnRecvOK(uint32_t channelId, uint16_t session) = 0;
  virtual bool OnSeek(uint32_t channelId, uint32_t offset, uint16_t session) = 0;
  virtual bool OnFileData(uint32_t channelId, uint32_t offset, const uint8_t* data, uint32_t length,
                          uint16_t session) = 0;
};
