/*
 * Layer and window records are read from and written to fixed little-endian bodies, compared and
 * versioned, and turned into the layers that suit a window or a bitrate budget. A change of values
 * raises or replaces a record's version, which the header's IsUnacked compares with the
 * acknowledged one. The picked (spatial, temporal) pairs are the kind of value the layer set at
 * the end holds, compares and caps. Each record caches a log text, so a method that changes what
 * the text shows must rebuild it before it returns.
 */
#include "Sonvix/avqostransfer/V1LayerInfo.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Sonvix/avqostransfer/QosLog.h"

namespace avqos_transfer {

namespace {

// Fields are assembled byte by byte, so neither host byte order nor alignment matters: bytes 34 12
// (hex) read as 0x1234.
uint16_t LayerInfoU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t LayerInfoU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}
// Only the low 16 bits are written; higher bits of v are dropped.
void LayerInfoPutU16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void LayerInfoPutU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
// Keeps loops over a bitrate row inside its four columns even when a copied record carries a
// larger count.
int TemporalCount(int tlnum) { return std::clamp(tlnum, 0, kV1MaxTemporalLayers); }

}  // namespace

// ---- V1EncInfo ----

V1EncInfo::V1EncInfo() {
  snum = 1;
  tlnum[0] = 1;
  RebuildText();
}

// CopyFrom takes the other record's snum as it is, so loops over the layer arrays use this clamped
// count instead of snum.
int V1EncInfo::SpatialCount() const { return std::clamp(snum, 0, kV1MaxSpatialLayers); }

uint32_t V1EncInfo::LayerBitrate(int sid) const {
  uint32_t sum = 0;
  for (int j = 0; j < TemporalCount(tlnum[sid]); ++j) sum += static_cast<uint32_t>(br[sid][j]);
  return sum;
}

void V1EncInfo::RebuildText() {
  char part[128];
  std::snprintf(part, sizeof(part), " ver=%d, snum=%d, ", static_cast<int>(version), snum);
  text.clear();
  text.reserve(256);
  text += part;
  for (int i = 0; i < SpatialCount(); ++i) {
    std::snprintf(part, sizeof(part), "[level=%d,br=%d,wh=%dx%d,fr=%d, tlnum=%d], ", i,
                  static_cast<int>(LayerBitrate(i)), width[i], height[i], fr[i], tlnum[i]);
    text += part;
  }
}

// Body layout: version at 0, mode at 4, spatial count at 5, temporal counts at 6, then u16 arrays
// of four for frame rate at 10, width at 18 and height at 26, and a 4x4 bitrate table at 34.
// Layers past the announced count keep their old values here, and ackVersion is not touched.
bool V1EncInfo::FromWire(const uint8_t* body) {
  const int spatial = body[5];
  bool fits = spatial <= kV1MaxSpatialLayers;
  // All counts are checked before the first field is assigned; this is what leaves a refused
  // record unchanged.
  for (int i = 0; fits && i < spatial; ++i) fits = body[6 + i] <= kV1MaxTemporalLayers;
  if (!fits) {
    AVQOS_LOG(2, "FromWire VideoEncInfoV1 refused: snum:%d, tlnum:%d,%d,%d,%d", spatial, body[6], body[7], body[8],
              body[9]);
    return false;
  }
  version = LayerInfoU32(body);
  mode = body[4];
  snum = spatial;
  for (int i = 0; i < spatial; ++i) {
    tlnum[i] = body[6 + i];
    fr[i] = LayerInfoU16(body + 10 + 2 * i);
    width[i] = LayerInfoU16(body + 18 + 2 * i);
    height[i] = LayerInfoU16(body + 26 + 2 * i);
    // The wire carries kbit/s and the record bit/s. The row stride is always 4, so layer 1,
    // temporal layer 2 is read at 34 + 2 * 6 = 46.
    for (int j = 0; j < tlnum[i]; ++j) br[i][j] = LayerInfoU16(body + 34 + 2 * (4 * i + j)) * 1000;
  }
  RebuildText();
  return true;
}

void V1EncInfo::ToWire(uint8_t* body) const {
  std::memset(body, 0, kVideoEncInfoV1BodyBytes);
  LayerInfoPutU32(body, version);
  body[4] = static_cast<uint8_t>(mode);
  body[5] = static_cast<uint8_t>(snum);
  for (int i = 0; i < SpatialCount(); ++i) {
    body[6 + i] = static_cast<uint8_t>(tlnum[i]);
    LayerInfoPutU16(body + 10 + 2 * i, static_cast<uint32_t>(fr[i]));
    LayerInfoPutU16(body + 18 + 2 * i, static_cast<uint32_t>(width[i]));
    LayerInfoPutU16(body + 26 + 2 * i, static_cast<uint32_t>(height[i]));
    for (int j = 0; j < TemporalCount(tlnum[i]); ++j) {
      // The division drops the remainder: 1999 bit/s goes out as 1 and is read back as 1000.
      LayerInfoPutU16(body + 34 + 2 * (4 * i + j), static_cast<uint32_t>(br[i][j] / 1000));
    }
  }
}

