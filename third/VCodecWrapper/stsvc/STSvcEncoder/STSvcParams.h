#pragma once
// Spatial and temporal layer parameters. Every setter refuses a bad value with
// kInvalidArg and keeps the old one, so an object always holds valid values. Not locked:
// one holder at a time.
#include "third/VCodecWrapper/stsvc/STSvcEncoder/STSvcEncoder.h"

namespace qvt::stsvcencoder {

class SvcSpatialParamsBase final : public SvcSpatialParams {
 public:
  uint32_t SetDumpFile(const char* name) override;
  uint32_t SetTemporalLayers(uint8_t count) override;
  uint32_t SetWidth(uint16_t width) override;
  uint32_t SetHeight(uint16_t height) override;
  uint32_t SetFps(uint16_t fps) override;
  uint32_t SetBitrate(uint32_t bps) override;
  const char* GetDumpFile() const override { return m_dumpFile; }
  uint8_t GetTemporalLayers() const override { return m_temporalLayers; }
  uint16_t GetWidth() const override { return m_width; }
  uint16_t GetHeight() const override { return m_height; }
  uint16_t GetFps() const override { return m_fps; }
  uint32_t GetBitrate() const override { return m_bitrate; }

 private:
  char m_dumpFile[kDumpNameBytes] = {};
  uint8_t m_temporalLayers = 0;
  uint16_t m_width = 0;
  uint16_t m_height = 0;
  uint16_t m_fps = 0;
  uint32_t m_bitrate = 0;
};

class SvcParamsBase final : public SvcParams {
 public:
  SvcParamsBase() { Reset(); }
  // Restores the defaults: one layer in use, four layers from 1920 x 1080 down.
  void Reset();

  uint32_t SetSpatialLayers(uint8_t count) override;
  uint8_t GetSpatialLayers() const override { return m_spatialLayers; }
  SvcSpatialParams* GetSpatialParams(uint32_t index) override;
  uint8_t GetMaxTemporalLayers() const override;
  uint16_t GetMaxWidth() const override;
  uint16_t GetMaxHeight() const override;
  uint16_t GetMaxFps() const override;
  uint32_t GetMaxBitrate() const override;
  uint32_t GetTotalBitrate() const override;

 private:
  uint8_t m_spatialLayers = 1;
  SvcSpatialParamsBase m_layers[kMaxSpatial];
};

// Copies `from` into `to` through the setters: the layer count only when valid, then all
// four layers, a refused value leaving the old one.
void CopySvcParams(SvcParams& from, SvcParams& to);

}  // namespace qvt::stsvcencoder
