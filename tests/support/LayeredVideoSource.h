#pragma once
// A layered video source for tests: generated pictures (a moving pattern) encoded by
// OpenH264 with 2 spatial layers (each an AVC stream of its own) and 3 temporal layers.
// Every encoded picture gives one layer frame per spatial layer, in Annex-B form, with
// its spatial id, temporal id and key flag; a key frame carries its parameter sets.
// The top spatial layer can be dropped and restored (the encoder restarts, so the next
// frames are key frames). One thread at a time.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class ISVCEncoder;

namespace corvatest {

struct LayerFrame {
  int sid = 0;
  int tid = 0;
  bool key = false;
  uint32_t picture = 0;  // index of the picture it was encoded from
  std::vector<uint8_t> bytes;
};

class LayeredVideoSource {
 public:
  struct Options {
    int width = 352;  // top layer; the base layer is half of it each way
    int height = 288;
    int fps = 30;
    int keyIntervalMs = 2000;
    int topKbps = 400;
    int baseKbps = 120;
    // Luma noise of this amplitude (0 none): content that does not compress, so the
    // encoder makes about the bitrate it is given.
    int noise = 0;
  };

  LayeredVideoSource();
  ~LayeredVideoSource();
  LayeredVideoSource(const LayeredVideoSource&) = delete;
  LayeredVideoSource& operator=(const LayeredVideoSource&) = delete;

  // False (with the reason in Error()) when the encoder cannot start.
  bool Open(const Options& options);
  // Encodes the next picture; false when the encoder fails.
  bool Next(std::vector<LayerFrame>* frames);
  // Drops (false) or restores (true) the top spatial layer.
  bool SetTopLayer(bool enabled);
  int SpatialLayers() const { return m_topEnabled ? 2 : 1; }
  const Options& GetOptions() const { return m_options; }
  const std::string& Error() const { return m_error; }

 private:
  bool Start();
  void Stop();
  void Paint(uint32_t picture);

  Options m_options;
  ISVCEncoder* m_encoder = nullptr;
  bool m_topEnabled = true;
  uint32_t m_picture = 0;
  std::vector<uint8_t> m_yuv;
  std::string m_error;
};

}  // namespace corvatest
