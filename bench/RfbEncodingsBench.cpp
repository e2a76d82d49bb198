// One full 1920 x 1080 update through the RFB encoders Hextile, ZRLE and Tight, beside
// zlib at level 9 (pigz -9 -z -p 1, one thread) compressing the same frame's raw pixels,
// on three pictures: a testsrc2 frame (ffmpeg), text-like strokes on a page, and a
// mostly solid screen. Prints bytes and time of each and the ratios (ours / pigz).
// The client format is 32-bpp 8-8-8, as a standard viewer asks for.
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "rdr/MemOutStream.h"
#include "rfb/PixelBuffer.h"
#include "rfb/SMsgWriterV3.h"
#include "rfb/TransImageGetter.h"
#include "rfb/encodings.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kWidth = 1920, kHeight = 1080;
// Pixels are little-endian words of 0x00RRGGBB, so memory holds B, G, R and a spare byte. That is
// the order of ffmpeg's bgra, and it lets the drawing code write colours as plain hex.
const rfb::PixelFormat kBenchPF(32, 24, false, true, 255, 255, 255, 16, 8, 0);

bool TestSrc2(rfb::ManagedPixelBuffer& pb, const std::string& dir) {
  const std::string raw = dir + "/testsrc2.bgra";
  const std::string cmd = "ffmpeg -v error -y -f lavfi -i testsrc2=size=1920x1080:rate=1 -frames:v 1 -pix_fmt bgra -f rawvideo " + raw;
  if (std::system(cmd.c_str()) != 0) return false;
  std::ifstream in(raw, std::ios::binary);
  int stride = 0;
  uint8_t* p = pb.getPixelsRW(pb.getRect(), &stride);
  // The file is read in one piece of 1920 * 1080 * 4 = 8,294,400 bytes, which needs rows without
  // gaps between them. A shorter file makes the read fail and the picture counts as not made.
  return static_cast<bool>(in.read(reinterpret_cast<char*>(p), std::streamsize(size_t(kWidth) * kHeight * 4)));
}

void Strokes(rfb::ManagedPixelBuffer& pb) {
  int stride = 0;
  auto* p = reinterpret_cast<uint32_t*>(pb.getPixelsRW(pb.getRect(), &stride));
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      // Bands of 18 rows alternate between text and blank: rows 0 to 17 carry text, 18 to 35 do
      // not. Each 640 pixels across make a column of 600 with a gap of 40.
      const bool line = (y / 18) % 2 == 0 && x % 640 < 600;
      // Every 9-pixel cell gets a stem at column 2 and a bar at row 6; the last term scatters
      // single dots, so that cells do not all repeat exactly.
      const bool ink = line && ((x % 9 == 2 && y % 18 < 12) || (y % 18 == 6 && x % 9 < 6) || (x * 7 + y * 3) % 29 == 0);
      p[y * stride + x] = ink ? 0x202040u : (y < 30 ? 0x3060A0u : 0xF8F8F0u);
    }
}

void MostlySolid(rfb::ManagedPixelBuffer& pb) {
  int stride = 0;
  auto* p = reinterpret_cast<uint32_t*>(pb.getPixelsRW(pb.getRect(), &stride));
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const bool window = x >= 400 && x < 900 && y >= 300 && y < 600;
      // The window is 500 x 300, about 7% of the screen, with slanted two-colour stripes. At (400,
      // 300) the sum 2900 % 97 is 87, so dark; at (402, 300) it is 2910 % 97 = 0, so light.
      p[y * stride + x] = window ? ((x * 5 + y * 3) % 97 < 48 ? 0xE0E0E0u : 0x204060u) : 0x1E5080u;
    }
}

