/*
 * Encodes raw 16-bit audio and pictures into a fragmented MP4 copy, or into ASF when m_asf is set,
 * and starts a background remuxer on the MP4 copy at the end. SetOutputFileName allocates the
 * container, OpenRaw opens the encoders and writes the header, WriteStreamSample takes samples
 * once that header is out, and Close finishes. Pictures pass through a scaler, audio through a
 * resampler and a FIFO, and both reach the muxer through Encode. The two streams share one start
 * tick, set by whichever sample is converted first, which keeps them in step.
 */
#include "Sonvix/WRecordFile/Mp4Record.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <cwchar>
#include <new>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include "Sonvix/WRecordFile/Mp4ReMuxer.h"
#include "Sonvix/WRecordFile/RecordLog.h"
#include "Sonvix/WRecordFile/RecordModule.h"
#include "Sonvix/WVideo/VideoCode/HWAccController.h"
#include "base/WClock.h"
#include "base/charset.h"

#define MP4_LOG(...) ::wrecordfile::RecordLog("Sonvix/WRecordFile/Mp4Record", __LINE__, __VA_ARGS__)

namespace wrecordfile {

namespace {

constexpr size_t kMaxNameBytes = 512;
constexpr int kMaxSoftwareWidth = 1920;
constexpr int kMaxSoftwareHeight = 1080;
constexpr int kVideoTimeBase = 1000;  // milliseconds
constexpr int kPacketBytes = 8192;

// The first character lands in the lowest byte: I, 4, 2, 0 give 0x30323449. Going through uint8_t
// keeps a negative char from spreading its sign into the higher bytes.
constexpr uint32_t FourCC(char a, char b, char c, char d) {
  return static_cast<uint32_t>(static_cast<uint8_t>(a)) | static_cast<uint32_t>(static_cast<uint8_t>(b)) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(c)) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(d)) << 24;
}

// The encoder's private options, in this order; those this libavcodec does not know are skipped.
const char* const kX264Options[][2] = {
    {"crf", "23"},
    {"preset", "ultrafast"},
    {"profile", "baseline"},
    {"qmin", "30"},
    {"qdiff", "10"},
    {"x264opts", "keyint=50:min-keyint=25:chroma-qp-offset=5:direct=spatial:ipratio=1.4:pbratio=1.2"},
    // CABAC is a Main-profile tool: given after the profile it would lift the stream out of
    // constrained baseline, so it is left out.
    // {"x264-params", "cabac=1"},
    {"me_method", "hex"},
    {"partitions", "all"},
};

std::string ErrorText(int code) {
  char text[512];
  av_strerror(code, text, sizeof(text));
  return text;
}

}  // namespace

// Gives the size to encode and the width at which the scaler reads the source. A software picture
// 1366 wide is encoded at 1360 and read at 1368; in hardware it is encoded at 1344.
Mp4VideoSize Mp4EncodedSize(int width, int height, bool hardware) {
  Mp4VideoSize size;
  int w = width;
  int h = height;
  if (!hardware && height > 0 && width > 0 && (width > kMaxSoftwareWidth || height > kMaxSoftwareHeight)) {
    // Integer arithmetic: 16:9 itself must not fall on the wrong side through rounding.
    if (static_cast<int64_t>(width) * 9 < static_cast<int64_t>(height) * 16) {
      // Narrower than 16:9, so the height is the limit: 1600x1200 becomes 1440x1080.
      h = kMaxSoftwareHeight;
      w = static_cast<int>(static_cast<int64_t>(width) * kMaxSoftwareHeight / height);
    } else {
      // 16:9 or wider, so the width is the limit: 2560x1440 becomes 1920x1080.
      w = kMaxSoftwareWidth;
      h = static_cast<int>(static_cast<int64_t>(height) * kMaxSoftwareWidth / width);
    }
  }
  // Rounding down can reach 0 for a tiny picture; OpenVideoEncoder rejects that result.
  size.encodedHeight = h & ~7;
  size.encodedWidth = hardware ? (w & ~63) : (w & ~7);
  size.sourceWidth = (width + 7) & ~7;
  return size;
}

// For compression 0 and 3 the bit count decides, and a depth not listed keeps `current`. Any other
// code that is not recognised falls back to BGR24, whatever the bit count.
int Mp4SourcePixelFormat(uint32_t compression, uint16_t bitCount, int current) {
  if (compression == 0 || compression == 3) {
    switch (bitCount) {
      case 16: return AV_PIX_FMT_RGB565LE;
      case 24: return AV_PIX_FMT_BGR24;
      case 32: return AV_PIX_FMT_BGRA;
      default: return current;
    }
  }
  if (compression == FourCC('I', '4', '2', '0') || compression == FourCC('I', 'Y', 'U', 'V')) return AV_PIX_FMT_YUV420P;
  if (compression == FourCC('N', 'V', '2', '1')) return AV_PIX_FMT_NV21;
  if (compression == FourCC('N', 'V', '1', '2')) return AV_PIX_FMT_NV12;
  return AV_PIX_FMT_BGR24;
}

