/*
 * Holds the state a data channel has in either direction and the default answers to its events.
 * Open only records the parameters; the file is opened later through OpenFile, and Close returns
 * the object to its blank state for another Open. A lost session runs through ForgetClosedSession,
 * Fail and Notify, which is how the failure reaches the transfer.
 */
#include "filetransfer/CFileChannel.h"

#include "filetransfer/FileMPLog.h"
#include "gantrel/sessionmanager/isessionmanager.h"

using filetransfer::FileMPLog;

CFileChannel::~CFileChannel() { CloseFile(); }

// The pointers are borrowed: nothing here releases them, so they must outlive their use by the
// channel.
void CFileChannel::SetOwner(IMemoryAllocator* allocator, ISessionManager* sessionManager,
                            CFileMsgProcessor* processor) {
  m_allocator = allocator;
  m_sessionManager = sessionManager;
  m_processor = processor;
}

bool CFileChannel::Open(uint32_t channelId, uint32_t channelKey, uint32_t size, const std::string& path,
                        uint8_t read, uint8_t keepAlive, uint16_t session, const WBASE_NOTIFY& notify) {
  m_channelId = channelId;
  m_channelKey = channelKey;
  m_size = size;
  m_path = path;
  m_read = read;
  m_keepAlive = keepAlive;
  m_session = session;
  m_notify = notify;
  m_offset = 0;
  m_error = kErrorNone;
  m_reported = false;
  m_state = kOpened;
  return true;
}

// Nothing is notified. A session marked keep-alive is left open at the manager, but the channel
// forgets it all the same. The path is cleared after CloseFile, which still logs it.
void CFileChannel::Close() {
  if (m_session != 0 && !m_keepAlive && m_sessionManager) m_sessionManager->CloseSession(m_session);
  CloseFile();
  m_channelId = 0;
  m_channelKey = 0;
  m_state = kClosed;
  m_offset = 0;
  m_size = 0;
  m_path.clear();
  m_read = 0;
  m_notify = WBASE_NOTIFY();
  m_keepAlive = 0;
  m_session = 0;
  m_error = kErrorNone;
  m_reported = false;
}

// The defaults refuse every event; a derived channel overrides those its direction uses.
bool CFileChannel::OnSeek(uint32_t, uint16_t) { return false; }
bool CFileChannel::OnSendOK(uint16_t) { return false; }
bool CFileChannel::OnRecvOK(uint16_t) { return false; }
bool CFileChannel::OnFileData(uint32_t, const uint8_t*, uint32_t, uint16_t) { return false; }
bool CFileChannel::OnSend(uint16_t) { return false; }
bool CFileChannel::OnSessionCreated(uint16_t) { return false; }
void CFileChannel::OnSessionCreateFailed(uint16_t) {}
void CFileChannel::OnSessionReconnecting(uint16_t) {}
void CFileChannel::OnSessionReconnected(uint16_t) {}
void CFileChannel::OnSessionClosed(uint16_t session) { ForgetClosedSession(session); }

// The session is closed at the manager even when it belongs to another channel; the result tells
// whether it was this one's. It is forgotten before the failure is reported, so a Close that
// follows does not close it a second time.
bool CFileChannel::ForgetClosedSession(uint16_t session) {
  if (m_sessionManager && session != 0) m_sessionManager->CloseSession(session);
  if (!IsOwnSession(session)) return false;
  m_session = 0;
  // A sender has sent everything (state 9) before the server confirms it: only a
  // channel that already reported its end is past failing.
  if (!m_reported && m_state != kClosed) Fail(kErrorSession);
  return true;
}

// A handle from an earlier open is closed first, so the channel holds at most one. The keep flag
// has no effect when reading.
bool CFileChannel::OpenFile(bool forWriting, bool keep) {
  CloseFile();
  FileMPLog("CFileChannel::OpenFile:path:%s.\n", m_path.c_str());
  // "w+" creates the file or empties a longer one of that name; "r+" keeps what it holds.
  m_file = std::fopen(m_path.c_str(), !forWriting ? "rb" : keep ? "r+b" : "w+b");
  if (!m_file) return false;
  if (forWriting)
    FileMPLog("CFileChannel::OpenFile2 success:path:%s,%x.\n", m_path.c_str(), unsigned(uintptr_t(m_file)));
  else
    FileMPLog("CFileChannel::OpenFile1 success:path:%s,%x.\n", m_path.c_str(), unsigned(uintptr_t(m_file)));
  return true;
}

void CFileChannel::CloseFile() {
  if (!m_file) return;
  FileMPLog("CFileChannel::CloseFile:path:%s.\n", m_path.c_str());
  const int result = std::fclose(m_file);
  m_file = nullptr;
  FileMPLog("CFileChannel::CloseFile success:%x.\n", unsigned(result));
}

// Error and state are set before the notify, so a receiver that asks for them sees the failure.
void CFileChannel::Fail(uint32_t error) {
  m_error = error;
  m_state = kFailed;
  Notify(kEventFailed);
}

// The end counts as reported even when the notify mode delivers nothing, and it is marked before
// delivery, so a session that closes afterwards cannot turn a finished channel into a failed one.
void CFileChannel::Notify(uint32_t event) {
  m_reported = true;
  if (m_notify.nNotifyMode != WBASE_NOTIFYMODE_CALLBACK) return;
  WBASELIB::WBaseNotifyDeliver(&m_notify, event, m_channelId, 0);
}
