#pragma once
// A data channel: the bytes of one sub file between the local file and the transfer
// server, on a data session of its own (messages 5152 to 5157). CFileSendChannel and
// CFileRecvChannel derive from it. The transfer creates one per granted sub file, opens
// it, routes its session's events and data messages to it and removes it once it
// reported that it finished or failed. It reports only through its notify (callback
// mode; value 1 the event, 1 failed or 3 finished; value 2 the channel id).
//
// Threads: a channel is touched only on its transfer's thread; it takes no lock. Every
// operation that takes a session ignores another session's calls, except that
// OnSessionClosed closes the session it is told about first.
#include <cstdint>
#include <cstdio>
#include <string>

#include "base/WBaseNotify.h"

class CFileMsgProcessor;
class IMemoryAllocator;
class ISessionManager;

class CFileChannel {
 public:
  enum State : uint32_t {
    kClosed = 0,
    kOpened = 1,       // waiting for its session
    kSendStart = 2,    // session ready, file open: send 5152
    kRecvStart = 3,    // session ready, file open: send 5153 and seek
    kSeek = 4,         // send: waiting for the server's seek; receive: a seek must go
    kSending = 5,
    kReceiving = 6,
    kSendDone = 7,     // all data sent: send 5155
    kRecvDone = 8,     // all data received: send 5156
    kFinished = 9,
    kFailed = 10,
  };
  enum Error : uint32_t {
    kErrorNone = 0,
    kErrorCreateSession = 2,
    kErrorSession = 3,    // the data session closed or refused data
    kErrorOpenFile = 4,   // opening the local file or reading its size
    kErrorReadFile = 5,   // a seek or read of the local file
    kErrorWriteFile = 6,
    kErrorNoBuffer = 12,
  };
  enum Event : uint32_t { kEventFailed = 1, kEventFinished = 3 };

  CFileChannel() = default;
  virtual ~CFileChannel();
  CFileChannel(const CFileChannel&) = delete;
  CFileChannel& operator=(const CFileChannel&) = delete;

  virtual void SetOwner(IMemoryAllocator* allocator, ISessionManager* sessionManager, CFileMsgProcessor* processor);
  virtual bool Open(uint32_t channelId, uint32_t channelKey, uint32_t size, const std::string& path, uint8_t read,
                    uint8_t keepAlive, uint16_t session, const WBASE_NOTIFY& notify);
  virtual void Close();
  virtual bool OnSeek(uint32_t offset, uint16_t session);
  virtual bool OnSendOK(uint16_t session);
  virtual bool OnRecvOK(uint16_t session);
  virtual bool OnFileData(uint32_t offset, const uint8_t* data, uint32_t length, uint16_t session);
  // The session's send path is free again.
  virtual bool OnSend(uint16_t session);
  // False when the channel could not start on the session.
  virtual bool OnSessionCreated(uint16_t session);
  virtual void OnSessionCreateFailed(uint16_t session);
  virtual void OnSessionReconnecting(uint16_t session);
  virtual void OnSessionReconnected(uint16_t session);
  virtual void OnSessionClosed(uint16_t session);

  uint32_t GetChannelID() const { return m_channelId; }
  uint32_t GetState() const { return m_state; }
  uint32_t GetError() const { return m_error; }
  uint32_t GetOffset() const { return m_offset; }
  uint32_t GetSize() const { return m_size; }
  uint16_t GetSessionID() const { return m_session; }

 protected:
  bool IsOwnSession(uint16_t session) const { return session != 0 && session == m_session; }
  // Opens the local path for reading, or for writing: from its start (emptied or
  // created), or with keep set as it stands (it must exist).
  bool OpenFile(bool forWriting, bool keep = false);
  void CloseFile();
  // Sets the error, state 10 and reports the failure.
  void Fail(uint32_t error);
  void Notify(uint32_t event);
  // Forgets a session the manager closed.
  bool ForgetClosedSession(uint16_t session);

  CFileMsgProcessor* m_processor = nullptr;
  ISessionManager* m_sessionManager = nullptr;
  IMemoryAllocator* m_allocator = nullptr;
  uint32_t m_channelId = 0;
  uint32_t m_channelKey = 0;
  uint32_t m_state = kClosed;
  uint32_t m_offset = 0;
  uint32_t m_size = 0;
  std::string m_path;
  uint8_t m_read = 0;
  WBASE_NOTIFY m_notify;
  uint8_t m_keepAlive = 0;
  uint16_t m_session = 0;
  uint32_t m_error = kErrorNone;
  FILE* m_file = nullptr;
  bool m_reported = false;  // finished or failed was notified
};
