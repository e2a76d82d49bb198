// kelpdeskpictures FOLDER: writes the two pictures Kelpdesk's output shows where a
// video input has none, as 24-bit bitmaps: FOLDER/default_video.bmp (a camera with a
// slash: the camera is off) and FOLDER/unopen_audio_video.bmp (a "no" sign: neither
// sound nor video). Run at build time; the program reads them from Resource/ beside it.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 360;

struct Rgb {
  uint8_t r, g, b;
};

constexpr Rgb kBackground{38, 42, 48};
constexpr Rgb kSign{150, 156, 165};
constexpr Rgb kSlash{196, 64, 60};

class Picture {
 public:
  Picture() : m_pixels(size_t(kWidth) * kHeight, kBackground) {}

  void Set(int x, int y, Rgb colour) {
    if (x >= 0 && y >= 0 && x < kWidth && y < kHeight) m_pixels[size_t(y) * kWidth + x] = colour;
  }
  // Every pixel whose centre `inside` takes.
  template <class Inside>
  void Paint(Rgb colour, Inside inside) {
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x)
        if (inside(x + 0.5, y + 0.5)) Set(x, y, colour);
  }
  void Rect(double left, double top, double right, double bottom, Rgb colour) {
    Paint(colour, [=](double x, double y) { return x >= left && x < right && y >= top && y < bottom; });
  }
  // A stroke of the given width from (x0, y0) to (x1, y1).
  void Line(double x0, double y0, double x1, double y1, double width, Rgb colour) {
    const double dx = x1 - x0, dy = y1 - y0, length2 = dx * dx + dy * dy;
    Paint(colour, [=](double x, double y) {
      const double t = std::clamp(((x - x0) * dx + (y - y0) * dy) / length2, 0.0, 1.0);
      return std::hypot(x - (x0 + t * dx), y - (y0 + t * dy)) <= width / 2;
    });
  }
  void Ring(double cx, double cy, double radius, double width, Rgb colour) {
    Paint(colour, [=](double x, double y) { return std::abs(std::hypot(x - cx, y - cy) - radius) <= width / 2; });
  }

  // Bottom-up rows of blue, green, red, each padded to 4 bytes, behind the two headers.
  bool Write(const std::string& path) const {
    const uint32_t stride = (kWidth * 3 + 3) / 4 * 4;
    const uint32_t pixels = stride * kHeight;
    std::vector<uint8_t> file(54 + pixels, 0);
    auto put32 = [&file](size_t at, uint32_t value) {
      for (int i = 0; i < 4; ++i) file[at + i] = uint8_t(value >> (8 * i));
    };
    file[0] = 'B';
    file[1] = 'M';
    put32(2, uint32_t(file.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, kWidth);
    put32(22, kHeight);
    file[26] = 1;   // planes
    file[28] = 24;  // bits per pixel
    put32(34, pixels);
    for (int y = 0; y < kHeight; ++y) {
      uint8_t* row = file.data() + 54 + size_t(kHeight - 1 - y) * stride;
      for (int x = 0; x < kWidth; ++x) {
        const Rgb& p = m_pixels[size_t(y) * kWidth + x];
        row[3 * x] = p.b;
        row[3 * x + 1] = p.g;
        row[3 * x + 2] = p.r;
      }
    }
    FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) return false;
    const bool written = std::fwrite(file.data(), 1, file.size(), out) == file.size();
    return std::fclose(out) == 0 && written;
  }

 private:
  std::vector<Rgb> m_pixels;
};

Picture CameraOff() {
  Picture picture;
  picture.Rect(226, 136, 376, 226, kSign);  // body
  picture.Paint(kSign, [](double x, double y) {  // lens hood, widening to the right
    if (x < 376 || x >= 426) return false;
    const double half = 22 + (x - 376) * 0.5;
    return std::abs(y - 181) <= half;
  });
  picture.Line(216, 256, 436, 106, 14, kBackground);
  picture.Line(220, 252, 432, 110, 8, kSlash);
  return picture;
}

Picture NoMedia() {
  Picture picture;
  picture.Ring(320, 180, 96, 16, kSign);
  picture.Line(252, 248, 388, 112, 16, kSign);
  return picture;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: kelpdeskpictures FOLDER\n");
    return 2;
  }
  const std::filesystem::path folder(argv[1]);
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (!CameraOff().Write((folder / "default_video.bmp").string()) ||
      !NoMedia().Write((folder / "unopen_audio_video.bmp").string())) {
    std::fprintf(stderr, "kelpdeskpictures: cannot write into %s\n", argv[1]);
    return 1;
  }
  return 0;
}