// This format is what an unlisted bit depth falls back to until a recording sets another; Close
// does not reset it.
CMp4Record::CMp4Record() : m_sourceFormat(AV_PIX_FMT_BGR24) {}

// Only releases resources: the flush, the trailer and the remuxer belong to Close.
CMp4Record::~CMp4Record() { FreeAll(); }

// Call it before OpenRaw, since it allocates the context that the streams are added to. m_fileName
// changes only once a context for the new name exists.
HRESULT CMp4Record::SetOutputFileName(const wchar_t* fileName) {
  if (!fileName) return E_POINTER;
  char utf8[kMaxNameBytes] = {};
  if (WBASELIB::WideToUtf8(fileName, utf8, sizeof(utf8)) == 0 || utf8[0] == '\0') {
    MP4_LOG("CMp4Record::SetOutputFileName,ConvertUnicodeToUtf8 failed,wszFileName = %ls.\n", fileName);
    return E_FAIL;
  }
  std::string name(utf8);
  const size_t dot = name.find_last_of('.');
  const size_t slash = name.find_last_of('/');
  // The dot must belong to the last path component: "/rec.d/talk" has no extension and is refused.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
    MP4_LOG("CMp4Record::SetOutputFileName,alloc context failed,wszFileName = %ls.\n", fileName);
    return E_FAIL;
  }
  if (m_format) {
    avformat_free_context(m_format);
    m_format = nullptr;
  }
  if (m_asf) {
    if (avformat_alloc_output_context2(&m_format, nullptr, "asf", name.c_str()) < 0 || !m_format) {
      MP4_LOG("CMp4Record::SetOutputFileName,alloc asf context failed,wszFileName = %ls.\n", fileName);
      m_format = nullptr;
      return E_FAIL;
    }
    m_fileName = name;
    return S_OK;
  }
  // "talk.mp4" is recorded as "talk_Copy.mp4". The remuxer cuts its input name at the last
  // underscore to get "talk.mp4" back, so the suffix must keep exactly one underscore, at its
  // start.
  name = name.substr(0, dot) + "_Copy.mp4";
  if (avformat_alloc_output_context2(&m_format, nullptr, nullptr, name.c_str()) < 0 || !m_format) {
    MP4_LOG("CMp4Record::SetOutputFileName,Could not deduce output format from file extension: using mp4.\n");
    if (avformat_alloc_output_context2(&m_format, nullptr, "mp4", name.c_str()) < 0 || !m_format) {
      MP4_LOG("CMp4Record::SetOutputFileName,alloc context failed,wszFileName = %ls.\n", fileName);
      m_format = nullptr;
      return E_FAIL;
    }
  }
  m_fileName = name;
  return S_OK;
}

HRESULT CMp4Record::OpenRaw(const Mp4RecordParam* param, IStreamCallback* /*callback*/, uint64_t /*user*/) {
  if (!param || !m_format) {
    MP4_LOG("CMp4Record::OpenRaw,m_pFMP4FormatContext is NULL.\n");
    return E_POINTER;
  }
  if (!param->hasAudio && !param->hasVideo) {
    MP4_LOG("CMp4Record::OpenRaw,must have audio or video.\n");
    return E_INVALIDARG;
  }
  // The encoder setup below reads the parameters from this member. From here on a failure goes
  // through Close, which releases whatever was opened so far.
  m_param = *param;
  // Audio comes first, so with both present it is stream 0 and video is stream 1. Both streams
  // must exist before the header is written.
  if (m_param.hasAudio && FAILED(OpenAudioEncoder())) {
    MP4_LOG("dCMp4Record::OpenRaw Could not OpenAudioEncoder '%s'\n", m_fileName.c_str());
    Close();
    return E_FAIL;
  }
  if (m_param.hasVideo && FAILED(OpenVideoEncoder())) {
    MP4_LOG("dCMp4Record::OpenRaw Could not OpenVideoEncoder '%s'\n", m_fileName.c_str());
    Close();
    return E_FAIL;
  }
  if (!(m_format->oformat->flags & AVFMT_NOFILE)) {
    // A copy left by an earlier recording may still be read by its remuxer: never truncate it.
    const int fd = ::open(m_fileName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
      if (errno == EEXIST) {
        MP4_LOG("dCMp4Record::OpenRaw '%s' exists, refusing to overwrite it\n", m_fileName.c_str());
        // Stops Close from starting a remuxer on a copy that this recording did not create.
        m_copyRefused = true;
      } else {
        MP4_LOG("dCMp4Record::OpenRaw Could not open '%s'\n", m_fileName.c_str());
      }
      Close();
      return E_FAIL;
    }
    ::close(fd);
    // The exclusive open above only claimed the name with an empty file; this one opens it for the
    // muxer.
    if (avio_open(&m_format->pb, m_fileName.c_str(), AVIO_FLAG_WRITE) < 0) {
      MP4_LOG("dCMp4Record::OpenRaw Could not open '%s'\n", m_fileName.c_str());
      Close();
      return E_FAIL;
    }
  }
  AVDictionary* options = nullptr;
  // An index without samples goes out first, and a new fragment starts at each video key frame, so
  // what is already written can be read even if the recording is cut off.
  if (!m_asf) av_dict_set(&options, "movflags", "frag_keyframe+empty_moov", 0);
  const int written = avformat_write_header(m_format, &options);
  av_dict_free(&options);
  if (written < 0) {
    MP4_LOG("CMp4Record::OpenRaw,avformat_write_header failed.\n");
    Close();
    return E_FAIL;
  }
  // Samples, flushes and the trailer all depend on this flag; the muxer accepts none of them
  // before its header.
  m_headerWritten = true;
  return S_OK;
}

