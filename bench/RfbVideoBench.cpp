// The Video encoding beside ffmpeg on the same frames: 300 frames of FFmpeg's testsrc2 at
// 1920 x 1080 (30 distinct frames shown ten times over), 16 fps, quality 35. Encoding
// (BGRA to I420 to H.264) through rfb::VideoEncoder, with and without temporal layers,
// beside `ffmpeg -c:v libx264 -preset veryfast -tune zerolatency` at the encoder's bit
// rate; then decoding and conversion to BGRA through rfb::VideoDecoder beside
// `ffmpeg -i dump.h264 -pix_fmt bgra -f null -`. Prints times, their ratios (ours /
// ffmpeg's) and bits per frame. ffmpeg's times include its start and reading the file.
// Needs ffmpeg.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "rdr/FdInStream.h"
#include "rdr/MemOutStream.h"
#include "rfb/CMsgHandler.h"
#include "rfb/CMsgReader.h"
#include "rfb/ConnectionParams.h"
#include "rfb/PixelBuffer.h"
#include "rfb/SMsgWriterV3.h"
#include "rfb/TransImageGetter.h"
#include "rfb/VideoDecoder.h"
#include "rfb/VideoEncoder.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kDistinct = 30;
constexpr int kFrames = 300;
// In memory this is B, G, R and a spare byte, the layout of ffmpeg's bgra, so raw frames can be
// copied in without conversion.
const rfb::PixelFormat kBenchFormat(32, 24, false, true, 255, 255, 255, 16, 8, 0);

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Returns -1 when the command fails, a value no real time can have; main() tests for it before
// forming ratios and for the exit status.
double TimeCommand(const std::string& command) {
  const auto start = std::chrono::steady_clock::now();
  if (std::system(command.c_str()) != 0) {
    std::fprintf(stderr, "failed: %s\n", command.c_str());
    return -1;
  }
  return Seconds(start);
}

// Counts the pictures the decoder hands over and keeps none.
class CountingViewer : public rfb::CMsgHandler {
 public:
  // The connection's format and size are set here because no handshake takes place to fill them
  // in.
  CountingViewer() {
    cp.setPF(kBenchFormat);
    cp.width = kWidth;
    cp.height = kHeight;
    cp.videoOptIn = true;
  }
  void imageRect(const rfb::Rect&, void*, const rfb::ImageRectInfo&) override { ++pictures; }
  int pictures = 0;
};

// What one encoding pass hands on: bodies feed both DecodeOurs() and the dump for ffmpeg, and
// bitrate sets ffmpeg's target.
struct EncodeResult {
  double seconds = 0;
  uint32_t bitrate = 0;
  std::vector<std::vector<uint8_t>> bodies;  // N, type byte and payload of each frame
  size_t payloadBytes = 0;
};

EncodeResult EncodeOurs(const std::vector<uint8_t>& frames, bool svc) {
  // These parameters are static and outlast the call, so all three are set on every pass, before
  // the encoder is created.
  rfb::VideoEncoder::enableSVC.setParam(svc);
  rfb::VideoEncoder::frameRate.setParam(16);
  rfb::VideoEncoder::qualityLevel.setParam(35);
  const size_t frameBytes = size_t(kWidth) * kHeight * 4;
  rfb::ManagedPixelBuffer fb(kBenchFormat, kWidth, kHeight);
  rfb::ConnectionParams cp;
  cp.width = kWidth;
  cp.height = kHeight;
  cp.setPF(kBenchFormat);
  rdr::MemOutStream out(8 << 20);
  rfb::SMsgWriterV3 writer(&cp, &out);
  rfb::TransImageGetter tig;
  tig.init(&fb, kBenchFormat, &writer);
  // One encoder serves all the frames, as H.264 codes a frame against earlier ones; a new one for
  // each frame would lose that.
  std::unique_ptr<rfb::Encoder> encoder(rfb::VideoEncoder::create(&writer));
  EncodeResult result;
  double seconds = 0;
  for (int i = 0; i < kFrames; ++i) {
    int stride = 0;
    // Frame 31 takes picture 31 % 30 = 1, which starts 8,294,400 bytes into frames. The copy is
    // made before the clock starts, so it does not count as encoding.
    std::memcpy(fb.getPixelsRW(fb.getRect(), &stride), &frames[size_t(i % kDistinct) * frameBytes], frameBytes);
    // Emptied for each frame, so that the buffer holds exactly one update and the fixed offsets
    // below apply.
    out.clear();
    const auto start = std::chrono::steady_clock::now();
    writer.writeFramebufferUpdateStart();
    rfb::Rect actual;
    const bool ok = encoder->writeRect(fb.getRect(), &tig, &actual);
    writer.writeFramebufferUpdateEnd();
    seconds += Seconds(start);
    // A frame the encoder does not write adds its time but no body, so bodies may hold fewer than
    // kFrames entries.
    if (!ok) continue;
    const uint8_t* p = static_cast<const uint8_t*>(out.data());
    // The 16 bytes skipped are the update header (4) and the rectangle header (12), which
    // readRect() does not expect. N (4) and the type byte (1) stay in the body but not in the
    // payload count: an update of 1,021 bytes gives a body of 1,005 and a payload of 1,000.
    result.bodies.emplace_back(p + 16, p + out.length());
    result.payloadBytes += out.length() - 21;
  }
  result.seconds = seconds;
  // Taken from the parameters the encoder opened with, so that ffmpeg can be given the same rate.
  result.bitrate = static_cast<rfb::VideoEncoder*>(encoder.get())->openParam().svc.nBitrate[0][0];
  return result;
}

