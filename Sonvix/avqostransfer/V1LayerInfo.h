#pragma once
// What a layered (SVC) video source offers and what a viewer needs: the encoder's
// spatial and temporal layers (`V1EncInfo`, the VideoEncInfoV1 body), the window sizes
// a stream is shown at (`V1WndInfo`, the VideoWndSizeV1 body) and the (spatial,
// temporal) pairs one receiver takes (`V1LayerSet`). Plain values without locks: their
// owners copy them and call them under their own stream lock.
#include <cstdint>
#include <string>
#include <vector>

#include "Sonvix/avqostransfer/QosState.h"

namespace avqos_transfer {

inline constexpr uint32_t kVideoEncInfoV1BodyBytes = 66;
inline constexpr uint32_t kVideoWndSizeV1BodyBytes = 32;
inline constexpr int kV1MaxSpatialLayers = 4;
inline constexpr int kV1MaxTemporalLayers = 4;

// One layer: spatial id and temporal id.
struct V1Layer {
  uint8_t sid = 0;
  uint8_t tid = 0;
  bool operator==(const V1Layer&) const = default;
  // Spatial id in the low byte, temporal id in the next.
  uint16_t Packed() const { return static_cast<uint16_t>(sid | (tid << 8)); }
};

// The numeric fields are those of the encoder's layer record; only the first snum
// layers, and of each its first tlnum bitrates (bit/s), are meaningful.
class V1EncInfo : public VideoEncLayerParam {
 public:
  // A new record: one spatial layer with one temporal layer, version 0.
  V1EncInfo();

  // Reads a 66-byte body. A body announcing more than 4 spatial layers, or more than 4
  // temporal layers in one of them, does not fit the record: it is logged and refused
  // (false), and the record stays as it was.
  bool FromWire(const uint8_t* body);
  void ToWire(uint8_t* body) const;
  // True (and version + 1) when any layer value differs.
  bool CopyFrom(const VideoEncLayerParam& other);
  void CopyWithVersion(const V1EncInfo& other, uint32_t offset);
  // Keeps the layers up to spatial id `maxSid` of other.
  void CopyLimited(const V1EncInfo& other, int maxSid, uint32_t offset);

  bool IsUnacked() const { return ackVersion != version; }
  void SetAckVersion(uint32_t v) { ackVersion = v; }
  const std::string& GetText() const { return text; }
  int GetMaxSid() const { return snum - 1; }
  int GetMaxTid() const;
  int GetMaxTidOf(int sid) const;
  int GetTopWidth() const;
  int GetTopHeight() const;
  uint32_t GetSingleSLayerBrKbps(int sid) const;
  // The layer worth sending to a window of w x h for a budget of kbps.
  V1Layer GetLayerForWnd(uint16_t width, uint16_t height, uint32_t kbps) const;
  std::vector<V1Layer> GetLayersUnderKbps(uint32_t kbps) const;
  std::vector<V1Layer> GetLayersUpTo(int maxSid) const;

  std::string text;
  uint32_t version = 0;
  uint32_t ackVersion = 0;

 private:
  int SpatialCount() const;  // snum within the arrays
  uint32_t LayerBitrate(int sid) const;  // bit/s, sum of its temporal layers
  void RebuildText();
};

class V1WndInfo {
 public:
  struct Entry {
    uint16_t width = 0;
    uint16_t height = 0;
    uint32_t count = 0;
    bool operator==(const Entry&) const = default;
  };
  static constexpr int kMaxEntries = 9;

  void Reset();
  void SetSingle(uint16_t width, uint16_t height, int fr);
  // Reads a 32-byte body; version and ackVersion stay.
  void FromWire(const uint8_t* body);
  void ToWire(uint8_t* body) const;
  void CopyFrom(const V1WndInfo& other);
  bool IsSame(const V1WndInfo& other) const;
  bool IsUnacked() const { return ackVersion != version; }
  void SetAckVersion(uint32_t v) { ackVersion = v; }
  int GetCount() const { return count; }
  bool GetEntry(int index, uint16_t* width, uint16_t* height, uint32_t* entryCount) const;
  int GetFirstWidth() const { return count > 0 ? entries[0].width : 640; }
  int GetFirstHeight() const { return count > 0 ? entries[0].height : 360; }
  const std::string& GetText() const { return text; }

  Entry entries[kMaxEntries];
  int count = 0;
  int fr = 0;
  std::string text;
  uint32_t version = 0;
  uint32_t ackVersion = 0;

 private:
  void RebuildText();
};

class V1LayerSet {
 public:
  // Makes the set exactly this one pair; false when it already was.
  bool CheckClientLayer(uint8_t sid, uint8_t tid);
  bool Assign(const std::vector<V1Layer>& layers);
  // Lowers every temporal id above tid to tid.
  bool CheckChangeMultiTLayer(uint8_t tid);
  int GetSingleSMaxTLayer() const;
  // Same spatial ids in the same order; temporal ids are not compared.
  bool IsSameSids(const V1LayerSet& other) const;
  bool Contains(int sid, int tid) const;
  int GetMaxSid() const;
  int GetMaxTid() const;
  const std::vector<V1Layer>& Layers() const { return m_layers; }
  const std::string& GetText() const { return m_text; }

 private:
  void RebuildText();

  std::vector<V1Layer> m_layers;
  std::string m_text;
};

}  // namespace avqos_transfer
