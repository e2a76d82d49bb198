#pragma once
// Receives one sub file: once its session is up it empties (or creates) the local file,
// sends 5153 and a seek to offset 0 (or, resuming, keeps the bytes a dropped channel
// wrote before and seeks to the first one missing), and writes each 5157 that arrives at the offset it
// expects; data at another offset is answered with a seek to the expected one and not
// written; data that would pass the sub file's size (offsets are checked in 64 bits, so
// a wrap of 32 bits does not pass) is ignored. With the last byte written it sends 5156
// and finishes. A seek or 5156 the session refuses for a full send window goes again
// when the send path is free. See CFileChannel for threads.
#include <cstdint>

#include "filetransfer/CFileChannel.h"

class CFileRecvChannel : public CFileChannel {
 public:
  // Refused for read set, and for a path without '/'.
  bool Open(uint32_t channelId, uint32_t channelKey, uint32_t size, const std::string& path, uint8_t read,
            uint8_t keepAlive, uint16_t session, const WBASE_NOTIFY& notify) override;
  void Close() override;
  bool OnSendOK(uint16_t session) override;
  bool OnFileData(uint32_t offset, const uint8_t* data, uint32_t length, uint16_t session) override;
  bool OnSend(uint16_t session) override;
  bool OnSessionCreated(uint16_t session) override;
  void OnSessionCreateFailed(uint16_t session) override;
  void OnSessionClosed(uint16_t session) override;
  // Bytes of the sub file already at the start of the local file from an earlier channel
  // of this transfer; 0 starts afresh. Set before Open; Close forgets it.
  void SetResumeOffset(uint32_t offset) { m_resumeFrom = offset; }

 private:
  void SendSeek();
  void SendRecvDone();
  // Sends 5156 once every byte is in and no seek waits to go.
  void FinishWhenComplete();

  uint32_t m_resumeFrom = 0;
};