// Bytes and seconds of one full update, the best time of three.
void Ours(rfb::ManagedPixelBuffer& pb, int encoding, size_t* bytes, double* seconds) {
  *seconds = 1e9;
  for (int run = 0; run < 3; ++run) {
    // Stream, writer and getter are made anew for each run, so no run starts with what an encoder
    // kept from the one before. This setup stays outside the timed part.
    rdr::MemOutStream out(1 << 20);
    rfb::ConnectionParams cp;
    cp.width = kWidth;
    cp.height = kHeight;
    cp.setPF(kBenchPF);
    rfb::SMsgWriterV3 writer(&cp, &out);
    rfb::TransImageGetter tig(false);
    tig.init(&pb, kBenchPF, &writer);
    const auto start = Clock::now();
    writer.writeFramebufferUpdateStart();
    // An encoder may stop partway down: writeRect then returns false with the finished part in
    // actual, and the loop goes on below it. After a stop at row 400 the next call gets rows 400
    // to 1080. The loop also ends when a call makes no progress, so it cannot spin.
    rfb::Rect left = pb.getRect(), actual;
    while (!writer.writeRect(left, encoding, &tig, &actual) && actual.br.y > left.tl.y) left.tl.y = actual.br.y;
    writer.writeFramebufferUpdateEnd();
    *seconds = std::min(*seconds, std::chrono::duration<double>(Clock::now() - start).count());
    *bytes = out.length();
  }
}

bool Pigz(rfb::ManagedPixelBuffer& pb, const std::string& dir, size_t* bytes, double* seconds) {
  const std::string raw = dir + "/frame.raw", z = dir + "/frame.z";
  {
    // The inner scope closes the file, which flushes it, before pigz reads it.
    std::ofstream f(raw, std::ios::binary);
    int stride = 0;
    const uint8_t* p = pb.getPixelsR(pb.getRect(), &stride);
    f.write(reinterpret_cast<const char*>(p), std::streamsize(size_t(kWidth) * kHeight * 4));
  }
  const std::string cmd = "pigz -9 -z -p 1 -c " + raw + " > " + z;
  *seconds = 1e9;
  for (int run = 0; run < 3; ++run) {
    const auto start = Clock::now();
    // This time also covers starting the shell and pigz and the file reading and writing, while
    // Ours() works in memory.
    if (std::system(cmd.c_str()) != 0) return false;
    *seconds = std::min(*seconds, std::chrono::duration<double>(Clock::now() - start).count());
  }
  // Opened at its end, so tellg() gives the file's size.
  std::ifstream in(z, std::ios::binary | std::ios::ate);
  *bytes = size_t(in.tellg());
  return true;
}

}  // namespace

int main() {
  char dirTemplate[] = "/tmp/rfbencbench.XXXXXX";
  if (!mkdtemp(dirTemplate)) return 1;
  const std::string dir = dirTemplate;
  rfb::ManagedPixelBuffer pb(kBenchPF, kWidth, kHeight);
  // All makers draw into the one shared buffer, so each must set every pixel or the picture before
  // would show through.
  const std::vector<std::pair<const char*, std::function<bool()>>> fixtures = {
      {"testsrc2", [&] { return TestSrc2(pb, dir); }},
      {"text strokes", [&] { Strokes(pb); return true; }},
      {"mostly solid", [&] { MostlySolid(pb); return true; }},
  };
  // A failed picture is skipped and the others still run; the exit status tells of it.
  int failures = 0;
  for (const auto& [name, make] : fixtures) {
    if (!make()) {
      std::printf("%s: could not make the picture\n", name);
      ++failures;
      continue;
    }
    size_t peerBytes = 0;
    double peerTime = 0;
    if (!Pigz(pb, dir, &peerBytes, &peerTime)) {
      std::printf("%s: pigz failed\n", name);
      ++failures;
      continue;
    }
    std::printf("%s: pigz -9 %zu bytes %.1f ms\n", name, peerBytes, peerTime * 1e3);
    for (int encoding : {rfb::encodingHextile, rfb::encodingZRLE, rfb::encodingTight}) {
      size_t bytes = 0;
      double seconds = 0;
      Ours(pb, encoding, &bytes, &seconds);
      std::printf("  %-8s %9zu bytes %8.1f ms  bytes ratio %.3f  time ratio %.2f\n", rfb::encodingName(encoding), bytes,
                  seconds * 1e3, double(bytes) / double(peerBytes), seconds / peerTime);
    }
  }
  std::system(("rm -rf " + dir).c_str());
  return failures == 0 ? 0 : 1;
}
