/*
 * Turns writer calls into byte messages for the session manager, and received bytes into calls on
 * the control or data reader. A writer puts a 16-bit message id first, fills in fields at fixed
 * offsets and passes the bytes to Send, which needs Init to have stored a session manager.
 * ProcessMsg goes the other way: it reads the id, tests the length against what that id calls for,
 * then decodes the fields and calls the reader. Text reaches the reader through a string local to
 * ProcessMsg, so a reader must copy what it wants to keep.
 */
#include "filetransfer/CFileMsgProcessor.h"

#include <array>
#include <cstring>

#include "base/ByteOrder.h"
#include "base/WLock.h"
#include "filetransfer/FileChannelMsg.h"
#include "filetransfer/FileMPLog.h"
#include "gantrel/sessionmanager/isessionmanager.h"

using WBASELIB::GetLe16;
using WBASELIB::GetLe32;
using WBASELIB::PutLe16;
using WBASELIB::PutLe32;
using namespace filetransfer;

namespace {

// The shared buffer of 5120, 5124 and 5157 and its lock: one message at a time in the
// whole process, held until the session took or refused it.
WBASELIB::WLock& SendBufferLock() {
  // A local static is built on first use, and C++ lets one thread do that while others wait, so
  // transfers sending at the same moment share one lock. The buffer below is made the same way.
  static WBASELIB::WLock lock;
  return lock;
}
std::array<uint8_t, kFileSendBufferBytes>& SendBuffer() {
  static std::array<uint8_t, kFileSendBufferBytes> buffer;
  return buffer;
}

// The three integer fields go out little-endian and the last eight bytes as they stand, 16 bytes
// in all. Copying the struct whole would tie the message to the host's byte order.
void PutGuid(uint8_t* p, const GUID& guid) {
  PutLe32(p, guid.Data1);
  PutLe16(p + 4, guid.Data2);
  PutLe16(p + 6, guid.Data3);
  std::memcpy(p + 8, guid.Data4, 8);
}

// The text of a field of n bytes whose last byte counts as its end.
const char* TextOf(const uint8_t* field, uint32_t n, std::string* out) {
  const char* text = reinterpret_cast<const char*>(field);
  // Reads at most n - 1 bytes, so a field without a terminating zero still ends: with n = 4, the
  // bytes abcd give "abc". The returned pointer belongs to *out and is good only while that string
  // is unchanged.
  out->assign(text, strnlen(text, n - 1));
  return out->c_str();
}

}  // namespace

bool CFileMsgProcessor::Init(ISessionManager* sessionManager, CFileControlMsgReader* controlReader,
                             CFileDataMsgReader* dataReader) {
  // A refused call leaves the pointers of an earlier Init in place. They are borrowed, so their
  // objects must outlive the use of this one.
  if (!sessionManager) return false;
  m_sessionManager = sessionManager;
  m_controlReader = controlReader;
  m_dataReader = dataReader;
  return true;
}

HRESULT CFileMsgProcessor::Send(uint16_t session, const uint8_t* data, uint32_t length) {
  // A writer used before a successful Init gets E_POINTER here, after it has built its message.
  if (!m_sessionManager) return E_POINTER;
  return m_sessionManager->SendData(session, data, length);
}