bool V1EncInfo::CopyFrom(const VideoEncLayerParam& other) {
  auto largestTl = [](const VideoEncLayerParam& p) {
    int largest = 1;
    for (int i = 0; i < std::clamp(p.snum, 0, kV1MaxSpatialLayers); ++i) largest = std::max(largest, p.tlnum[i]);
    return largest;
  };
  bool same = mode == other.mode && snum == other.snum && largestTl(*this) == largestTl(other);
  for (int i = 0; same && i < SpatialCount(); ++i) {
    same = width[i] == other.width[i] && height[i] == other.height[i] && fr[i] == other.fr[i] &&
           std::equal(br[i], br[i] + 4, other.br[i]);
  }
  if (!same) {
    // Assigns only the base layer record, so version, ackVersion and text survive; the increment
    // then makes a record that was acknowledged count as unacked.
    static_cast<VideoEncLayerParam&>(*this) = other;
    ++version;
  }
  RebuildText();
  return !same;
}

// The version set here replaces whatever CopyFrom made of it, and the text is built again because
// CopyFrom's text shows the earlier version.
void V1EncInfo::CopyWithVersion(const V1EncInfo& other, uint32_t offset) {
  CopyFrom(other);
  version = other.version + offset;
  RebuildText();
}

void V1EncInfo::CopyLimited(const V1EncInfo& other, int maxSid, uint32_t offset) {
  mode = other.mode;
  // With three layers in other and maxSid 1, snum becomes 2; a maxSid of -1 leaves no layers.
  // Array slots above the new count keep stale values.
  snum = std::min(other.snum, maxSid + 1);
  for (int i = 0; i < SpatialCount(); ++i) {
    width[i] = other.width[i];
    height[i] = other.height[i];
    tlnum[i] = other.tlnum[i];
    fr[i] = other.fr[i];
    for (int j = 0; j < TemporalCount(tlnum[i]); ++j) br[i][j] = other.br[i][j];
  }
  version = other.version + offset;
  RebuildText();
}

// The search starts at 1, so the result is never below 0, even without layers.
int V1EncInfo::GetMaxTid() const {
  int largest = 1;
  for (int i = 0; i < SpatialCount(); ++i) largest = std::max(largest, tlnum[i]);
  return largest - 1;
}

int V1EncInfo::GetMaxTidOf(int sid) const {
  if (sid < 0 || sid >= SpatialCount()) return 0;
  return tlnum[sid] - 1;
}

int V1EncInfo::GetTopWidth() const { return snum < 1 ? 0 : width[SpatialCount() - 1]; }
int V1EncInfo::GetTopHeight() const { return snum < 1 ? 0 : height[SpatialCount() - 1]; }

uint32_t V1EncInfo::GetSingleSLayerBrKbps(int sid) const {
  if (sid >= snum || sid < 0 || sid >= kV1MaxSpatialLayers) {
    AVQOS_LOG(2, "GetSingleSLayerBrKbps layerid error slayerid:%d, encparamLayernum:%d", sid, snum);
    return 0;
  }
  // Dividing after summing keeps the fractions: two temporal layers of 1500 bit/s give 3, not 2.
  return LayerBitrate(sid) / 1000;
}

// Starts at the layer whose area is closest to the window's and walks down until the budget allows
// one. If nothing fits, the default pair (0, 0) is returned, so a caller can't tell that case from
// a real choice of the base layer.
V1Layer V1EncInfo::GetLayerForWnd(uint16_t w, uint16_t h, uint32_t kbps) const {
  const int count = SpatialCount();
  if (count <= 0) return {};
  const int64_t area = static_cast<int64_t>(w) * h;
  auto areaOf = [this](int i) { return static_cast<int64_t>(width[i]) * height[i]; };
  int start = count - 1;
  for (int i = count - 2; i >= 0; --i) {
    // The strict comparison keeps the higher layer when two are equally close.
    if (std::llabs(areaOf(i) - area) < std::llabs(areaOf(start) - area)) start = i;
  }
  bool chosen = false;
  V1Layer result;
  const uint64_t budget = static_cast<uint64_t>(kbps) * 1000;
  for (int i = start; i >= 0; --i) {
    // After a choice, a lower layer can replace it only if it is still larger than the window.
    if (chosen && areaOf(i) <= area) continue;
    const uint32_t sum = LayerBitrate(i);
    // For a 600 kbit/s layer with three temporal layers, a budget of 700 takes it whole, and 500
    // exceeds 80 % (480) and takes it without its top temporal layer. At 450 the walk goes on to
    // the next lower layer.
    if (budget > sum) {
      result = {static_cast<uint8_t>(i), static_cast<uint8_t>(tlnum[i] - 1)};
      chosen = true;
    } else if (tlnum[i] >= 3 && static_cast<double>(budget) > 0.8 * sum) {
      result = {static_cast<uint8_t>(i), static_cast<uint8_t>(tlnum[i] - 2)};
      chosen = true;
    }
  }
  return result;
}