// Leaves partly built state in the members when it fails; OpenRaw then calls Close, which frees
// it.
HRESULT CMp4Record::OpenAudioEncoder() {
  const AVCodec* codec = avcodec_find_encoder(m_asf ? AV_CODEC_ID_WMAV2 : AV_CODEC_ID_AAC);
  if (!codec) {
    MP4_LOG("CMp4Record::OpenRaw,find audio codec failed.\n");
    return E_FAIL;
  }
  m_audioStream = avformat_new_stream(m_format, nullptr);
  if (!m_audioStream) {
    MP4_LOG("CMp4Record::OpenRaw,add audio stream failed.\n");
    return E_FAIL;
  }
  m_audioStream->id = static_cast<int>(m_format->nb_streams - 1);
  AVCodecContext* encoder = avcodec_alloc_context3(codec);
  if (!encoder) return E_FAIL;
  const int channels = m_param.audioFormat.channels;
  const int rate = static_cast<int>(m_param.audioFormat.samplesPerSec);
  encoder->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_FLTP;
  encoder->bit_rate = m_param.audioBitrate;
  encoder->sample_rate = rate;
  // Time stamps count samples, so they follow the audio written rather than the clock.
  encoder->time_base = AVRational{1, rate > 0 ? rate : 1};
  if (channels == 2) {
    encoder->ch_layout = AV_CHANNEL_LAYOUT_STEREO;
  } else if (channels == 1) {
    encoder->ch_layout = AV_CHANNEL_LAYOUT_MONO;
  } else {
    av_channel_layout_default(&encoder->ch_layout, channels);
  }
  // Containers such as MP4 keep the codec's setup data in the header rather than in the packets,
  // and the encoder must know that before it is opened.
  if (m_format->oformat->flags & AVFMT_GLOBALHEADER) encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  // A channel count or rate of 0 or less counts as a failed open, without trying the codec.
  const int opened = channels > 0 && rate > 0 ? avcodec_open2(encoder, codec, nullptr) : AVERROR(EINVAL);
  if (opened < 0) {
    MP4_LOG("CMp4Record::OpenRaw,could not open audio codec, err[%d].\n", opened);
    avcodec_free_context(&encoder);
    return E_FAIL;
  }
  // The member owns the encoder from here, so the later failures can return without freeing it.
  m_audioEncoder = encoder;
  // Samples the encoder puts before the real audio; Close passes the count to the remuxer, which
  // trims them.
  m_audioPriming = encoder->initial_padding > 0 ? static_cast<uint32_t>(encoder->initial_padding) : 0;
  avcodec_parameters_from_context(m_audioStream->codecpar, encoder);
  m_audioStream->time_base = encoder->time_base;

  AVChannelLayout inLayout{};
  av_channel_layout_copy(&inLayout, &encoder->ch_layout);
  // Layout and rate are the same on both sides: only the sample format changes, from interleaved
  // 16-bit to what the encoder takes.
  const int made = swr_alloc_set_opts2(&m_resampler, &encoder->ch_layout, encoder->sample_fmt, rate, &inLayout,
                                       AV_SAMPLE_FMT_S16, rate, 0, nullptr);
  av_channel_layout_uninit(&inLayout);
  if (made < 0 || !m_resampler) {
    MP4_LOG("CMp4Record::OpenRaw,Could not allocate resampler context.\n");
    return E_FAIL;
  }
  if (swr_init(m_resampler) < 0) {
    MP4_LOG("CMp4Record::OpenRaw,Failed to initialize the resampling context.\n");
    return E_FAIL;
  }
  // A frame size of 0 means the encoder accepts any length; 1024 is used then.
  const int frameSize = encoder->frame_size > 0 ? encoder->frame_size : 1024;
  // Four frames is only the starting capacity, as the FIFO grows when a write needs more.
  m_audioFifo = av_audio_fifo_alloc(encoder->sample_fmt, channels, frameSize * 4);
  m_audioOut = av_frame_alloc();
  // Both encoders share one packet, so whichever is opened first allocates it.
  if (!m_packet) m_packet = av_packet_alloc();
  if (!m_audioFifo || !m_audioOut || !m_packet) {
    MP4_LOG("CMp4Record::OpenRaw,av_frame_alloc for audio failed.\n");
    return E_FAIL;
  }
  // EncodeAudioFrames reads this back as the number of samples per frame.
  m_audioOut->nb_samples = frameSize;
  m_audioOut->format = encoder->sample_fmt;
  av_channel_layout_copy(&m_audioOut->ch_layout, &encoder->ch_layout);
  m_audioOut->sample_rate = rate;
  if (av_frame_get_buffer(m_audioOut, 0) < 0) {
    MP4_LOG("CMp4Record::OpenRaw,av_frame_alloc for audio failed.\n");
    return E_FAIL;
  }
  return S_OK;
}

