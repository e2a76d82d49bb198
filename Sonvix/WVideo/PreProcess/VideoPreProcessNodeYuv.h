#pragma once
// The node of raw pictures (RGB, packed or planar YUV, motion-JPEG): converts each to
// I420, flips, rotates and mirrors it, draws the overlay texts, offers it for preview and
// scales it to the encoder's input size. Its steps ping-pong between two scratch buffers
// sized once per capture format.
#include <cstdint>
#include <memory>

#include "Sonvix/WVideo/PreProcess/VideoPreProcessBase.h"
#include "Sonvix/WVideo/VideoTextWriter.h"

namespace WVideo {

class CVideoPreProcessBaseYuv : public CVideoPreProcessBase {
 public:
  explicit CVideoPreProcessBaseYuv(uint32_t streamId);
  ~CVideoPreProcessBaseYuv() override;

  bool GetCodedSize(VideoSampleInfo*) override { return false; }
  bool Process(VideoSampleInfo* in, VideoSampleInfo* out) override;
  bool Uninit() override;
  // False only for a null record.
  bool SetPreProcessNodeParam(NodeParam* param) override;
  bool SetEncodeFormat(const BITMAPINFOHEADER* format, const Video_Encoder_Param* param, bool hardware) override;
  void SetText3(int32_t index, const wchar_t* text, uint32_t colour, int32_t num, int32_t den, int32_t x,
                int32_t y) override;
  void SetText2(const wchar_t* text, uint32_t colour, int32_t num, int32_t den, int32_t x, int32_t y) override;
  void SetText(const wchar_t* text) override;

  // Whether a converter is in place (for tests of the conversion rules).
  bool HasConverter() const { return m_converter != nullptr; }

 private:
  void FreeScratch();
  bool MakeConverter(bool flip);
  void DestroyConverter();

  uint8_t m_deinterlace = 0;
  uint8_t m_denoise = 0;
  uint8_t m_converting = 0;
  uint8_t m_mirror = 0;
  uint8_t m_flip = 0;
  CVideoTextWriter m_textWriter;
  uint32_t m_scratchSize = 0;
  std::unique_ptr<uint8_t[]> m_scratchA;
  std::unique_ptr<uint8_t[]> m_scratchB;
  void* m_converter = nullptr;
  BITMAPINFOHEADER m_inFormat{};
  BITMAPINFOHEADER m_i420Format{};
  BITMAPINFOHEADER m_processedFormat{};
  BITMAPINFOHEADER m_encodeFormat{};
  const uint32_t m_streamId;
  int32_t m_rotation = 0;
  int32_t m_convertMode = 0;
  VideoSampleInfo m_preview{};
};

}  // namespace WVideo
