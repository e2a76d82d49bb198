#include "filetransfer/CFileRecvChannel.h"

#include "filetransfer/CFileMsgProcessor.h"
#include "filetransfer/FileMPLog.h"
#include "gantrel/sessionmanager/isessionmanager.h"

using filetransfer::FileMPLog;

bool CFileRecvChannel::Open(uint32_t channelId, uint32_t channelKey, uint32_t size, const std::string& path,
                            uint8_t read, uint8_t keepAlive, uint16_t session, const WBASE_NOTIFY& notify) {
  if (read || path.find('/') == std::string::npos) return false;
  FileMPLog("CFileRecvChannel::Open:%s\n", path.c_str());
  return CFileChannel::Open(channelId, channelKey, size, path, read, keepAlive, session, notify);
}

void CFileRecvChannel::Close() {
  m_resumeFrom = 0;
  CloseFile();
  m_state = kClosed;
  CFileChannel::Close();
}

bool CFileRecvChannel::OnSessionCreated(uint16_t session) {
  if (!IsOwnSession(session) || m_state != kOpened) return false;
  off_t end = -1;
  // A resumed file that is longer than what was counted is not trusted: it starts afresh.
  bool opened = m_resumeFrom != 0 && m_resumeFrom <= m_size && OpenFile(true, true) &&
                fseeko(m_file, 0, SEEK_END) == 0 && (end = ftello(m_file)) >= 0 && end <= off_t(m_resumeFrom);
  if (!opened) opened = OpenFile(true);
  if (opened) {
    FileMPLog("CFileChannel::GetFileSize:path:%s.\n", m_path.c_str());
    opened = fseeko(m_file, 0, SEEK_END) == 0 && (end = ftello(m_file)) >= 0 && end <= off_t(m_size) &&
             fseeko(m_file, end, SEEK_SET) == 0;
  }
  if (!opened) {
    FileMPLog("CFileRecvChannel::OnSessionCreated,Channel = %d,SessionID = %d.\n", int(m_channelId), int(session));
    Fail(kErrorOpenFile);
    return false;
  }
  m_offset = uint32_t(end);
  m_state = kRecvStart;
  if (FAILED(m_processor->WriteRecvStart(m_channelId, m_keepAlive, m_channelKey, m_session))) {
    Fail(kErrorSession);
    return false;
  }
  m_state = kSeek;
  SendSeek();
  FinishWhenComplete();
  return m_state != kFailed;
}

void CFileRecvChannel::FinishWhenComplete() {
  // An empty sub file is complete once its seek went, whenever the seek could go.
  if (m_state == kReceiving && m_offset == m_size) SendRecvDone();
}

void CFileRecvChannel::SendSeek() {
  const HRESULT hr = m_processor->WriteFileSeek(m_channelId, m_offset, m_session);
  if (SUCCEEDED(hr))
    m_state = kReceiving;
  else if (hr != E_PENDING)
    Fail(kErrorSession);
}

void CFileRecvChannel::SendRecvDone() {
  // Bytes still in the stream's buffer are not written yet: a disk that refuses them
  // fails the sub file instead of confirming it.
  if (m_state != kRecvDone && m_file && std::fflush(m_file) != 0) {
    Fail(kErrorWriteFile);
    return;
  }
  m_state = kRecvDone;
  const HRESULT hr = m_processor->WriteRecvOK(m_channelId, m_session);
  if (SUCCEEDED(hr)) {
    m_state = kFinished;
    Notify(kEventFinished);
  } else if (hr != E_PENDING) {
    Fail(kErrorSession);
  }
}

bool CFileRecvChannel::OnFileData(uint32_t offset, const uint8_t* data, uint32_t length, uint16_t session) {
  FileMPLog("CFileRecvChannel::OnFileData,Channel = %d,SessionID = %d.\n", int(m_channelId), int(session));
  if (!IsOwnSession(session) || (m_state != kSeek && m_state != kReceiving)) return false;
  if (uint64_t(offset) + length > m_size) return false;
  if (offset != m_offset) {
    m_state = kSeek;
    SendSeek();
    return true;
  }
  if (length > 0) {
    if (fseeko(m_file, off_t(offset), SEEK_SET) != 0 || std::fwrite(data, 1, length, m_file) != length) {
      Fail(kErrorWriteFile);
      return false;
    }
    m_offset += length;
  }
  m_state = kReceiving;
  if (m_offset == m_size) SendRecvDone();
  return true;
}

bool CFileRecvChannel::OnSendOK(uint16_t session) {
  if (!IsOwnSession(session) || (m_state != kSeek && m_state != kReceiving)) return false;
  if (m_offset != m_size) {
    m_state = kSeek;
    SendSeek();
  }
  return true;
}

bool CFileRecvChannel::OnSend(uint16_t session) {
  if (!IsOwnSession(session)) return false;
  if (m_state == kSeek) {
    SendSeek();
    FinishWhenComplete();
  } else if (m_state == kRecvDone) {
    SendRecvDone();
  }
  return true;
}

void CFileRecvChannel::OnSessionCreateFailed(uint16_t session) {
  if (!IsOwnSession(session)) return;
  FileMPLog("CFileRecvChannel::OnSessionCreateFailed,Channel = %d,SessionID = %d.\n", int(m_channelId),
            int(session));
  Fail(kErrorCreateSession);
}

void CFileRecvChannel::OnSessionClosed(uint16_t session) {
  FileMPLog("FileRecvChannel::Session Closed,Channel = %d,SessionID = %d,m_wSessionID = %d.\n", int(m_channelId),
            int(session), int(m_session));
  ForgetClosedSession(session);
}
