/*
 * Maps codec ids to concrete encoders and decoders and hands them out already initialised. The
 * create functions build the object, pack the arguments into a parameter struct and run Init, so a
 * non-null result is ready for use. The caller then owns it, passes it to the encode or decode
 * function and ends with the matching AudioEnc_Destroy overload.
 */
#include "Sonvix/waudiofilter/audiocodec/AudioCodec.h"

#include <atomic>
#include <memory>
#include <new>

#include "Sonvix/waudiofilter/audiocodec/AMRWBDecoder.h"
#include "Sonvix/waudiofilter/audiocodec/G7221Codec.h"
#include "Sonvix/waudiofilter/audiocodec/OpusFixedCodec.h"

namespace {

// Process-wide and atomic, so a test may flip it while another thread creates encoders; decoders
// do not look at it.
std::atomic<bool> g_encoderCreateFails{false};

audio_filter::AudioCodecParam MakeParam(uint8_t codecId, int bitrate, int sampleRate, int bitsPerSample,
                                        int channels) {
  audio_filter::AudioCodecParam param;
  param.codecId = codecId;
  param.bitrate = bitrate;
  param.sampleRate = sampleRate;
  param.bitsPerSample = bitsPerSample;
  param.channels = channels;
  return param;
}

// Inits the new codec; a codec whose Init fails is deleted.
template <typename Codec>
Codec* Initialised(std::unique_ptr<Codec> codec, const audio_filter::AudioCodecParam& param) {
  // A null codec means an id without a match or a failed allocation. On either failure the
  // unique_ptr still owns the object and deletes it; release passes ownership on only after Init
  // succeeds.
  if (!codec || !codec->Init(param)) return nullptr;
  return codec.release();
}

}  // namespace

audio_filter::IAudioEncoder* AudioEnc_Create(uint8_t codecId, int bitrate, int sampleRate, int bitsPerSample,
                                             int channels) {
  using namespace audio_filter;
  if (g_encoderCreateFails.load()) return nullptr;
  std::unique_ptr<IAudioEncoder> encoder;
  // The nothrow form turns an exhausted heap into null, which Initialised reports like an unknown
  // id.
  if (codecId == AUDIO_CODEC_OPUS) encoder.reset(new (std::nothrow) COpusFixedEncoder());
  if (codecId == AUDIO_CODEC_G7221) encoder.reset(new (std::nothrow) CG7221FixedEncoder());
  return Initialised(std::move(encoder), MakeParam(codecId, bitrate, sampleRate, bitsPerSample, channels));
}

audio_filter::IAudioDecoder* AudioDec_Create(uint8_t codecId, int bitrate, int sampleRate, int bitsPerSample,
                                             int channels) {
  using namespace audio_filter;
  std::unique_ptr<IAudioDecoder> decoder;
  if (codecId == AUDIO_CODEC_OPUS) decoder.reset(new (std::nothrow) COpusFixedDecoder());
  if (codecId == AUDIO_CODEC_G7221) decoder.reset(new (std::nothrow) CG7221FixedDecoder());
  if (codecId == AUDIO_CODEC_AMRWB) decoder.reset(new (std::nothrow) CAMRWBDecoder());
  return Initialised(std::move(decoder), MakeParam(codecId, bitrate, sampleRate, bitsPerSample, channels));
}

void AudioEncCreateFailForTest(bool fail) { g_encoderCreateFails.store(fail); }

bool AudioEnc_Encode(audio_filter::IAudioEncoder* encoder, audio_filter::AudioCodecFrame* frame) {
  return encoder && frame && encoder->Encode(frame);
}

bool AudioDec_Decode(audio_filter::IAudioDecoder* decoder, audio_filter::AudioCodecFrame* frame, int badFrame) {
  return decoder && frame && decoder->Decode(frame, badFrame);
}

void AudioEnc_Destroy(audio_filter::IAudioEncoder* encoder) {
  if (!encoder) return;
  // The codecs' destructors call Uninit again, so an implementation must clear its state pointer
  // here and tolerate the second call.
  encoder->Uninit();
  delete encoder;
}

void AudioEnc_Destroy(audio_filter::IAudioDecoder* decoder) {
  if (!decoder) return;
  decoder->Uninit();
  delete decoder;
}
