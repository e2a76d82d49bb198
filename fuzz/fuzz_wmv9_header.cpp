// WMV9 frames with their in-band private-data header, as a sender controls them: each
// input is cut into buffers at 0xFF 0xFE pairs and decoded by one FFmpeg WMV9 decoder.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Sonvix/WVideo/VideoDefs.h"
#include "third/VCodecWrapper/ffmpeg/FFDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  BITMAPINFOHEADER format = WVideo::I420Header(176, 144);
  FFDecoderContext* decoder = FFDecoder_Open(&format, kCodecWmv9);
  if (!decoder) return 0;
  std::vector<uint8_t> picture(format.biSizeImage);
  size_t start = 0;
  for (size_t i = 0; i <= size; ++i) {
    const bool cut = i == size || (i + 1 < size && data[i] == 0xFF && data[i + 1] == 0xFE);
    if (!cut) continue;
    // An exact copy of each buffer, so that a read past its end is caught.
    std::vector<uint8_t> one(data + start, data + i);
    VideoDecodeBuffer buffer{};
    buffer.input = one.data();
    buffer.inputLength = uint32_t(one.size());
    buffer.output = picture.data();
    FFDecoder_Decode(decoder, &buffer, true);
    start = i + 2;
    ++i;
  }
  FFDecoder_Close(decoder);
  return 0;
}
