#include "filetransfer/CFileSendChannel.h"

#include "base/WClock.h"
#include "filetransfer/CFileMsgProcessor.h"
#include "filetransfer/FileChannelMsg.h"
#include "filetransfer/FileMPLog.h"
#include "gantrel/framework/imemoryallocator.h"
#include "gantrel/sessionmanager/isessionmanager.h"

using filetransfer::FileMPLog;
using filetransfer::kFileChunkBytes;

CFileSendChannel::~CFileSendChannel() { ReleaseBuffer(); }

bool CFileSendChannel::Open(uint32_t channelId, uint32_t channelKey, uint32_t size, const std::string& path,
                            uint8_t read, uint8_t keepAlive, uint16_t session, const WBASE_NOTIFY& notify) {
  if (!read) return false;
  CFileChannel::Open(channelId, channelKey, size, path, read, keepAlive, session, notify);
  m_paused = 1;
  m_chunkLength = 0;
  FileMPLog("Open File Send Channel,ChannelID = %d,KeepAlive = %d,SessionID = %d,StartTime = %u.\n", int(channelId),
            int(keepAlive), int(session), unsigned(WBASELIB::WGetTickCount()));
  return true;
}

void CFileSendChannel::Close() {
  if (m_channelId != 0) FileMPLog("Close Send Channel,ChannelID = %d.\n", int(m_channelId));
  ReleaseBuffer();
  m_paused = 1;
  CloseFile();
  m_state = kClosed;
  CFileChannel::Close();
}

void CFileSendChannel::ReleaseBuffer() {
  if (m_buffer) m_buffer->Release();
  m_buffer = nullptr;
  m_chunkLength = 0;
}

bool CFileSendChannel::OnSessionCreated(uint16_t session) {
  if (!IsOwnSession(session) || m_state != kOpened) return false;
  if (!OpenFile(false)) {
    FileMPLog("CFileSendChannel::OnSessionCreated openfile faild\n");
    Fail(kErrorOpenFile);
    return false;
  }
  m_paused = 0;
  m_state = kSendStart;
  SendStart();
  return m_state != kFailed;
}

void CFileSendChannel::SendStart() {
  const HRESULT hr = m_processor->WriteSendStart(m_channelId, m_keepAlive, m_channelKey, m_session);
  if (SUCCEEDED(hr))
    m_state = kSeek;
  else if (hr != E_PENDING)
    Fail(kErrorSession);
}

void CFileSendChannel::SendDone() {
  const HRESULT hr = m_processor->WriteSendOK(m_channelId, m_session);
  if (SUCCEEDED(hr))
    m_state = kFinished;
  else if (hr != E_PENDING)
    Fail(kErrorSession);
}

bool CFileSendChannel::OnSeek(uint32_t offset, uint16_t session) {
  if (!IsOwnSession(session)) return false;
  // The server may seek again until it confirmed the whole sub file.
  if (m_state != kSeek && m_state != kSending && m_state != kSendDone && m_state != kFinished) return false;
  if (offset > m_size || !m_file || fseeko(m_file, off_t(offset), SEEK_SET) != 0) {
    Fail(kErrorReadFile);
    return false;
  }
  m_offset = offset;
  m_chunkLength = 0;
  m_state = kSending;
  Pump();
  return true;
}

void CFileSendChannel::Pump() {
  while (m_state == kSending && !m_paused) {
    if (m_chunkLength == 0) {
      if (m_offset >= m_size) {
        m_state = kSendDone;
        SendDone();
        return;
      }
      if (!m_buffer) {
        m_buffer = AllocWBuffer(m_allocator, kFileChunkBytes);
        if (!m_buffer) {
          Fail(kErrorNoBuffer);
          return;
        }
      }
      const uint32_t want = m_size - m_offset < kFileChunkBytes ? m_size - m_offset : kFileChunkBytes;
      if (fseeko(m_file, off_t(m_offset), SEEK_SET) != 0 || std::fread(m_buffer->Buffer(), 1, want, m_file) != want) {
        // The file is shorter than the size it was sent as.
        Fail(kErrorReadFile);
        return;
      }
      m_chunkOffset = m_offset;
      m_chunkLength = want;
      m_offset += want;
    }
    const HRESULT hr =
        m_processor->WriteFileData(m_channelId, m_chunkOffset, m_buffer->Buffer(), m_chunkLength, m_session);
    if (hr == E_PENDING) return;  // the chunk waits for the send path
    if (FAILED(hr)) {
      Fail(kErrorSession);
      return;
    }
    m_chunkLength = 0;
  }
}

void CFileSendChannel::RunCurrentStep() {
  if (m_paused) return;
  if (m_state == kSending)
    Pump();
  else if (m_state == kSendStart)
    SendStart();
  else if (m_state == kSendDone)
    SendDone();
}

bool CFileSendChannel::OnSend(uint16_t session) {
  if (!IsOwnSession(session)) return false;
  RunCurrentStep();
  return true;
}

bool CFileSendChannel::OnRecvOK(uint16_t session) {
  if (!IsOwnSession(session)) return false;
  // Only a sub file whose every byte went out can be confirmed.
  if ((m_state != kFinished && m_state != kSendDone) || m_offset != m_size || m_chunkLength != 0) return false;
  if (!m_keepAlive) {
    if (m_sessionManager) m_sessionManager->CloseSession(m_session);
    m_session = 0;
  }
  m_state = kFinished;
  Notify(kEventFinished);
  return true;
}

void CFileSendChannel::OnSessionCreateFailed(uint16_t session) {
  if (!IsOwnSession(session)) return;
  Fail(kErrorCreateSession);
}

void CFileSendChannel::OnSessionReconnecting(uint16_t session) {
  if (IsOwnSession(session)) m_paused = 1;
}

void CFileSendChannel::OnSessionReconnected(uint16_t session) {
  if (!IsOwnSession(session)) return;
  m_paused = 0;
  RunCurrentStep();
}

void CFileSendChannel::OnSessionClosed(uint16_t session) { ForgetClosedSession(session); }
