// The echo canceller's frame pipeline, frame by frame: talk state and far-end hangover,
// the descriptor kinds, clip protection, the silenced output, the peak flag, the
// reference delay, and no allocation per frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "media_processor/algorithm/audio/aec/common/AudioCoreMono.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/AudioFixtures.h"

namespace {

constexpr int kMonoFrame = AUDIO_CORE_FRAME;
using MonoFrame = std::vector<int16_t>;

struct MonoCoreFree {
  void operator()(AudioCore* core) const { AudioCore_Free(core); }
};

// A canceller set up as the capture engine's wrapper sets it up, with what each frame
// gave back.
struct MonoCanceller {
  // Declared first, so the core exists before the constructor body configures it; the deleter
  // hands it back to AudioCore_Free.
  std::unique_ptr<AudioCore, MonoCoreFree> core{AudioCore_Create()};
  MonoFrame output = MonoFrame(kMonoFrame), alt = MonoFrame(kMonoFrame), reference = MonoFrame(kMonoFrame);
  uint8_t peakFlag = 0;
  // -1 marks a level that the pipeline has not reported yet; the level case below relies on it at
  // frame 50.
  int32_t micLevel = -1, extraLevel = -1;
  int32_t result = 0;

  MonoCanceller() {
    AudioCore_SetVolume_dB(0, core.get());
    AudioCore_SetNumberOfMics(1, core.get());
    AudioCore_SetEnableFlags(AUDIO_CORE_DEFAULT_FLAGS, core.get());
    // Comes after the flags, because flag 64 drives the post-filters' level control and setting
    // the flags later could turn it on again.
    core->postFilters[2].levelControl = 0;
  }
  const AudioCorePipeline& P() const { return core->pipeline; }

