#pragma once
// Writes every file-channel message a client sends and reads every message a transfer
// server sends, handing each to the transfer's control or data reader. One per
// transfer; the writers may be called from any thread. 5120, 5124 and 5157 are built in
// one process-wide buffer under one process-wide lock, held until the session has
// taken or refused the message; the others are built on the caller's stack.
//
// Every writer answers ISessionManager::SendData's result unchanged (E_PENDING when the
// session's send window is full) and E_INVALIDARG for what cannot be encoded.
#include <cstdint>

#include "filetransfer/CFileMsgReaders.h"
#include "filetransfer/SubFileItem.h"
#include "gantrel/framework/frameunknown.h"

class ISessionManager;

class CFileMsgProcessor {
 public:
  CFileMsgProcessor() = default;
  CFileMsgProcessor(const CFileMsgProcessor&) = delete;
  CFileMsgProcessor& operator=(const CFileMsgProcessor&) = delete;

  // False when the session manager is null. The readers may be null (their messages
  // are then dropped).
  bool Init(ISessionManager* sessionManager, CFileControlMsgReader* controlReader, CFileDataMsgReader* dataReader);

  HRESULT WriteSendLoginReq(uint32_t userId, uint32_t checkCode, const GUID& fileGuid, uint32_t totalSize,
                            uint16_t subFileCount, const char* mainFileName, uint16_t session);
  HRESULT WriteRecvLoginReq(uint32_t userId, uint32_t checkCode, const GUID& fileGuid, uint16_t session);
  HRESULT WriteBye(uint16_t session);
  HRESULT WriteSendReq(const SubFileItem& subFile, uint16_t session);
  HRESULT WriteRecvReq(uint16_t subFileIndex, uint16_t session);
  HRESULT WriteSendStart(uint32_t channelId, uint8_t keepAlive, uint32_t channelKey, uint16_t session);
  HRESULT WriteRecvStart(uint32_t channelId, uint8_t keepAlive, uint32_t channelKey, uint16_t session);
  HRESULT WriteFileSeek(uint32_t channelId, uint32_t offset, uint16_t session);
  HRESULT WriteSendOK(uint32_t channelId, uint16_t session);
  HRESULT WriteRecvOK(uint32_t channelId, uint16_t session);
  // E_INVALIDARG for a null or empty buffer, or more than fits one message.
  HRESULT WriteFileData(uint32_t channelId, uint32_t offset, const uint8_t* data, uint32_t length, uint16_t session);

  // userValue1 and userValue2 are the session's two user values: (file id, user id) on a
  // control session. The reader's result, or false when the message was dropped (too
  // short, a length its id does not allow, an id the client does not read).
  bool ProcessMsg(uint64_t userValue1, uint64_t userValue2, const uint8_t* msg, uint32_t length, uint16_t session);

 private:
  HRESULT Send(uint16_t session, const uint8_t* data, uint32_t length);
  HRESULT WriteStart(uint16_t id, uint32_t channelId, uint8_t keepAlive, uint32_t channelKey, uint16_t session);
  HRESULT WriteChannelOnly(uint16_t id, uint32_t channelId, uint16_t session);

  ISessionManager* m_sessionManager = nullptr;
  CFileControlMsgReader* m_controlReader = nullptr;
  CFileDataMsgReader* m_dataReader = nullptr;
};