HRESULT CFileMsgProcessor::WriteSendLoginReq(uint32_t userId, uint32_t checkCode, const GUID& fileGuid,
                                             uint32_t totalSize, uint16_t subFileCount, const char* mainFileName,
                                             uint16_t session) {
  // The count includes the terminating zero: "a.txt" gives n = 6 and a message of 42 bytes. A null
  // name gives n = 0 and the bare 36 bytes, while an empty one still sends its zero.
  const size_t n = mainFileName ? std::strlen(mainFileName) + 1 : 0;
  if (36 + n > kFileSendBufferBytes) return E_INVALIDARG;
  // Held until the function returns, past Send: the session is given a pointer into the shared
  // buffer, and letting go sooner would let another transfer overwrite the message.
  WBASELIB::WAutoLock hold(&SendBufferLock());
  uint8_t* p = SendBuffer().data();
  PutLe16(p, FILE_MSG_SEND_LOGIN_REQ);
  PutLe16(p + 2, 0);
  PutLe32(p + 4, userId);
  PutLe32(p + 8, checkCode);
  PutGuid(p + 12, fileGuid);
  PutLe32(p + 28, totalSize);
  PutLe16(p + 32, subFileCount);
  PutLe16(p + 34, uint32_t(n));
  if (n > 0) std::memcpy(p + 36, mainFileName, n);
  const HRESULT hr = Send(session, p, uint32_t(36 + n));
  // E_PENDING is a failure code too, so a full send window is also logged here.
  if (FAILED(hr)) FileMPLog("Write SendLogin Req Failed,UserID = %d,SessionID = %d.\n", int(userId), int(session));
  return hr;
}

HRESULT CFileMsgProcessor::WriteRecvLoginReq(uint32_t userId, uint32_t checkCode, const GUID& fileGuid,
                                             uint16_t session) {
  uint8_t p[28];
  PutLe16(p, FILE_MSG_RECV_LOGIN_REQ);
  PutLe16(p + 2, 0);
  PutLe32(p + 4, userId);
  PutLe32(p + 8, checkCode);
  PutGuid(p + 12, fileGuid);
  const HRESULT hr = Send(session, p, sizeof(p));
  if (FAILED(hr)) FileMPLog("Write RecvLogin Req Failed,UserID = %d,SessionID = %d.\n", int(userId), int(session));
  return hr;
}

HRESULT CFileMsgProcessor::WriteBye(uint16_t session) {
  uint8_t p[4];
  PutLe16(p, FILE_MSG_BYE);
  PutLe16(p + 2, 0);
  return Send(session, p, sizeof(p));
}

HRESULT CFileMsgProcessor::WriteSendReq(const SubFileItem& subFile, uint16_t session) {
  const size_t n = subFile.name.size() + 1;
  // Tested before the buffer is touched: the sub file index and the name length have 16 bits each
  // in the message, so 65,536 would not fit.
  if (n > 0xFFFF || 12 + n > kFileSendBufferBytes || subFile.dwIndex > 0xFFFF) return E_INVALIDARG;
  WBASELIB::WAutoLock hold(&SendBufferLock());
  uint8_t* p = SendBuffer().data();
  PutLe16(p, FILE_MSG_SEND_REQ);
  PutLe16(p + 2, subFile.dwIndex);
  PutLe32(p + 4, subFile.dwSize);
  p[8] = subFile.bCompressed ? 1 : 0;
  p[9] = subFile.bMainFile ? 1 : 0;
  PutLe16(p + 10, uint32_t(n));
  std::memcpy(p + 12, subFile.name.c_str(), n);
  const HRESULT hr = Send(session, p, uint32_t(12 + n));
  if (FAILED(hr)) FileMPLog("WriteSendReq Failed,FileName = %s,SessionID = %d.\n", subFile.name.c_str(), int(session));
  return hr;
}

HRESULT CFileMsgProcessor::WriteRecvReq(uint16_t subFileIndex, uint16_t session) {
  uint8_t p[4];
  PutLe16(p, FILE_MSG_RECV_REQ);
  PutLe16(p + 2, subFileIndex);
  const HRESULT hr = Send(session, p, sizeof(p));
  if (FAILED(hr)) FileMPLog("WriteRecvReq Failed,wFileIndex = %d,SessionID = %d.\n", int(subFileIndex), int(session));
  return hr;
}

