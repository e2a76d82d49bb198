#include "third/VCodecWrapper/stsvc/STSvcEncoder/STSvcParams.h"

#include <algorithm>
#include <cstring>

namespace qvt::stsvcencoder {

uint32_t SvcSpatialParamsBase::SetDumpFile(const char* name) {
  if (!name) {
    m_dumpFile[0] = 0;
    return kOk;
  }
  const size_t length = strnlen(name, kDumpNameBytes);
  if (length >= kDumpNameBytes) return kInvalidArg;
  std::memset(m_dumpFile, 0, sizeof m_dumpFile);
  std::memcpy(m_dumpFile, name, length);
  return kOk;
}

uint32_t SvcSpatialParamsBase::SetTemporalLayers(uint8_t count) {
  if (count < 1 || count > 4) return kInvalidArg;
  m_temporalLayers = count;
  return kOk;
}

uint32_t SvcSpatialParamsBase::SetWidth(uint16_t width) {
  if (width == 0) return kInvalidArg;
  m_width = width;
  return kOk;
}

uint32_t SvcSpatialParamsBase::SetHeight(uint16_t height) {
  if (height == 0) return kInvalidArg;
  m_height = height;
  return kOk;
}

uint32_t SvcSpatialParamsBase::SetFps(uint16_t fps) {
  if (fps == 0) return kInvalidArg;
  m_fps = fps;
  return kOk;
}

uint32_t SvcSpatialParamsBase::SetBitrate(uint32_t bps) {
  if (bps == 0) return kInvalidArg;
  m_bitrate = bps;
  return kOk;
}

void SvcParamsBase::Reset() {
  struct Default {
    uint16_t width, height;
    uint32_t bitrate;
  };
  static constexpr Default kDefaults[kMaxSpatial] = {
      {1920, 1080, 1500000}, {1280, 720, 850000}, {640, 480, 250000}, {320, 240, 45000}};
  m_spatialLayers = 1;
  for (uint32_t i = 0; i < kMaxSpatial; ++i) {
    SvcSpatialParamsBase& layer = m_layers[i];
    layer.SetDumpFile(nullptr);
    layer.SetTemporalLayers(3);
    layer.SetWidth(kDefaults[i].width);
    layer.SetHeight(kDefaults[i].height);
    layer.SetFps(15);
    layer.SetBitrate(kDefaults[i].bitrate);
  }
}

uint32_t SvcParamsBase::SetSpatialLayers(uint8_t count) {
  if (count < 1 || count > kMaxSpatial) return kInvalidArg;
  m_spatialLayers = count;
  return kOk;
}

SvcSpatialParams* SvcParamsBase::GetSpatialParams(uint32_t index) {
  return index < kMaxSpatial ? &m_layers[index] : nullptr;
}

namespace {

template <class Value, class Get>
Value MaxOver(const SvcSpatialParamsBase* layers, uint8_t count, Get get) {
  Value best = 0;
  for (uint8_t i = 0; i < count; ++i) best = std::max<Value>(best, get(layers[i]));
  return best;
}

}  // namespace

uint8_t SvcParamsBase::GetMaxTemporalLayers() const {
  const uint8_t most = MaxOver<uint8_t>(m_layers, m_spatialLayers, [](auto& l) { return l.GetTemporalLayers(); });
  return std::max<uint8_t>(most, 1);
}

uint16_t SvcParamsBase::GetMaxWidth() const {
  return MaxOver<uint16_t>(m_layers, m_spatialLayers, [](auto& l) { return l.GetWidth(); });
}

uint16_t SvcParamsBase::GetMaxHeight() const {
  return MaxOver<uint16_t>(m_layers, m_spatialLayers, [](auto& l) { return l.GetHeight(); });
}

uint16_t SvcParamsBase::GetMaxFps() const {
  return MaxOver<uint16_t>(m_layers, m_spatialLayers, [](auto& l) { return l.GetFps(); });
}

uint32_t SvcParamsBase::GetMaxBitrate() const {
  return MaxOver<uint32_t>(m_layers, m_spatialLayers, [](auto& l) { return l.GetBitrate(); });
}

uint32_t SvcParamsBase::GetTotalBitrate() const {
  uint32_t total = 0;
  for (uint8_t i = 0; i < m_spatialLayers; ++i) total += m_layers[i].GetBitrate();
  return total;
}

void CopySvcParams(SvcParams& from, SvcParams& to) {
  const uint8_t count = from.GetSpatialLayers();
  if (count >= 1 && count <= kMaxSpatial) to.SetSpatialLayers(count);
  for (uint32_t i = 0; i < kMaxSpatial; ++i) {
    SvcSpatialParams* source = from.GetSpatialParams(i);
    SvcSpatialParams* target = to.GetSpatialParams(i);
    if (!source || !target) continue;
    target->SetDumpFile(source->GetDumpFile());
    target->SetTemporalLayers(source->GetTemporalLayers());
    target->SetWidth(source->GetWidth());
    target->SetHeight(source->GetHeight());
    target->SetFps(source->GetFps());
    target->SetBitrate(source->GetBitrate());
  }
}

}  // namespace qvt::stsvcencoder
