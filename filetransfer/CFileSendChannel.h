#pragma once
// Sends one sub file: 5152 once its session is up, then from the offset the server's
// seek names, 5157 chunks of at most 48 KiB, then 5155; the server's 5156 finishes it.
// A chunk the session refuses because its send window is full stays in the buffer with
// its offset and goes first when the send path is free again. A reconnecting session
// pauses the sending until it is back. See CFileChannel for threads.
#include <cstdint>

#include "filetransfer/CFileChannel.h"

class IWBuffer;

class CFileSendChannel : public CFileChannel {
 public:
  ~CFileSendChannel() override;

  bool Open(uint32_t channelId, uint32_t channelKey, uint32_t size, const std::string& path, uint8_t read,
            uint8_t keepAlive, uint16_t session, const WBASE_NOTIFY& notify) override;
  void Close() override;
  bool OnSeek(uint32_t offset, uint16_t session) override;
  bool OnRecvOK(uint16_t session) override;
  bool OnSend(uint16_t session) override;
  bool OnSessionCreated(uint16_t session) override;
  void OnSessionCreateFailed(uint16_t session) override;
  void OnSessionReconnecting(uint16_t session) override;
  void OnSessionReconnected(uint16_t session) override;
  void OnSessionClosed(uint16_t session) override;

 private:
  // Runs the step of the current state again: 5152, the chunks, or 5155.
  void RunCurrentStep();
  void SendStart();
  void Pump();
  void SendDone();
  void ReleaseBuffer();

  IWBuffer* m_buffer = nullptr;  // one reference, from the memory allocator
  uint32_t m_chunkOffset = 0;    // of the chunk held in the buffer
  uint32_t m_chunkLength = 0;    // 0: the buffer holds no refused chunk
  uint8_t m_paused = 1;          // until the session is ready
};
