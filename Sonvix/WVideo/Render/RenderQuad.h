#pragma once
// Half extents, in normalised device coordinates, of the quad a picture of vw x vh is
// drawn on inside a drawable of dw x dh. Modes: 1 stretch, 2 fill keeping the aspect
// (cropping), 3 fit keeping the aspect, any other value one texel per pixel, centred.
namespace wvideo {

struct QuadExtents {
  float x;
  float y;
};

inline QuadExtents ScaledHalfExtents(int mode, double dw, double dh, double vw, double vh) {
  if (mode == 1) return {1.0f, 1.0f};
  const float sx = float(dw / vw);
  const float sy = float(dh / vh);
  float s = 1.0f;
  if (mode == 3) s = sx < sy ? sx : sy;
  if (mode == 2) s = sx > sy ? sx : sy;
  return {float(vw * s / float(dw)), float(vh * s / float(dh))};
}

}  // namespace wvideo