  // One frame through a list of descriptors.
  void Run(std::initializer_list<MicDescriptor*> descriptors, const MonoFrame& ref) {
    // The pipeline takes a null-terminated list. The array starts out all null, so up to three
    // descriptors leave a terminator behind them.
    MicDescriptor* list[4] = {};
    std::copy(descriptors.begin(), descriptors.end(), list);
    // The pipeline writes the delayed reference back through io.Reference. Working on a copy
    // leaves the caller's frame intact and lets a test compare the two afterwards.
    std::copy(ref.begin(), ref.end(), reference.begin());
    AudioCoreIO io{};
    io.Reference = reference.data();
    io.Output = output.data();
    io.AltOutput = alt.data();
    io.MicLevel = &micLevel;
    io.ExtraLevel = &extraLevel;
    io.PeakFlag = &peakFlag;
    io.FaderOn = 1;
    result = AudioCore_Mono(core.get(), list, &io);
  }
  // One frame of a kind-1 microphone.
  void Mic(const MonoFrame& mic, const MonoFrame& ref) {
    // The descriptor lives for this one call. The cast is needed because Channel holds non-const
    // pointers while the tests pass const frames.
    MicDescriptor des{};
    des.Kind = 1;
    des.Channel[0] = const_cast<int16_t*>(mic.data());
    Run({&des}, ref);
  }
};

MonoFrame Silence() { return MonoFrame(kMonoFrame, 0); }

// The seed alone fixes the frame for a given rms, so two cancellers can be fed identical noise.
// Clamping comes before the conversion because a double outside the int16_t range has no defined
// result there.
MonoFrame Noise(unsigned seed, double rms) {
  std::mt19937 random(seed);
  std::normal_distribution<double> normal(0.0, rms);
  MonoFrame frame(kMonoFrame);
  for (int16_t& s : frame) s = int16_t(std::clamp(normal(random), -32768.0, 32767.0));
  return frame;
}

// The phase is counted from the start of the stream, not of the frame, so frames with consecutive
// indexes join without a click.
MonoFrame Sine(double hz, double amplitude, int frameIndex) {
  MonoFrame frame(kMonoFrame);
  for (int n = 0; n < kMonoFrame; ++n)
    frame[size_t(n)] = int16_t(amplitude * std::sin(2 * M_PI * hz * (frameIndex * kMonoFrame + n) / 48000.0));
  return frame;
}

struct PipelineCase {
  const char* name;
  std::function<void()> check;
};

TEST(AudioCoreMono, PipelineEdgeCases) {
  const PipelineCase cases[] = {
      {"a silent reference lets the hangover of 10 run out: talk state 1 from frame 10",
       [] {
         MonoCanceller c;
         for (int frame = 1; frame <= 30; ++frame) {
           c.Mic(Noise(unsigned(frame), 300), Silence());
           // The count starts at 10 and drops by one per silent frame: 9 after frame 1, 1 after
           // frame 9, 0 from frame 10 on, which is also when the talk state becomes 1.
           EXPECT_EQ(c.P().FarEndHangover, std::max(10 - frame, 0)) << frame;
           if (frame >= 10) {
             EXPECT_EQ(c.P().TalkState, 1) << frame;
             EXPECT_EQ(c.result, 0) << frame;
           }
         }
       }},
      {"a loud reference frame sets the hangover to 17; state 1 again after 17 quiet frames",
       [] {
         MonoCanceller c;
         // Twenty silent frames use up the starting hangover of 10, so the 17 seen below can come
         // only from the loud frame.
         for (int frame = 0; frame < 20; ++frame) c.Mic(Silence(), Silence());
         ASSERT_EQ(c.P().TalkState, 1);
         c.Mic(Silence(), Noise(7, 3000));
         EXPECT_EQ(c.P().FarEndHangover, 17);
         EXPECT_NE(c.P().TalkState, 1);
         for (int quiet = 1; quiet <= 17; ++quiet) {
           c.Mic(Silence(), Silence());
           EXPECT_EQ(c.P().FarEndHangover, 17 - quiet) << quiet;
           // The state must change on the very frame that empties the hangover: after 16 quiet
           // frames one is left and the state is still not 1, after 17 it is.
           EXPECT_EQ(c.P().TalkState == 1, quiet == 17) << quiet;
         }
       }},
      {"a kind-3 group ahead of the microphone: its Channel 2 is processed, bit for bit",
       [] {
         MonoCanceller grouped, alone;
         for (int frame = 0; frame < 12; ++frame) {
           // The four signals all differ, so picking a wrong channel, or the microphone, would
           // show in the comparison with the canceller that hears only the chosen one.
           MonoFrame a = Noise(100u + unsigned(frame), 500), b = Sine(700, 4000, frame),
                     chosen = Sine(1200, 6000, frame), mic = Noise(300u + unsigned(frame), 2000);
           MicDescriptor group{}, micDes{};
           group.Kind = 3;
           group.Channel[0] = a.data();
           group.Channel[1] = b.data();
           group.Channel[2] = chosen.data();
           micDes.Kind = 1;
           micDes.Channel[0] = mic.data();
           // The group stands second in the list and is still the one processed, so its kind
           // decides and not its position.
           grouped.Run({&micDes, &group}, Silence());
           alone.Mic(chosen, Silence());
           ASSERT_EQ(grouped.output, alone.output) << frame;
           ASSERT_EQ(grouped.alt, alone.alt) << frame;
         }
       }},
      {"a group's reset request is honoured once and cleared",
       [] {
         MonoCanceller c;
         MonoFrame a = Silence();
         MicDescriptor group{};
         group.Kind = 6;
         group.ResetRequest = 1;
         group.Channel[0] = group.Channel[1] = group.Channel[2] = a.data();
         // Moves one band gain off its starting value, so that the reset has something visible to
         // restore.
         c.core->coupling.coupling[0][2] = 0.5f;
         c.Run({&group}, Silence());
         EXPECT_EQ(group.ResetRequest, 0);
         EXPECT_EQ(c.core->coupling.coupling[0][2], 16.0f) << "band gains back at their start";
       }},
      {"a frame over +-30000 at the target gain: 0.707 steps, no ramp, one clip line",
       [] {
         MonoCanceller c;
         // The clip message goes to standard output; it is collected from here until
         // GetCapturedStdout so that its lines can be counted.
         testing::internal::CaptureStdout();
         float clipped = 0;
         int clipFrames = 0;
         for (int frame = 0; frame < 10; ++frame) {
           // Written before each frame, so every frame starts from 4.0 whatever the one before
           // left there. A sine of amplitude 20000 at that gain would peak near 80000, far over
           // 30000.
           c.core->outputAgc.gain = 4.0f;  // a quiet talker's make-up gain
           const float before = c.P().ClipGain;
           c.Mic(Sine(3000, 20000, frame), Silence());
           // A frame counts as clipped when it moved ClipGain or, once one has been seen, when the
           // applied gain still equals ClipGain.
           if (c.P().ClipGain != before || (clipFrames > 0 && c.P().AppliedGain == c.P().ClipGain)) {
             ++clipFrames;
             clipped = c.P().ClipGain;
             EXPECT_EQ(c.P().AppliedGain, c.P().ClipGain) << "no ramp on a clipped frame";
           }
           for (int16_t s : c.output) ASSERT_LE(std::abs(int(s)), 30000) << frame;
         }
         const std::string printed = testing::internal::GetCapturedStdout();
         EXPECT_GE(clipFrames, 1);
         const float target = c.P().OutputGainTarget;
         // Repeats the pipeline's steps from the target down to the observed gain. With a target
         // of 4.0 and a clipped gain of 2.828, one pass gives 2.828 and the loop ends. The factor
         // 1.0001 keeps float rounding from causing one step too many.
         float expected = target;
         while (expected > clipped * 1.0001f) expected *= 0.707f;
         EXPECT_FLOAT_EQ(clipped, expected) << "the target times a power of 0.707";
         EXPECT_LT(clipped, target);
         size_t lines = 0;
         // The search resumes one character past each hit, so it counts every occurrence. Several
         // frames may have clipped, yet the message must appear once.
         for (size_t at = printed.find("clipped happened , change gain from"); at != std::string::npos;
              at = printed.find("clipped happened , change gain from", at + 1))
           ++lines;
         EXPECT_EQ(lines, 1u) << printed;
       }},
      {"kind 8 silences the output while the cancelled copy runs as with kind 1",
       [] {
         MonoCanceller muted, plain;
         for (int frame = 0; frame < 8; ++frame) {
           MonoFrame mic = Sine(1000, 8000, frame);
           MicDescriptor des{};
           des.Kind = 8;
           des.Channel[0] = mic.data();
           muted.Run({&des}, Silence());
           plain.Mic(mic, Silence());
           EXPECT_EQ(muted.output, Silence()) << frame;
           EXPECT_EQ(muted.alt, plain.alt) << frame;
         }
         // Without this the comparison above could pass on two silent copies.
         EXPECT_NE(plain.alt, Silence());
       }},
      {"levels every 50 frames: the quietest frame's mean absolute value, of the extra stream too",
       [] {
         MonoCanceller c;
         MonoFrame extra(2 * kMonoFrame);
         for (int frame = 1; frame <= 150; ++frame) {
           // Frame 120 lies in the third window, frames 101 to 150, so its 300 is reported at
           // frame 150 and must not touch the 900 reported at frame 100.
           const int16_t level = int16_t(frame == 120 ? 300 : 900);
           // Frame 30 is constant at -200, so its mean absolute value is 200 and beats the 700 of
           // the other frames in the first window. The second window has no such frame and goes
           // back to 700, which shows that the minimum restarts.
           MonoFrame mic(kMonoFrame, frame == 30 ? int16_t(-200) : int16_t(700));
           std::fill(extra.begin(), extra.end(), level);
           MicDescriptor des{};
           des.Kind = 1;
           des.Channel[0] = mic.data();
           des.Channel[1] = extra.data();
           // The extra stream carries two frames' worth of samples per call, which is the 2
           // expected in ExtraFrames at the end.
           des.ExtraCount = int32_t(extra.size());
           c.Run({&des}, Silence());
           if (frame == 50) {
             EXPECT_EQ(c.micLevel, 200);
             EXPECT_EQ(c.extraLevel, -1) << "not before the stream's frame count is taken";
           } else if (frame == 100) {
             EXPECT_EQ(c.micLevel, 700);
             EXPECT_EQ(c.extraLevel, 900) << "the stream runs from frame 100 on";
           } else if (frame == 150) {
             EXPECT_EQ(c.extraLevel, 300);
           }
         }
         EXPECT_EQ(c.P().ExtraFrames, 2);
       }},
      {"the peak flag reads 1 for the first 25 frames",
       [] {
         MonoCanceller c;
         for (int frame = 1; frame <= 40; ++frame) {
           c.Mic(Silence(), Silence());
           EXPECT_EQ(c.peakFlag, frame <= 25 ? 1 : 0) << frame;
         }
       }},
      {"with D = 0 the reference passes through unchanged",
       [] {
         MonoCanceller c;
         for (int frame = 0; frame < 5; ++frame) {
           const MonoFrame ref = Noise(9u + unsigned(frame), 4000);
           // Checked before every frame, since the pass-through holds only while the estimated
           // delay is 0.
           ASSERT_EQ(c.core->estimators[0].delay, 0);
           c.Mic(Silence(), ref);
           // The reference member was handed to the pipeline and may have been rewritten there, so
           // equality with the untouched frame proves that it came back as it went in.
           EXPECT_EQ(c.reference, ref) << frame;
         }
       }},
      {"a delay beyond the ring is held at 34 units: the reference comes 8160 samples late",
       [] {
         MonoCanceller c;
         std::vector<int16_t> all;
         for (int frame = 0; frame < 14; ++frame) {
           const MonoFrame ref = Noise(50u + unsigned(frame), 4000);
           all.insert(all.end(), ref.begin(), ref.end());
           // Set again before each frame, replacing whatever the last frame left. 1000 units would
           // be 240000 samples; the pipeline holds it at 34, and 34 * 240 = 8160.
           c.core->estimators[0].delay = 1000;
           c.Mic(Silence(), ref);
           // The index below reaches 8160 samples back. In the early frames that would lie before
           // the start of the recording, so they are fed but not compared.
           if (frame < 9) continue;
           for (int n = 0; n < kMonoFrame; ++n)
             ASSERT_EQ(c.reference[size_t(n)], all[size_t(frame * kMonoFrame + n - 34 * 240)]) << frame << " " << n;
         }
       }},
  };
  // Each case builds its own canceller, so their order does not matter. A failed ASSERT returns
  // from that case's lambda only, and the remaining cases still run; the trace names the case in
  // the failure message.
  for (const PipelineCase& c : cases) {
    SCOPED_TRACE(c.name);
    c.check();
  }
}

// A talker with nobody at the far end: after the speech gate's look-back has caught up
// (it starts 12 half frames late), the output is the talker at the gain the wrapper sets.
TEST(AudioCoreMono, NearEndAloneComesOutAsSaid) {
  testsupport::Pcm voice;
  ASSERT_TRUE(testsupport::ReadWav(testsupport::SpeechWav(1, 48000, 1), &voice)) << "espeak-ng or sox missing";
  std::vector<int16_t> mic;
  // Repeats the voice with half a second of silence (24000 samples) after each copy. The last copy
  // may run past eight seconds, so the length is cut afterwards.
  while (mic.size() < size_t(8 * 48000)) {
    mic.insert(mic.end(), voice.samples.begin(), voice.samples.end());
    mic.resize(mic.size() + 24000);
  }
  mic.resize(size_t(8 * 48000));
  const MonoFrame pink = Noise(7, 40.0);
  // Halving leaves headroom for the noise, which repeats one fixed frame. The sum is an int and is
  // clamped before it goes back to 16 bits.
  for (size_t n = 0; n < mic.size(); ++n) mic[n] = int16_t(std::clamp(mic[n] / 2 + pink[n % kMonoFrame], -32768, 32767));
  MonoCanceller c;
  c.core->outputAgc.gain = 1.0f;  // the wrapper's reset at creation
  std::vector<int16_t> out;
  const int frames = int(mic.size()) / kMonoFrame;
  for (int f = 0; f < frames; ++f) {
    c.Mic(MonoFrame(mic.begin() + long(f) * kMonoFrame, mic.begin() + long(f + 1) * kMonoFrame), Silence());
    out.insert(out.end(), c.output.begin(), c.output.end());
    // The starting hangover of 10 is used up within the first ten frames, indexes 0 to 9; from
    // index 10 on the far end must count as silent throughout.
    if (f >= 10) {
      ASSERT_EQ(c.P().TalkState, AUDIO_CORE_FAR_END_SILENT) << "frame " << f;
    }
  }
  // The filter bank delays by three frames; judge the last five seconds.
  const size_t delay = 3 * kMonoFrame, from = 3 * 48000, to = mic.size() - delay;
  // The output is read a delay later than the input. Since the input range stops a delay before
  // the end, the shifted range ends at mic.size() and stays within what was collected.
  const std::vector<int16_t> in(mic.begin() + long(from), mic.begin() + long(to));
  const std::vector<int16_t> got(out.begin() + long(from + delay), out.begin() + long(to + delay));
  const double snr = testsupport::SegmentalSnrDb(in, got, kMonoFrame);
  std::printf("near end alone: %.1f dBFS in, %.1f dBFS out, segmental SNR %.1f dB\n", testsupport::LevelDbfs(in),
              testsupport::LevelDbfs(got), snr);
  // The level alone would accept a garbled voice of the right loudness; the segmental SNR also
  // asks that the waveform matches frame by frame.
  EXPECT_NEAR(testsupport::LevelDbfs(got), testsupport::LevelDbfs(in), 3.0);
  EXPECT_GE(snr, 12.0);
}

// The converge count grows while the far end talks and the measured ERLE holds above 10 dB,
// so the canceller leaves its start-up rules (coarse drift search, far end assumed
// whenever it is heard) and its pair can be saved as converged. Nothing to cancel, or an
// echo the filter cannot follow, counts nothing.
TEST(AudioCoreMono, ConvergeCountGrowsOnlyWhileTheEchoIsCancelled) {
  testsupport::Pcm voice;
  ASSERT_TRUE(testsupport::ReadWav(testsupport::SpeechWav(0, 48000, 1), &voice)) << "espeak-ng or sox missing";
  const size_t total = size_t(10 * 48000);
  std::vector<int16_t> far;
  while (far.size() < total) {
    far.insert(far.end(), voice.samples.begin(), voice.samples.end());
    far.resize(far.size() + 24000);
  }
  far.resize(total);
  const MonoFrame hiss = Noise(3, 20.0);
  struct Case {
    const char* name;
    std::function<int16_t(size_t)> mic;  // microphone sample n
    bool converges;
  };
  // 1500 samples at 48000 Hz are 31.25 ms. Sample numbers are unsigned, so the echo case tests n
  // >= echoDelay before subtracting; otherwise the first 1500 indexes would wrap around.
  const size_t echoDelay = 1500;
  // The last case plays the far end itself, but shifted by half the recording, five seconds, and
  // wrapped at the end. The microphone is as loud as with the real echo while the reference at
  // that moment holds something else.
  const std::vector<Case> cases = {
      {"echo 31 ms late at half level", [&](size_t n) { return int16_t((n >= echoDelay ? far[n - echoDelay] / 2 : 0) + hiss[n % kMonoFrame]); }, true},
      {"no echo at all", [&](size_t n) { return hiss[n % kMonoFrame]; }, false},
      {"a sound the reference does not explain",
       [&](size_t n) { return int16_t(far[(n + total / 2) % total] / 2 + hiss[n % kMonoFrame]); }, false},
  };
  for (const Case& c : cases) {
    // A new canceller per case, so that no converged filter or count carries over.
    MonoCanceller canceller;
    canceller.core->outputAgc.gain = 1.0f;
    int32_t farSilentGrowth = 0;
    for (size_t f = 0; f < total / kMonoFrame; ++f) {
      MonoFrame mic(kMonoFrame), ref(far.begin() + long(f * kMonoFrame), far.begin() + long((f + 1) * kMonoFrame));
      for (int n = 0; n < kMonoFrame; ++n) mic[size_t(n)] = c.mic(f * kMonoFrame + size_t(n));
      // Read before the frame runs; the difference is then credited to the hangover as that same
      // frame left it. Growth on frames with an empty hangover must add up to zero.
      const int32_t before = canceller.P().ConvergeCount;
      canceller.Mic(mic, ref);
      if (canceller.P().FarEndHangover == 0) farSilentGrowth += canceller.P().ConvergeCount - before;
    }
    std::printf("%s: converge count %d, ERLE %.1f dB\n", c.name, canceller.P().ConvergeCount, double(canceller.P().ErleDb));
    EXPECT_EQ(farSilentGrowth, 0) << c.name << ": counted while the far end was silent";
    if (c.converges) {
      EXPECT_GT(canceller.P().ErleDb, 10.0f) << c.name;
      // More than the 50 a saved pair needs, and far past the 20 of the start-up rules.
      EXPECT_GT(canceller.P().ConvergeCount, 50) << c.name;
    } else {
      EXPECT_EQ(canceller.P().ConvergeCount, 0) << c.name;
    }
  }
}

TEST(AudioCoreMono, AFrameAllocatesNothing) {
  std::vector<MonoFrame> mics, refs;
  for (int frame = 0; frame < 120; ++frame) {
    // The two cycles of 40 and 30 frames mix all four talk situations into the counted part: frame
    // 20 has nobody talking, frame 30 the near end, frame 40 both and frame 45 the far end.
    const bool far = frame % 40 < 20, nearTalk = frame % 30 < 12;
    mics.push_back(nearTalk ? Sine(900, 8000, frame) : Noise(unsigned(frame), 300));
    refs.push_back(far ? Noise(99u + unsigned(frame), 6000) : Silence());
  }
  MonoCanceller c;
  // The first 20 frames run before counting begins, so anything set up on first use is left out.
  // All inputs were built beforehand for the same reason.
  for (int frame = 0; frame < 20; ++frame) c.Mic(mics[size_t(frame)], refs[size_t(frame)]);
  testsupport::AllocationCount count;
  for (int frame = 20; frame < 120; ++frame) c.Mic(mics[size_t(frame)], refs[size_t(frame)]);
  EXPECT_EQ(count.Made(), 0u);
}

TEST(AudioCoreMonoDeathTest, StopsOnAnEmptyDescriptorList) {
  MonoCanceller c;
  MicDescriptor* empty[1] = {nullptr};
  MonoFrame ref = Silence();
  AudioCoreIO io{};
  io.Reference = ref.data();
  // The statement runs in a child process, so the abort does not end the test program. The
  // remaining io pointers can stay null because the check on the first descriptor stops the call.
  EXPECT_DEATH(AudioCore_Mono(c.core.get(), empty, &io), "pMicDes\\[0\\] != NULL");
}

}  // namespace

