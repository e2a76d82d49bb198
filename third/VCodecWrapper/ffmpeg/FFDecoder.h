#pragma once
// The libavcodec decoders for H.264, H.265, WMV9 (WMV3), VP8 and VP9 behind one
// implementation. A context is used by one thread at a time; open and close take the
// process-wide FFLock. Each call decodes one coded frame and gives at most one picture,
// so the codec context has no frame threads and the low-delay flag.
//
// WMV9 frames may start with an in-band header: 'I', a 32-bit little-endian length L of
// at most 16, then L bytes of codec private data. Any other first byte is skipped.
#include <cstdint>

#include "third/VCodecWrapper/VCodecWrapper.h"

struct FFDecoderContext;

// Null on failure, or for an output other than 'I420' or 'YV12'.
FFDecoderContext* FFDecoder_Open(const BITMAPINFOHEADER* format, uint32_t codecId);
// True when a picture of the output format's size came out (and, with copyOut, was
// written to buffer->output with its size in buffer->outputSize).
bool FFDecoder_Decode(FFDecoderContext* context, VideoDecodeBuffer* buffer, bool copyOut);
void FFDecoder_Close(FFDecoderContext* context);

const VideoCodecDesc& FFH264DecoderDesc();
const VideoCodecDesc& FFH265DecoderDesc();
const VideoCodecDesc& FFWmv9DecoderDesc();
const VideoCodecDesc& FFVp8DecoderDesc();
const VideoCodecDesc& FFVp9DecoderDesc();
