// vrender play --window [--type N] [--mode N] [--fps F] [--loops N] WxH clip.yuv
// vrender play in.h264 [--jitter MS] [--audio-clock OFFSET_MS] [--raw-out out.yuv]
//   plays coded video through a coded-video render (PlayCoded.h).
// Draws every picture of a raw I420 clip through the platform render in an X window of
// the clip's size (on $DISPLAY), at F pictures per second (25 by default; 0 as fast as
// possible), N times over (1 by default), and prints the window id and the rate drawn.
// --type sets "sonvix.mac.render.type" (0 OpenGL, 1 the software view); --mode the
// display mode (1 by default).
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "Sonvix/WVideo/Render/VideoRenderMac.h"
#include "Sonvix/WVideo/WVideo.h"
#include "gantrel/framework/configcenter.h"
#include "platform/videoview/VideoWindow.h"
#include "tests/support/ConfigCentreFramework.h"
#include "tools/vrender/PlayCoded.h"

namespace {

void Usage() {
  std::fprintf(stderr,
               "usage: vrender play --window [--type N] [--mode N] [--fps F] [--loops N] WxH clip.yuv\n"
               "       vrender play in.h264 [--jitter MS] [--audio-clock OFFSET_MS] [--raw-out out.yuv]\n");
}

void LogLine(const char* source, int line, const char* format, ...) {
  std::fprintf(stderr, "%s:%d ", source, line);
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
}

using ConfigFramework = testsupport::ConfigCentreFramework;

bool ParseSize(const char* text, int* width, int* height) {
  // The limit keeps an I420 picture to at most 8192 * 8192 * 3 / 2 = 100,663,296 bytes, which fits
  // the 32-bit sizes passed to the render.
  return std::sscanf(text, "%dx%d", width, height) == 2 && *width > 0 && *height > 0 && *width <= 8192 &&
         *height <= 8192;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || std::strcmp(argv[1], "play") != 0) {
    Usage();
    return 2;
  }
  // Decided before the options are parsed, because coded playback has its own set and needs
  // neither --window nor a size.
  if (IsCodedPlay(argc, argv)) return PlayCoded(argc, argv);
  bool window = false;
  std::string type = "0";
  int mode = 1;
  double fps = 25;
  int loops = 1;
  int width = 0, height = 0;
  const char* path = nullptr;
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool more = i + 1 < argc;
    if (arg == "--window") {
      window = true;
    } else if (arg == "--type" && more) {
      type = argv[++i];
    } else if (arg == "--mode" && more) {
      mode = std::atoi(argv[++i]);
    } else if (arg == "--fps" && more) {
      fps = std::atof(argv[++i]);
    } else if (arg == "--loops" && more) {
      loops = std::atoi(argv[++i]);
    } else if (width == 0 && ParseSize(argv[i], &width, &height)) {
    } else if (!path) {
      // Reached when the argument does not read as a size or the size is already known, so size
      // and clip may come in either order: "clip.yuv 640x360" works as well.
      path = argv[i];
    } else {
      Usage();
      return 2;
    }
  }
  if (!window || !path || width == 0) {
    Usage();
    return 2;
  }
  std::FILE* file = std::fopen(path, "rb");
  if (!file) {
    std::fprintf(stderr, "vrender: cannot open %s\n", path);
    return 1;
  }
  // Each chroma plane is half the width and height, rounded up for odd sizes. 5x3 gives 15 + 2 * 3
  // * 2 = 27 bytes; 640x360 gives 345,600.
  const size_t pictureBytes = size_t(width) * size_t(height) + 2 * size_t((width + 1) / 2) * size_t((height + 1) / 2);
  std::vector<std::vector<uint8_t>> pictures;
  // Loads the whole clip first, so disk reads do not disturb the drawing rate. A partial picture
  // at the end makes a short read, which stops the loop and is dropped.
  for (std::vector<uint8_t> picture(pictureBytes);
       std::fread(picture.data(), 1, pictureBytes, file) == pictureBytes;) {
    pictures.push_back(picture);
  }
  std::fclose(file);
  if (pictures.empty()) {
    std::fprintf(stderr, "vrender: %s holds no whole %dx%d picture\n", path, width, height);
    return 1;
  }

  // Must outlive the library's use of it: WVideo_Initialize gets its address, and it is destroyed
  // only when main returns, after WVideo_Release.
  ConfigFramework framework;
  // Set before the library starts and before the render is made, so the chosen type is in place
  // whenever either looks it up.
  framework.centre()->Set("sonvix.mac.render.type", type.c_str());
  WVideo_Initialize(nullptr, LogLine, &framework);
  auto parent = platform::VideoWindow::Create(0, platform::VideoWindow::Kind::Software, "vrender", width, height);
  if (!parent) {
    std::fprintf(stderr, "vrender: no X display\n");
    WVideo_Release();
    return 1;
  }
  std::printf("window 0x%lx\n", static_cast<unsigned long>(parent->window()));
  // Sent at once, since output to a pipe is buffered; a program that reads the window id can then
  // use it while the clip is still playing.
  std::fflush(stdout);

  int result = 0;
  {
    // Lives in its own block so that it is destroyed before the parent window it draws into.
    wvideo::CVideoRenderMac render;
    render.Open(reinterpret_cast<void*>(parent->window()));
    BITMAPINFOHEADER format{};
    format.biSize = 40;
    format.biWidth = width;
    format.biHeight = height;
    format.biPlanes = 1;
    // Bits per pixel of I420: 8 for luma and 2 for each of the two chroma planes, which have one
    // sample per four pixels.
    format.biBitCount = 12;
    format.biCompression = WVideo::FOURCC_I420;
    format.biSizeImage = uint32_t(pictureBytes);
    if (!render.SetFormat(&format)) {
      std::fprintf(stderr, "vrender: the render refused %dx%d I420\n", width, height);
      // Does not return here. A result other than 0 keeps the drawing loop from running, and
      // control still passes through Close, the window's reset and WVideo_Release.
      result = 1;
    }
    render.SetDisplayMode(mode);
    const auto start = std::chrono::steady_clock::now();
    auto next = start;
    // 25 pictures per second make a period of 40 ms. For a rate of 0 the period is zero and the
    // loop does not sleep at all.
    const auto period = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(fps > 0 ? 1.0 / fps : 0));
    size_t drawn = 0;
    for (int loop = 0; result == 0 && loop < loops; ++loop) {
      for (const auto& picture : pictures) {
        render.Draw(picture.data(), uint32_t(picture.size()));
        ++drawn;
        if (fps > 0) {
          // Advances by whole periods from the start, whatever the drawing took. After a slow
          // picture the next sleeps return at once until the schedule is met again, so the average
          // rate holds.
          next += period;
          std::this_thread::sleep_until(next);
        }
      }
    }
    // Includes the sleep after the last picture, so 50 pictures at 25 per second take about 2 s
    // and report about 25.0, not a little more.
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("drawn %zu pictures in %.3f s: %.1f per second\n", drawn, seconds, seconds > 0 ? drawn / seconds : 0);
    render.Close();
  }
  // The window goes after the render and before the library is released.
  parent.reset();
  WVideo_Release();
  return result;
}