// Tries hardware H.264 only when a slot is granted and falls back to software; ASF uses WMV2 and
// takes no slot.
HRESULT CMp4Record::OpenVideoEncoder() {
  const AVCodec* codec = nullptr;
  CHWAccController& slots = RecordHWAccController();
  if (m_asf) {
    codec = avcodec_find_encoder(AV_CODEC_ID_WMV2);
    if (!codec) {
      MP4_LOG("CMp4Record::OpenRaw,find wmv2 codec failed.\n");
      return E_FAIL;
    }
  } else if (slots.IncreaseCurHWAccEncoder()) {
    codec = avcodec_find_encoder_by_name("h264_videotoolbox");
    if (codec) {
      // Also records that a slot is held; FreeAll gives it back. When the encoder is not found,
      // the slot is returned at once below.
      m_hardware = true;
      MP4_LOG("CMp4Record::OpenRaw,find video codec that is hw encoder.\n");
    } else {
      slots.DecreaseCurHWAccEncoder();
    }
  }
  // Reached both when no slot was free and when the hardware encoder is not available.
  if (!m_hardware && !m_asf) {
    codec = avcodec_find_encoder(AV_CODEC_ID_H264);
    if (!codec) {
      MP4_LOG("CMp4Record::OpenRaw,find video codec failed.\n");
      return E_FAIL;
    }
    MP4_LOG("CMp4Record::OpenRaw,find video codec that is sw encoder.\n");
  }
  m_videoStream = avformat_new_stream(m_format, nullptr);
  if (!m_videoStream) {
    MP4_LOG("CMp4Record::OpenRaw,add video stream failed.\n");
    return E_FAIL;
  }
  m_videoStream->id = static_cast<int>(m_format->nb_streams - 1);

  const Mp4VideoSize size = Mp4EncodedSize(m_param.videoWidth, m_param.videoHeight, m_hardware);
  m_encodedWidth = size.encodedWidth;
  m_encodedHeight = size.encodedHeight;
  m_sourceWidth = size.sourceWidth;
  m_sourceHeight = m_param.videoHeight;
  MP4_LOG("CMp4Record::OpenRaw,adjust real video size, m_nEncodedWidth = %d, m_nEncodedHeight = %d", m_encodedWidth,
          m_encodedHeight);
  // Catches sizes lost in the rounding: a hardware picture 40 wide gives 40 & ~63 = 0.
  if (m_encodedWidth <= 0 || m_encodedHeight <= 0) {
    MP4_LOG("%s, due to %s.\n", " CMp4Record::OpenVideoEncoder avcodec_open2 failed", "an empty picture");
    return E_FAIL;
  }

  AVCodecContext* encoder = avcodec_alloc_context3(codec);
  if (!encoder) return E_FAIL;
  const int fps = m_param.videoFrameRate > 0 ? m_param.videoFrameRate : 15;
  encoder->codec_type = AVMEDIA_TYPE_VIDEO;
  encoder->codec_id = m_asf ? AV_CODEC_ID_WMV2 : AV_CODEC_ID_H264;
  encoder->time_base = AVRational{1, kVideoTimeBase};
  encoder->framerate = AVRational{fps, 1};
  encoder->width = m_encodedWidth;
  encoder->height = m_encodedHeight;
  // A key frame at least every five seconds, 75 frames at the default rate of 15; the software
  // options carry their own keyint.
  encoder->gop_size = fps * 5;
  encoder->pix_fmt = AV_PIX_FMT_YUV420P;
  if (m_asf) {
    encoder->bit_rate = m_param.videoBitrate;
  } else if (m_hardware) {
    encoder->bit_rate = m_param.videoBitrate;
    // The peak may be twice the average; 2LL makes the product 64-bit before it can overflow.
    encoder->rc_max_rate = 2LL * m_param.videoBitrate;
  } else {
    encoder->profile = FF_PROFILE_H264_CONSTRAINED_BASELINE;
    for (const auto& option : kX264Options) {
      const int set = av_opt_set(encoder->priv_data, option[0], option[1], 0);
      // A rejected option does not stop the recording: the encoder then keeps its own value.
      if (set == AVERROR_OPTION_NOT_FOUND) continue;  // not known to this encoder
    }
  }
  if (m_format->oformat->flags & AVFMT_GLOBALHEADER) encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  const int opened = avcodec_open2(encoder, codec, nullptr);
  if (opened < 0) {
    MP4_LOG("%s, due to %s.\n", " CMp4Record::OpenVideoEncoder avcodec_open2 failed", ErrorText(opened).c_str());
    avcodec_free_context(&encoder);
    return E_FAIL;
  }
  m_videoEncoder = encoder;
  avcodec_parameters_from_context(m_videoStream->codecpar, encoder);
  m_videoStream->time_base = encoder->time_base;
  m_videoStream->avg_frame_rate = encoder->framerate;

  m_sourceFormat = Mp4SourcePixelFormat(m_param.videoCompression, m_param.videoBitCount, m_sourceFormat);
  // The source is declared at its rounded-up width, so WriteVideo must supply rows that wide,
  // through m_staging if necessary.
  m_scaler = sws_getContext(m_sourceWidth, m_sourceHeight, static_cast<AVPixelFormat>(m_sourceFormat), m_encodedWidth,
                            m_encodedHeight, AV_PIX_FMT_YUV420P, SWS_FAST_BILINEAR, nullptr, nullptr, nullptr);
  if (!m_scaler) {
    MP4_LOG("CMp4Record::OpenRaw,sws_getContext failed.\n");
    return E_FAIL;
  }
  m_videoIn = av_frame_alloc();
  m_videoOut = av_frame_alloc();
  if (!m_packet) m_packet = av_packet_alloc();
  if (!m_videoIn || !m_videoOut || !m_packet) {
    MP4_LOG("CMp4Record::OpenRaw,av_frame_alloc for video failed.\n");
    return E_FAIL;
  }
  m_videoOut->format = AV_PIX_FMT_YUV420P;
  m_videoOut->width = m_encodedWidth;
  m_videoOut->height = m_encodedHeight;
  if (av_frame_get_buffer(m_videoOut, 0) < 0) {
    MP4_LOG("CMp4Record::OpenRaw,av_frame_alloc for video failed.\n");
    return E_FAIL;
  }
  // Needed only when the width is not a multiple of 8: at 1366 the scaler reads 1368 columns, two
  // more than the caller's rows hold.
  if (m_sourceWidth > m_param.videoWidth) {
    const int bytes = av_image_get_buffer_size(static_cast<AVPixelFormat>(m_sourceFormat), m_sourceWidth,
                                               m_sourceHeight, 1);
    m_staging = bytes > 0 ? static_cast<uint8_t*>(av_mallocz(bytes)) : nullptr;
    if (!m_staging) {
      MP4_LOG("CMp4Record::OpenRaw,av_frame_alloc for video failed.\n");
      return E_FAIL;
    }
  }
  return S_OK;
}

