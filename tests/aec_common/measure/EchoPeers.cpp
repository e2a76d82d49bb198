/*
 * Runs 48 kHz mono recordings through the echo cancellers and noise suppressors of Speex and
 * WebRTC, and measures how much energy they remove. The two classes keep a library's state between
 * calls for callers that feed audio piece by piece. The free functions take whole recordings,
 * start from new library state each time, and return as many samples as the input has. Where there
 * is a reference, they first cut it or pad it with zeros to the microphone's length.
 */
#include "tests/aec_common/measure/EchoPeers.h"

#include <speex/speex_echo.h>
#include <speex/speex_preprocess.h>

#include <algorithm>
#include <cmath>

#include "webrtc/modules/audio_processing/include/audio_processing.h"

namespace aecmeasure {

struct SpeexCanceller::State {
  SpeexEchoState* echo = nullptr;
};

SpeexCanceller::SpeexCanceller(int frameSamples, int filterSamples) : m_state(std::make_unique<State>()) {
  m_state->echo = speex_echo_state_init(frameSamples, filterSamples);
  // The control call takes the rate by address. A new Speex echo state assumes 8000 Hz until it is
  // told otherwise.
  int rate = 48000;
  speex_echo_ctl(m_state->echo, SPEEX_ECHO_SET_SAMPLING_RATE, &rate);
}

// The State holds a plain pointer, so deleting it would not release the Speex object; that has to
// happen here.
SpeexCanceller::~SpeexCanceller() { speex_echo_state_destroy(m_state->echo); }

// Handles exactly one frame of the size given to the constructor, so all three buffers must have
// room for that many samples.
void SpeexCanceller::Process(const int16_t* mic, const int16_t* reference, int16_t* out) {
  speex_echo_cancellation(m_state->echo, mic, reference, out);
}

std::vector<int16_t> SpeexCancel(const std::vector<int16_t>& mic, const std::vector<int16_t>& reference) {
  constexpr int kFrame = 960;
  // The filter spans 260 ms: 48 * 260 = 12480 samples, or 13 frames of 960.
  SpeexCanceller canceller(kFrame, 48 * 260);
  std::vector<int16_t> out(mic.size());
  std::vector<int16_t> ref(mic.size());
  std::copy_n(reference.begin(), std::min(reference.size(), mic.size()), ref.begin());
  // Only whole frames are processed. With 2000 microphone samples two frames run, and the last 80
  // output samples stay zero.
  for (size_t at = 0; at + kFrame <= mic.size(); at += kFrame) canceller.Process(&mic[at], &ref[at], &out[at]);
  return out;
}

struct WebRtcCanceller::State {
  std::unique_ptr<webrtc::AudioProcessing> apm;
  // Each holds 10 ms at 48 kHz, the frame length WebRTC's processing works in, and is reused for
  // every frame.
  std::vector<float> capture = std::vector<float>(480), render = std::vector<float>(480),
                     output = std::vector<float>(480);
};

WebRtcCanceller::WebRtcCanceller(bool fullChain) : m_state(std::make_unique<State>()) {
  webrtc::Config config;
  // The config takes ownership of the objects passed to Set, so they are not deleted here.
  config.Set<webrtc::ExtendedFilter>(new webrtc::ExtendedFilter(true));
  config.Set<webrtc::DelayAgnostic>(new webrtc::DelayAgnostic(true));
  m_state->apm.reset(webrtc::AudioProcessing::Create(config));
  webrtc::AudioProcessing& apm = *m_state->apm;
  apm.echo_cancellation()->enable_drift_compensation(false);
  apm.echo_cancellation()->set_suppression_level(webrtc::EchoCancellation::kModerateSuppression);
  apm.echo_cancellation()->Enable(true);
  // Echo cancelling is on in either case; the flag adds strong noise suppression and automatic
  // gain, which change the level of the output as well as its echo.
  if (fullChain) {
    apm.noise_suppression()->set_level(webrtc::NoiseSuppression::kHigh);
    apm.noise_suppression()->Enable(true);
    apm.gain_control()->set_mode(webrtc::GainControl::kAdaptiveDigital);
    apm.gain_control()->Enable(true);
  }
}

// Defaulted here, where State is a complete type, as the unique_ptr needs to delete it.
WebRtcCanceller::~WebRtcCanceller() = default;

void WebRtcCanceller::Process(const int16_t* mic, const int16_t* reference, int16_t* out, size_t samples) {
  constexpr int kRate = 48000, kHalf = 480;
  const auto mono = webrtc::AudioProcessing::kMono;
  State& s = *m_state;
  // Steps through the input in 10 ms frames, so 960 samples make two rounds. A remainder below 480
  // is ignored and its output left as it was.
  for (size_t at = 0; at + kHalf <= samples; at += kHalf) {
    for (int n = 0; n < kHalf; ++n) {
      s.capture[size_t(n)] = mic[at + size_t(n)] / 32768.0f;
      s.render[size_t(n)] = reference[at + size_t(n)] / 32768.0f;
    }
    float* renderChannels[1] = {s.render.data()};
    const float* captureChannels[1] = {s.capture.data()};
    float* outputChannels[1] = {s.output.data()};
    // The reference goes in before the microphone frame that may contain its echo. The delay must
    // be set anew before every ProcessStream while echo cancelling is on; the 0 is only a nominal
    // figure, as the delay-agnostic mode estimates the real one.
    s.apm->AnalyzeReverseStream(renderChannels, kHalf, kRate, mono);
    s.apm->set_stream_delay_ms(0);
    s.apm->ProcessStream(captureChannels, kHalf, kRate, mono, kRate, mono, outputChannels);
    // Without an output buffer the canceller still adapts to the frame; only the conversion back
    // is skipped.
    if (!out) continue;
    for (int n = 0; n < kHalf; ++n)
      out[at + size_t(n)] = int16_t(std::lround(std::clamp(s.output[size_t(n)] * 32768.0f, -32768.0f, 32767.0f)));
  }
}

namespace {

std::vector<int16_t> WebRtcRun(const std::vector<int16_t>& mic, const std::vector<int16_t>& reference, bool fullChain) {
  WebRtcCanceller canceller(fullChain);
  std::vector<int16_t> ref(mic.size());
  std::copy_n(reference.begin(), std::min(reference.size(), mic.size()), ref.begin());
  std::vector<int16_t> out(mic.size());
  canceller.Process(mic.data(), ref.data(), out.data(), mic.size() / 480 * 480);
  return out;
}

}  // namespace

std::vector<int16_t> WebRtcCancel(const std::vector<int16_t>& mic, const std::vector<int16_t>& reference) {
  return WebRtcRun(mic, reference, false);
}

std::vector<int16_t> SpeexDenoise(const std::vector<int16_t>& in) {
  constexpr int kFrame = 480;
  SpeexPreprocessState* state = speex_preprocess_state_init(kFrame, 48000);
  int on = 1, off = 0, suppressDb = -30;
  speex_preprocess_ctl(state, SPEEX_PREPROCESS_SET_DENOISE, &on);
  speex_preprocess_ctl(state, SPEEX_PREPROCESS_SET_NOISE_SUPPRESS, &suppressDb);
  speex_preprocess_ctl(state, SPEEX_PREPROCESS_SET_AGC, &off);
  speex_preprocess_ctl(state, SPEEX_PREPROCESS_SET_DEREVERB, &off);
  // Speex denoises in place, so the work is done on a copy. A last partial frame therefore keeps
  // its input samples, where the other functions leave zeros.
  std::vector<int16_t> out(in);
  for (size_t at = 0; at + kFrame <= out.size(); at += kFrame) speex_preprocess_run(state, &out[at]);
  speex_preprocess_state_destroy(state);
  return out;
}

std::vector<int16_t> WebRtcDenoise(const std::vector<int16_t>& in) {
  constexpr int kRate = 48000, kFrame = 480;
  std::unique_ptr<webrtc::AudioProcessing> apm(webrtc::AudioProcessing::Create());
  apm->noise_suppression()->set_level(webrtc::NoiseSuppression::kHigh);
  apm->noise_suppression()->Enable(true);
  apm->high_pass_filter()->Enable(true);
  std::vector<int16_t> out(in.size());
  std::vector<float> capture(kFrame), output(kFrame);
  const auto mono = webrtc::AudioProcessing::kMono;
  // No echo canceller is enabled here, so a frame needs neither a reference nor a stream delay.
  for (size_t at = 0; at + kFrame <= in.size(); at += kFrame) {
    for (int n = 0; n < kFrame; ++n) capture[n] = in[at + n] / 32768.0f;
    const float* captureChannels[1] = {capture.data()};
    float* outputChannels[1] = {output.data()};
    apm->ProcessStream(captureChannels, kFrame, kRate, mono, kRate, mono, outputChannels);
    for (int n = 0; n < kFrame; ++n)
      out[at + n] = int16_t(std::lround(std::clamp(output[n] * 32768.0f, -32768.0f, 32767.0f)));
  }
  return out;
}

std::vector<int16_t> WebRtcFullChain(const std::vector<int16_t>& mic, const std::vector<int16_t>& reference) {
  return WebRtcRun(mic, reference, true);
}

std::vector<int16_t> SpeexFullChain(const std::vector<int16_t>& mic, const std::vector<int16_t>& reference) {
  constexpr int kFrame = 960;
  int rate = 48000, on = 1;
  SpeexEchoState* echo = speex_echo_state_init(kFrame, 48 * 260);
  speex_echo_ctl(echo, SPEEX_ECHO_SET_SAMPLING_RATE, &rate);
  SpeexPreprocessState* pre = speex_preprocess_state_init(kFrame, rate);
  // Linking the echo state lets the preprocessor also suppress the echo that the canceller leaves
  // behind. Both must use the same frame size.
  speex_preprocess_ctl(pre, SPEEX_PREPROCESS_SET_ECHO_STATE, echo);
  speex_preprocess_ctl(pre, SPEEX_PREPROCESS_SET_DENOISE, &on);
  speex_preprocess_ctl(pre, SPEEX_PREPROCESS_SET_AGC, &on);
  std::vector<int16_t> out(mic.size());
  std::vector<int16_t> ref(mic.size());
  std::copy_n(reference.begin(), std::min(reference.size(), mic.size()), ref.begin());
  for (size_t at = 0; at + kFrame <= mic.size(); at += kFrame) {
    // Cancelling comes first: the preprocessor then works in place on that output and takes its
    // echo estimate from the state just updated.
    speex_echo_cancellation(echo, &mic[at], &ref[at], &out[at]);
    speex_preprocess_run(pre, &out[at]);
  }
  // The preprocessor refers to the echo state, so it is destroyed before it.
  speex_preprocess_state_destroy(pre);
  speex_echo_state_destroy(echo);
  return out;
}

double ErleDb(const std::vector<int16_t>& mic, const std::vector<int16_t>& out, size_t from, size_t to) {
  // Starting both sums at 1 keeps silence from dividing by zero or taking the log of zero; an
  // empty range gives 0 dB.
  double in = 1.0, left = 1.0;
  for (size_t n = from; n < to && n < mic.size() && n < out.size(); ++n) {
    in += double(mic[n]) * mic[n];
    left += double(out[n]) * out[n];
  }
  // Positive when the output is quieter: a microphone at 1000 and an output at 100 give an energy
  // ratio of about 100, or 20 dB.
  return 10.0 * std::log10(in / left);
}

}  // namespace aecmeasure
