#include "windows/assistant/videomix/MixCanvas.h"

#include <libyuv.h>

#include <algorithm>
#include <cmath>

namespace videomix {

namespace {

int32_t Even(int32_t value) { return value & ~1; }

uint8_t Clamp8(double value) { return uint8_t(std::clamp(std::lround(value), 0L, 255L)); }

}  // namespace

YuvColour YuvFromRgb(const uint32_t* rgb) {
  if (rgb == nullptr) return YuvColour{16, 128, 128};
  const double r = std::min<uint32_t>(rgb[0], 255), g = std::min<uint32_t>(rgb[1], 255),
               b = std::min<uint32_t>(rgb[2], 255);
  return YuvColour{Clamp8(16 + (65.481 * r + 128.553 * g + 24.966 * b) / 255),
                   Clamp8(128 + (-37.797 * r - 74.203 * g + 112.0 * b) / 255),
                   Clamp8(128 + (112.0 * r - 93.786 * g - 18.214 * b) / 255)};
}

I420View PackedI420(const uint8_t* data, int32_t width, int32_t height) {
  I420View view;
  view.y = data;
  view.u = data + size_t(width) * height;
  view.v = view.u + size_t(width / 2) * (height / 2);
  view.strideY = width;
  view.strideUV = width / 2;
  view.width = width;
  view.height = height;
  return view;
}

bool MixCanvas::Resize(int32_t width, int32_t height) {
  if (!CanvasSizeUsable(width, height)) return false;
  m_width = width;
  m_height = height;
  m_planes.assign(size_t(width) * height * 3 / 2, 0);
  return true;
}

void MixCanvas::Fill(YuvColour colour) { FillRect(MixRect{0, 0, m_width, m_height}, colour); }

MixRect MixCanvas::Clip(const MixRect& rect) const {
  const int64_t left = std::max<int64_t>(0, rect.x);
  const int64_t top = std::max<int64_t>(0, rect.y);
  const int64_t right = std::min<int64_t>(m_width, int64_t(rect.x) + std::max(0, rect.width));
  const int64_t bottom = std::min<int64_t>(m_height, int64_t(rect.y) + std::max(0, rect.height));
  MixRect clipped{Even(int32_t(left)), Even(int32_t(top)), 0, 0};
  if (right <= clipped.x || bottom <= clipped.y) return MixRect{};
  clipped.width = Even(int32_t(right) - clipped.x);
  clipped.height = Even(int32_t(bottom) - clipped.y);
  if (clipped.width <= 0 || clipped.height <= 0) return MixRect{};
  return clipped;
}

void MixCanvas::FillRect(const MixRect& rect, YuvColour colour) {
  const MixRect r = Clip(rect);
  if (r.width == 0) return;
  libyuv::I420Rect(PlaneY(), m_width, PlaneU(), m_width / 2, PlaneV(), m_width / 2, r.x, r.y, r.width, r.height,
                   colour.y, colour.u, colour.v);
}

void MixCanvas::Scale(const I420View& source, const MixRect& target) {
  const size_t offsetY = size_t(target.y) * m_width + target.x;
  const size_t offsetUV = size_t(target.y / 2) * (m_width / 2) + target.x / 2;
  libyuv::I420Scale(source.y, source.strideY, source.u, source.strideUV, source.v, source.strideUV, source.width,
                    source.height, PlaneY() + offsetY, m_width, PlaneU() + offsetUV, m_width / 2,
                    PlaneV() + offsetUV, m_width / 2, target.width, target.height, libyuv::kFilterBilinear);
}

void MixCanvas::DrawPicture(const I420View& picture, const MixRect& rect, uint32_t cropMode, YuvColour background) {
  const MixRect r = Clip(rect);
  if (r.width == 0 || picture.width < 2 || picture.height < 2) return;
  const int64_t pw = picture.width, ph = picture.height;
  if (cropMode == 2) {
    // Cut the picture to the rectangle's aspect around its centre.
    I420View cut = picture;
    if (pw * r.height > ph * r.width) {
      cut.width = std::max(2, Even(int32_t(ph * r.width / r.height)));
      const int32_t left = Even((picture.width - cut.width) / 2);
      cut.y += left;
      cut.u += left / 2;
      cut.v += left / 2;
    } else {
      cut.height = std::max(2, Even(int32_t(pw * r.height / r.width)));
      const int32_t top = Even((picture.height - cut.height) / 2);
      cut.y += size_t(top) * picture.strideY;
      cut.u += size_t(top / 2) * picture.strideUV;
      cut.v += size_t(top / 2) * picture.strideUV;
    }
    Scale(cut, r);
    return;
  }
  if (cropMode == 3) {
    MixRect inner = r;
    if (pw * r.height > ph * r.width) {
      inner.height = std::max(2, Even(int32_t(ph * r.width / pw)));
      inner.y = r.y + Even((r.height - inner.height) / 2);
    } else {
      inner.width = std::max(2, Even(int32_t(pw * r.height / ph)));
      inner.x = r.x + Even((r.width - inner.width) / 2);
    }
    if (inner.width != r.width || inner.height != r.height) FillRect(r, background);
    Scale(picture, inner);
    return;
  }
  Scale(picture, r);
}

void MixCanvas::DrawBorder(const MixRect& rect, int32_t width, YuvColour colour) {
  const MixRect r = Clip(rect);
  if (r.width == 0 || width <= 0) return;
  const int32_t w = std::min({width, r.width / 2, r.height / 2});
  FillRect(MixRect{r.x, r.y, r.width, w}, colour);
  FillRect(MixRect{r.x, r.y + r.height - w, r.width, w}, colour);
  FillRect(MixRect{r.x, r.y, w, r.height}, colour);
  FillRect(MixRect{r.x + r.width - w, r.y, w, r.height}, colour);
}

}  // namespace videomix
