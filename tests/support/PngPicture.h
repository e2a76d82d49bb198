#pragma once
// A PNG read with cairo, for the tests that compare pictures: pixels as 0xRRGGBB
// (alpha dropped), and the largest difference of one channel between two pixels.
#include <cairo.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace testsupport {

class PngPicture {
 public:
  explicit PngPicture(const std::string& path) : m_surface(cairo_image_surface_create_from_png(path.c_str())) {}
  ~PngPicture() { cairo_surface_destroy(m_surface); }
  PngPicture(const PngPicture&) = delete;
  PngPicture& operator=(const PngPicture&) = delete;
  bool ok() const { return cairo_surface_status(m_surface) == CAIRO_STATUS_SUCCESS; }
  int width() const { return cairo_image_surface_get_width(m_surface); }
  int height() const { return cairo_image_surface_get_height(m_surface); }
  uint32_t at(int x, int y) const {
    cairo_surface_flush(m_surface);
    const unsigned char* row = cairo_image_surface_get_data(m_surface) + y * cairo_image_surface_get_stride(m_surface);
    return *reinterpret_cast<const uint32_t*>(row + x * 4) & 0xFFFFFF;
  }

 private:
  cairo_surface_t* m_surface;
};

inline int ChannelDistance(uint32_t a, uint32_t b) {
  int worst = 0;
  for (int shift : {0, 8, 16}) worst = std::max(worst, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
  return worst;
}

}  // namespace testsupport