double DecodeOurs(const std::vector<std::vector<uint8_t>>& bodies, int* pictures) {
  CountingViewer viewer;
  struct BenchReader : rfb::CMsgReaderV3 {
    using CMsgReaderV3::CMsgReaderV3;
    void setStream(rdr::InStream* s) { is = s; }
  };
  // There is no connection behind this stream, hence the descriptors of -1; its bytes come from
  // setBlock().
  rdr::FdInStream in(-1, -1, 1 << 16);
  BenchReader reader(&viewer, &in);
  std::unique_ptr<rfb::Decoder> decoder(rfb::VideoDecoder::create(&reader));
  const auto start = std::chrono::steady_clock::now();
  for (const std::vector<uint8_t>& body : bodies) {
    // Each body holds all of one rectangle's data after its header. Bodies must go in encoding
    // order to one decoder, since later frames build on earlier ones.
    in.setBlock(body.data(), body.size());
    decoder->readRect(rfb::Rect(0, 0, kWidth, kHeight), &viewer);
  }
  *pictures = viewer.pictures;
  return Seconds(start);
}

}  // namespace

int main() {
  const std::string folder = (std::filesystem::temp_directory_path() / "rfbvideobench").string();
  std::filesystem::create_directories(folder);
  const std::string raw = folder + "/frames.bgra";
  const std::string size = std::to_string(kWidth) + "x" + std::to_string(kHeight);
  if (std::system(("ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=s=" + size + ":r=16 -frames:v " +
                   std::to_string(kDistinct) + " -pix_fmt bgra -f rawvideo " + raw)
                      .c_str()) != 0) {
    std::fprintf(stderr, "RfbVideoBench: ffmpeg could not make the frames\n");
    return 1;
  }
  // Holds all distinct frames at once, 30 * 8,294,400 = 248,832,000 bytes, so that no file reading
  // falls into our encoding time.
  std::vector<uint8_t> frames(size_t(kWidth) * kHeight * 4 * kDistinct);
  {
    std::ifstream in(raw, std::ios::binary);
    if (!in.read(reinterpret_cast<char*>(frames.data()), std::streamsize(frames.size()))) return 1;
  }
  std::printf("RfbVideoBench: %d frames of testsrc2 at %s, 16 fps, quality 35\n", kFrames, size.c_str());
  int status = 0;
  for (bool svc : {true, false}) {
    const EncodeResult ours = EncodeOurs(frames, svc);
    const std::string dump = folder + (svc ? "/ours-svc.h264" : "/ours.h264");
    {
      // Without the 5 bytes of N and type in front of each payload, the dump is a plain H.264
      // stream that ffmpeg can open. The scope closes it before ffmpeg does so.
      std::ofstream out(dump, std::ios::binary);
      for (const auto& body : ours.bodies) out.write(reinterpret_cast<const char*>(body.data()) + 5, std::streamsize(body.size() - 5));
    }
    const std::string peer = folder + "/ffmpeg.h264";
    // -stream_loop counts the repeats after the first pass: 300 / 30 - 1 = 9 repeats make 10
    // passes, the same 300 frames as ours.
    const double peerEncode =
        TimeCommand("ffmpeg -nostdin -v error -y -f rawvideo -pix_fmt bgra -s " + size + " -r 16 -stream_loop " +
                    std::to_string(kFrames / kDistinct - 1) + " -i " + raw +
                    " -c:v libx264 -preset veryfast -tune zerolatency -b:v " + std::to_string(ours.bitrate) +
                    " -f h264 " + peer);
    // Size in bits over the frame count: a file of 3,000,000 bytes gives 80,000 bits per frame. A
    // file that does not exist gives 0, for which the ratio is printed as 0.
    const double peerBits = double(std::filesystem::exists(peer) ? std::filesystem::file_size(peer) : 0) * 8 / kFrames;
    int pictures = 0;
    const double oursDecode = DecodeOurs(ours.bodies, &pictures);
    // The null output discards the pictures, so ffmpeg decodes and converts them without writing
    // any.
    const double peerDecode = TimeCommand("ffmpeg -nostdin -v error -i " + dump + " -pix_fmt bgra -f null -");
    std::printf("%s (bit rate %u):\n", svc ? "enableSVC on (4 temporal layers)" : "enableSVC off (1 temporal layer)",
                ours.bitrate);
    std::printf("  encode: ours %.2f s for %zu frames, ffmpeg libx264 %.2f s, ratio %.2f\n", ours.seconds,
                ours.bodies.size(), peerEncode, peerEncode > 0 ? ours.seconds / peerEncode : 0.0);
    std::printf("  bits per frame: ours %.0f, ffmpeg %.0f, ratio %.2f\n",
                double(ours.payloadBytes) * 8 / double(kFrames), peerBits,
                peerBits > 0 ? double(ours.payloadBytes) * 8 / double(kFrames) / peerBits : 0.0);
    std::printf("  decode + BGRA: ours %.2f s for %d pictures, ffmpeg %.2f s, ratio %.2f\n", oursDecode, pictures,
                peerDecode, peerDecode > 0 ? oursDecode / peerDecode : 0.0);
    // Only a failed ffmpeg command or a decoder that gave no picture at all sets the status; the
    // ratios do not affect it.
    if (peerEncode < 0 || peerDecode < 0 || pictures == 0) status = 1;
  }
  std::filesystem::remove_all(folder);
  return status;
}