HRESULT CFileMsgProcessor::WriteStart(uint16_t id, uint32_t channelId, uint8_t keepAlive, uint32_t channelKey,
                                      uint16_t session) {
  // Both start messages share this layout: id at 0, keep-alive at 2, a zero byte at 3, channel id
  // at 4 and key at 8.
  uint8_t p[12];
  PutLe16(p, id);
  p[2] = keepAlive;
  p[3] = 0;
  PutLe32(p + 4, channelId);
  PutLe32(p + 8, channelKey);
  return Send(session, p, sizeof(p));
}

HRESULT CFileMsgProcessor::WriteSendStart(uint32_t channelId, uint8_t keepAlive, uint32_t channelKey,
                                          uint16_t session) {
  const HRESULT hr = WriteStart(FILE_MSG_SEND_START, channelId, keepAlive, channelKey, session);
  if (FAILED(hr)) FileMPLog("WriteSendStart Failed,ChannelID = %d,SessionID = %d.\n", int(channelId), int(session));
  return hr;
}

HRESULT CFileMsgProcessor::WriteRecvStart(uint32_t channelId, uint8_t keepAlive, uint32_t channelKey,
                                          uint16_t session) {
  const HRESULT hr = WriteStart(FILE_MSG_RECV_START, channelId, keepAlive, channelKey, session);
  if (FAILED(hr)) FileMPLog("WriteRecvStart Failed,ChannelID = %d,SessionID = %d.\n", int(channelId), int(session));
  return hr;
}

HRESULT CFileMsgProcessor::WriteFileSeek(uint32_t channelId, uint32_t offset, uint16_t session) {
  // There is no padding: the channel id sits at 2 and the file offset at 6. ProcessMsg reads a
  // received seek at the same places, so the two must change together.
  uint8_t p[10];
  PutLe16(p, FILE_MSG_SEEK);
  PutLe32(p + 2, channelId);
  PutLe32(p + 6, offset);
  const HRESULT hr = Send(session, p, sizeof(p));
  if (FAILED(hr)) FileMPLog("WriteFileSeek Failed,ChannelID = %d,SessionID = %d.\n", int(channelId), int(session));
  return hr;
}

HRESULT CFileMsgProcessor::WriteChannelOnly(uint16_t id, uint32_t channelId, uint16_t session) {
  uint8_t p[6];
  PutLe16(p, id);
  PutLe32(p + 2, channelId);
  return Send(session, p, sizeof(p));
}

HRESULT CFileMsgProcessor::WriteSendOK(uint32_t channelId, uint16_t session) {
  const HRESULT hr = WriteChannelOnly(FILE_MSG_SEND_OK, channelId, session);
  if (FAILED(hr)) FileMPLog("WriteSendOK Failed,ChannelID = %d,SessionID = %d.\n", int(channelId), int(session));
  return hr;
}

HRESULT CFileMsgProcessor::WriteRecvOK(uint32_t channelId, uint16_t session) {
  const HRESULT hr = WriteChannelOnly(FILE_MSG_RECV_OK, channelId, session);
  if (FAILED(hr)) FileMPLog("WriteRecvOK Failed,ChannelID = %d,SessionID = %d.\n", int(channelId), int(session));
  return hr;
}

HRESULT CFileMsgProcessor::WriteFileData(uint32_t channelId, uint32_t offset, const uint8_t* data, uint32_t length,
                                         uint16_t session) {
  // The sum is done in 64 bits: with length = 0xFFFFFFFF a 32-bit sum would wrap to 13 and pass.
  // The 14 bytes are the id and three 32-bit fields.
  if (!data || length == 0 || uint64_t(length) + 14 > kFileSendBufferBytes) return E_INVALIDARG;
  WBASELIB::WAutoLock hold(&SendBufferLock());
  uint8_t* p = SendBuffer().data();
  PutLe16(p, FILE_MSG_FILE_DATA);
  PutLe32(p + 2, channelId);
  PutLe32(p + 6, offset);
  PutLe32(p + 10, length);
  std::memcpy(p + 14, data, length);
  return Send(session, p, 14 + length);
}

