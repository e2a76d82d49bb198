#pragma once
// Raw I420 test pictures made by ffmpeg, ffprobe's view of a coded file, and the count of
// open descriptors.
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"

namespace stsvctest {

// `count` frames of testsrc2 at width x height, back to back.
std::vector<uint8_t> TestPictures(const testsupport::TempDir& dir, int width, int height, int count);
// "WIDTHxHEIGHT frames" of the first video stream, as ffprobe counts them.
std::string ProbeSize(const std::string& path);
// How many file descriptors this process holds open.
int OpenDescriptors();

}  // namespace stsvctest
