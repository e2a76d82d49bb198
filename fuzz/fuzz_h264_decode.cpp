// Received H.264 as the VideoCoder API decodes it: the stream is cut into pictures and
// each goes to a decoder opened for 176 x 144 (the first byte picks I420 or YV12), whose
// output buffer holds exactly that picture. Streams of larger pictures must be refused.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Sonvix/WVideo/VideoCode/VideoCoder.h"
#include "tools/vcodec/AnnexBFrames.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  BITMAPINFOHEADER format{};
  format.biSize = 40;
  format.biWidth = 176;
  format.biHeight = 144;
  format.biPlanes = 1;
  format.biBitCount = 12;
  format.biCompression = (data[0] & 1) ? WVideo::FOURCC_YV12 : WVideo::FOURCC_I420;
  format.biSizeImage = 176 * 144 * 3 / 2;
  VideoCoderHandle handle = VIDEO_Decode_StartDecompress3(kCodecH264, nullptr, &format, false, true);
  if (!VIDEO_Coder_IsValid(handle)) return 0;
  const std::vector<uint8_t> stream(data + 1, data + size);
  std::vector<uint8_t> picture(format.biSizeImage);
  for (const vcodec::Span& span : vcodec::SplitPictures(stream.data(), stream.size())) {
    std::vector<uint8_t> one(stream.begin() + long(span.offset), stream.begin() + long(span.offset + span.length));
    VideoDecodeBuffer buffer{};
    buffer.input = one.data();
    buffer.inputLength = uint32_t(one.size());
    buffer.output = picture.data();
    VIDEO_Decode_Decompress(&buffer, handle);
  }
  VideoDecodeBuffer drain{};
  drain.output = picture.data();
  VIDEO_Decode_Decompress(&drain, handle);
  VIDEO_Decode_StopDecompress(&handle);
  return 0;
}
