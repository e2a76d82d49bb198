#pragma once
// Writes every request of the file-list protocol and reads every reply into an
// IFileMgrMsgReader. A command is a <cmd id="..."> element whose children carry their
// value in "val"; it travels packed (XmlMsgPacker, compression on) as one data packet of
// the file-list session.
//
// Secrets never reach the log: the log-in line shows passwords and the token as '*', and
// every logged request shows a check code as '*'.
//
// Threads: one owner thread (the main thread for the file manager); the packer's lock
// keeps a stray call from another thread from mixing buffers.
#include <cstdint>

#include "base/wtypes.h"
#include "clientcommon/meetingcore/XmlMsgPacker.h"
#include "filetransfer/FileConvertInfo.h"
#include "filetransfer/WFileListItem.h"
#include "filetransfer/manager/IFileMgrMsgReader.h"

class ISessionManager2;

// What request 8700 carries. Null texts are sent empty.
struct FileListLogin {
  const char* roomNodeId = nullptr;
  int32_t terminalType = 0;
  int32_t roomId = 0;
  uint8_t loginNameType = 0;
  const char* userNodeId = nullptr;
  const wchar_t* userName = nullptr;
  const char* token = nullptr;
  const char* userPassword = nullptr;
  const char* roomPassword = nullptr;
};

class CFileMgrMsgProcessor {
 public:
  enum : uint16_t {
    kLoginReq = 8700,
    kLogoutReq = 8701,
    kSendFileReq = 8702,
    kAddFileReq = 8703,
    kRefreshReq = 8704,
    kDelFileReq = 8705,
    kAddDirReq = 8707,
    kDelDirReq = 8709,
    kRenameReq = 8711,
    kMoveFileReq = 8712,
    kRecvFileReq = 8713,
    kCancelSendReq = 8716,

    kLoginRep = 8800,
    kSendFileRep = 8802,
    kAddFileRep = 8803,
    kAddFile = 8804,
    kDelFileRep = 8805,
    kDelFile = 8806,
    kAddDirRep = 8807,
    kAddDir = 8808,
    kDelDirRep = 8809,
    kDelDir = 8810,
    kRenameRep = 8811,
    kMoveFileRep = 8812,
    kRecvFileRep = 8813,
    kConvertFile = 8815,
  };

  // Binds the packer to the session manager with compression on; false when either is
  // null or the packer cannot be bound.
  bool Init(ISessionManager2* manager, IFileMgrMsgReader* reader);
  void Uninit();
  bool IsBound() { return m_reader != nullptr; }

  // Writers: the last argument is the file-list session. A refused send shows only in
  // the session's own log.
  void WriteLoginReq(const FileListLogin& login, uint16_t sessionId);
  void WriteLogoutReq(uint16_t sessionId);
  void WriteSendFileReq(const GUID& guid, const wchar_t* extName, uint32_t fileSize, uint8_t saveInServer,
                        uint8_t convert, const char* convertFormat, uint16_t quality, uint16_t sessionId);
  void WriteAddFileReq(const WFILELISTITEM& item, uint16_t sessionId);
  void WriteRefreshReq(uint16_t sessionId);
  void WriteDelFileReq(const GUID& guid, uint16_t sessionId);
  void WriteAddDirReq(const WFILELISTITEM& item, uint16_t sessionId);
  void WriteDelDirReq(const GUID& guid, uint16_t sessionId);
  void WriteRenameReq(const GUID& guid, const wchar_t* name, uint16_t sessionId);
  void WriteMoveFileReq(const GUID& guid, const GUID& parent, uint16_t sessionId);
  void WriteRecvFileReq(const GUID& guid, uint32_t checkCode, uint16_t appId, const char* addrLink,
                        uint16_t sessionId);
  void WriteCancelSendReq(const GUID& guid, uint16_t sessionId);

  // Reads one received body and calls the reader; true when a slot was called and
  // answered true.
  bool ProcessMsg(const uint8_t* data, uint32_t length);

 private:
  void Send(const TiXmlElement& cmd, uint16_t sessionId, bool log);
  bool ReadItems(TiXmlElement& cmd, const char* childName, bool dir);
  bool ReadConvertInfo(TiXmlElement& cmd);

  ISessionManager2* m_manager = nullptr;  // not owned
  IFileMgrMsgReader* m_reader = nullptr;  // not owned
  XmlMsgPacker m_packer;
};