// Both ends talk and nothing of the far end reaches the microphone (a headset, a virtual
// device): the near end is double talk, not echo, and comes out.
TEST(AudioCoreMono, DoubleTalkWithoutAnEchoPathKeepsTheNearEnd) {
  testsupport::Pcm nearVoice, farVoice;
  ASSERT_TRUE(testsupport::ReadWav(testsupport::SpeechWav(1, 48000, 1), &nearVoice)) << "espeak-ng or sox missing";
  ASSERT_TRUE(testsupport::ReadWav(testsupport::SpeechWav(0, 48000, 1), &farVoice)) << "espeak-ng or sox missing";
  constexpr size_t total = size_t(10 * 48000);
  // Repeats a voice without pauses between the copies and cuts it at ten seconds, so that both
  // ends talk through nearly the whole run.
  const auto looped = [](const testsupport::Pcm& voice) {
    std::vector<int16_t> out;
    while (out.size() < total) out.insert(out.end(), voice.samples.begin(), voice.samples.end());
    out.resize(total);
    return out;
  };
  const std::vector<int16_t> mic = looped(nearVoice), far = looped(farVoice);
  MonoCanceller c;
  c.core->outputAgc.gain = 1.0f;  // the wrapper's reset at creation
  std::vector<int16_t> out;
  int doubleTalk = 0;
  const int frames = int(total) / kMonoFrame;
  for (int f = 0; f < frames; ++f) {
    const auto at = [f](const std::vector<int16_t>& s) {
      return MonoFrame(s.begin() + long(f) * kMonoFrame, s.begin() + long(f + 1) * kMonoFrame);
    };
    c.Mic(at(mic), at(far));
    out.insert(out.end(), c.output.begin(), c.output.end());
    // The comparison adds 0 or 1. This count is only printed; the test is decided by the blocks
    // below.
    doubleTalk += c.P().TalkState == AUDIO_CORE_DOUBLE_TALK;
  }
  // The filter bank delays by three frames; judge the last six seconds, per 100 ms.
  const size_t delay = 3 * kMonoFrame, from = 4 * 48000, to = total - delay, block = 4800;
  int loud = 0, kept = 0;
  for (size_t at = from; at + block <= to; at += block) {
    const std::vector<int16_t> in(mic.begin() + long(at), mic.begin() + long(at + block));
    const std::vector<int16_t> got(out.begin() + long(at + delay), out.begin() + long(at + delay + block));
    // Blocks under -30 dBFS are pauses or quiet endings of the near voice and say nothing about
    // whether speech was kept.
    if (testsupport::LevelDbfs(in) < -30.0) continue;
    ++loud;
    // A block is kept when it lost less than 10 dB: one that went in at -20 dBFS has to come out
    // above -30.
    kept += testsupport::LevelDbfs(got) > testsupport::LevelDbfs(in) - 10.0;
  }
  std::printf("double talk without echo: %d of %d loud near-end blocks kept, %d double-talk frames of %d\n", kept,
              loud, doubleTalk, frames);
  // Guards the ratio below, which would hold trivially as 0 >= 0 without loud blocks. The bound is
  // in whole blocks: 50 loud ones need at least 33 kept.
  ASSERT_GT(loud, 20);
  EXPECT_GE(kept, loud * 2 / 3);
}
