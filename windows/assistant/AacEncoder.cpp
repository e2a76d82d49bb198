#include "windows/assistant/AacEncoder.h"

#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
}

#include "windows/assistant/AssistantLog.h"

namespace {

constexpr uint32_t kAacSamplesPerFrame = 1024;
// The largest raw AAC frame the encoder hands out.
constexpr uint32_t kMaxRawFrameBytes = 8192;

}  // namespace

void WriteAdtsHeader(uint8_t* h, uint32_t rawLength) {
  const uint32_t frameLength = rawLength + AacEncoder::kAdtsHeaderBytes;
  const uint32_t profile = 1;      // object type 2 (LC) - 1
  const uint32_t rateIndex = 3;    // 48000 Hz
  const uint32_t channels = 2;
  h[0] = 0xFF;
  h[1] = 0xF1;  // sync, MPEG-4, layer 0, no CRC
  h[2] = uint8_t((profile << 6) | (rateIndex << 2) | (channels >> 2));
  h[3] = uint8_t(((channels & 3) << 6) | ((frameLength >> 11) & 3));
  h[4] = uint8_t((frameLength >> 3) & 0xFF);
  h[5] = uint8_t(((frameLength & 7) << 5) | 0x1F);  // buffer fullness 0x7FF: variable rate
  h[6] = 0xFC;
}

AacEncoder::AacEncoder() = default;

AacEncoder::~AacEncoder() {
  if (m_inited) Release();
}

HRESULT AacEncoder::Init(const WAVEFORMATEX& format, uint32_t* outFrameSize) {
  if (m_inited) {
    kelpdesk::AssistantLog("AacEncoder Init failed, is Init already.\n");
    return E_FAIL;
  }
  m_resample.assign(kResampleCapacity, 0);
  m_resampler = std::make_unique<streammanager::AudioResample>(format);
  // A format the converter cannot take (0 Hz, say) would lose every chunk silently: the
  // context that asked for it is refused instead.
  if (!m_resampler->Init()) {
    m_resampler.reset();
    return E_FAIL;
  }

  const AVCodec* codec = avcodec_find_encoder_by_name("aac");
  m_codec = codec ? avcodec_alloc_context3(codec) : nullptr;
  if (m_codec == nullptr) {
    kelpdesk::AssistantLog("faacEncOpen failed.\n");
    return E_FAIL;
  }
  m_codec->sample_fmt = AV_SAMPLE_FMT_FLTP;
  m_codec->sample_rate = int(streammanager::AudioResample::kTargetRate);
  av_channel_layout_default(&m_codec->ch_layout, int(streammanager::AudioResample::kTargetChannels));
  m_codec->bit_rate = kBitRate;
  m_codec->profile = FF_PROFILE_AAC_LOW;
  m_codec->time_base = AVRational{1, int(streammanager::AudioResample::kTargetRate)};
  m_frame = av_frame_alloc();
  m_packet = av_packet_alloc();
  if (avcodec_open2(m_codec, codec, nullptr) < 0 || m_frame == nullptr || m_packet == nullptr) {
    kelpdesk::AssistantLog("faacEncOpen failed.\n");
    avcodec_free_context(&m_codec);
    av_frame_free(&m_frame);
    av_packet_free(&m_packet);
    return E_FAIL;
  }
  m_inputSamples = m_codec->frame_size > 0 ? uint32_t(m_codec->frame_size) : kAacSamplesPerFrame;
  m_frame->format = AV_SAMPLE_FMT_FLTP;
  m_frame->sample_rate = m_codec->sample_rate;
  m_frame->nb_samples = int(m_inputSamples);
  av_channel_layout_copy(&m_frame->ch_layout, &m_codec->ch_layout);
  if (av_frame_get_buffer(m_frame, 0) < 0) {
    kelpdesk::AssistantLog("faacEncOpen failed.\n");
    avcodec_free_context(&m_codec);
    av_frame_free(&m_frame);
    av_packet_free(&m_packet);
    return E_FAIL;
  }
  m_out_pcm_size = m_inputSamples * streammanager::AudioResample::kTargetBlockAlign;
  m_pcm.assign(size_t(m_out_pcm_size) * 4, 0);
  m_adts.assign(kAdtsHeaderBytes + kMaxRawFrameBytes, 0);
  m_buffered = 0;
  m_pts = 0;
  m_inited = true;
  if (outFrameSize) *outFrameSize = m_out_pcm_size;
  return 0;
}