// Spends the budget from the lowest layer up and skips a layer that doesn't fit without stopping.
// With 1000 kbit/s and layers of 150, 900 and 400, layer 0 leaves 850, layer 1 is skipped and
// layer 2 is taken, so the ids can have gaps.
std::vector<V1Layer> V1EncInfo::GetLayersUnderKbps(uint32_t kbps) const {
  std::vector<V1Layer> layers;
  for (int i = 0; i < SpatialCount(); ++i) {
    const uint32_t layerKbps = LayerBitrate(i) / 1000;
    // A layer must cost strictly less than what is left, so the subtraction below can't wrap.
    if (layerKbps >= kbps) continue;
    layers.push_back({static_cast<uint8_t>(i), static_cast<uint8_t>(tlnum[i] - 1)});
    kbps -= layerKbps;
  }
  return layers;
}

std::vector<V1Layer> V1EncInfo::GetLayersUpTo(int maxSid) const {
  std::vector<V1Layer> layers;
  if (maxSid < 0 || snum < 1) return layers;
  // Each layer is offered with its highest temporal id; a maxSid beyond the record is cut to its
  // top layer.
  for (int i = 0; i <= std::min(maxSid, SpatialCount() - 1); ++i) {
    layers.push_back({static_cast<uint8_t>(i), static_cast<uint8_t>(tlnum[i] - 1)});
  }
  return layers;
}

// ---- V1WndInfo ----

void V1WndInfo::Reset() {
  count = 0;
  fr = 0;
  version = 0;
  ackVersion = 0;
  text.clear();
}

void V1WndInfo::RebuildText() {
  char part[64];
  std::snprintf(part, sizeof(part), "fr:%d,[", fr);
  text = part;
  for (int i = 0; i < count; ++i) {
    std::snprintf(part, sizeof(part), "%dx%d:%d, ", entries[i].width, entries[i].height,
                  static_cast<int>(entries[i].count));
    text += part;
  }
  text += "]";
}

void V1WndInfo::SetSingle(uint16_t width, uint16_t height, int frameRate) {
  // Repeating the current window returns before the version moves, so it does not call for a new
  // acknowledgement.
  if (count == 1 && entries[0].width == width && entries[0].height == height && fr == frameRate) return;
  ++version;
  count = 1;
  entries[0] = {width, height, 1};
  fr = frameRate;
  RebuildText();
}

// The body is a histogram of nine sizes spaced evenly from minimum to maximum. Widths 320 to 1280
// give a step of 120, so counter 3 stands for width 680. The integer step can leave the last size
// below the maximum: 100 to 115 gives step 1 and ends at 108.
void V1WndInfo::FromWire(const uint8_t* body) {
  const int minW = LayerInfoU16(body + 4), maxW = LayerInfoU16(body + 6);
  const int minH = LayerInfoU16(body + 8), maxH = LayerInfoU16(body + 10);
  const int dW = (maxW - minW) / 8, dH = (maxH - minH) / 8;
  count = 0;
  for (int k = 0; k < kMaxEntries; ++k) {
    const uint16_t counter = LayerInfoU16(body + 14 + 2 * k);
    // Empty counters are skipped and the others packed together, so an entry's index need not be
    // its histogram position.
    if (counter == 0) continue;
    entries[count++] = {static_cast<uint16_t>(minW + k * dW), static_cast<uint16_t>(minH + k * dH), counter};
  }
  fr = LayerInfoU16(body + 12);
  RebuildText();
}

void V1WndInfo::ToWire(uint8_t* body) const {
  std::memset(body, 0, kVideoWndSizeV1BodyBytes);
  LayerInfoPutU32(body, version);
  // Minimum and maximum are both the first entry's size, which makes the step 0; with the single
  // count in position 0, FromWire gets back one entry of exactly that size.
  LayerInfoPutU16(body + 4, entries[0].width);
  LayerInfoPutU16(body + 6, entries[0].width);
  LayerInfoPutU16(body + 8, entries[0].height);
  LayerInfoPutU16(body + 10, entries[0].height);
  LayerInfoPutU16(body + 12, static_cast<uint32_t>(fr));
  LayerInfoPutU16(body + 14, 1);
}