// Milliseconds since the first sample, less the pauses. The unsigned subtraction survives a wrap
// of the tick counter: from 0xFFFFFFF0 to 0x10 without a pause it gives 32.
int64_t CMp4Record::ElapsedMs(uint32_t now) const {
  // A sample that came just before the one that started the clock (it waited for the
  // recorder's lock) counts as the start.
  const int32_t elapsed = static_cast<int32_t>(now - m_startTick - m_pauseTime);
  return elapsed > 0 ? elapsed : 0;
}

std::atomic<CMp4Record::SampleHook> CMp4Record::s_sampleHook{nullptr};

HRESULT CMp4Record::WriteStreamSample(int kind, const uint8_t* data, uint32_t size, uint64_t timestamp) {
  // The hook is static, so it sees the samples of every recorder, and it runs before the checks
  // below, even for kinds that are then ignored.
  if (const SampleHook hook = s_sampleHook.load()) hook(kind);
  if (kind != kMp4SampleAudio && kind != kMp4SampleVideo) return S_OK;
  // 1 is not negative, so FAILED does not catch it; a caller that must notice a dropped sample
  // compares with S_OK.
  if (!m_headerWritten || !data) return 1;
  // A timestamp of 0 means now. Other values are cut to 32 bits to match the tick arithmetic in
  // ElapsedMs.
  const uint32_t now = timestamp != 0 ? static_cast<uint32_t>(timestamp) : WBASELIB::WGetTickCount();
  if (kind == kMp4SampleVideo) {
    if (!m_videoEncoder) return E_UNEXPECTED;
    return WriteVideo(data, size, now);
  }
  if (!m_audioEncoder) return E_UNEXPECTED;
  return WriteAudio(data, size, now);
}

