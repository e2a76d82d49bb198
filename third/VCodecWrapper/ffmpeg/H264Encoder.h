#pragma once
// CH264Encoder: an encoder driven through libavcodec by name, "h264_videotoolbox" for
// kind 1 and "hevc_videotoolbox" for kind 2. Those exist only where VideoToolbox does, so
// elsewhere Open fails and the loader's probe drops both descriptors. One object is used
// by one thread at a time. At most one packet comes out per Encode; a packet that is not
// ready yet comes out on a later call.
#include <cstdint>

#include "base/WFlexBuffer.h"
#include "third/VCodecWrapper/VCodecWrapper.h"

struct AVCodec;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;

constexpr uint32_t kFFEncoderH264 = 1;
constexpr uint32_t kFFEncoderH265 = 2;

// Test seam: the libavcodec encoder name for a kind (null restores the default), so the
// wrapper's own code runs where VideoToolbox does not exist.
void CH264Encoder_SetEncoderNameForTesting(uint32_t kind, const char* name);

class CH264Encoder {
 public:
  CH264Encoder() = default;
  CH264Encoder(const CH264Encoder&) = delete;
  CH264Encoder& operator=(const CH264Encoder&) = delete;

  // Writes the record's rates into the codec context; an open encoder is not reopened.
  virtual bool Configure(const Video_Encoder_Param* param);
  virtual bool Encode(const VideoSampleInfo* frame, VideoEncodedFrame* out);
  virtual void Close();
  virtual bool Open(const BITMAPINFOHEADER* format, const Video_Encoder_Param* param, uint32_t kind);
  // Keeps a caller pointer nothing reads; true when it is not null.
  virtual bool SetUserData(void* data);
  virtual ~CH264Encoder();

  const AVCodecContext* CodecContext() const { return m_pavctx; }

 private:
  BITMAPINFOHEADER m_format{};
  Video_Encoder_Param m_param{};
  uint32_t m_kind = 0;
  const AVCodec* m_codec = nullptr;
  AVCodecContext* m_pavctx = nullptr;
  AVFrame* m_pavframe = nullptr;
  AVFrame* m_phwFrame = nullptr;  // kept for VideoToolbox's frames context; unused here
  AVPacket* m_packet = nullptr;
  uint8_t* m_chroma = nullptr;  // de-interleaved NV12/NV21 chroma
  WBASELIB::WFlexBuffer m_output;
  uint64_t m_framesSent = 0;
  uint64_t m_packetsReceived = 0;
  void* m_userData = nullptr;
};

const VideoCodecDesc& FFH264VtEncoderDesc();
const VideoCodecDesc& FFH265VtEncoderDesc();
