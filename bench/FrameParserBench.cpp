// The coded-frame parser and the FFmpeg H.264 decoder wrapper on one 60 s 1080p H.264
// file made by ffmpeg, each beside ffmpeg doing the same job in the same run:
//   parser in 1,200-byte chunks (MB/s)   vs  ffmpeg -f h264 -i in.h264 -c copy -f null -
//   decoder, one picture per call (fps)  vs  ffmpeg -threads 1 -i in.h264 -f null -
// ffmpeg's times include its start-up. Needs ffmpeg (scripts/install-deps.sh).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Sonvix/WVideo/VideoDefs.h"
#include "Sonvix/WVideo/VideoFrameParser.h"
#include "third/VCodecWrapper/ffmpeg/FFDecoder.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kRate = 30;
constexpr int kSeconds = 60;
constexpr size_t kChunk = 1200;

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Wall time of the command including the shell that starts it, or -1 when it exits with an error;
// main tests for that before printing.
double TimeCommand(const std::string& command) {
  const auto start = std::chrono::steady_clock::now();
  if (std::system(command.c_str()) != 0) return -1;
  return Seconds(start);
}

// Feeds the stream in chunks, removes each frame; the frames' payloads when asked for.
size_t Parse(const std::vector<uint8_t>& stream, std::vector<std::vector<uint8_t>>* frames) {
  // The parser is reference counted: it is held through AddRef and let go with Release at the end,
  // never deleted directly.
  auto* parser = new videotools::VideoFrameParser(nullptr, nullptr);
  parser->AddRef();
  parser->SetCodecType(WVideo::MakeFourCC('H', '2', '6', '4'));
  size_t count = 0;
  // Takes at most one frame per call. The length from GetFrame includes the parser's own header,
  // so the payload starts kHeaderBytes in and ends at frame + length, while RemoveFrame gets the
  // full length.
  auto take = [&] {
    uint8_t* frame = nullptr;
    uint32_t length = 0;
    if (!parser->GetFrame(&frame, &length)) return;
    // The payload is copied out before RemoveFrame, after which the pointer should no longer be
    // relied on.
    if (frames) frames->emplace_back(frame + videotools::VideoFrameParser::kHeaderBytes, frame + length);
    parser->RemoveFrame(length);
    ++count;
  };
  // The last chunk is whatever remains: 3,000 bytes go in as 1,200, 1,200 and 600.
  for (size_t at = 0; at < stream.size(); at += kChunk) {
    const size_t chunk = std::min(kChunk, stream.size() - at);
    if (chunk >= 3 && parser->InputData(stream.data() + at, uint32_t(chunk))) take();
  }
  const uint8_t delimiter[] = {0, 0, 0, 1, 0x09, 0xF0};
  // Pushes out frames still held after the last chunk. `before` starts at the largest size_t so
  // that the first round runs, and the loop ends after a round that yields nothing. With two
  // frames left and a count of 10, the count goes to 11, 12 and 12 again, then stops.
  for (size_t before = size_t(-1); before != count;) {
    before = count;
    if (parser->InputData(delimiter, sizeof delimiter)) take();
  }
  parser->Release();
  return count;
}

}  // namespace

int main() {
  char folder[] = "/tmp/parserbenchXXXXXX";
  if (!mkdtemp(folder)) return 1;
  const std::string file = std::string(folder) + "/in.h264";
  // 60 s at 30 fps makes 1,800 frames, with a key frame at least every 60. Without B-frames the
  // coded order equals the display order, so the decoder need not hold pictures back for
  // reordering.
  const std::string make = "ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=s=1920x1080:r=" + std::to_string(kRate) +
                           " -t " + std::to_string(kSeconds) + " -c:v libx264 -preset ultrafast -bf 0 -g 60 " + file;
  if (std::system(make.c_str()) != 0) return 1;
  std::ifstream in(file, std::ios::binary);
  // The extra parentheses around the first argument keep this from being parsed as a function
  // declaration.
  const std::vector<uint8_t> stream((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const double megabytes = double(stream.size()) / 1e6;

  std::vector<std::vector<uint8_t>> frames;
  // This untimed pass collects the payloads for the decoder; the timed rounds below pass null, so
  // copying frames does not count against the parser.
  const size_t frameCount = Parse(stream, &frames);
  constexpr int kParseRounds = 5;
  auto start = std::chrono::steady_clock::now();
  for (int round = 0; round < kParseRounds; ++round) Parse(stream, nullptr);
  const double parserRate = megabytes * kParseRounds / Seconds(start);
  const double copySeconds = TimeCommand("ffmpeg -nostdin -v error -f h264 -i " + file + " -c copy -f null -");
  const double copyRate = megabytes / copySeconds;

  const BITMAPINFOHEADER format = WVideo::I420Header(kWidth, kHeight);
  void* decoder = FFH264DecoderDesc().OpenDecoder(nullptr, &format);
  if (!decoder) return 1;
  // One buffer receives each picture in turn, since just the speed matters here. An I420 picture
  // of 1920 x 1080 takes 1920 * 1080 * 3 / 2 = 3,110,400 bytes.
  std::vector<uint8_t> picture(format.biSizeImage);
  size_t pictures = 0;
  start = std::chrono::steady_clock::now();
  for (const std::vector<uint8_t>& frame : frames) {
    VideoDecodeBuffer buffer{};
    buffer.input = frame.data();
    buffer.inputLength = uint32_t(frame.size());
    buffer.output = picture.data();
    // Counts the calls that report success, and the rate is based on that count, so a refused
    // frame does not raise the fps.
    if (FFH264DecoderDesc().DecodeFrame(decoder, &buffer, 1)) ++pictures;
  }
  const double decodeRate = double(pictures) / Seconds(start);
  FFH264DecoderDesc().CloseDecoder(decoder);
  const double ffmpegDecodeSeconds = TimeCommand("ffmpeg -nostdin -v error -threads 1 -i " + file + " -f null -");
  const double ffmpegDecodeRate = double(frameCount) / ffmpegDecodeSeconds;
  // The ffmpeg runs above read the stream from this folder, so it can go no earlier. Removing it
  // before the check below cleans up on that failure path as well.
  std::filesystem::remove_all(folder);
  if (copySeconds <= 0 || ffmpegDecodeSeconds <= 0) return 1;

  std::printf("stream: %.1f MB, %zu frames of %dx%d\n", megabytes, frameCount, kWidth, kHeight);
  std::printf("frame parser (%zu-byte chunks): %.0f MB/s; ffmpeg -c copy: %.0f MB/s; ratio %.2f\n", kChunk, parserRate,
              copyRate, parserRate / copyRate);
  std::printf("H.264 decoder wrapper: %.0f fps (%zu pictures); ffmpeg -threads 1: %.0f fps; ratio %.2f\n", decodeRate,
              pictures, ffmpegDecodeRate, decodeRate / ffmpegDecodeRate);
  return 0;
}
