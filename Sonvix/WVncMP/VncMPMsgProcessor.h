#pragma once
// Frames RFB messages into VNC media messages and back. Outgoing, one RFB message is cut
// into VncData fragments of at most 64,512 payload bytes and handed to the owner's
// writer; what the session cannot take yet waits in a send queue, in order. Incoming,
// control messages are checked for their exact size and fragments are joined into one
// RFB message for the owner's reader. The processor never touches the network.
// Threads: the owner serialises the data operations (WriteData, ProcessMsg,
// FlushSendQueue); AllocRecvBuffer, the bye messages and ReleaseBuffers run while the
// owner's worker is not using the processor. There is no lock of its own; the pool's
// lock guards the byte objects.
#include <cstdint>
#include <deque>

#include "Sonvix/WVncMP/IVncMPMsgReader.h"
#include "Sonvix/WVncMP/IVncMPMsgWriter.h"
#include "Sonvix/WVncMP/VncMPMsgTypes.h"
#include "Sonvix/WVncMP/jwutil/JwBytesObjectPool.h"

namespace vncmp {

class CVncMPMsgProcessor {
 public:
  CVncMPMsgProcessor() = default;
  ~CVncMPMsgProcessor();
  CVncMPMsgProcessor(const CVncMPMsgProcessor&) = delete;
  CVncMPMsgProcessor& operator=(const CVncMPMsgProcessor&) = delete;

  // Arms the processor; allocator only has to be present. False when an argument is
  // missing, the size is 0, or no receive buffer can be had.
  bool AllocRecvBuffer(const void* allocator, IVncMPMsgReader* reader, IVncMPMsgWriter* writer, uint32_t size);

  // Sends one complete RFB message. A message that sends nothing (empty, too big, or
  // not even its first fragment sent or queued) keeps the sequence number.
  void WriteData(const uint8_t* data, uint32_t length);
  // Dispatches one received media message; the reader's result, 0 when refused.
  // Throws rdr::BadDataException on a gap in the message sequence.
  int ProcessMsg(const uint8_t* data, uint32_t length);
  // Sends queued fragments while the session takes them.
  void FlushSendQueue();

  void SendHostLogin(const uint8_t* identifier, uint32_t userId, uint32_t checkCode);
  void SendHostBye(const uint8_t* identifier, uint32_t userId);
  void SendViewLogin(const uint8_t* identifier, uint32_t localUserId, uint32_t remoteUserId, uint32_t checkCode);
  void SendViewBye(const uint8_t* identifier, uint32_t localUserId, uint32_t remoteUserId);

  int32_t GetSendQueueCount() const { return int32_t(m_sendQueue.size()); }
  uint64_t GetSendQueueBytes() const { return m_nSendQueueBytes; }
  uint16_t GetNextSendSeq() const { return m_wSendSeq; }

  void Reset();
  void ReleaseBuffers();

  bool OnKeyFrameArrived();
  bool OnFirstFrameDrawn();

  jwutil::JwBytesObjectPool& Pool() { return m_pool; }

 private:
  int ProcessVncData(const uint8_t* data, uint32_t length);
  void DropQueue();

  jwutil::JwBytesObjectPool m_pool;
  IVncMPMsgReader* m_pReader = nullptr;
  IVncMPMsgWriter* m_pWriter = nullptr;
  uint16_t m_wSendSeq = 0;
  std::deque<jwutil::JwBytesObject*> m_sendQueue;  // each a whole VncData message
  uint64_t m_nSendQueueBytes = 0;
  jwutil::JwBytesObject* m_pSendBuffer = nullptr;  // scratch for direct sends
  uint16_t m_wLastRecvSeq = 0;
  uint8_t m_nLastRecvCount = 0;
  uint8_t m_nLastRecvIndex = 0;
  jwutil::JwBytesObject* m_pRecvBuffer = nullptr;
  uint32_t dwRecvBufferSize = 0;
  uint32_t m_nRecvLength = 0;
};

}  // namespace vncmp
