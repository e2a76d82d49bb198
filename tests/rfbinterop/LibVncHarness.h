#pragma once
// libvncclient, an RFB client of another origin, as a harness: one connection to a
// loopback server in a client format and encodings of the test's choice, its log
// captured, its frame buffer compared with the served pattern.
#include <fcntl.h>
#include <rfb/rfbclient.h>

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "tests/rfbinterop/InteropServe.h"

namespace libvncharness {

using rfbinterop::kHeight;
using rfbinterop::kWidth;
using rfbinterop::PatternRgb;

inline std::mutex logLock;
inline std::string clientLog;

inline void CaptureLog(const char* format, ...) {
  char line[1024];
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(line, sizeof line, format, ap);
  va_end(ap);
  std::lock_guard<std::mutex> hold(logLock);
  clientLog += line;
}

struct ClientFormat {
  const char* name;
  int bpp, depth, redMax, greenMax, blueMax, redShift, greenShift, blueShift;
};

inline const ClientFormat kRgb888{"32bpp", 32, 24, 255, 255, 255, 16, 8, 0};
inline const ClientFormat kRgb565{"16bpp", 16, 16, 31, 63, 31, 11, 5, 0};
inline const ClientFormat kBgr233{"8bpp", 8, 8, 7, 7, 3, 0, 3, 6};
// ZRLE's compact pixels: three bytes from the top of the pixel, and four when the
// colour bits reach both the lowest and the highest byte.
inline const ClientFormat kRgb888High{"32bpp high", 32, 24, 255, 255, 255, 24, 16, 8};
inline const ClientFormat kRgb888Spread{"32bpp spread", 32, 24, 255, 255, 255, 22, 12, 2};

// The server's translation: a component of 0..255 scaled to 0..max, rounded.
inline uint32_t Scaled(uint32_t c, int max) { return (127 + uint32_t(max) * c) / 255; }

inline uint32_t Expected(const ClientFormat& f, uint32_t rgb) {
  return Scaled(rgb >> 16 & 0xff, f.redMax) << f.redShift | Scaled(rgb >> 8 & 0xff, f.greenMax) << f.greenShift |
         Scaled(rgb & 0xff, f.blueMax) << f.blueShift;
}

// The bits of a pixel that carry colour; the rest are left to the client.
inline uint32_t ColourBits(const ClientFormat& f) {
  return uint32_t(f.redMax) << f.redShift | uint32_t(f.greenMax) << f.greenShift | uint32_t(f.blueMax) << f.blueShift;
}

// A binary PPM of 8-bit R, G, B as a client of this format sees it: each component
// scaled to the format and back.
inline std::string InFormat(const ClientFormat& f, const std::string& ppm) {
  std::string out = ppm;
  const size_t header = ppm.size() - size_t(kWidth) * size_t(kHeight) * 3;
  const int maxes[3] = {f.redMax, f.greenMax, f.blueMax};
  for (size_t i = header; i < out.size(); ++i) {
    const uint32_t max = uint32_t(maxes[(i - header) % 3]);
    out[i] = char((Scaled(uint8_t(ppm[i]), int(max)) * 255 + max / 2) / max);
  }
  return out;
}

inline int updatesTag;
inline void OnUpdateDone(rfbClient* c) { ++*static_cast<int*>(rfbClientGetClientData(c, &updatesTag)); }

// The password every connection made from now on answers with.
inline std::string password;
inline char* GivePassword(rfbClient*) { return strdup(password.c_str()); }

// One libvncclient connection, cleaned up with the object.
class Harness {
 public:
  // quality 0..9 asks for JPEG pictures at that level; -1 asks for none. compression
  // 0..9 asks for that zlib level; -1 leaves the library's default.
  Harness(int port, const ClientFormat& f, const char* encodings, int quality = -1, int compression = -1) {
    client = rfbGetClient(8, 3, 4);
    client->format.bitsPerPixel = uint8_t(f.bpp);
    client->format.depth = uint8_t(f.depth);
    client->format.bigEndian = 0;
    client->format.trueColour = 1;
    client->format.redMax = uint16_t(f.redMax);
    client->format.greenMax = uint16_t(f.greenMax);
    client->format.blueMax = uint16_t(f.blueMax);
    client->format.redShift = uint8_t(f.redShift);
    client->format.greenShift = uint8_t(f.greenShift);
    client->format.blueShift = uint8_t(f.blueShift);
    client->appData.encodingsString = encodings;
    client->appData.useRemoteCursor = FALSE;
    client->appData.enableJPEG = quality >= 0 ? TRUE : FALSE;
    if (quality >= 0) client->appData.qualityLevel = quality;
    if (compression >= 0) client->appData.compressLevel = compression;
    client->GetPassword = GivePassword;
    client->FinishedFrameBufferUpdate = OnUpdateDone;
    rfbClientSetClientData(client, &updatesTag, &updates);
    free(client->serverHost);
    client->serverHost = strdup("127.0.0.1");
    client->serverPort = port;
    int argc = 1;
    char name[] = "harness";
    char* argv[] = {name, nullptr};
    // On failure the library frees the client itself.
    if (!rfbInitClient(client, &argc, argv)) {
      client = nullptr;
      return;
    }
    // Programs the test starts later must not hold the connection open.
    fcntl(client->sock, F_SETFD, FD_CLOEXEC);
  }
  ~Harness() {
    if (!client) return;
    free(client->frameBuffer);
    rfbClientCleanup(client);
  }
  // Handles server messages until `count` updates have ended or 10 s pass.
  bool WaitForUpdates(int count) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (updates < count && std::chrono::steady_clock::now() < until) {
      const int n = WaitForMessage(client, 100000);
      if (n < 0) return false;
      if (n > 0 && !HandleRFBServerMessage(client)) return false;
    }
    return updates >= count;
  }
  uint32_t Pixel(int x, int y) const {
    const int bytes = client->format.bitsPerPixel / 8;
    const uint8_t* p = client->frameBuffer + (size_t(y) * size_t(client->width) + size_t(x)) * size_t(bytes);
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = v << 8 | p[i];
    return v;
  }
  // The pattern's phase the frame buffer shows, -1 when it shows none.
  int ShownPhase(const ClientFormat& f) const {
    for (int phase = 0; phase < 256; ++phase) {
      bool same = true;
      for (int y = 0; y < kHeight && same; ++y)
        for (int x = 0; x < kWidth && same; ++x)
          same = (Pixel(x, y) & ColourBits(f)) == Expected(f, PatternRgb(x, y, phase));
      if (same) return phase;
    }
    return -1;
  }
  // The frame buffer as a binary PPM of 8-bit components.
  std::string Ppm(const ClientFormat& f) const {
    std::string out = "P6\n" + std::to_string(client->width) + " " + std::to_string(client->height) + "\n255\n";
    for (int y = 0; y < client->height; ++y)
      for (int x = 0; x < client->width; ++x) {
        const uint32_t v = Pixel(x, y);
        const int maxes[3] = {f.redMax, f.greenMax, f.blueMax};
        const int shifts[3] = {f.redShift, f.greenShift, f.blueShift};
        for (int c = 0; c < 3; ++c)
          out += char((((v >> shifts[c]) & uint32_t(maxes[c])) * 255 + uint32_t(maxes[c]) / 2) / uint32_t(maxes[c]));
      }
    return out;
  }
  rfbClient* client = nullptr;
  int updates = 0;
};

// The library's log so far.
inline std::string LogText() {
  std::lock_guard<std::mutex> hold(logLock);
  return clientLog;
}

// Sends the library's log here from now on, empty.
inline void CaptureLibraryLog() {
  rfbClientLog = CaptureLog;
  rfbClientErr = CaptureLog;
  std::lock_guard<std::mutex> hold(logLock);
  clientLog.clear();
}

}  // namespace libvncharness
