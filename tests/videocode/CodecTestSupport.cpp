/*
 * Supplies the codec tests with input and with ways to check output. Test pictures come from
 * running the ffmpeg command line into a raw file that is read back and cut into frames, and facts
 * about encoded files come from the text ffprobe prints. The rest fills in encoder and sample
 * structures, and captures log lines for a search by substring. StartLogCapture has to run before
 * the code whose messages a test wants to find.
 */
#include "tests/videocode/CodecTestSupport.h"

#include "Sonvix/WVideo/VideoCode/VideoCodecLoader.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <sstream>

#include "Sonvix/WVideo/WVideo.h"
#include "tests/support/CallbackLog.h"

namespace codectest {

namespace {

}  // namespace

std::vector<std::vector<uint8_t>> TestFrames(const testsupport::TempDir& dir, int width, int height, int count,
                                             int rate) {
  const std::string path = dir / ("src" + std::to_string(width) + "x" + std::to_string(height) + ".yuv");
  const std::string command = "timeout 120 ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=s=" +
                              std::to_string(width) + "x" + std::to_string(height) + ":r=" + std::to_string(rate) +
                              " -frames:v " + std::to_string(count) + " -pix_fmt yuv420p -f rawvideo " + path;
  std::vector<std::vector<uint8_t>> frames;
  // A failed or timed-out ffmpeg gives an empty list, not an error, so callers check the number of
  // frames.
  if (testsupport::Shell(command) != 0) return frames;
  const std::string all = testsupport::ReadFile(path);
  // For 320x240 this is 76800 * 3 / 2 = 115200 bytes.
  const size_t size = size_t(width) * height * 3 / 2;
  // A partial frame at the end of the file is dropped.
  for (size_t at = 0; at + size <= all.size(); at += size) frames.emplace_back(all.begin() + long(at), all.begin() + long(at + size));
  return frames;
}

Video_Encoder_Param OneLayer(int width, int height, int rate, uint32_t bitrate, int mode) {
  Video_Encoder_Param param{};
  param.nEncoderID = 3;
  param.nEncoderMode = mode;
  param.nVBRQuality = 80;
  // A rate of 15 gives an interval of 30; tests that need a single leading key frame override it.
  param.nKeyFrameInterval = 2 * rate;
  param.nSpatialLayers = 1;
  param.svc.nWidth[0] = width;
  param.svc.nHeight[0] = height;
  param.svc.nTemporalLayers[0] = 1;
  param.svc.nFrameRate[0] = rate;
  param.svc.nBitrate[0][0] = bitrate;
  return param;
}

// The sample only points into the picture, so the vector must outlive it and must not be resized
// while it is in use.
VideoSampleInfo RawFrame(std::vector<uint8_t>& picture, bool key) {
  VideoSampleInfo frame{};
  frame.dataType = WVideo::FOURCC_I420;
  frame.data = picture.data();
  frame.length = uint32_t(picture.size());
  frame.keyFrame = key ? 1 : 0;
  return frame;
}

std::vector<std::string> Probe(const std::string& path, const std::string& what) {
  const std::string out = testsupport::ShellOutput("timeout 60 ffprobe -v error -select_streams v:0 -show_" + what +
                                                   " " + path);
  std::vector<std::string> lines;
  std::istringstream stream(out);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

std::string ProbeValue(const std::string& path, const std::string& key) {
  for (const std::string& line : Probe(path, "streams")) {
    // The match is anchored at the start and includes the equals sign, so asking for width does
    // not return a coded_width line.
    if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
  }
  return "";
}

std::string Join(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

void StartLogCapture() {
  WVideo_Initialize(nullptr, testsupport::LogSourceLine, nullptr);
  VCodecWrapper_SetLogCallback(WVideo::CVideoCodecLoader::LogBridge);  // the wrappers' lines too
  TakeLog();
}

std::vector<std::string> TakeLog() { return testsupport::TakeCallbackLog(); }

bool Logged(const std::vector<std::string>& lines, const std::string& text) {
  for (const std::string& line : lines) {
    if (line.find(text) != std::string::npos) return true;
  }
  return false;
}

}  // namespace codectest