HRESULT CMp4Record::WriteVideo(const uint8_t* data, uint32_t size, uint32_t now) {
  const auto format = static_cast<AVPixelFormat>(m_sourceFormat);
  const int width = m_param.videoWidth;
  // The size of tightly packed rows at the true width. A shorter buffer is dropped, while extra
  // bytes at the end are ignored.
  const int needed = av_image_get_buffer_size(format, width, m_sourceHeight, 1);
  if (needed <= 0 || size < static_cast<uint32_t>(needed)) return 1;
  uint8_t* planes[4] = {};
  int lines[4] = {};
  // Only sets pointers into the caller's buffer; no pixels are copied yet.
  av_image_fill_arrays(planes, lines, data, format, width, m_sourceHeight, 1);
  if (m_staging) {
    // The scaler reads rows at the rounded-up width: copy into a picture that wide.
    uint8_t* wide[4] = {};
    int wideLines[4] = {};
    av_image_fill_arrays(wide, wideLines, m_staging, format, m_sourceWidth, m_sourceHeight, 1);
    av_image_copy(wide, wideLines, const_cast<const uint8_t**>(planes), lines, format, width, m_sourceHeight);
    // Only packed RGB gives 2, 3 or 4 here. The planar formats have 12 bits per pixel, so 12 / 8 =
    // 1 and the step below is skipped.
    const int bpp = av_get_padded_bits_per_pixel(av_pix_fmt_desc_get(format)) / 8;
    if (bpp == 4 || bpp == 3 || bpp == 2) {
      // Repeat the last column so the right edge does not darken.
      for (int y = 0; y < m_sourceHeight; ++y) {
        uint8_t* row = wide[0] + static_cast<ptrdiff_t>(y) * wideLines[0];
        // With a width of 1366, columns 1366 and 1367 become copies of column 1365.
        for (int x = width; x < m_sourceWidth; ++x) std::memcpy(row + x * bpp, row + (width - 1) * bpp, bpp);
      }
    }
    // From here the scaler reads the staging picture instead of the caller's buffer.
    std::memcpy(planes, wide, sizeof(planes));
    std::memcpy(lines, wideLines, sizeof(lines));
  }
  // The encoder may still hold a reference to the previous picture's buffer; this moves the frame
  // to a new one when it does.
  if (av_frame_make_writable(m_videoOut) < 0) return 1;
  sws_scale(m_scaler, planes, lines, 0, m_sourceHeight, m_videoOut->data, m_videoOut->linesize);

  if (!m_started) {
    m_startTick = now;
    m_started = true;
  }
  // Milliseconds on the frame-rate grid, strictly increasing: a frame that falls in the
  // slot of the one before (two frames within one interval) takes the next slot, so no
  // reader that goes by the frame rate sees two frames at one time.
  const int fps = m_videoEncoder->framerate.num > 0 ? m_videoEncoder->framerate.num : 1;
  // The nearest slot: at 15 frames a second, 100 ms gives (1500 + 500) / 1000 = 2, with a time of
  // 2007 / 15 = 133 ms. A second frame at 110 ms also gives 2, so it moves to slot 3, at 200 ms.
  int64_t slot = (ElapsedMs(now) * fps + 500) / 1000;
  if (slot <= m_lastVideoSlot) slot = m_lastVideoSlot + 1;
  // Kept even if the encoding below fails, so a lost frame leaves its slot empty.
  m_lastVideoSlot = slot;
  const int64_t pts = (slot * 1000 + fps / 2) / fps;
  m_videoOut->pts = pts;
  if (!Encode(m_videoEncoder, m_videoStream, m_videoOut, "CMp4Record::WriteStreamSample,avcodec_encode_video2 failed.\n",
              "CMp4Record::WriteStreamSample,Error while writing video frame.\n")) {
    return 1;
  }
  return S_OK;
}

