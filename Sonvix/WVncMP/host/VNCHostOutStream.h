#pragma once
// The RFB output of the host and viewer: a buffer that flush hands, as one RFB message,
// to the message processor. It grows when a message does not fit, so a message is never
// cut. Patch rewrites bytes already written to the current message (counts and lengths
// filled in after the fact). Used on the owner's worker only.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "rdr/OutStream.h"

namespace vncmp {
class CVncMPMsgProcessor;
}

namespace vnchost {

class CVNCHostOutStream : public rdr::OutStream {
 public:
  CVNCHostOutStream(vncmp::CVncMPMsgProcessor* processor, size_t bufferSize);

  size_t length() override { return size_t(ptr - m_buffer.get()); }
  void flush() override;
  // Big-endian value at offset pos of the current message.
  void PatchU16(size_t pos, uint16_t value);
  void PatchU32(size_t pos, uint32_t value);
  size_t BufferSize() const { return m_size; }

 protected:
  size_t overrun(size_t itemSize, size_t nItems) override;

 private:
  std::unique_ptr<uint8_t[]> m_buffer;
  size_t m_size;
  vncmp::CVncMPMsgProcessor* m_processor;
};

}  // namespace vnchost
