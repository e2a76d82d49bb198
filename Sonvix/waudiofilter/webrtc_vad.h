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
