// Received VNC media messages: the input is a u16 receive-buffer size (small ones reach
// the joining bound with short inputs), then a run of messages, each behind a u16
// little-endian length. A gap ends the stream as it ends a viewer; nothing delivered may
// be longer than one fragment or the receive buffer allows.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "Sonvix/WVncMP/VncMPMsgProcessor.h"
#include "rdr/Exception.h"

namespace {

class FuzzReader : public vncmp::IVncMPMsgReader {
 public:
  uint32_t limit = 0;
  const uint8_t* input = nullptr;
  size_t inputSize = 0;
  void OnHostLoginRep(const uint8_t*, uint32_t, uint16_t, uint8_t) override {}
  void OnHostBye(const uint8_t*, uint32_t) override {}
  void OnViewLoginRep(const uint8_t*, uint32_t, uint32_t, uint16_t) override {}
  void OnViewBye(const uint8_t*, uint32_t, uint32_t) override {}
  bool OnVncData(const uint8_t* data, uint32_t length) override {
    // A single fragment is passed in place; a joined message comes from the receive buffer.
    const bool inPlace = data >= input && data < input + inputSize;
    if (length > (inPlace ? vncmp::kMaxFragmentPayload : limit)) std::abort();
    volatile uint8_t sum = 0;
    for (uint32_t i = 0; i < length; ++i) sum = uint8_t(sum + data[i]);
    return true;
  }
  void OnFeedBack(uint16_t, uint16_t, uint16_t, uint16_t) override {}
};

class NullWriter : public vncmp::IVncMPMsgWriter {
 public:
  int32_t SendData(const uint8_t*, uint32_t) override { return 0; }
  bool OnKeyFrameArrived() override { return false; }
  bool OnFirstFrameDrawn() override { return false; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static FuzzReader reader;
  static NullWriter writer;
  if (size < 2) return 0;
  reader.limit = 1 + (data[0] | (data[1] << 8));
  reader.input = data;
  reader.inputSize = size;
  vncmp::CVncMPMsgProcessor processor;
  if (!processor.AllocRecvBuffer(&reader, &reader, &writer, reader.limit)) return 0;
  size_t at = 2;
  try {
    while (at + 2 <= size) {
      const size_t length = data[at] | (data[at + 1] << 8);
      at += 2;
      if (length > size - at) break;
      processor.ProcessMsg(data + at, uint32_t(length));
      at += length;
    }
  } catch (const rdr::BadDataException&) {
  }
  return 0;
}
