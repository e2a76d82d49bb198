#pragma once
// Other echo cancellers run on the same files as the linear echo path, for its tests and
// benchmark: speexdsp's (frequency-domain, one filter) and webrtc-audio-processing 0.3's.
#include <cstdint>
#include <memory>
#include <vector>

namespace aecmeasure {

// speexdsp's echo canceller over whole 48 kHz mono recordings, in frames of
// frameSamples, with a filter of filterSamples.
class SpeexCanceller {
 public:
  SpeexCanceller(int frameSamples, int filterSamples);
  ~SpeexCanceller();
  SpeexCanceller(const SpeexCanceller&) = delete;
  SpeexCanceller& operator=(const SpeexCanceller&) = delete;
  // One frame of microphone and reference.
  void Process(const int16_t* mic, const int16_t* reference, int16_t* out);

 private:
  struct State;
  std::unique_ptr<State> m_state;
};

// webrtc-audio-processing 0.3's echo canceller (delay-agnostic mode, extended filter,
// moderate suppression) on 48 kHz mono, in 10 ms halves; with fullChain also its noise
// suppression (high) and adaptive digital gain control, as a client would run it.
class WebRtcCanceller {
 public:
  explicit WebRtcCanceller(bool fullChain);
  ~WebRtcCanceller();
  WebRtcCanceller(const WebRtcCanceller&) = delete;
  WebRtcCanceller& operator=(const WebRtcCanceller&) = delete;
  // samples (a multiple of 480) of microphone and reference; out may be null.
  void Process(const int16_t* mic, const int16_t* reference, int16_t* out, size_t samples);

 private:
  struct State;
  std::unique_ptr<State> m_state;
};

// The whole recordings in 20 ms frames through speexdsp with a 260 ms filter; the
// output is aligned with the microphone.
std::vector<int16_t> SpeexCancel(const std::vector<int16_t>& mic, const std::vector<int16_t>& reference);
// The same through webrtc-audio-processing's echo canceller (10 ms frames, delay-agnostic
// mode and its extended filter).
std::vector<int16_t> WebRtcCancel(const std::vector<int16_t>& mic, const std::vector<int16_t>& reference);

// Noise suppressors beside the capture path's, on a whole 48 kHz mono recording:
// speexdsp's preprocessor (denoise only, 480-sample frames, at most 30 dB off), which stood
// in for the recurrent-network suppressor, and webrtc-audio-processing's noise suppression
// (high level, 10 ms frames).
std::vector<int16_t> SpeexDenoise(const std::vector<int16_t>& in);
std::vector<int16_t> WebRtcDenoise(const std::vector<int16_t>& in);
// The whole chains as a client would run them, 20 ms frames: webrtc-audio-processing's
// echo canceller with its noise suppression (high) and adaptive digital gain control on
// two 10 ms halves, and speexdsp's echo canceller followed by its preprocessor (denoiser,
// residual-echo suppression and gain control).
std::vector<int16_t> WebRtcFullChain(const std::vector<int16_t>& mic, const std::vector<int16_t>& reference);
std::vector<int16_t> SpeexFullChain(const std::vector<int16_t>& mic, const std::vector<int16_t>& reference);

// 10 log10 of microphone over output energy on samples [from, to).
double ErleDb(const std::vector<int16_t>& mic, const std::vector<int16_t>& out, size_t from, size_t to);

}  // namespace aecmeasure
