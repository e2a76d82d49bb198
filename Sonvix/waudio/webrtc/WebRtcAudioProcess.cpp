/*
 * Runs WebRTC's audio processing over 16-bit interleaved frames, which are split into one float
 * buffer per channel and joined again afterwards. Init builds the buffers and a new module; while
 * there is no module the switches do nothing and Process returns false. Switches go straight to
 * the module and are not remembered here, so they must be set again after another Init. The extra
 * options are remembered, because the module takes them as one set.
 */
#include "Sonvix/waudio/webrtc/WebRtcAudioProcess.h"

#include <atomic>
#include <new>

#include "webrtc/modules/audio_processing/include/audio_processing.h"

namespace jw_webrtc {

namespace {

webrtc::AudioProcessing::ChannelLayout LayoutOf(int layout) {
  return layout == 1 ? webrtc::AudioProcessing::kStereo : webrtc::AudioProcessing::kMono;
}

// Full scale maps to 32768, one past the largest sample: clipped instead of wrapping.
int16_t ToSample(float value) {
  const float scaled = value * 32768.0f;
  // Written as a negation so that NaN, which fails every comparison, also ends here instead of
  // reaching the cast, where it would be undefined. For example 0.5 gives 16384, 1.0 gives 32767
  // and -1.0 gives -32768.
  if (!(scaled > -32768.0f)) return -32768;
  if (scaled >= 32767.0f) return 32767;
  return int16_t(scaled);
}

std::atomic<ExtraOptionsMadeHook> g_madeHook{nullptr};
std::atomic<void*> g_madeHookContext{nullptr};

}  // namespace

// The context is stored first, so a thread that already sees the new hook finds its context too.
void SetExtraOptionsMadeHookForTest(ExtraOptionsMadeHook hook, void* context) {
  g_madeHookContext.store(context);
  g_madeHook.store(hook);
}

// All three options are filled in although only one varies: the module reads the whole set and
// takes a missing option at the library's default. The config owns the objects passed to Set.
ExtraOptions::ExtraOptions(bool on) : delayAgnostic(on), config(std::make_unique<webrtc::Config>()) {
  config->Set<webrtc::DelayAgnostic>(new webrtc::DelayAgnostic(on));
  config->Set<webrtc::ExtendedFilter>(new webrtc::ExtendedFilter(WebRtcAudioProcess::kExtendedFilter));
  config->Set<webrtc::ExperimentalNs>(new webrtc::ExperimentalNs(WebRtcAudioProcess::kExperimentalNs));
  if (ExtraOptionsMadeHook hook = g_madeHook.load()) hook(g_madeHookContext.load());
}

// Defined here because the header only forward-declares webrtc::Config, and unique_ptr needs the
// full type to delete it.
ExtraOptions::~ExtraOptions() = default;

WebRtcAudioProcess::WebRtcAudioProcess() = default;
WebRtcAudioProcess::~WebRtcAudioProcess() = default;

// samples is the frame length per channel, 480 for 10 ms at 48000 Hz. The three channel counts
// must agree, since the render and output buffers are counted from the input channels.
bool WebRtcAudioProcess::Init(uint32_t samples, int inputRate, int outputRate, int reverseRate, int inputChannels,
                              int outputChannels, int reverseChannels) {
  m_samples = samples;
  const int bufferChannels = inputChannels == 2 ? 2 : 1;
  for (int channel = 0; channel < 2; ++channel) {
    const bool wanted = channel < bufferChannels;
    // The trailing parentheses zero the buffer. Going from stereo to mono frees the second one.
    m_capture[channel].reset(wanted ? new (std::nothrow) float[samples]() : nullptr);
    m_render[channel].reset(wanted ? new (std::nothrow) float[samples]() : nullptr);
    m_output[channel].reset(wanted ? new (std::nothrow) float[samples]() : nullptr);
    if (wanted && (!m_capture[channel] || !m_render[channel] || !m_output[channel])) return false;
  }
  webrtc::Config config;
  m_apm.reset(webrtc::AudioProcessing::Create(config));
  if (!m_apm) return false;
  m_inputRate = inputRate;
  m_outputRate = outputRate;
  m_reverseRate = reverseRate;
  m_inputLayout = inputChannels == 1 ? 0 : 1;
  m_outputLayout = outputChannels == 1 ? 0 : 1;
  m_reverseLayout = reverseChannels == 1 ? 0 : 1;
  if (m_apm->Initialize(inputRate, outputRate, reverseRate, LayoutOf(m_inputLayout), LayoutOf(m_outputLayout),
                        LayoutOf(m_reverseLayout)) != webrtc::AudioProcessing::kNoError) {
    // Dropping the module makes the later calls treat this object as not set up.
    m_apm.reset();
    return false;
  }
  // With drift compensation on, the module would expect a drift value before every frame, which
  // Process does not supply.
  m_apm->echo_cancellation()->enable_drift_compensation(false);
  m_apm->gain_control()->set_analog_level_limits(0, 255);
  // 0.3 has no configuration record: the echo canceller, its mobile mode and the
  // high-pass filter are switched through their own interfaces.
  m_apm->echo_cancellation()->Enable(false);
  m_apm->echo_control_mobile()->Enable(false);
  m_apm->high_pass_filter()->Enable(true);
  m_extendedFilter = {true, kExtendedFilter};
  // Every Init turns delay-agnostic mode on again, so an owner that wants it off must ask again
  // afterwards.
  m_delayAgnostic = {true, true};
  m_experimentalNs = {true, kExperimentalNs};
  ApplyExtraOptions();
  return true;
}

void WebRtcAudioProcess::ApplyExtraOptions() {
  if (!m_apm) return;
  webrtc::Config config;
  if (m_delayAgnostic.present) config.Set<webrtc::DelayAgnostic>(new webrtc::DelayAgnostic(m_delayAgnostic.value));
  if (m_extendedFilter.present) config.Set<webrtc::ExtendedFilter>(new webrtc::ExtendedFilter(m_extendedFilter.value));
  if (m_experimentalNs.present) config.Set<webrtc::ExperimentalNs>(new webrtc::ExperimentalNs(m_experimentalNs.value));
  m_apm->SetExtraOptions(config);
}

void WebRtcAudioProcess::SetAEC(bool on) {
  if (!m_apm) return;
  // The library refuses to enable this canceller while the mobile one is on, so the mobile one
  // goes off first.
  m_apm->echo_control_mobile()->Enable(false);
  m_apm->echo_cancellation()->Enable(on);
  m_apm->echo_cancellation()->enable_metrics(true);
}

void WebRtcAudioProcess::SetAGC(bool on) {
  if (!m_apm) return;
  webrtc::GainControl* agc = m_apm->gain_control();
  agc->Enable(on);
  agc->set_mode(webrtc::GainControl::kAdaptiveAnalog);
  agc->set_analog_level_limits(0, 255);
  // The library takes this as a positive number of dB below full scale, so 2 means -2 dBFS.
  agc->set_target_level_dbfs(2);
  agc->set_compression_gain_db(7);
  agc->enable_limiter(true);
}

void WebRtcAudioProcess::SetNS(bool on) {
  if (!m_apm) return;
  m_apm->noise_suppression()->Enable(on);
  m_apm->noise_suppression()->set_level(webrtc::NoiseSuppression::kHigh);
}

void WebRtcAudioProcess::SetVAD(bool on) {
  if (!m_apm) return;
  m_apm->voice_detection()->Enable(on);
  m_apm->voice_detection()->set_likelihood(webrtc::VoiceDetection::kModerateLikelihood);
}

// Builds the options inside the call, so it allocates under any lock the caller holds;
// SwapInExtraOptions takes them ready made.
void WebRtcAudioProcess::EnbleAecDelayAgnostic(bool on) {
  if (m_delayAgnostic.present && m_delayAgnostic.value == on) return;
  m_delayAgnostic = {true, on};
  ApplyExtraOptions();
}

void WebRtcAudioProcess::SwapInExtraOptions(const ExtraOptions& options) {
  // Without a module nothing is recorded, so the record cannot claim a mode that was never
  // applied.
  if (!m_apm || (m_delayAgnostic.present && m_delayAgnostic.value == options.delayAgnostic)) return;
  m_delayAgnostic = {true, options.delayAgnostic};
  m_apm->SetExtraOptions(*options.config);
}

bool WebRtcAudioProcess::Process(const int16_t* nearSamples, const int16_t* farSamples, int16_t* out,
                                 uint32_t samples, void* /*reserved*/, int delayMs) {
  // A frame longer than Init's samples would overrun the float buffers.
  if (!m_apm || !nearSamples || !farSamples || !out || samples > m_samples) return false;
  const uint32_t channels = m_inputLayout == 1 ? 2 : 1;
  for (uint32_t i = 0; i < samples; ++i) {
    // Dividing by 32768 maps samples into -1.0 up to just below 1.0. In stereo, sample 3 is read
    // from index 6 for the first channel and 7 for the second.
    m_capture[0][i] = float(nearSamples[i * channels]) / 32768.0f;
    m_render[0][i] = float(farSamples[i * channels]) / 32768.0f;
    if (channels == 2) {
      m_capture[1][i] = float(nearSamples[i * channels + 1]) / 32768.0f;
      m_render[1][i] = float(farSamples[i * channels + 1]) / 32768.0f;
    }
  }
  float* capture[2] = {m_capture[0].get(), m_capture[1].get()};
  float* render[2] = {m_render[0].get(), m_render[1].get()};
  float* output[2] = {m_output[0].get(), m_output[1].get()};
  // The far frame goes in first, so the canceller has its reference before it handles the near
  // frame.
  m_apm->AnalyzeReverseStream(render, samples, m_reverseRate, LayoutOf(m_reverseLayout));
  // The delay lasts for one ProcessStream call, and echo cancellation reports an error without it,
  // so it is set for every frame.
  m_apm->set_stream_delay_ms(delayMs);
  if (m_apm->ProcessStream(capture, samples, m_inputRate, LayoutOf(m_inputLayout), m_outputRate,
                           LayoutOf(m_outputLayout), output) != webrtc::AudioProcessing::kNoError) {
    return false;
  }
  const uint32_t outChannels = m_outputLayout == 1 && channels == 2 ? 2 : 1;
  for (uint32_t i = 0; i < samples; ++i) {
    // out is spaced by the input's channel count: 480 stereo samples span 960 entries.
    out[i * channels] = ToSample(output[0][i]);
    if (outChannels == 2) out[i * channels + 1] = ToSample(output[1][i]);
  }
  return true;
}

}  // namespace jw_webrtc
