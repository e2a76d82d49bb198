#pragma once
// The voice activity detector exported by libwebrtc_audio_processing, which installs no
// header for it. Process returns 1 for speech, 0 for none and -1 on an error (a rate or
// frame length it does not take: 10, 20 or 30 ms at 8, 16, 32 or 48 kHz).
#include <cstddef>
#include <cstdint>

extern "C" {
typedef struct WebRtcVadInst VadInst;

VadInst* WebRtcVad_Create(void);
void WebRtcVad_Free(VadInst* handle);
int WebRtcVad_Init(VadInst* handle);
int WebRtcVad_set_mode(VadInst* handle, int mode);
int WebRtcVad_Process(VadInst* handle, int fs, const int16_t* audio_frame, size_t frame_length);
}

// The floating-point noise suppressor of the same library, also exported without a
// header. Init takes 8000, 16000, 32000 or 48000 Hz; policy 0..3 (3 most aggressive).
// Analyze and Process take blocks of 10 ms of the lowest band (at most 160 samples)
// as floats in the 16-bit range.
extern "C" {
typedef struct NsHandleT NsHandle;

NsHandle* WebRtcNs_Create(void);
void WebRtcNs_Free(NsHandle* handle);
int WebRtcNs_Init(NsHandle* handle, uint32_t fs);
int WebRtcNs_set_policy(NsHandle* handle, int mode);
void WebRtcNs_Analyze(NsHandle* handle, const float* spframe);
void WebRtcNs_Process(NsHandle* handle, const float* const* spframe, size_t num_bands, float* const* outframe);
}
