/*
 * Runs one frame of a single microphone channel through the echo canceller and writes the
 * processed samples. AudioCore_Mono picks the channel, turns it and the delayed reference into
 * spectra, lets CancelEcho remove the echo, then applies mutes, gain, comfort noise and the output
 * guard. State passes between frames in the record's pipeline member, so frames must arrive in
 * order; several decisions use the talk state, gain or noise verdict of the frame before. The
 * steps also share the Power array as scratch space, and each refills it before use.
 */
#include "media_processor/algorithm/audio/aec/common/AudioCoreMono.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "media_processor/algorithm/audio/aec/common/AecAssert.h"
#include "media_processor/algorithm/audio/aec/common/BandTables.h"
#include "media_processor/algorithm/audio/aec/common/NoiseStep.h"

namespace {

constexpr int kFrame = AUDIO_CORE_FRAME;
// Frames the far end still counts as active after a loud one. A hangover equal to this value also
// marks the current frame as loud, which CancelEcho tests.
constexpr int kFarHangover = 17;
constexpr float kFarLoudFloor = 96000.0f;
constexpr int kFilterBins = 200;    // the linear filter and post filter work below 5 kHz
constexpr int kDetectorBins = 780;  // echo envelope and speech detector
constexpr int kComfortBins = 880;
constexpr int kErleWindow = 151;
constexpr int kNoEchoMax = 50;
// The converge count: frames of far-end single talk while the last ERLE measurement held
// above 10 dB. From 20 the double-talk decision is the detector's own.
constexpr float kConvergedErleDb = 10.0f;
constexpr int32_t kConvergeTrusted = 20;
constexpr int32_t kConvergeMax = 1 << 20;
constexpr int kPeakHold = 50;
// 34 * 240 = 8160 samples, just inside the ring; 35 units would need 8400.
constexpr int32_t kMaxDelay = 34;  // units of 240 samples: what the 8192-sample ring holds
constexpr float kClipLimit = 30000.0f;
constexpr int kClipLinePeriod = 50;  // at most one clip line a second

// Real and imaginary parts are interleaved, so bin k sits at indices 2k and 2k + 1.
float BinPower(const float* spectrum, int k) {
  return spectrum[2 * k] * spectrum[2 * k] + spectrum[2 * k + 1] * spectrum[2 * k + 1];
}

float PowerSum(const float* spectrum, int first, int end) {
  float sum = 0;
  for (int k = first; k < end; ++k) sum += BinPower(spectrum, k);
  return sum;
}

float Sum(const float* values, int first, int end) {
  float sum = 0;
  for (int k = first; k < end; ++k) sum += values[k];
  return sum;
}

float MeanAbs(const int16_t* samples) {
  float sum = 0;
  for (int n = 0; n < kFrame; ++n) sum += float(std::abs(int32_t(samples[n])));
  return sum * (1.0f / kFrame);
}

// The channel the pipeline processes and what the descriptor list asks for besides.
struct ChannelPick {
  const int16_t* samples = nullptr;
  const float* table = BandTable4;
  int32_t kind = 0;
  const MicDescriptor* extra = nullptr;  // kind 1 with its extra stream
  bool silence = false;                  // kind 8
  bool armSwap = false;                  // kind 5
};

const float* GroupTable(int32_t kind) {
  return kind == 2 ? BandTable1 : kind == 3 ? BandTable3 : BandTable2;
}

// Groups in list order first, then single inputs by kind; the last of each single kind
// wins. Honours the groups' reset requests and the kind-7 band-gain floor.
ChannelPick PickChannel(AudioCore* core, MicDescriptor* const* list) {
  ChannelPick pick;
  const MicDescriptor* single[9] = {};
  int group = 0;
  for (MicDescriptor* const* d = list; *d != nullptr; ++d) {
    MicDescriptor* des = *d;
    switch (des->Kind) {
      case 2:
      case 3:
      case 6:
        if (des->ResetRequest != 0) {
          // Groups beyond the tracker array still reset the coupling and have their request
          // cleared; only the tracker reset is skipped.
          if (group < AUDIO_CORE_GROUPS)
            for (MinTracker& t : core->pipeline.groupTrackers[group]) MinTracker_Init(100, 2e12f, 1000.0f, 0.25f, &t);
          Coupling_Init(&core->coupling);
          // Cleared in the caller's descriptor, so one request causes one reset.
          des->ResetRequest = 0;
        }
        // Only the first group supplies samples, but later ones still have their resets honoured,
        // and the count keeps matching each group to its own trackers.
        if (pick.samples == nullptr) {
          pick.samples = des->Channel[des->Kind == 3 ? 2 : 1];
          pick.table = GroupTable(des->Kind);
          pick.kind = des->Kind;
        }
        ++group;
        break;
      case 1:
      case 4:
      case 5:
      case 7:
      case 8:
        single[des->Kind] = des;
        break;
      default:
        break;
    }
  }
  // This order is the priority for supplying samples, while the side effects apply either way.
  // With kinds 1 and 8 in the list, the samples come from kind 1 and the silence mark is still
  // set.
  for (int kind : {1, 4, 5, 7, 8}) {
    const MicDescriptor* des = single[kind];
    if (des == nullptr) continue;
    if (kind == 1 && des->ExtraCount > 0 && des->Channel[1] != nullptr) pick.extra = des;
    if (kind == 5) pick.armSwap = true;
    if (kind == 8) pick.silence = true;
    if (kind == 7)
      for (float& gain : core->coupling.coupling[0]) gain = std::max(gain, 0.01f);
    if (pick.samples == nullptr) {
      pick.samples = des->Channel[0];
      pick.table = kind == 4 ? BandTable3 : kind == 7 ? BandTable5 : BandTable4;
      pick.kind = kind;
    }
  }
  return pick;
}

// The reference's pre-emphasised energy and the far-end hangover.
float FarEndActivity(const int16_t* reference, AudioCore* core) {
  AudioCorePipeline& p = core->pipeline;
  float x1 = p.RefLastIn, y1 = p.RefLastOut, energy = 0;
  for (int n = 0; n < kFrame; ++n) {
    const float x = reference[n];
    // A high-pass filter whose gain at zero frequency is 0.01 / 0.1 = 0.1: a constant input of
    // 1000 settles at 100. Its last input and output are kept across frames, so a frame boundary
    // causes no jump in the energy.
    const float y = x - 0.99f * x1 + 0.9f * y1;
    energy += y * y;
    x1 = x;
    y1 = y;
  }
  p.RefLastIn = x1;
  p.RefLastOut = y1;
  MinTracker& tracker = core->energyTracks[0];
  MinTracker_Update(&tracker, energy);
  // The frame must stand out from the tracked level and also pass a fixed floor, so faint sounds
  // after silence do not count. After the last loud frame the hangover runs 17, 16, and so on,
  // reaching 0 after 17 quiet frames.
  if (energy > 20.0f * tracker.ShortSmooth && energy > kFarLoudFloor) p.FarEndHangover = kFarHangover;
  else p.FarEndHangover = std::max(p.FarEndHangover - 1, 0);
  p.FarEndActive = p.FarEndHangover;
  return energy;
}

// The extra echo-path stream into its spectrum ring; slots 2 and 3 work on it.
void ExtraStream(const MicDescriptor* des, float* const* working, AudioCore* core, const AudioCoreIO* io) {
  AudioCorePipeline& p = core->pipeline;
  // Whole frames only; the division drops a trailing partial block.
  const int32_t blocks = des != nullptr ? des->ExtraCount / kFrame : 0;
  p.ExtraMaxBlocks = std::max(p.ExtraMaxBlocks, blocks);
  if (core->frameCount % 100 == 0) {
    // The allowed backlog is the largest number of blocks that arrived in one frame over the last
    // 100. It stays below the ring size because equal read and write positions mean an empty ring.
    p.ExtraFrames = std::min(p.ExtraMaxBlocks, AUDIO_CORE_EXTRA_RING - 1);
    p.ExtraMaxBlocks = 0;
  }
  if (p.ExtraFrames == 0 || des == nullptr) return;
  const int ring = AUDIO_CORE_EXTRA_RING;
  // Too large a backlog drops the oldest blocks: with write at 5, read at 1 and 2 frames allowed,
  // read moves to 3.
  if ((p.ExtraWrite - p.ExtraRead + ring) % ring > p.ExtraFrames) p.ExtraRead = (p.ExtraWrite - p.ExtraFrames + ring) % ring;
  for (int b = 0; b < blocks; ++b) {
    const int16_t* block = des->Channel[1] + b * kFrame;
    p.ExtraLevelMin = std::min(p.ExtraLevelMin, MeanAbs(block));
    int clip = 0;
    for (int n = 0; n < kFrame; ++n)
      if (std::abs(int32_t(block[n])) >= 25001) clip = 3;
    FilterBank_Analysis(block, p.ExtraRing[0][p.ExtraWrite], &core->analysis[3]);
    FilterBank_Analysis(block, p.ExtraRing[1][p.ExtraWrite], &core->analysis[2]);
    // The first float of each stored spectrum carries the clip mark instead of signal: 3 in the
    // first ring and 2 in the second when a sample reaches 25001 in magnitude, otherwise 0.
    p.ExtraRing[0][p.ExtraWrite][0] = float(clip);
    if (clip >= 1) --clip;
    p.ExtraRing[1][p.ExtraWrite][0] = float(clip);
    p.ExtraWrite = (p.ExtraWrite + 1) % ring;
  }
  // Once per frame, after all its blocks, so the report covers every block.
  if (core->frameCount % 50 == 0) {
    if (io->ExtraLevel != nullptr) *io->ExtraLevel = int32_t(p.ExtraLevelMin);
    p.ExtraLevelMin = 32000.0f;
  }
  // An empty ring repeats the slot read last, and the read position then stays where it is.
  const int slot = p.ExtraRead == p.ExtraWrite ? p.ExtraLastRead : p.ExtraRead;
  std::memcpy(working[1], p.ExtraRing[0][slot], sizeof(p.ExtraRing[0][slot]));
  std::memcpy(working[2], p.ExtraRing[1][slot], sizeof(p.ExtraRing[1][slot]));
  p.ExtraLastRead = slot;
  if (p.ExtraRead != p.ExtraWrite) p.ExtraRead = (p.ExtraRead + 1) % ring;
  // The countdown is also handed by address to EchoReturnCheck. A frame that finds no echo keeps
  // the earlier delay.
  if (p.EchoDetectCountdown >= 1) {
    uint32_t found = 0;
    float delay = 0;
    DetectEcho(working[2], working[2], working[0], working[0], &found, &delay, 0, &core->detectEcho);
    if (found != 0 && delay != p.EchoDelay) p.EchoDelay = delay;
    --p.EchoDetectCountdown;
  }
}

// The drift measurement compares against the previous frames' filters: slot 2 moves to
// slot 1 and the live slot 0 to slot 2.
void AgeFilterHistory(AdaptiveFilterState* f) {
  auto age = [](auto& filter) {
    // The order matters: copying slot 0 into slot 2 first would lose the older filter and leave
    // both history slots the same.
    std::memcpy(filter[1], filter[2], sizeof(filter[1]));
    std::memcpy(filter[2], filter[0], sizeof(filter[2]));
  };
  age(f->adaptive1);
  age(f->held1);
  age(f->adaptive2);
  age(f->held2);
}

// The echo-cancelling block: linear filter, ERLE estimate, talk state, residual-echo
// post filter.
void CancelEcho(float* const* working, float farEnergy, int32_t aligned, const AudioCoreIO* io, AudioCore* core) {
  AudioCorePipeline& p = core->pipeline;
  AudioCoreTuning& tuning = core->tuning;
  AdaptiveFilterState& filter = core->adaptiveFilter;
  float* spectrum = working[0];
  // Power of the voice bins before cancelling; the same bins are summed again after the second
  // filter pass to get the reduction ratio.
  const float voice = PowerSum(spectrum, 20, 120);
  const float noiseVoice = Sum(core->noise[0].noise, 20, 120);
  // Rises at once and falls by 5 percent a frame.
  p.VoicePeak = voice > p.VoicePeak ? voice : p.VoicePeak * 0.95f;

  float bandGains1[ADAPTIVE_FILTER_BANDS];
  for (int i = 0; i < ADAPTIVE_FILTER_BANDS; ++i) bandGains1[i] = std::max(core->coupling.coupling[0][i], 0.01f);
  // The talk state is still the previous frame's here; this frame's is decided further down, from
  // the residual the filter leaves.
  const int32_t mode = p.OnsetClass < 2 ? 3 : p.TalkState;
  AdaptiveFilter_Mono_First(working, p.FarSpectrum, 0, -1, 1, bandGains1, core->noise, mode, p.ConvergeCount, 300,
                            &filter);
  // Ageing between the two passes means the second one starts with slot 2 equal to slot 0 as the
  // first pass left it.
  AgeFilterHistory(&filter);
  AdaptiveFilter_Mono_Second(working, p.FarSpectrum, 0, -1, 1, bandGains1, core->noise, p.TalkState, kFilterBins,
                             &filter);
  // The small constant prevents a division by zero in silence. The floor keeps the logarithms
  // below finite: 0.707 is about -1.5 dB.
  const float ratio = std::max(voice / (PowerSum(spectrum, 20, 120) + 0.001f), 0.707f);
  tuning.lastValue = std::max(tuning.lastValue, ratio);

  if (p.ErleFrames >= kErleWindow) {
    // Uses the best ratio of the last 151 frames, not their mean: a best ratio of 20 gives 13 dB
    // and lowers the threshold to 32. Going back to 64 here takes 61 low windows in a row, since
    // one good window clears the count.
    p.ErleDb = 10.0f * std::log10(tuning.lastValue);
    if (p.ErleDb > 10.0f) {
      p.LowErleCount = 0;
      tuning.talkThreshold = 32.0f;
    } else if (++p.LowErleCount > 60) {
      tuning.talkThreshold = 64.0f;
    }
    tuning.lastValue = 0;
    p.ErleFrames = 0;
  }
  ++p.ErleFrames;

  const int32_t mics[1] = {0};
  // Equality holds only on frames that just passed the loudness test, because other frames have
  // already counted down. The coupling thus learns from clear far-end sound, not from the
  // hangover's tail.
  if (p.FarEndHangover == kFarHangover)
    p.OnsetClass = Coupling_Update(filter.bandFar, filter.bandEcho, 1, mics, filter.bandMic, filter.bandResidual,
                                   &core->coupling);
  // Points into the record, so the floors applied below persist into later frames.
  float* bandGains2 = core->coupling.couplingSlow[0];
  // The floor comes from the bands the talk detection reads (1 to 4): the edge bands see
  // little of a speech far end (nothing above 7 kHz when it was sampled at 16 or 22 kHz),
  // so their estimates stay near the start value and would hold every band high.
  const float largest = *std::max_element(bandGains2 + 1, bandGains2 + ADAPTIVE_FILTER_BANDS - 1);
  for (int i = 0; i < ADAPTIVE_FILTER_BANDS; ++i) bandGains2[i] = std::max(bandGains2[i], 0.25f * largest);

  // Noise is learned only while the far end is silent; otherwise leftover echo would be taken for
  // background noise.
  if (p.FarEndHangover == 0)
    NoiseStep(filter.residualPower[0], &core->noiseTracks[0], &core->noise[0], &core->noiseFloor[0],
              filter.totalResidual[0]);
  if (p.ExtraFrames != 0) {
    // Starting at bin 2 keeps the clip mark in the first float out of the noise energy.
    for (int k = 0; k < NUMBER_OF_BANDS; ++k) p.Power[k] = k >= 2 && k < kComfortBins ? BinPower(working[1], k) : 0;
    NoiseStep(p.Power, &core->noiseTracks[1], &core->noise[1], &core->noiseFloor[1], Sum(p.Power, 2, kComfortBins));
  }
  if (Sum(core->noise[0].noise, 4, 280) > 2e7f) {
    p.NoEchoCount = 0;
    // Takes effect on the next frame, when AudioCore_Mono scales up the far-end spectrum.
    p.LoudNoise = 1;
  } else {
    p.LoudNoise = 0;
  }
  // Runs on each frame while the count is at its ceiling, after the ERLE step, so 8 wins over the
  // 32 or 64 set there.
  if (p.NoEchoCount == kNoEchoMax) {
    tuning.talkThreshold = 8.0f;
    std::fill(bandGains2, bandGains2 + ADAPTIVE_FILTER_BANDS, 0.01f);
  }

  // Double talk: residual the echo estimate cannot explain.
  float* residual = p.Power;
  for (int k = 0; k < NUMBER_OF_BANDS; ++k) residual[k] = BinPower(spectrum, k);
  TalkDetectState& talk = core->talkDetect[0];
  talk.threshold = tuning.talkThreshold;
  talk.lowMix = tuning.lowMix;
  // The slow coupling falls where no echo comes back, so near-end speech over a far end
  // with no echo path counts as double talk and is kept.
  TalkDetect(residual, filter.farPower, core->noise[0].noise, bandGains2, &tuning, &talk);
  p.TalkState = talk.active >= 1 ? AUDIO_CORE_DOUBLE_TALK : AUDIO_CORE_FAR_END_SINGLE_TALK;
  if (p.FarEndHangover < 1) p.TalkState = AUDIO_CORE_FAR_END_SILENT;
  // Counted before the override below, so frames merely forced to single talk do not add to the
  // converge count.
  if (p.TalkState == AUDIO_CORE_FAR_END_SINGLE_TALK && p.ErleDb > kConvergedErleDb && p.ConvergeCount < kConvergeMax)
    ++p.ConvergeCount;
  // Comes last and so overrides both double talk and far-end silence while the filter is unproven,
  // provided the microphone matches the delayed reference.
  if (p.ConvergeCount < kConvergeTrusted && p.NoEchoCount < kNoEchoMax && aligned == 1)
    p.TalkState = AUDIO_CORE_FAR_END_SINGLE_TALK;

  if (p.TalkState == AUDIO_CORE_FAR_END_SINGLE_TALK) {
    // Each frame weighs 1 percent: starting from 0, a steady 6 dB needs about 69 frames to pass 3
    // dB.
    p.ErleSmooth = 0.99f * p.ErleSmooth + 0.01f * (10.0f * std::log10(ratio));
    if (p.ErleSmooth > 3.0f) p.NoEchoCount = 0;
  }
  p.RefPeak = farEnergy > p.RefPeak ? farEnergy : p.RefPeak * 0.95f;
  if (aligned == 0 && p.TalkState == AUDIO_CORE_FAR_END_SINGLE_TALK && p.RefPeak > 1e6f && p.ErleSmooth < 1.0f) {
    // Evidence for a missing echo path: the far end was loud, yet the microphone's voice peak,
    // less ten times the noise, is under a tenth of the reference peak. It grows by 1 a frame and
    // an aligned frame takes off 25, so two of those clear a full count of 50.
    if (p.VoicePeak - 10.0f * noiseVoice < 0.1f * p.RefPeak) p.NoEchoCount = std::min(p.NoEchoCount + 1, kNoEchoMax);
  } else if (aligned == 1) {
    p.NoEchoCount = std::max(p.NoEchoCount - 25, 0);
  }

  // Residual-echo post filter.
  EchoEnvelope& envelope = core->envelopes[0];
  SpeechDetector& detector = core->detectors[2];
  EchoEnvelope_Update(filter.echoPower[0], core->compensation, p.TalkState, kDetectorBins, &envelope);
  SpeechDetector_Update(residual, envelope.estimate, core->compensation, core->noiseFloor[0].inverseGain, p.TalkState,
                        kDetectorBins, &tuning, &detector);
  // The detector above worked on powers taken before this cut, so it still saw the bins up to 780.
  std::fill(spectrum + 2 * kFilterBins, spectrum + AUDIO_CORE_SPECTRUM, 0.0f);
  std::memcpy(p.Cancelled, spectrum, sizeof(p.Cancelled));
  // With the stage off, the output keeps the linear filter's result and the gate keeps its earlier
  // value.
  if (core->enableFlags[3] == 0) return;
  // The copy and the main spectrum go through separate post filters, so neither disturbs the
  // other's carried state.
  PostFilter_Apply(p.Cancelled, &detector, &core->noiseFloor[0], BandTable4, p.TalkState, POST_FILTER_FULL_FLOORS, 1.0f,
                   1.0f, kFilterBins, &core->postFilters[1], p.NoiseTonal);
  const int32_t previousGate = p.EchoGate;
  p.EchoGate = 1;
  if (p.ExtraFrames != 0) {
    const float* gateSpectra[2] = {p.Cancelled, working[1]};
    p.EchoGate = EchoReturnCheck(gateSpectra, core->noise[0].noise, &p.GateLevel, io->NearSpeech,
                                 &p.EchoDetectCountdown, previousGate, p.EchoDelay, &core->echoReturn);
  }
  // A closed gate stands only when the override is on or the no-echo count is full.
  if (io->GateOverride == 0 && p.NoEchoCount != kNoEchoMax) p.EchoGate = 1;
  PostFilter_Apply(spectrum, &detector, &core->noiseFloor[0], BandTable4, p.TalkState, detector.gainHangover, 1.0f,
                   1.0f, kFilterBins, &core->postFilters[2], p.NoiseTonal);
  std::fill(spectrum + 2 * kFilterBins, spectrum + AUDIO_CORE_SPECTRUM, 0.0f);
}

// Whether the background noise is tonal or loud.
void NoiseCharacter(AudioCore* core) {
  AudioCorePipeline& p = core->pipeline;
  const float* noise = core->noise[0].noise;
  const float peak = *std::max_element(noise + 3, noise + 40);
  const float mean = Sum(noise, 3, 40) / 37.0f;
  // Before the noise estimate has a value the tonality is undefined: keep the last one.
  if (mean > 0) {
    // This is the natural logarithm, so the limit of 30 below is reached when the peak is about 20
    // times the mean (e^3 = 20.1). With 37 bins the result cannot exceed about 36.
    const float tonality = 10.0f * std::log(peak / mean);
    // Zero means no value yet, so the first measurement is taken whole instead of creeping up from
    // 0.
    p.ToneSmooth = p.ToneSmooth == 0 ? tonality : 0.85f * p.ToneSmooth + 0.15f * tonality;
  }
  // The gain target is the previous frame's, as the output gain is computed after this call.
  const float level = std::sqrt(Sum(noise, 20, 320)) * p.OutputGainTarget;
  p.NoiseLevel = p.NoiseLevel == 0 ? level : 0.9f * p.NoiseLevel + 0.1f * level;
  p.NoiseTonal = p.ToneSmooth > 30.0f || p.NoiseLevel > 8000.0f ? 1 : 0;
}

// The output gain, lowered by 0.707 steps until no sample passes +-30000.
void ApplyGain(int16_t* frame, AudioCore* core) {
  AudioCorePipeline& p = core->pipeline;
  int16_t peak = 0;
  // Widened and capped because the magnitude of -32768 does not fit in 16 bits.
  for (int n = 0; n < kFrame; ++n) peak = std::max<int16_t>(peak, int16_t(std::min(std::abs(int32_t(frame[n])), 32767)));
  // A peak of 32767 with a gain of 2 takes three steps: 1.414 and 1.0 still exceed the limit,
  // 0.707 does not.
  float gain = p.OutputGainTarget;
  while (float(peak) * gain > kClipLimit) gain *= 0.707f;
  if (p.ClipLineFrames < kClipLinePeriod) ++p.ClipLineFrames;
  if (gain < p.OutputGainTarget) {
    p.ClipGain = gain;
    // The lower gain applies from the first sample; ramping down from a higher one could push
    // early samples over the limit.
    p.AppliedGain = gain;
    if (p.ClipLineFrames >= kClipLinePeriod) {
      std::printf("AudioCore_Mono: clipped happened , change gain from %f to %f.\n", double(p.OutputGainTarget),
                  double(gain));
      std::fflush(stdout);
      p.ClipLineFrames = 0;
    }
  }
  // Without clipping, the gain moves to its target in equal steps across the frame, which avoids
  // an audible jump. After a clip the step is 0.
  const float step = (gain - p.AppliedGain) / kFrame;
  for (int n = 0; n < kFrame; ++n) {
    p.AppliedGain += step;
    const float value = std::trunc(float(frame[n]) * p.AppliedGain);
    frame[n] = int16_t(std::clamp(value, -32768.0f, 32767.0f));
  }
}

}  // namespace

