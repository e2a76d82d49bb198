// A received H.264 or H.265 stream as the coded-frame parser gets it: in chunks whose
// sizes the input picks. Every frame handed out lies inside the buffer, starts with its
// header and is removable; the buffer never passes its bound.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "Sonvix/WVideo/VideoDefs.h"
#include "Sonvix/WVideo/VideoFrameParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  auto* parser = new videotools::VideoFrameParser(nullptr, nullptr);
  parser->AddRef();
  parser->SetCodecType(WVideo::MakeFourCC('H', '2', '6', (data[0] & 1) ? '5' : '4'));
  size_t at = 1;
  while (at < size) {
    // Each chunk: one length byte (1 to 256), then that many bytes or what is left.
    const size_t chunk = std::min<size_t>(size_t(data[at]) + 1, size - at - 1);
    ++at;
    if (parser->InputData(data + at, uint32_t(chunk))) {
      uint8_t* frame = nullptr;
      uint32_t length = 0;
      if (!parser->GetFrame(&frame, &length)) std::abort();
      const CodedFrameHeader header = CodedFrameHeader::Read(frame);
      if (!header.Marker() || length < videotools::VideoFrameParser::kHeaderBytes) std::abort();
      if (length > parser->GetBufferedLength()) std::abort();
      if (!parser->RemoveFrame(length)) std::abort();
    }
    if (parser->GetBufferedLength() > videotools::VideoFrameParser::kMaxBufferBytes) std::abort();
    at += chunk;
  }
  parser->Release();
  return 0;
}
