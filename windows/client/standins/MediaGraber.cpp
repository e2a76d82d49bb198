/*
 * Plays a media file in real time, re-encoding its picture and sound for the registered sinks.
 * Open builds a player whose thread reads packets, decodes them, waits until each frame is due,
 * converts and encodes it, and passes the result back to the grabber, which calls the sinks.
 * Control calls change a locked state that wakes the thread, while atomic switches decide whether
 * encoded output is passed on. Sinks are called on the player's thread, so a sink must not close
 * the grabber from its callback: closing joins that thread.
 */
#include "windows/client/standins/MediaGraber.h"

#include <algorithm>
#include <chrono>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/imgutils.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include "Sonvix/WAVDevice/IAudioProcessor.h"
#include "Sonvix/WVideo/VideoCode/VideoCoder.h"
#include "Sonvix/WVideo/VideoDefs.h"
#include "Sonvix/waudiofilter/PcmFormat.h"
#include "base/charset.h"
#include "base/guid_text.h"
#include "gantrel/framework/componentfactory.h"
#include "gantrel/framework/framecreate.h"
#include "windows/client/base/LogStatement.h"

namespace standins {

namespace graber {

constexpr uint32_t kAudioEncoderParam = 4102;
constexpr int kAudioRate = 48000;
constexpr uint32_t kAudioPacketBytes = 4096;
constexpr int kFrameRate = 30;
// Bits per second: both the encoder's setting and the top of the range announced to video sinks.
constexpr int kVideoBitrate = 1500000;
constexpr int kKeyFrameInterval = 30;
constexpr int32_t kPlay = 0;
constexpr int32_t kPause = 1;
constexpr int32_t kStop = 2;

struct FormatCloser {
  // The library's close and free calls take a pointer to the pointer and clear it. Here that is
  // the by-value parameter, which suits a unique_ptr deleter.
  void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
struct CodecCloser {
  void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameFree {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFree {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct SwrFree {
  void operator()(SwrContext* s) const { swr_free(&s); }
};
struct SwsFree {
  void operator()(SwsContext* s) const { sws_freeContext(s); }
};

// Returns an open decoder for the stream, or null when none is found or a step fails; the
// unique_ptr then frees a half-made context.
std::unique_ptr<AVCodecContext, CodecCloser> OpenDecoder(AVStream* stream) {
  const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
  if (!codec) return nullptr;
  std::unique_ptr<AVCodecContext, CodecCloser> context(avcodec_alloc_context3(codec));
  if (!context || avcodec_parameters_to_context(context.get(), stream->codecpar) < 0 ||
      avcodec_open2(context.get(), codec, nullptr) < 0)
    return nullptr;
  return context;
}

}  // namespace graber

using namespace graber;

// One open file and the thread that plays it into the grabber's sinks.
class MediaFilePlayer {
 public:
  MediaFilePlayer(MediaGraber* owner, IComponentFactory* factory) : m_owner(owner), m_factory(factory) {}
  // Stop joins the thread before the members it uses are destroyed. The layout is released by hand
  // because a custom channel layout can own heap memory.
  ~MediaFilePlayer() {
    Stop();
    av_channel_layout_uninit(&m_inLayout);
  }

  // Succeeds if at least one stream can be decoded and encoded, so a file whose picture cannot be
  // handled still plays its sound. On failure no thread has started, and the destructor releases
  // whatever was set up.
  bool Open(const std::string& path, int32_t audioEncoder, bool* hasVideo, bool* hasAudio) {
    AVFormatContext* raw = nullptr;
    // A shared file is read from the disk only: a playlist or a URL in it fetches
    // nothing from elsewhere.
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    const int opened = avformat_open_input(&raw, path.c_str(), nullptr, &options);
    // The open call leaves the options it did not use in the dictionary, so it is freed on success
    // and failure alike.
    av_dict_free(&options);
    if (opened < 0) return false;
    // Owned from here on, so each later failure closes the file.
    m_format.reset(raw);
    if (avformat_find_stream_info(raw, nullptr) < 0) return false;
    m_videoIndex = av_find_best_stream(raw, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    m_audioIndex = av_find_best_stream(raw, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    // An index of -1 matches no packet, so Run skips a stream that could not be set up.
    if (m_videoIndex >= 0 && !OpenVideo(raw->streams[m_videoIndex])) m_videoIndex = -1;
    if (m_audioIndex >= 0 && !OpenAudio(raw->streams[m_audioIndex], audioEncoder)) m_audioIndex = -1;
    *hasVideo = m_videoIndex >= 0;
    *hasAudio = m_audioIndex >= 0;
    if (m_videoIndex < 0 && m_audioIndex < 0) return false;
    m_frame.reset(av_frame_alloc());
    m_packet.reset(av_packet_alloc());
    // Started last, because the thread uses the streams, buffers and encoders without a lock. The
    // state starts as play, so playback begins at once.
    m_thread = std::thread([this] { Run(); });
    return true;
  }

  // Stop is a pause that also asks for a rewind. The request stays set until playback resumes, so
  // stop, pause, play still starts from the beginning. Values other than play and stop count as
  // pause.
  void SetState(int32_t state) {
    {
      std::lock_guard<std::mutex> hold(m_stateLock);
      if (state == kStop) m_rewind = true;
      m_state = state == kPlay ? kPlay : kPause;
    }
    m_wake.notify_all();
  }

  void Stop() {
    {
      std::lock_guard<std::mutex> hold(m_stateLock);
      m_quit = true;
    }
    m_wake.notify_all();
    // The join must come before the encoder and processor are released, since the thread may be
    // inside either of them.
    if (m_thread.joinable()) m_thread.join();
    if (VIDEO_Coder_IsValid(m_encoder)) VIDEO_Encode_StopCompress(&m_encoder);
    if (m_processor) {
      m_processor->Destroy();
      m_processor->Release();
      m_processor = nullptr;
    }
  }

 private:
  using Clock = std::chrono::steady_clock;

  bool OpenVideo(AVStream* stream) {
    m_video = OpenDecoder(stream);
    if (!m_video) return false;
    // The encoder takes even sizes.
    m_width = m_video->width & ~1;
    // Clearing the lowest bit rounds down: 1281x721 becomes 1280x720, and a side of 1 becomes 0,
    // which the next check refuses.
    m_height = m_video->height & ~1;
    if (m_width <= 0 || m_height <= 0) return false;
    Video_Encoder_Param param{};
    param.nEncoderID = 3;
    param.nEncoderMode = 1;
    param.nVBRQuality = 80;
    param.nKeyFrameInterval = kKeyFrameInterval;
    param.nSpatialLayers = 1;
    param.svc.nWidth[0] = m_width;
    param.svc.nHeight[0] = m_height;
    param.svc.nTemporalLayers[0] = 1;
    param.svc.nFrameRate[0] = kFrameRate;
    param.svc.nBitrate[0][0] = kVideoBitrate;
    const BITMAPINFOHEADER format = WVideo::I420Header(m_width, m_height);
    m_encoder = VIDEO_Encode_StartCompress(&param, &format);
    if (!VIDEO_Coder_IsValid(m_encoder)) {
      KQ_LOG("MediaGraber: no H.264 encoder for %dx%d.\n", m_width, m_height);
      return false;
    }
    // I420 holds a full-size brightness plane and two quarter-size colour planes, hence 3/2 bytes
    // per pixel: 640x480 needs 460800 bytes.
    m_picture.assign(size_t(m_width) * m_height * 3 / 2, 0);
    m_videoBase = stream->time_base;
    return true;
  }

  bool OpenAudio(AVStream* stream, int32_t encoder) {
    m_audio = OpenDecoder(stream);
    if (!m_audio || !m_factory) return false;
    // Builds the resampler up front, so sound that cannot be converted is refused at opening
    // rather than during playback.
    if (!Resample(m_audio->ch_layout, m_audio->sample_fmt, m_audio->sample_rate)) return false;
    void* made = nullptr;
    if (FAILED(m_factory->CreateComponent(CLSID_AudioProcessor, IID_IAudioProcessor, nullptr, &made)) || !made)
      return false;
    m_processor = static_cast<IAudioProcessor*>(made);
    AudioProcesserParam param;
    param.codecId = uint8_t(encoder);
    audio_filter::MakePcmFormat(&param.inputFormat, kAudioRate, 1);
    audio_filter::MakePcmFormat(&param.outputFormat, kAudioRate, 1);
    // A frame size of 0 is refused because EncodeWholeFrames advances by that size and would never
    // finish.
    if (FAILED(m_processor->Create(&param, nullptr)) || m_processor->GetFrameBytes() == 0) return false;
    m_audioFrameBytes = m_processor->GetFrameBytes();
    m_pcm.reserve(m_audioFrameBytes * 4);
    // Room for one second of output: 48000 mono samples of two bytes each.
    m_converted.resize(size_t(kAudioRate) * 2);
    m_encoded.resize(kAudioPacketBytes);
    m_audioBase = stream->time_base;
    return true;
  }

  // The resampler for sound of this layout, format and rate; false when there is none.
  bool Resample(const AVChannelLayout& layout, int format, int rate) {
    // The current resampler is kept while layout, format and rate all match; a change in one of
    // them builds a new one. After a failure m_resampler is empty, so the next frame tries again.
    if (m_resampler && format == m_inFormat && rate == m_inRate && av_channel_layout_compare(&layout, &m_inLayout) == 0)
      return true;
    m_resampler.reset();
    if (av_channel_layout_copy(&m_inLayout, &layout) < 0) return false;
    AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
    SwrContext* swr = nullptr;
    if (swr_alloc_set_opts2(&swr, &mono, AV_SAMPLE_FMT_S16, kAudioRate, &m_inLayout, AVSampleFormat(format), rate, 0,
                            nullptr) < 0 ||
        swr_init(swr) < 0) {
      swr_free(&swr);
      return false;
    }
    m_resampler.reset(swr);
    m_inFormat = format;
    m_inRate = rate;
    return true;
  }

  // Waits while paused; false when the thread is to end.
  bool WaitForPlay() {
    std::unique_lock<std::mutex> hold(m_stateLock);
    const bool paused = m_state != kPlay;
    const Clock::time_point pausedAt = Clock::now();
    m_wake.wait(hold, [this] { return m_quit || m_state == kPlay; });
    if (m_quit) return false;
    // Moves the clock's origin by the length of the pause, so media time stands still meanwhile.
    // With a start at 100 s and a pause from 110 to 125 s, the origin becomes 115 s and a frame at
    // 12 s is due at 127 s.
    if (paused) m_start += Clock::now() - pausedAt;
    if (m_rewind) {
      // Cleared while the lock is held, so a stop that arrives during the seek sets it again and
      // is not lost.
      m_rewind = false;
      // The seek may read from the disk, so callers of SetState are not made to wait for it.
      hold.unlock();
      av_seek_frame(m_format.get(), -1, 0, AVSEEK_FLAG_BACKWARD);
      // Drops frames the decoders still hold from the old position, which would otherwise mix with
      // the restarted file.
      if (m_video) avcodec_flush_buffers(m_video.get());
      if (m_audio) avcodec_flush_buffers(m_audio.get());
      m_start = Clock::now();
      // The next timestamp becomes the new zero, matching the clock just restarted.
      m_haveFirstPts = false;
    }
    return true;
  }

  // Sleeps until the media time (seconds from the file's start) is due.
  bool WaitUntil(double seconds) {
    std::unique_lock<std::mutex> hold(m_stateLock);
    // A file's timestamps are its own: a far one waits a day at most, never overflowing.
    const double bounded = std::min(seconds, 86400.0);
    const Clock::time_point due =
        m_start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(bounded));
    // A pause or stop ends the sleep early but still returns true: the current frame goes out, and
    // the thread parks in WaitForPlay before reading another packet. False means only that the
    // thread must quit.
    m_wake.wait_until(hold, due, [this] { return m_quit || m_state != kPlay; });
    return !m_quit;
  }

  // Both streams share one zero, the first timestamp seen in either, which keeps sound and picture
  // aligned. If that is 5.0 s, a frame at 5.2 s is due at 0.2 s and one at 4.9 s is clamped to 0.
  // Without a timestamp the result is -1, and the frame plays without waiting.
  double Seconds(int64_t pts, AVRational base) {
    if (pts == AV_NOPTS_VALUE) return -1;
    const double t = double(pts) * av_q2d(base);
    if (!m_haveFirstPts) m_firstPts = t, m_haveFirstPts = true;
    return std::max(0.0, t - m_firstPts);
  }

  void Run() {
    m_start = Clock::now();
    while (WaitForPlay()) {
      const int read = av_read_frame(m_format.get(), m_packet.get());
      if (read < 0) {
        // The file played to its end: it stops there, as a stop would leave it.
        SetState(kStop);
        // WaitForPlay now blocks until play is requested, then seeks back to the start. Read
        // errors take the same path as the end of the file.
        continue;
      }
      if (m_packet->stream_index == m_videoIndex) DecodeVideo();
      else if (m_packet->stream_index == m_audioIndex) DecodeAudio();
      av_packet_unref(m_packet.get());
    }
  }

  void DecodeVideo() {
    if (avcodec_send_packet(m_video.get(), m_packet.get()) < 0) return;
    // One packet can yield no frame or several, so the decoder is emptied before the next packet
    // is sent.
    while (avcodec_receive_frame(m_video.get(), m_frame.get()) == 0) {
      const double at = Seconds(m_frame->best_effort_timestamp, m_videoBase);
      if (at >= 0 && !WaitUntil(at)) return;
      ToI420();
      VideoSampleInfo sample{};
      sample.width = uint32_t(m_width);
      sample.height = uint32_t(m_height);
      sample.dataType = WVideo::FOURCC_I420;
      sample.data = m_picture.data();
      sample.length = uint32_t(m_picture.size());
      // A key frame is asked for when a sink joined or a caller requested one.
      sample.keyFrame = m_owner->TakeKeyFrameRequest() ? 1 : 0;
      VideoEncodedFrame out{};
      out.outputTag = 3;
      if (VIDEO_Encode_Compress(&sample, &out, m_encoder)) {
        // Milliseconds of the steady clock cut to 32 bits, so the value wraps after about 49.7
        // days and is not a time of day.
        out.captureTime = uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count());
        m_owner->DeliverVideo(&out);
      }
      av_frame_unref(m_frame.get());
    }
  }

  void ToI420() {
    // The library may free the old context and return another, so ownership is released before the
    // call and taken back from its result.
    m_scaler.reset(sws_getCachedContext(m_scaler.release(), m_frame->width, m_frame->height,
                                        AVPixelFormat(m_frame->format), m_width, m_height, AV_PIX_FMT_YUV420P,
                                        SWS_BILINEAR, nullptr, nullptr, nullptr));
    // Without a scaler m_picture keeps its previous content.
    if (!m_scaler) return;
    uint8_t* planes[4] = {};
    int strides[4] = {};
    av_image_fill_arrays(planes, strides, m_picture.data(), AV_PIX_FMT_YUV420P, m_width, m_height, 1);
    sws_scale(m_scaler.get(), m_frame->data, m_frame->linesize, 0, m_frame->height, planes, strides);
  }

  void DecodeAudio() {
    if (avcodec_send_packet(m_audio.get(), m_packet.get()) < 0) return;
    while (avcodec_receive_frame(m_audio.get(), m_frame.get()) == 0) {
      const double at = Seconds(m_frame->best_effort_timestamp, m_audioBase);
      if (at >= 0 && !WaitUntil(at)) return;
      // A file's sound may change its channels, format or rate between frames: the
      // resampler reads a frame only as what it holds.
      if (!Resample(m_frame->ch_layout, m_frame->format, m_frame->sample_rate)) {
        av_frame_unref(m_frame.get());
        continue;
      }
      uint8_t* out[1] = {m_converted.data()};
      // The resampler counts samples, not bytes; each mono sample takes two bytes.
      const int capacity = int(m_converted.size() / 2);
      const int samples = swr_convert(m_resampler.get(), out, capacity, const_cast<const uint8_t**>(m_frame->extended_data),
                                      m_frame->nb_samples);
      av_frame_unref(m_frame.get());
      // Zero samples can mean the resampler is still holding input, so this is not treated as an
      // end.
      if (samples <= 0) continue;
      m_pcm.insert(m_pcm.end(), m_converted.begin(), m_converted.begin() + samples * 2);
      EncodeWholeFrames();
    }
  }

  // Encodes complete frames and keeps the rest for the next call. With frames of 1920 bytes, 5000
  // waiting bytes give two frames and leave 1160. A frame the processor rejects is still consumed,
  // so the loop always advances.
  void EncodeWholeFrames() {
    size_t used = 0;
    while (m_pcm.size() - used >= m_audioFrameBytes) {
      audio_filter::AudioCodecFrame frame;
      frame.input = m_pcm.data() + used;
      frame.inputLen = m_audioFrameBytes;
      frame.output = m_encoded.data();
      frame.outputCapacity = uint32_t(m_encoded.size());
      if (m_processor->Process(&frame) == S_OK && frame.outputLen > 0) m_owner->DeliverAudio(m_encoded.data(), frame.outputLen);
      used += m_audioFrameBytes;
    }
    m_pcm.erase(m_pcm.begin(), m_pcm.begin() + long(used));
  }

  MediaGraber* m_owner;
  IComponentFactory* m_factory;
  std::unique_ptr<AVFormatContext, FormatCloser> m_format;
  std::unique_ptr<AVCodecContext, CodecCloser> m_video, m_audio;
  std::unique_ptr<AVFrame, FrameFree> m_frame;
  std::unique_ptr<AVPacket, PacketFree> m_packet;
  std::unique_ptr<SwrContext, SwrFree> m_resampler;
  AVChannelLayout m_inLayout{};  // what m_resampler reads
  int m_inFormat = -1, m_inRate = 0;
  std::unique_ptr<SwsContext, SwsFree> m_scaler;
  int m_videoIndex = -1, m_audioIndex = -1;
  int m_width = 0, m_height = 0;
  AVRational m_videoBase{1, 1}, m_audioBase{1, 1};
  VideoCoderHandle m_encoder{};
  IAudioProcessor* m_processor = nullptr;  // one reference
  uint32_t m_audioFrameBytes = 0;
  std::vector<uint8_t> m_picture, m_pcm, m_converted, m_encoded;
  double m_firstPts = 0;
  bool m_haveFirstPts = false;  // a file may start before 0
  // Wall-clock moment of media time zero; only the playing thread touches it, so it needs no lock.
  Clock::time_point m_start;
  std::mutex m_stateLock;
  std::condition_variable m_wake;
  int32_t m_state = kPlay;  // guarded by m_stateLock
  bool m_rewind = false;    // guarded by m_stateLock
  bool m_quit = false;      // guarded by m_stateLock
  std::thread m_thread;
};

FRAMEWORKSDK::INonDelegatingUnknown* MediaGraber::CreateInstance(IUnknown* outer, IComponentFactory* factory,
                                                                 HRESULT* hr) {
  return FRAMEWORKSDK::NewComponent<MediaGraber>(outer, factory, hr);
}

MediaGraber::MediaGraber(IUnknown* outer, IComponentFactory* factory)
    : CFrameUnknown("MediaGraber", outer, factory), m_factory(factory) {}

// Joins the player's thread while the sink lists and their lock still exist.
MediaGraber::~MediaGraber() { Close(); }

HRESULT MediaGraber::NonDelegatingQueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (WBASELIB::IsEqualGuid(iid, IID_IMediaGraber)) return FrameGetInterface(static_cast<IMediaGraber*>(this), out);
  if (WBASELIB::IsEqualGuid(iid, IID_IVideoEncSource))
    return FrameGetInterface(static_cast<IVideoEncSource*>(this), out);
  if (WBASELIB::IsEqualGuid(iid, IID_IAudioEncSource))
    return FrameGetInterface(static_cast<IAudioEncSource*>(this), out);
  return CFrameUnknown::NonDelegatingQueryInterface(iid, out);
}

HRESULT MediaGraber::Open(const wchar_t* file, MediaShareFileInfo* info) {
  if (!file || !info) return E_POINTER;
  // The previous file ends before the new one is tried, so a failed open leaves nothing playing.
  // Null arguments return earlier and leave it running.
  Close();
  auto player = std::make_unique<MediaFilePlayer>(this, m_factory);
  bool video = false, audio = false;
  // The audio encoder is read once here, so a later SetParam takes effect at the next Open.
  if (!player->Open(WBASELIB::WideToUtf8String(file), m_audioEncoder.load(), &video, &audio)) {
    KQ_LOG("MediaGraber: cannot play %s.\n", WBASELIB::WideToUtf8String(file).c_str());
    return E_FAIL;
  }
  m_player = std::move(player);
  info->videoSource = video ? static_cast<IVideoEncSource*>(this) : nullptr;
  info->audioPresent = audio ? 1 : 0;
  info->playState = kPlay;
  return S_OK;
}

HRESULT MediaGraber::Update(MediaShareFileInfo* info, int32_t /*value*/) {
  if (!info) return E_POINTER;
  if (!m_player) return E_FAIL;
  m_player->SetState(info->playState);
  return S_OK;
}

void MediaGraber::Close() { m_player.reset(); }

HRESULT MediaGraber::EnableEncDataOutput(bool enable) {
  // Switches delivery only: the file keeps playing and encoding while output is off.
  m_videoOut.store(enable);
  return S_OK;
}

HRESULT MediaGraber::ForceEncodeVideoKeyFrame() {
  m_keyRequest.store(true);
  return S_OK;
}

HRESULT MediaGraber::AddEncDataSink(IVideoEncDataSink* sink, uint64_t context, int32_t /*svcMode*/) {
  if (!sink) return E_POINTER;
  // Adding a sink twice keeps the first entry and its context, and reports success.
  std::lock_guard<std::mutex> hold(m_sinkLock);
  for (const auto& entry : m_videoSinks)
    if (entry.first == sink) return S_OK;
  m_videoSinks.emplace_back(sink, context);
  // Announces 375000 to 1500000 bits per second. The call is made with m_sinkLock held, so the
  // sink must not add or remove sinks from inside it.
  sink->OnEncBitrateRange(kVideoBitrate / 4, kVideoBitrate, kVideoBitrate);
  // A new receiver starts from a key frame.
  m_keyRequest.store(true);
  return S_OK;
}

HRESULT MediaGraber::RemoveEncDataSink(IVideoEncDataSink* sink) {
  // Delivery holds the same lock, so once this returns the sink gets no further frames.
  std::lock_guard<std::mutex> hold(m_sinkLock);
  std::erase_if(m_videoSinks, [sink](const auto& entry) { return entry.first == sink; });
  return S_OK;
}

HRESULT MediaGraber::AddDataSink(IAudioDataSink* sink, uint64_t value) {
  if (!sink) return E_POINTER;
  std::lock_guard<std::mutex> hold(m_sinkLock);
  for (const auto& entry : m_audioSinks)
    if (entry.first == sink) return S_OK;
  m_audioSinks.emplace_back(sink, value);
  return S_OK;
}

HRESULT MediaGraber::RemoveDataSink(IAudioDataSink* sink) {
  std::lock_guard<std::mutex> hold(m_sinkLock);
  std::erase_if(m_audioSinks, [sink](const auto& entry) { return entry.first == sink; });
  return S_OK;
}

HRESULT MediaGraber::SetParam(uint32_t id, const void* value, uint32_t size) {
  if (id != kAudioEncoderParam || !value || size < sizeof(int32_t)) return E_FAIL;
  int32_t encoder = 0;
  std::memcpy(&encoder, value, sizeof encoder);
  m_audioEncoder.store(encoder);
  return S_OK;
}

HRESULT MediaGraber::SetSourceType(uint32_t type) {
  // Only the low byte counts: 0x101 turns sound on, 0x100 turns it off.
  m_audioOut.store((type & 0xFF) != 0);
  return S_OK;
}

void MediaGraber::DeliverVideo(const VideoEncodedFrame* frame) {
  if (!m_videoOut.load()) return;
  // Held through the callbacks, so a sink cannot be removed halfway through a call. The mutex is
  // not recursive, so a sink must not add or remove sinks from its callback.
  std::lock_guard<std::mutex> hold(m_sinkLock);
  for (const auto& entry : m_videoSinks) entry.first->OnVideoEncFrame(frame);
}

void MediaGraber::DeliverAudio(const uint8_t* data, uint32_t length) {
  if (!m_audioOut.load()) return;
  std::lock_guard<std::mutex> hold(m_sinkLock);
  // Each audio sink gets back the value it registered with; the data lies in a buffer the player
  // reuses for the next frame.
  for (const auto& entry : m_audioSinks) entry.first->OnAudioData(data, length, entry.second);
}

}  // namespace standins