int32_t AudioCore_Mono(AudioCore* hAudioCore, MicDescriptor* const* pMicDes, const AudioCoreIO* io) {
  AEC_ASSERT(hAudioCore != NULL);
  AEC_ASSERT(pMicDes[0] != NULL);
  AEC_ASSERT(io != NULL && io->Reference != NULL);
  AudioCore* core = hAudioCore;
  AudioCorePipeline& p = core->pipeline;

  // With the swap armed the sets alternate, so channels work on last frame's spectra.
  const bool swapped = p.SwapArmed != 0;
  const int analysisSet = swapped && core->frameCount % 2 == 0 ? 1 : 0;
  const int workingSet = swapped ? 1 - analysisSet : 0;
  // Disarmed on each frame and armed again only by a kind-5 input, so a swap affects the following
  // frame.
  p.SwapArmed = 0;
  ++core->frameCount;

  const float farEnergy = FarEndActivity(io->Reference, core);
  const ChannelPick pick = PickChannel(core, pMicDes);
  if (pick.armSwap) p.SwapArmed = 1;
  AEC_ASSERT(pick.samples != NULL);
  p.NumberOfMics = 1;
  AudioCore_SetNumberOfMics(1, core);

  p.MicLevelMin = std::min(p.MicLevelMin, MeanAbs(pick.samples));
  if (core->frameCount % 50 == 0) {
    if (io->MicLevel != nullptr) *io->MicLevel = int32_t(p.MicLevelMin);
    // The lowest mean level of 50 frames is reported, then the search restarts from this high
    // value.
    p.MicLevelMin = 32000.0f;
  }
  float* analysed = p.Spectra[analysisSet][0];
  float* working[AUDIO_CORE_CHANNEL_SLOTS] = {p.Spectra[workingSet][0], p.Spectra[workingSet][1],
                                              p.Spectra[workingSet][2]};
  // A kind-5 channel works on the spectrum analysed in this frame, even while the sets alternate.
  if (pick.kind == 5) working[0] = analysed;
  FilterBank_Analysis(pick.samples, analysed, &core->analysis[0]);
  ExtraStream(pick.extra, working, core, io);

  // The reference delayed by D units of 240 samples.
  const int32_t delay = std::clamp(core->estimators[0].delay, int32_t(0), kMaxDelay);
  SpectrumBin probes[TIME_DELAY_PROBES];
  TimeDelay_Estimator_DelayProbes(working[0], probes, &core->estimators[0], delay);
  // The reference is delayed in place: FarEndActivity has already read the undelayed samples,
  // while the detector and the analysis below get the delayed ones.
  FarEndDelayLine_Process(io->Reference, io->Reference, 0, delay, &p.delayLine);
  const int32_t aligned = FarEndEchoDetect(io->Reference, pick.samples, 2, &core->farEndEcho) & 1;
  FilterBank_Analysis(io->Reference, p.FarSpectrum, &core->analysis[4]);
  if (p.LoudNoise != 0)
    for (float& value : p.FarSpectrum) value *= 10.0f;
  for (int k = 0; k < NUMBER_OF_BANDS; ++k) p.Power[k] = BinPower(p.FarSpectrum, k);
  NoiseStep(p.Power, &core->noiseTracks[AUDIO_CORE_MICS], &core->noise[AUDIO_CORE_MICS],
            &core->noiseFloor[AUDIO_CORE_MICS], farEnergy);
  TimeDelay_Estimator_Update(probes, p.FarSpectrum, p.FarSpectrum, 1, &core->estimators[0]);

  // One channel, so no ranking and no secondary channel.
  if (core->enableFlags[0] != 0) CancelEcho(working, farEnergy, aligned, io, core);
  float* spectrum = working[0];

  // The output mutes.
  const bool mute = (core->enableFlags[8] != 0 && p.TalkState == AUDIO_CORE_FAR_END_SINGLE_TALK) ||
                    (core->enableFlags[10] != 0 && core->detectors[2].speechFlag == 0) ||
                    (core->enableFlags[14] != 0 && p.TalkState != AUDIO_CORE_FAR_END_SILENT);
  // Clearing the spectrum instead of the samples keeps the synthesis bank running through a mute.
  // The cancelled copy is not muted.
  if (mute) std::fill(spectrum, spectrum + AUDIO_CORE_SPECTRUM, 0.0f);

  if (p.NoiseCheck != 0) NoiseCharacter(core);

  // Output level and gain target.
  const float outLevel = 0.01f * std::sqrt(PowerSum(spectrum, 10, 80));
  std::memmove(p.LevelHistory + 1, p.LevelHistory, sizeof(float) * (AUDIO_CORE_LEVEL_HISTORY - 1));
  p.LevelHistory[0] = outLevel;
  const uint8_t gatedSpeech = p.EchoGate >= 1 ? io->NearSpeech : 0;
  const float* h = p.LevelHistory;
  // Looks for a level peak four frames back that has begun to fall and had risen by more than
  // 1.414 over the four frames before it. With levels 10, 20 and 19 at positions 8, 4 and 3, 19 is
  // below 19.4 and 20 above 14.14, so the onset is 19.
  const float onset =
      h[3] < 0.97f * h[4] && h[4] > 1.414f * h[8] && gatedSpeech != 0 && core->frameCount >= 16 ? h[3] : 0.0f;
  p.OutputGainTarget = OutputAgc_Gain(&core->outputAgc, float(gatedSpeech), 0, outLevel, onset);

  FilterBank_Synthesis(spectrum, p.Frame, &core->synthesis[0]);
  ApplyGain(p.Frame, core);

  // Comfort noise under the strong-speech fader.
  SpeechGate_SetEnable(&core->speechGate, io->FaderOn != 0 ? 1 : 0);
  if (io->FaderOn != 0) {
    PostFilter_ComfortNoise(p.Comfort, &core->noiseFloor[0], BandTable4, kComfortBins, &core->postFilters[2],
                            p.NoiseTonal, 1.0f);
    FilterBank_Synthesis(p.Comfort, p.ComfortFrame, &core->synthesis[3]);
    SpeechGate_Process(&core->speechGate, p.Frame, p.ComfortFrame);
    SpeechGate_Process(&core->speechGate, p.Frame + SPEECH_GATE_HALF, p.ComfortFrame + SPEECH_GATE_HALF);
  }

  // Without an output buffer the guard still runs, on the frame itself, so its state keeps up.
  int16_t* output = io->Output != nullptr ? io->Output : p.Frame;
  OutputBandGuard(p.Frame, output, &core->bandGuard);

  // The cancelled copy and the peak flag.
  FilterBank_Synthesis(p.Cancelled, p.AltFrame, &core->synthesis[1]);
  if (io->AltOutput != nullptr) std::memcpy(io->AltOutput, p.AltFrame, sizeof(p.AltFrame));
  // A detection raises the flag for 50 frames, this one included; another one restarts the hold.
  if (ResidualCrest_Detect(&core->residualCrest, p.AltFrame) == 1) p.PeakHold = kPeakHold;
  if (io->PeakFlag != nullptr) *io->PeakFlag = p.PeakHold != 0 ? 1 : 0;
  if (p.PeakHold > 0) --p.PeakHold;

  // Silence is written only at the end, so the canceller's state goes on following the signal. The
  // alternative output keeps its sound.
  if (pick.silence && io->Output != nullptr) std::memset(io->Output, 0, sizeof(int16_t) * kFrame);
  return p.TalkState == AUDIO_CORE_DOUBLE_TALK ? 1 : 0;
}