bool CFileMsgProcessor::ProcessMsg(uint64_t userValue1, uint64_t userValue2, const uint8_t* msg, uint32_t length,
                                   uint16_t session) {
  if (!msg || length < 2 || !m_sessionManager) return false;
  const uint16_t id = GetLe16(msg);
  FileMPLog("CFileMsgProcessor::ProcessMsg %d,0x%x.\n", int(id), unsigned(id));
  const uint32_t fileId = uint32_t(userValue1);
  const uint32_t userId = uint32_t(userValue2);
  std::string text;
  switch (id) {
    case FILE_MSG_BYE:
      if (length != 4 || !m_controlReader) return false;
      return m_controlReader->OnBye(userId, fileId, session);
    case FILE_MSG_SEND_LOGIN_REP: {
      if (length < 6 || !m_controlReader) return false;
      const uint32_t n = GetLe16(msg + 4);
      // The text must fill the rest of the message exactly: a URL of 10 characters and its zero
      // give n = 11, and length must then be 17.
      if (n == 0 || 6 + n != length) return false;
      return m_controlReader->OnSendLoginRep(userId, fileId, GetLe16(msg + 2), TextOf(msg + 6, n, &text), session);
    }
    case FILE_MSG_RECV_LOGIN_REP: {
      if (length < 12 || !m_controlReader) return false;
      const uint32_t n = GetLe16(msg + 10);
      if (n == 0 || 12 + n != length) return false;
      // The arguments are not in wire order: result is at 2, total size at 4, sub file count at 8
      // and text length at 10.
      return m_controlReader->OnRecvLoginRep(userId, fileId, GetLe32(msg + 4), GetLe16(msg + 2), GetLe16(msg + 8),
                                             TextOf(msg + 12, n, &text), session);
    }
    case FILE_MSG_SEND_REP:
      if (length != 14 || !m_controlReader) return false;
      return m_controlReader->OnSendRep(userId, fileId, GetLe32(msg + 6), GetLe32(msg + 10), GetLe16(msg + 4),
                                        GetLe16(msg + 2), session);
    case FILE_MSG_RECV_REP: {
      if (length < 23 || !m_controlReader) return false;
      const uint32_t n = GetLe16(msg + 20);
      if (22 + n != length) return false;
      // Built on the stack and passed by reference, so the reader must copy it. The channel id and
      // key go as separate arguments and are not set in the item.
      SubFileItem item;
      item.dwIndex = GetLe16(msg + 4);
      item.dwSize = GetLe32(msg + 14);
      item.bCompressed = msg[18];
      item.bMainFile = msg[19];
      TextOf(msg + 22, n, &item.name);
      return m_controlReader->OnRecvRep(userId, fileId, GetLe32(msg + 6), GetLe32(msg + 10), item, GetLe16(msg + 2),
                                        session);
    }
    case FILE_MSG_SEEK:
      if (length != 10 || !m_dataReader) return false;
      return m_dataReader->OnSeek(GetLe32(msg + 2), GetLe32(msg + 6), session);
    case FILE_MSG_SEND_OK:
      if (length != 6 || !m_dataReader) return false;
      return m_dataReader->OnSendOK(GetLe32(msg + 2), session);
    case FILE_MSG_RECV_OK:
      if (length != 6 || !m_dataReader) return false;
      return m_dataReader->OnRecvOK(GetLe32(msg + 2), session);
    case FILE_MSG_FILE_DATA: {
      if (length < 14 || !m_dataReader) return false;
      const uint32_t n = GetLe32(msg + 10);
      // Also summed in 64 bits, so a huge n from the message cannot wrap round to match length.
      // The data pointer passed on points into msg itself, without a copy.
      if (uint64_t(14) + n != length) return false;
      return m_dataReader->OnFileData(GetLe32(msg + 2), GetLe32(msg + 6), msg + 14, n, session);
    }
    default:
      return false;
  }
}