HRESULT AacEncoder::EncodeAacData(const uint8_t* pcm, uint32_t length, IAacFrameSink* sink) {
  if (!m_inited || m_codec == nullptr) {
    kelpdesk::AssistantLog("EncodeAacData failed.\n");
    return E_FAIL;
  }
  if (length > m_out_pcm_size) {
    kelpdesk::AssistantLog("EncodeAacData failed i_length(%u) > m_out_pcm_size(%u).\n", length, m_out_pcm_size);
    return E_FAIL;
  }
  if (length > 0 && pcm == nullptr) return E_FAIL;
  // Every call leaves less than one frame buffered, so one more frame always fits.
  if (length > 0) std::memcpy(m_pcm.data() + m_buffered, pcm, length);
  m_buffered += length;
  uint32_t used = 0;
  HRESULT result = 0;
  while (m_buffered - used >= m_out_pcm_size) {
    result = EncodeOneFrame(m_pcm.data() + used, sink);
    used += m_out_pcm_size;
    if (FAILED(result)) break;
  }
  if (used > 0) {
    std::memmove(m_pcm.data(), m_pcm.data() + used, m_buffered - used);
    m_buffered -= used;
  }
  return result;
}

HRESULT AacEncoder::EncodeSourcePcm(const uint8_t* pcm, uint32_t length, IAacFrameSink* sink) {
  if (!m_inited) {
    kelpdesk::AssistantLog("EncodeAacData failed.\n");
    return E_FAIL;
  }
  const uint32_t slice = m_resampler->MaxSourceBytesFor(kResampleCapacity);
  if (slice == 0) return E_FAIL;
  for (uint32_t done = 0; done < length;) {
    const uint32_t n = length - done < slice ? length - done : slice;
    uint32_t converted = kResampleCapacity;
    if (!m_resampler->Convert(pcm + done, n, m_resample.data(), &converted)) return E_FAIL;
    done += n;
    const HRESULT result = EncodeAacData(m_resample.data(), converted, sink);
    if (FAILED(result)) return result;
  }
  return 0;
}

HRESULT AacEncoder::EncodeOneFrame(const uint8_t* pcm, IAacFrameSink* sink) {
  if (av_frame_make_writable(m_frame) < 0) {
    kelpdesk::AssistantLog("faacEncEncode failed.\n");
    return E_FAIL;
  }
  float* left = reinterpret_cast<float*>(m_frame->data[0]);
  float* right = reinterpret_cast<float*>(m_frame->data[1]);
  for (uint32_t i = 0; i < m_inputSamples; ++i) {
    int16_t l;
    int16_t r;
    std::memcpy(&l, pcm + i * 4, 2);
    std::memcpy(&r, pcm + i * 4 + 2, 2);
    left[i] = float(l) / 32768.0f;
    right[i] = float(r) / 32768.0f;
  }
  m_frame->pts = m_pts;
  m_pts += m_inputSamples;
  if (avcodec_send_frame(m_codec, m_frame) < 0) {
    kelpdesk::AssistantLog("faacEncEncode failed.\n");
    return E_FAIL;
  }
  return DrainPackets(sink);
}

HRESULT AacEncoder::DrainPackets(IAacFrameSink* sink) {
  for (;;) {
    const int got = avcodec_receive_packet(m_codec, m_packet);
    if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return 0;
    if (got < 0) {
      kelpdesk::AssistantLog("faacEncEncode failed.\n");
      return E_FAIL;
    }
    const uint32_t raw = uint32_t(m_packet->size);
    if (raw <= kMaxRawFrameBytes) {
      WriteAdtsHeader(m_adts.data(), raw);
      std::memcpy(m_adts.data() + kAdtsHeaderBytes, m_packet->data, raw);
      if (sink) sink->OnAacFrame(m_adts.data(), raw + kAdtsHeaderBytes);
    }
    av_packet_unref(m_packet);
  }
}

HRESULT AacEncoder::Release() {
  if (!m_inited) return E_FAIL;
  avcodec_free_context(&m_codec);
  av_frame_free(&m_frame);
  av_packet_free(&m_packet);
  m_resample.clear();
  m_resample.shrink_to_fit();
  m_pcm.clear();
  m_pcm.shrink_to_fit();
  m_resampler.reset();
  m_buffered = 0;
  m_inited = false;
  return 0;
}
