/*
 * Keeps a tree of layers in which a parent owns its children and a child points back without
 * owning. Insertion goes through removal first, so both directions of the link change together.
 * Frame and bounds share one size, and a gradient's colours and locations are turned into one stop
 * per colour.
 */
#include "platform/appkit/CALayer.h"

#include <algorithm>
#include <cmath>

CALayer::~CALayer() {
  for (const auto& sub : m_sublayers) sub->m_superlayer = nullptr;
}

void CALayer::setFrame(NSRect frame) {
  m_frame = frame;
  m_bounds.size = frame.size;
}

void CALayer::setBounds(NSRect bounds) {
  m_bounds = bounds;
  m_frame.size = bounds.size;
}

void CALayer::addSublayer(const std::shared_ptr<CALayer>& layer) { insertSublayer(layer, m_sublayers.size()); }

void CALayer::insertSublayer(const std::shared_ptr<CALayer>& layer, size_t index) {
  if (!layer || layer.get() == this) return;
  // A layer cannot hold one of its own superlayers.
  for (const CALayer* up = m_superlayer; up; up = up->m_superlayer)
    if (up == layer.get()) return;
  const std::shared_ptr<CALayer> keep = layer;  // the old superlayer may hold the last reference
  keep->removeFromSuperlayer();
  // Clamped after the removal, which may have shortened this same list: moving the first of three
  // layers to index 3 finds two left and puts it last.
  index = std::min(index, m_sublayers.size());
  m_sublayers.insert(m_sublayers.begin() + static_cast<std::ptrdiff_t>(index), keep);
  keep->m_superlayer = this;
}

void CALayer::removeFromSuperlayer() {
  CALayer* super = m_superlayer;
  if (!super) return;
  m_superlayer = nullptr;
  auto& list = super->m_sublayers;
  // Touch no member after this erase: the list may have held the last reference to this layer.
  list.erase(std::remove_if(list.begin(), list.end(), [this](const auto& l) { return l.get() == this; }), list.end());
}

std::vector<double> CAGradientLayer::stops() const {
  // A location that is not a number would reach Cairo's fixed-point stops as garbage.
  const bool usable = locations.size() == colors.size() &&
                      std::all_of(locations.begin(), locations.end(), [](double l) { return std::isfinite(l); });
  if (usable) {
    std::vector<double> clamped(locations);
    for (double& l : clamped) l = std::clamp(l, 0.0, 1.0);
    return clamped;
  }
  std::vector<double> even(colors.size(), 0.0);
  // Three colours give 0, 0.5 and 1. A single colour stays at 0, and the loop never divides by
  // zero.
  for (size_t i = 1; i < even.size(); ++i) even[i] = double(i) / double(even.size() - 1);
  return even;
}
