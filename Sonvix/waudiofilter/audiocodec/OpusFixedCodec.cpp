/*
 * Drives libopus encoder and decoder objects behind the codec interfaces, converting between the
 * byte lengths of AudioCodecFrame and the library's samples per channel. An encoder is usable once
 * Init has both created and configured it; a decoder needs creation alone. Each Init first frees
 * the previous object, so the same wrapper can be initialised again with other parameters.
 */
#include "Sonvix/waudiofilter/audiocodec/OpusFixedCodec.h"

#include <opus/opus.h>

#include "Sonvix/waudiofilter/WAudioFilterLog.h"

namespace audio_filter {

COpusFixedEncoder::~COpusFixedEncoder() { Uninit(); }

bool COpusFixedEncoder::Init(const AudioCodecParam& param) {
  Uninit();
  m_bitrate = param.bitrate;
  m_channels = param.channels;
  // 24000 bit/s still selects VOIP and 24001 selects AUDIO. The value outlives Uninit, so
  // Application() reports it even after a failed Init.
  m_application = param.bitrate <= kVoipMaxBitrate ? OPUS_APPLICATION_VOIP : OPUS_APPLICATION_AUDIO;
  int error = OPUS_OK;
  m_encoder = opus_encoder_create(param.sampleRate, param.channels, m_application, &error);
  if (error != OPUS_OK || !m_encoder) {
    WAUDIOFILTER_LOG("Opus Create failed. \n");
    m_encoder = nullptr;
    return false;
  }
  if (!Configure()) {
    WAUDIOFILTER_LOG("Init Opus failed. \n");
    // The encoder already exists at this point; Uninit destroys it and nulls the pointer, so a
    // later Encode returns false.
    Uninit();
    return false;
  }
  return true;
}

bool COpusFixedEncoder::Configure() {
  // The bit rate is the one setting that fails Init, because the size of the encoded packets
  // depends on it.
  const int error = opus_encoder_ctl(m_encoder, OPUS_SET_BITRATE(m_bitrate));
  if (error != OPUS_OK) {
    WAUDIOFILTER_LOG("Failed to set bitrate: %s\n", opus_strerror(error));
    return false;
  }
  // The controls after the bit rate only tune the encoder; their errors are ignored.
  opus_encoder_ctl(m_encoder, OPUS_SET_MAX_BANDWIDTH(m_maxBandwidth));
  // With VBR at 0 the encoder runs at a constant rate, and the constraint set next has no effect
  // until VBR is turned on.
  opus_encoder_ctl(m_encoder, OPUS_SET_VBR(m_vbr));
  opus_encoder_ctl(m_encoder, OPUS_SET_VBR_CONSTRAINT(m_vbrConstraint));
  opus_encoder_ctl(m_encoder, OPUS_SET_COMPLEXITY(m_complexity));
  opus_encoder_ctl(m_encoder, OPUS_SET_INBAND_FEC(m_inbandFec));
  opus_encoder_ctl(m_encoder, OPUS_SET_FORCE_CHANNELS(m_forceChannels));
  opus_encoder_ctl(m_encoder, OPUS_SET_DTX(m_dtx));
  opus_encoder_ctl(m_encoder, OPUS_SET_PACKET_LOSS_PERC(m_packetLossPercent));
  opus_encoder_ctl(m_encoder, OPUS_SET_LSB_DEPTH(16));
  opus_encoder_ctl(m_encoder, OPUS_SET_EXPERT_FRAME_DURATION(m_frameDuration));
  return true;
}

bool COpusFixedEncoder::Encode(AudioCodecFrame* frame) {
  if (!m_encoder || !frame || !frame->input || !frame->output || m_channels <= 0) return false;
  frame->outputLen = 0;
  // The library counts samples per channel: 20 ms of 48 kHz stereo is 3840 bytes, / 2 / 2 = 960.
  // The result must be a frame duration Opus supports, or the encode fails.
  const int samples = int(frame->inputLen / 2 / uint32_t(m_channels));
  const opus_int32 result = opus_encode(m_encoder, reinterpret_cast<const opus_int16*>(frame->input), samples,
                                        frame->output, opus_int32(frame->outputCapacity));
  // Set before the error test, so input counts as consumed even when encoding fails; the decoder
  // sets it on success alone.
  frame->inputConsumed = frame->inputLen;
  // A negative result is a library error, not a length.
  if (result < 0) return false;
  frame->outputLen = uint32_t(result);
  return true;
}

void COpusFixedEncoder::Uninit() {
  if (m_encoder) opus_encoder_destroy(m_encoder);
  m_encoder = nullptr;
}

COpusFixedDecoder::~COpusFixedDecoder() { Uninit(); }

bool COpusFixedDecoder::Init(const AudioCodecParam& param) {
  Uninit();
  m_channels = param.channels;
  int error = OPUS_OK;
  m_decoder = opus_decoder_create(param.sampleRate, param.channels, &error);
  if (error != OPUS_OK || !m_decoder) {
    m_decoder = nullptr;
    return false;
  }
  return true;
}

bool COpusFixedDecoder::Decode(AudioCodecFrame* frame, int /*badFrame*/) {
  if (!m_decoder || !frame || !frame->output || m_channels <= 0) return false;
  frame->outputLen = 0;
  // Capacity in samples per channel: 3840 bytes of stereo output allow 960.
  const int maxSamples = int(frame->outputCapacity / (uint32_t(m_channels) * 2));
  // Input is not checked for null, since libopus takes a null packet as a lost one and conceals it
  // for maxSamples. The final 0 leaves in-band error correction unused.
  const int result = opus_decode(m_decoder, frame->input, opus_int32(frame->inputLen),
                                 reinterpret_cast<opus_int16*>(frame->output), maxSamples, 0);
  if (result < 0) return false;
  // Compares 16-bit samples over all channels in 64 bits, so the multiplication cannot wrap before
  // the byte length is computed below.
  if (uint64_t(result) * uint32_t(m_channels) > frame->outputCapacity / 2) return false;
  frame->inputConsumed = frame->inputLen;
  frame->outputLen = uint32_t(result) * uint32_t(m_channels) * 2;
  return true;
}

void COpusFixedDecoder::Uninit() {
  if (m_decoder) opus_decoder_destroy(m_decoder);
  m_decoder = nullptr;
}

}  // namespace audio_filter
