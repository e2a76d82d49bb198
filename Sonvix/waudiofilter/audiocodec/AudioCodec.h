#pragma once
// The audio codec interfaces and their factories: encoders and decoders are created by
// codec id, used by one owner at a time and destroyed through AudioEnc_Destroy.
#include <cstdint>

namespace audio_filter {

enum AudioCodecId : uint8_t {
  AUDIO_CODEC_PCM = 0,  // raw 16-bit PCM, no codec object
  AUDIO_CODEC_OPUS = 1,
  AUDIO_CODEC_G7221 = 2,
  AUDIO_CODEC_AMRWB = 3,  // decoding only
};

struct AudioCodecParam {
  uint8_t codecId = 0;
  int32_t bitrate = 0;
  int32_t sampleRate = 0;
  int32_t bitsPerSample = 0;
  int32_t channels = 0;
};

// One codec call's input and output.
struct AudioCodecFrame {
  const uint8_t* input = nullptr;
  uint32_t inputLen = 0;
  uint32_t inputConsumed = 0;
  uint8_t* output = nullptr;
  uint32_t outputCapacity = 0;
  uint32_t outputLen = 0;  // written by the callee
};

class IAudioEncoder {
 public:
  virtual ~IAudioEncoder() = default;
  virtual bool Init(const AudioCodecParam& param) = 0;
  virtual bool Encode(AudioCodecFrame* frame) = 0;
  // Frees the codec state; safe to repeat.
  virtual void Uninit() = 0;
};

class IAudioDecoder {
 public:
  virtual ~IAudioDecoder() = default;
  virtual bool Init(const AudioCodecParam& param) = 0;
  virtual bool Decode(AudioCodecFrame* frame, int badFrame) = 0;
  virtual void Uninit() = 0;
};

}  // namespace audio_filter

// Encoder for ids 1 and 2, decoder for ids 1, 2 and 3; null for any other id or when
// Init fails.
audio_filter::IAudioEncoder* AudioEnc_Create(uint8_t codecId, int bitrate, int sampleRate, int bitsPerSample,
                                             int channels);
audio_filter::IAudioDecoder* AudioDec_Create(uint8_t codecId, int bitrate, int sampleRate, int bitsPerSample,
                                             int channels);
bool AudioEnc_Encode(audio_filter::IAudioEncoder* encoder, audio_filter::AudioCodecFrame* frame);
bool AudioDec_Decode(audio_filter::IAudioDecoder* decoder, audio_filter::AudioCodecFrame* frame, int badFrame);
// While on, AudioEnc_Create answers null as if the codec could not be made (tests).
void AudioEncCreateFailForTest(bool fail);
// Uninit, then delete; nothing for null. Serves encoders and decoders alike.
void AudioEnc_Destroy(audio_filter::IAudioEncoder* encoder);
void AudioEnc_Destroy(audio_filter::IAudioDecoder* decoder);
