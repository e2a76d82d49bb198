#include "Sonvix/WVncMP/VncMPMsgProcessor.h"

#include <algorithm>
#include <cstring>

#include "Sonvix/WVncMP/jwutil/JwByteStream.h"
#include "rdr/Exception.h"
#include "rfb/LogWriter.h"

namespace vncmp {

namespace {

rfb::LogWriter vlogMsg("VncMPMsgProcessor");

constexpr uint32_t kScratchSize = 65536;

void Put16(uint8_t* at, uint16_t value) {
  at[0] = uint8_t(value);
  at[1] = uint8_t(value >> 8);
}
void Put32(uint8_t* at, uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = uint8_t(value >> (8 * i));
}
uint16_t Get16(const uint8_t* at) { return uint16_t(at[0] | (at[1] << 8)); }
uint32_t Get32(const uint8_t* at) {
  return uint32_t(at[0]) | (uint32_t(at[1]) << 8) | (uint32_t(at[2]) << 16) | (uint32_t(at[3]) << 24);
}

void PutIdentifier(uint8_t* at, const uint8_t* identifier) {
  if (identifier) memcpy(at, identifier, kIdentifierSize);
}

}  // namespace

CVncMPMsgProcessor::~CVncMPMsgProcessor() { ReleaseBuffers(); }

bool CVncMPMsgProcessor::AllocRecvBuffer(const void* allocator, IVncMPMsgReader* reader, IVncMPMsgWriter* writer,
                                         uint32_t size) {
  if (!allocator || !reader || !writer || size == 0) return false;
  m_pReader = reader;
  m_pWriter = writer;
  dwRecvBufferSize = size;
  if (m_pRecvBuffer) return true;
  m_pRecvBuffer = m_pool.Alloc(size);
  if (!m_pRecvBuffer) {
    vlogMsg.error("Alloc %d bytes recv buff from global memory allocator failed!", int(size));
    vlogMsg.error("CVncMPMsgProcessor::AllocRecvBuffer failed dwRecvBufferSize: %d.", int(size));
    dwRecvBufferSize = 0;
    return false;
  }
  vlogMsg.info("m_pRecvBuffer = %p", static_cast<void*>(m_pRecvBuffer));
  return true;
}

void CVncMPMsgProcessor::WriteData(const uint8_t* data, uint32_t length) {
  jwutil::JwByteStream stream;
  stream.Write(data, length);
  const uint64_t total = stream.GetLength();
  // Nothing to carry: sending no fragment must not use up a sequence number.
  if (total == 0 || !m_pWriter) return;
  if (total >= kMaxMessageLength) {
    vlogMsg.error("Write data too big.\n");
    return;
  }
  const uint8_t count = uint8_t((total + kMaxFragmentPayload - 1) / kMaxFragmentPayload);
  bool queued = !m_sendQueue.empty();
  bool anyTaken = false;

  for (uint32_t index = 0; index < count; ++index) {
    const uint64_t offset = uint64_t(index) * kMaxFragmentPayload;
    const uint32_t payload = uint32_t(std::min<uint64_t>(total - offset, kMaxFragmentPayload));
    const uint32_t size = payload + kVncDataHeaderSize;
    jwutil::JwBytesObject* object = nullptr;
    if (queued) {
      object = m_pool.Alloc(size);
      if (!object) {
        vlogMsg.error("Alloc %d bytes from global memory allocator failed!", int(size));
        break;
      }
    } else {
      if (!m_pSendBuffer) m_pSendBuffer = m_pool.Alloc(kScratchSize);
      if (!m_pSendBuffer) break;
      object = m_pSendBuffer;
    }
    uint8_t* out = object->GetData();
    Put16(out, kMsgVncData);
    Put16(out + 2, m_wSendSeq);
    out[4] = count;
    out[5] = uint8_t(index);
    stream.CopyOut(offset, out + kVncDataHeaderSize, payload);

    if (!queued) {
      const int32_t result = m_pWriter->SendData(out, size);
      if (result >= 0) {
        anyTaken = true;
        continue;
      }
      if (result != kSendWindowFull) break;  // the rest of this message is dropped
      jwutil::JwBytesObject* copy = m_pool.Alloc(size);
      if (!copy) {
        vlogMsg.error("Alloc %d bytes from global memory allocator failed!", int(size));
        break;
      }
      memcpy(copy->GetData(), out, size);
      object = copy;
      queued = true;
    }
    object->SetDataLen(size);
    m_sendQueue.push_back(object);
    m_nSendQueueBytes += size;
    anyTaken = true;
  }
  // A message of which nothing left or waits would be a gap the receiver cannot pass.
  if (anyTaken) ++m_wSendSeq;
}

void CVncMPMsgProcessor::FlushSendQueue() {
  while (!m_sendQueue.empty() && m_pWriter) {
    jwutil::JwBytesObject* head = m_sendQueue.front();
    if (m_pWriter->SendData(head->GetData(), head->GetDataLen()) != 0) return;
    m_nSendQueueBytes -= head->GetDataLen();
    m_sendQueue.pop_front();
    head->Release();
  }
}

int CVncMPMsgProcessor::ProcessMsg(const uint8_t* data, uint32_t length) {
  if (!data || length < 3 || !m_pReader) return 0;
  const uint16_t type = Get16(data);
  switch (type) {
    case kMsgHostBye:
      if (length != kHostByeSize) return 0;
      m_pReader->OnHostBye(data + 4, Get32(data + 20));
      return 1;
    case kMsgViewBye:
      if (length != kViewByeSize) return 0;
      m_pReader->OnViewBye(data + 4, Get32(data + 20), Get32(data + 24));
      return 1;
    case kMsgFeedBack:
      if (length != kFeedBackSize) return 0;
      m_pReader->OnFeedBack(Get16(data + 4), Get16(data + 6), Get16(data + 8), Get16(data + 10));
      return 1;
    case kMsgHostLoginRep:
      if (length != kHostLoginRepSize) return 0;
      m_pReader->OnHostLoginRep(data + 6, Get32(data + 22), Get16(data + 4), data[2]);
      return 1;
    case kMsgViewLoginRep:
      if (length != kViewLoginRepSize) return 0;
      m_pReader->OnViewLoginRep(data + 6, Get32(data + 22), Get32(data + 26), Get16(data + 4));
      return 1;
    case kMsgVncData:
      return ProcessVncData(data, length);
    default:
      vlogMsg.error("invalid cmdid type %d, datalen:%d", int(type), int(length));
      return 0;
  }
}

int CVncMPMsgProcessor::ProcessVncData(const uint8_t* data, uint32_t length) {
  if (length <= kVncDataHeaderSize) return 0;
  const uint32_t payload = length - kVncDataHeaderSize;
  if (payload > kMaxFragmentPayload) {
    vlogMsg.error("process vnddata fail, data is too large:%d,  vncdatalen:%d", int(payload), int(payload));
    return 0;
  }
  const uint16_t seq = Get16(data + 2);
  const uint8_t count = data[4];
  const uint8_t index = data[5];
  const uint8_t* bytes = data + kVncDataHeaderSize;

  if (seq != m_wLastRecvSeq) {
    if (index != 0) {
      vlogMsg.error(
          "Invalid vnc begin data,last recv seqnum = %d,current data seqnum = %d,sub seqnum = %d,sub count = %d,"
          "datalen = %d",
          int(m_wLastRecvSeq), int(seq), int(index), int(count), int(payload));
      return 0;
    }
    if (seq != uint16_t(m_wLastRecvSeq + 1) && seq != 0 && m_nLastRecvCount != 0) {
      vlogMsg.error(
          "Lost frame,last recv seqnum = %d,current data seqnum = %d,sub seqnum = %d, sub count = %d,datalen = %d",
          int(m_wLastRecvSeq), int(seq), 0, int(count), int(payload));
      throw rdr::BadDataException("BadData exception");
    }
    m_wLastRecvSeq = seq;
    m_nLastRecvCount = count;
    m_nLastRecvIndex = 0;
    m_nRecvLength = 0;
  }

  int result = 0;
  if (count == 1 && index == 0) {
    m_nRecvLength = 0;
    result = m_pReader->OnVncData(bytes, payload) ? 1 : 0;
  } else {
    const bool fits = m_pRecvBuffer && index < count &&
                      uint64_t(m_nRecvLength) + payload <= std::min(dwRecvBufferSize, m_pRecvBuffer->GetCapacity());
    // A fragment that goes on with another count belongs to no message being joined.
    const bool inOrder = index == 0 || (m_nRecvLength > 0 && index == uint8_t(m_nLastRecvIndex + 1) &&
                                        count == m_nLastRecvCount);
    if (count > 1 && fits && inOrder) {
      // A repeated first fragment starts the message over.
      if (index == 0) m_nRecvLength = 0;
      memcpy(m_pRecvBuffer->GetData() + m_nRecvLength, bytes, payload);
      m_nRecvLength += payload;
      result = 1;
      if (index == count - 1) {
        const uint32_t joined = m_nRecvLength;
        m_nRecvLength = 0;
        result = m_pReader->OnVncData(m_pRecvBuffer->GetData(), joined) ? 1 : 0;
      }
    } else {
      vlogMsg.error(
          "Invalid vnc frame data,seqnum = %d,sub seqnum = %d,sub count = %d,datalen = %d;last sub seqnum = %d,"
          "sub count = %d,recved len = %d.\n",
          int(seq), int(index), int(count), int(payload), int(m_nLastRecvIndex), int(m_nLastRecvCount),
          int(m_nRecvLength));
      m_nRecvLength = 0;
    }
  }
  m_wLastRecvSeq = seq;
  m_nLastRecvCount = count;
  m_nLastRecvIndex = index;
  return result;
}

void CVncMPMsgProcessor::SendHostLogin(const uint8_t* identifier, uint32_t userId, uint32_t checkCode) {
  if (!m_pWriter) return;
  uint8_t msg[kHostLoginSize] = {};
  Put16(msg, kMsgHostLogin);
  msg[2] = 1;
  PutIdentifier(msg + 4, identifier);
  Put32(msg + 20, userId);
  Put32(msg + 24, checkCode);
  m_pWriter->SendData(msg, sizeof msg);
}

void CVncMPMsgProcessor::SendHostBye(const uint8_t* identifier, uint32_t userId) {
  if (!m_pWriter) return;
  uint8_t msg[kHostByeSize] = {};
  Put16(msg, kMsgHostBye);
  PutIdentifier(msg + 4, identifier);
  Put32(msg + 20, userId);
  m_pWriter->SendData(msg, sizeof msg);
}

void CVncMPMsgProcessor::SendViewLogin(const uint8_t* identifier, uint32_t localUserId, uint32_t remoteUserId,
                                       uint32_t checkCode) {
  if (!m_pWriter) return;
  uint8_t msg[kViewLoginSize] = {};
  Put16(msg, kMsgViewLogin);
  msg[2] = 1;
  PutIdentifier(msg + 4, identifier);
  Put32(msg + 20, localUserId);
  Put32(msg + 24, remoteUserId);
  Put32(msg + 28, checkCode);
  m_pWriter->SendData(msg, sizeof msg);
}

void CVncMPMsgProcessor::SendViewBye(const uint8_t* identifier, uint32_t localUserId, uint32_t remoteUserId) {
  if (!m_pWriter) return;
  uint8_t msg[kViewByeSize] = {};
  Put16(msg, kMsgViewBye);
  PutIdentifier(msg + 4, identifier);
  Put32(msg + 20, localUserId);
  Put32(msg + 24, remoteUserId);
  m_pWriter->SendData(msg, sizeof msg);
}

void CVncMPMsgProcessor::DropQueue() {
  for (jwutil::JwBytesObject* object : m_sendQueue) object->Release();
  m_sendQueue.clear();
  m_nSendQueueBytes = 0;
}

void CVncMPMsgProcessor::Reset() {
  DropQueue();
  m_wSendSeq = 0;
  m_wLastRecvSeq = 0;
  m_nLastRecvCount = 0;
  m_nLastRecvIndex = 0;
  m_nRecvLength = 0;
}

void CVncMPMsgProcessor::ReleaseBuffers() {
  Reset();
  if (m_pRecvBuffer) vlogMsg.info("m_pRecvBuffer = %p", static_cast<void*>(m_pRecvBuffer));
  if (m_pRecvBuffer) m_pRecvBuffer->Release();
  m_pRecvBuffer = nullptr;
  if (m_pSendBuffer) m_pSendBuffer->Release();
  m_pSendBuffer = nullptr;
  dwRecvBufferSize = 0;
}

bool CVncMPMsgProcessor::OnKeyFrameArrived() { return m_pWriter ? m_pWriter->OnKeyFrameArrived() : false; }

bool CVncMPMsgProcessor::OnFirstFrameDrawn() { return m_pWriter ? m_pWriter->OnFirstFrameDrawn() : false; }

}  // namespace vncmp
