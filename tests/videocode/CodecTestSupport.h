#pragma once
// What the codec tests share: FFmpeg's test pattern as raw I420 frames, encoding through
// the VideoCoder API, ffprobe's answers, and a log capture of the video module.
#include <cstdint>
#include <string>
#include <vector>

#include "Sonvix/WVideo/VideoCode/VideoCoder.h"
#include "tests/support/TempDir.h"

namespace codectest {

// `count` frames of testsrc2, each width x height x 3 / 2 bytes.
std::vector<std::vector<uint8_t>> TestFrames(const testsupport::TempDir& dir, int width, int height, int count,
                                             int rate = 15);
// One spatial layer: size, frame rate, bitrate of temporal layer 0.
Video_Encoder_Param OneLayer(int width, int height, int rate, uint32_t bitrate, int mode = 1);
VideoSampleInfo RawFrame(std::vector<uint8_t>& picture, bool key = false);
// Every ffprobe key=value line of the file's first video stream (-show_streams) or
// frames (-show_frames), as "key=value".
std::vector<std::string> Probe(const std::string& path, const std::string& what);
// The value of the first "key=..." line.
std::string ProbeValue(const std::string& path, const std::string& key);
std::string Join(const std::vector<uint8_t>& bytes);

// Installs a log callback into the video module, and the loader's bridge into the codec
// registry, and collects their lines.
void StartLogCapture();
std::vector<std::string> TakeLog();
bool Logged(const std::vector<std::string>& lines, const std::string& text);

}  // namespace codectest