// Sends one frame and writes every packet that is ready, which may be none or several. A null
// frame starts the drain and ends that encoder's input.
bool CMp4Record::Encode(AVCodecContext* encoder, AVStream* stream, AVFrame* frame, const char* sendError,
                        const char* writeError) {
  int sent = avcodec_send_frame(encoder, frame);
  // End of file on a null frame means the encoder was already flushed, which is no error.
  if (sent < 0 && !(frame == nullptr && sent == AVERROR_EOF)) {
    MP4_LOG("%s", sendError);
    return false;
  }
  for (;;) {
    const int received = avcodec_receive_packet(encoder, m_packet);
    // EAGAIN means the encoder wants more input, EOF that it is drained; both end a successful
    // call.
    if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) return true;
    if (received < 0) {
      MP4_LOG("%s", sendError);
      return false;
    }
    m_packet->stream_index = stream->index;
    // The muxer may have chosen another time base for the stream when it wrote the header, so the
    // encoder's times are converted.
    av_packet_rescale_ts(m_packet, encoder->time_base, stream->time_base);
    const int written = av_interleaved_write_frame(m_format, m_packet);
    av_packet_unref(m_packet);
    if (written < 0) {
      MP4_LOG("%s", writeError);
      return false;
    }
  }
}

// Converts the samples, queues them in the FIFO and encodes the full frames. A remainder shorter
// than a frame waits there for the next call or for the flush.
HRESULT CMp4Record::WriteAudio(const uint8_t* data, uint32_t size, uint32_t now) {
  const int channels = m_audioEncoder->ch_layout.nb_channels;
  // Two bytes per sample and channel: 3840 bytes of stereo are 960 samples. A trailing incomplete
  // sample is dropped.
  const int samples = static_cast<int>(size / (static_cast<uint32_t>(channels) * 2));
  if (samples <= 0) return S_OK;
  // The buffer only grows, so blocks of a steady size allocate once.
  if (samples > m_convertCapacity) {
    if (m_convertBuffer) {
      // The first pointer owns the sample memory, the second the array of channel pointers, so
      // they are freed in this order.
      av_freep(&m_convertBuffer[0]);
      av_freep(&m_convertBuffer);
    }
    // Cleared before the allocation, so that after a failure the next call tries again instead of
    // using a missing buffer.
    m_convertCapacity = 0;
    if (av_samples_alloc_array_and_samples(&m_convertBuffer, nullptr, channels, samples, m_audioEncoder->sample_fmt,
                                           0) < 0) {
      m_convertBuffer = nullptr;
      MP4_LOG("CMp4Record::WriteStreamSample,Error while converting.\n");
      return 1;
    }
    m_convertCapacity = samples;
  }
  const uint8_t* in[1] = {data};
  const int converted = swr_convert(m_resampler, m_convertBuffer, m_convertCapacity, in, samples);
  if (converted < 0) {
    MP4_LOG("CMp4Record::WriteStreamSample,Error while converting.\n");
    return 1;
  }
  if (!m_started) {
    m_startTick = now;
    m_started = true;
  }
  // A negative base means no audio yet. If audio first comes 500 ms after the video at 48000, the
  // base is 500 * 48000 / 1000 = 24000.
  if (m_audioBasePts < 0) {
    // The first samples start where the clock stood when they came; from then on the
    // samples count.
    m_audioBasePts = ElapsedMs(now) * m_audioEncoder->sample_rate / 1000;
  }
  if (av_audio_fifo_write(m_audioFifo, reinterpret_cast<void**>(m_convertBuffer), converted) < converted) {
    MP4_LOG("CMp4Record::WriteStreamSample,Error while converting.\n");
    return 1;
  }
  return EncodeAudioFrames(false) ? S_OK : 1;
}

// With 1024 samples per frame, 2500 queued samples give two frames and leave 452. When `final` is
// set, these go out too, followed by 572 samples of silence.
bool CMp4Record::EncodeAudioFrames(bool final) {
  const int frameSize = m_audioOut->nb_samples;
  bool ok = true;
  while (av_audio_fifo_size(m_audioFifo) >= frameSize || (final && av_audio_fifo_size(m_audioFifo) > 0)) {
    if (av_frame_make_writable(m_audioOut) < 0) return false;
    const int got = av_audio_fifo_read(m_audioFifo, reinterpret_cast<void**>(m_audioOut->data), frameSize);
    if (got < frameSize) {
      // The last partial frame: the rest is silence.
      av_samples_set_silence(m_audioOut->data, got < 0 ? 0 : got, frameSize - (got < 0 ? 0 : got),
                             m_audioOut->ch_layout.nb_channels, static_cast<AVSampleFormat>(m_audioOut->format));
    }
    m_audioOut->pts = m_audioBasePts + m_audioSamplesOut;
    // Advanced before encoding, so a lost frame leaves a gap instead of moving all later audio
    // forward.
    m_audioSamplesOut += frameSize;
    // An encoding error loses this frame only; the loop goes on.
    if (!Encode(m_audioEncoder, m_audioStream, m_audioOut, "CMp4Record::WriteStreamSample,avcodec_encode_audio2 failed.\n",
                "CMp4Record::WriteStreamSample,Error while writing audio frame.\n")) {
      ok = false;
    }
  }
  return ok;
}

