#pragma once
// An H.264 Annex B stream cut into the coded frames a render manager takes (each behind
// its 8-byte header word), and the header's tick set for a frame's place in a stream.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "Sonvix/WVideo/VideoDefs.h"
#include "Sonvix/WVideo/VideoFrameParser.h"
#include "Sonvix/WVideo/WVideo.h"

namespace tools {

// The frame with its header's tick (the low 27 bits of milliseconds) replaced.
inline std::vector<uint8_t> WithTick(const std::vector<uint8_t>& frame, uint64_t tick) {
  std::vector<uint8_t> out = frame;
  CodedFrameHeader header = CodedFrameHeader::Read(out.data());
  header.word = (header.word & ~(uint64_t(0x7FFFFFF) << 32)) | (tick & 0x7FFFFFF) << 32;
  header.Write(out.data());
  return out;
}

// The frames of the stream as the frame parser hands them out.
inline std::vector<std::vector<uint8_t>> CutCodedFrames(std::vector<uint8_t> bytes) {
  // Delimiters behind the stream hand out its last frame.
  const uint8_t aud[] = {0, 0, 0, 1, 0x09, 0xF0};
  for (int i = 0; i < 4; ++i) bytes.insert(bytes.end(), aud, aud + sizeof aud);
  // The parser reports one finished frame per input: small inputs never hold two.
  constexpr size_t kChunk = 64;
  std::vector<std::vector<uint8_t>> frames;
  auto* parser = new videotools::VideoFrameParser(nullptr, nullptr);
  parser->AddRef();
  parser->SetCodecType(WVideo::MakeFourCC('H', '2', '6', '4'));
  for (size_t at = 0; at < bytes.size(); at += kChunk) {
    if (!parser->InputData(bytes.data() + at, uint32_t(std::min<size_t>(kChunk, bytes.size() - at)))) continue;
    uint8_t* frame = nullptr;
    uint32_t length = 0;
    while (parser->GetFrame(&frame, &length)) {
      frames.emplace_back(frame, frame + length);
      parser->RemoveFrame(length);
    }
  }
  parser->Release();
  return frames;
}

// The same, stamped `frameMs` apart from `firstTick` on, as a receiver stamps them.
inline std::vector<std::vector<uint8_t>> CutStampedFrames(std::vector<uint8_t> bytes, uint64_t firstTick,
                                                          uint64_t frameMs) {
  std::vector<std::vector<uint8_t>> frames = CutCodedFrames(std::move(bytes));
  for (size_t i = 0; i < frames.size(); ++i) frames[i] = WithTick(frames[i], firstTick + uint64_t(i) * frameMs);
  return frames;
}

}  // namespace tools
