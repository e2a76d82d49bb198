#pragma once
// Layers: what a view's backing layer carries for drawing (background, border, corner
// radius, clipping, anchor point), its geometry, and the layers placed in it, such as a
// gradient. A view keeps its backing layer's frame and bounds in step with its own; the
// renderer draws a view's sublayers over the view's own drawing and under its subviews.
// A layer lives in at most one superlayer; inserting it elsewhere moves it.
// A rasterized layer (shouldRasterize) keeps its view's own drawing as pictures and the
// renderer copies them while the view is only moved (Renderer.h).
// Leaves out: animation, transforms, contents images, layers of subviews.
// Threads: main thread only, as the views that hold them.
#include <cstddef>
#include <memory>
#include <vector>

#include "platform/appkit/NSColor.h"
#include "platform/foundation/NSGeometry.h"

struct CALayerRaster;

class CALayer {
 public:
  static std::shared_ptr<CALayer> layer() { return std::make_shared<CALayer>(); }
  CALayer() = default;
  CALayer(const CALayer&) = delete;
  CALayer& operator=(const CALayer&) = delete;
  virtual ~CALayer();

  NSColorRef backgroundColor;
  NSColorRef borderColor;
  double borderWidth = 0;
  double cornerRadius = 0;
  bool masksToBounds = false;
  NSPoint anchorPoint{0.5, 0.5};
  NSPoint position;
  bool shouldRasterize = false;
  // The renderer's pictures of a rasterized layer; only the renderer reads them.
  std::shared_ptr<CALayerRaster> raster;

  // In the superlayer's coordinates; setting it sets the size of the bounds too.
  NSRect frame() const { return m_frame; }
  void setFrame(NSRect frame);
  // In the layer's own coordinates; setting it sets the size of the frame too.
  NSRect bounds() const { return m_bounds; }
  void setBounds(NSRect bounds);

  // Back to front.
  const std::vector<std::shared_ptr<CALayer>>& sublayers() const { return m_sublayers; }
  CALayer* superlayer() const { return m_superlayer; }
  void addSublayer(const std::shared_ptr<CALayer>& layer);
  // At `index` from the back, or at the front when it is past the last.
  void insertSublayer(const std::shared_ptr<CALayer>& layer, size_t index);
  void removeFromSuperlayer();

 private:
  NSRect m_frame;
  NSRect m_bounds;
  std::vector<std::shared_ptr<CALayer>> m_sublayers;
  CALayer* m_superlayer = nullptr;  // not owned: the superlayer clears it when it goes
};
using CALayerRef = std::shared_ptr<CALayer>;

// A linear gradient over the layer's bounds: from startPoint to endPoint in unit
// coordinates of the bounds ((0, 0) the lower left, (1, 1) the upper right), through
// `colors` at `locations` (0 to 1, one per colour; none: spread evenly).
class CAGradientLayer final : public CALayer {
 public:
  static std::shared_ptr<CAGradientLayer> layer() { return std::make_shared<CAGradientLayer>(); }

  std::vector<NSColorRef> colors;
  std::vector<double> locations;
  NSPoint startPoint{0.5, 0};
  NSPoint endPoint{0.5, 1};

  // Where each colour stops: `locations` clamped to 0-1 when it has one finite value per
  // colour, else evenly spread. Out of order, the colours are drawn in the order of their
  // stops.
  std::vector<double> stops() const;
};
using CAGradientLayerRef = std::shared_ptr<CAGradientLayer>;
