#include "Sonvix/WVncMP/host/VNCHostOutStream.h"

#include <cstring>

#include "Sonvix/WVncMP/VncMPMsgProcessor.h"
#include "rdr/Exception.h"
#include "rfb/LogWriter.h"

namespace vnchost {

namespace {
rfb::LogWriter hostOutLog("VNCHostOutStream");
}

CVNCHostOutStream::CVNCHostOutStream(vncmp::CVncMPMsgProcessor* processor, size_t bufferSize)
    : m_buffer(new uint8_t[bufferSize ? bufferSize : 1]), m_size(bufferSize ? bufferSize : 1), m_processor(processor) {
  ptr = m_buffer.get();
  end = ptr + m_size;
}

void CVNCHostOutStream::flush() {
  const size_t n = length();
  ptr = m_buffer.get();
  if (n == 0 || !m_processor) return;
  m_processor->WriteData(m_buffer.get(), uint32_t(n));
}

void CVNCHostOutStream::PatchU16(size_t pos, uint16_t value) {
  if (pos + 2 > length()) throw rdr::Exception("CVNCHostOutStream: patch outside the message");
  m_buffer[pos] = uint8_t(value >> 8);
  m_buffer[pos + 1] = uint8_t(value);
}

void CVNCHostOutStream::PatchU32(size_t pos, uint32_t value) {
  if (pos + 4 > length()) throw rdr::Exception("CVNCHostOutStream: patch outside the message");
  m_buffer[pos] = uint8_t(value >> 24);
  m_buffer[pos + 1] = uint8_t(value >> 16);
  m_buffer[pos + 2] = uint8_t(value >> 8);
  m_buffer[pos + 3] = uint8_t(value);
}

size_t CVNCHostOutStream::overrun(size_t itemSize, size_t nItems) {
  const size_t used = length();
  const size_t grown = m_size + itemSize * nItems;
  std::unique_ptr<uint8_t[]> bigger(new uint8_t[grown]);
  std::memcpy(bigger.get(), m_buffer.get(), used);
  hostOutLog.info("overrun success,old memory size = %d,data length = %d,new memory size = %d.", int(m_size),
                  int(used), int(grown));
  m_buffer = std::move(bigger);
  m_size = grown;
  ptr = m_buffer.get() + used;
  end = m_buffer.get() + m_size;
  return nItems;
}

}  // namespace vnchost