void CMp4Record::FlushVideoEncoder() {
  // Without a header the muxer cannot take the packets that a drain would produce.
  if (!m_videoEncoder || !m_headerWritten) return;
  Encode(m_videoEncoder, m_videoStream, nullptr, "CMp4Record::WriteStreamSample,avcodec_encode_video2 failed.\n",
         "CMp4Record::WriteStreamSample,Error while writing video frame.\n");
}

void CMp4Record::FlushAudioEncoder() {
  if (!m_audioEncoder || !m_headerWritten) return;
  // The remainder must go in before the null frame, after which the encoder accepts no more audio.
  EncodeAudioFrames(true);
  Encode(m_audioEncoder, m_audioStream, nullptr, "CMp4Record::WriteStreamSample,avcodec_encode_audio2 failed.\n",
         "CMp4Record::WriteStreamSample,Error while writing audio frame.\n");
}

// Can run more than once, as after Close and again in the destructor: what is freed is also set to
// null or guarded by a flag.
void CMp4Record::FreeAll() {
  if (m_audioEncoder) avcodec_free_context(&m_audioEncoder);
  if (m_videoEncoder) avcodec_free_context(&m_videoEncoder);
  // The slot goes back after the encoder is freed, and clearing the flag ensures it is returned
  // only once.
  if (m_hardware) {
    RecordHWAccController().DecreaseCurHWAccEncoder();
    m_hardware = false;
  }
  av_frame_free(&m_videoIn);
  av_frame_free(&m_videoOut);
  av_frame_free(&m_audioOut);
  av_packet_free(&m_packet);
  if (m_audioFifo) {
    av_audio_fifo_free(m_audioFifo);
    m_audioFifo = nullptr;
  }
  if (m_convertBuffer) {
    av_freep(&m_convertBuffer[0]);
    av_freep(&m_convertBuffer);
  }
  m_convertCapacity = 0;
  av_freep(&m_staging);
  // Takes the pointer by value, so the member has to be cleared by hand.
  sws_freeContext(m_scaler);
  m_scaler = nullptr;
  swr_free(&m_resampler);
  if (m_format) {
    // The file is closed before its context is freed, because freeing the context does not close
    // it.
    if (!(m_format->oformat->flags & AVFMT_NOFILE) && m_format->pb) avio_closep(&m_format->pb);
    avformat_free_context(m_format);
    m_format = nullptr;
  }
  // The streams belonged to the container context and went with it.
  m_audioStream = nullptr;
  m_videoStream = nullptr;
  m_headerWritten = false;
}

HRESULT CMp4Record::Close() {
  MP4_LOG("CMp4Record Closing.\n");
  if (m_format) {
    // Both encoders may still hold packets, and these must reach the muxer before the trailer.
    FlushAudioEncoder();
    FlushVideoEncoder();
    if (m_headerWritten && av_write_trailer(m_format) < 0) {
      MP4_LOG("CMp4Record::Close,av_write_trailer failed.\n");
    }
  }
  // Also closes the output file, so the remuxer started below opens a complete one.
  FreeAll();
  // The clock and both stream positions start over, so the next recording begins at 0.
  m_started = false;
  m_lastVideoSlot = -1;
  m_audioBasePts = -1;
  m_audioSamplesOut = 0;
  const uint32_t priming = m_audioPriming;
  m_audioPriming = 0;
  // The ASF file is final as written.
  if (!m_fileName.empty() && !m_copyRefused && !m_asf) {
    // Runs on its own thread, so Close does not wait for the final file.
    auto* remuxer = new (std::nothrow) CMp4ReMuxer(m_fileName.c_str(), priming);
    if (remuxer) {
      remuxer->SetAutoDelete(1);
      // A started remuxer deletes itself; one whose thread never started has to be deleted here.
      if (!remuxer->StartThread()) delete remuxer;
    }
  }
  // An empty name keeps a second Close from starting another remuxer on the same copy.
  m_fileName.clear();
  MP4_LOG("CMp4Record Closed.\n");
  return S_OK;
}

}  // namespace wrecordfile