void V1WndInfo::CopyFrom(const V1WndInfo& other) {
  std::copy(other.entries, other.entries + kMaxEntries, entries);
  count = other.count;
  fr = other.fr;
  // Both versions are taken over, so the copy is acked or unacked just as the source is.
  version = other.version;
  ackVersion = other.ackVersion;
  RebuildText();
}

bool V1WndInfo::IsSame(const V1WndInfo& other) const {
  if (count != other.count) return false;
  // Two empty records are the same whatever their frame rates; versions are not compared at all.
  if (count == 0) return true;
  return fr == other.fr && std::equal(entries, entries + count, other.entries);
}

bool V1WndInfo::GetEntry(int index, uint16_t* width, uint16_t* height, uint32_t* entryCount) const {
  // On false the three outputs are left unwritten.
  if (index < 0 || index >= count) return false;
  *width = entries[index].width;
  *height = entries[index].height;
  *entryCount = entries[index].count;
  return true;
}

// ---- V1LayerSet ----

void V1LayerSet::RebuildText() {
  char part[48];
  m_text = "[";
  for (const V1Layer& layer : m_layers) {
    // Ids are read as signed bytes throughout the set, so a stored 255 counts and prints as -1.
    std::snprintf(part, sizeof(part), "sid:%d,tid:%d; ", static_cast<int8_t>(layer.sid),
                  static_cast<int8_t>(layer.tid));
    m_text += part;
  }
  m_text += "]";
}

bool V1LayerSet::CheckClientLayer(uint8_t sid, uint8_t tid) {
  // A set with several pairs is only logged; it is still replaced by the one pair below.
  if (m_layers.size() > 1) AVQOS_LOG(2, "CheckClientLayer may error, vecSize:%d", static_cast<int>(m_layers.size()));
  if (m_layers.size() == 1 && m_layers[0] == V1Layer{sid, tid}) return false;
  m_layers.assign(1, V1Layer{sid, tid});
  RebuildText();
  return true;
}

bool V1LayerSet::Assign(const std::vector<V1Layer>& layers) {
  // The comparison includes order, so the same pairs in another order count as a change.
  if (layers == m_layers) return false;
  m_layers = layers;
  RebuildText();
  return true;
}

bool V1LayerSet::CheckChangeMultiTLayer(uint8_t tid) {
  if (m_layers.empty()) {
    AVQOS_LOG(2, "CheckChangeMultiTLayer empty");
    return false;
  }
  bool changed = false;
  for (V1Layer& layer : m_layers) {
    // Temporal ids are only ever lowered: a cap of 2 turns (0,3) and (1,1) into (0,2) and (1,1).
    if (static_cast<int8_t>(layer.tid) > static_cast<int8_t>(tid)) {
      layer.tid = tid;
      changed = true;
    }
  }
  if (changed) RebuildText();
  return changed;
}

// A result of 0 is either a real temporal id 0 or the fallback for a set that does not hold
// exactly one pair.
int V1LayerSet::GetSingleSMaxTLayer() const {
  if (m_layers.size() == 1) return static_cast<int8_t>(m_layers[0].tid);
  AVQOS_LOG(2, "GetSingleSMaxTLayer may error, vecSize:%d", static_cast<int>(m_layers.size()));
  return 0;
}

bool V1LayerSet::IsSameSids(const V1LayerSet& other) const {
  if (m_layers.size() != other.m_layers.size()) return false;
  for (size_t i = 0; i < m_layers.size(); ++i) {
    if (m_layers[i].sid != other.m_layers[i].sid) return false;
  }
  return true;
}

// A pair covers the lower temporal ids of its spatial layer too: (1,2) contains (1,0) but not
// (1,3) or (0,0).
bool V1LayerSet::Contains(int sid, int tid) const {
  return std::any_of(m_layers.begin(), m_layers.end(), [&](const V1Layer& layer) {
    return static_cast<int8_t>(layer.sid) == sid && static_cast<int8_t>(layer.tid) >= tid;
  });
}

// An empty set gives -1, which GetLayersUpTo answers with an empty list.
int V1LayerSet::GetMaxSid() const {
  int largest = -1;
  for (const V1Layer& layer : m_layers) largest = std::max<int>(largest, static_cast<int8_t>(layer.sid));
  return largest;
}

int V1LayerSet::GetMaxTid() const {
  int largest = -1;
  for (const V1Layer& layer : m_layers) largest = std::max<int>(largest, static_cast<int8_t>(layer.tid));
  return largest;
}

}  // namespace avqos_transfer
