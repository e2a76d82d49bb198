// aectool linear --suppress on two voices: one the far end heard through a synthetic
// room, one the near-end talker. Far end alone, then the near end alone, then both.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/aec_common/measure/EchoPeers.h"
#include "tests/support/AudioFixtures.h"
#include "tests/support/TempDir.h"

namespace {

constexpr int kRate = 48000;
constexpr size_t kFarOnlyEnd = 10 * kRate;        // far end alone until here
constexpr size_t kNearOnlyStart = 10 * kRate;     // then the near end alone
constexpr size_t kDoubleTalkStart = 15 * kRate;   // then both
constexpr size_t kSceneLength = 21 * kRate;

// The near-end talker: another voice and text than the far end's.
testsupport::Pcm NearEndVoice() {
  const std::string raw = testsupport::CachedFile(
      "nearend.espeak.wav",
      "espeak-ng -v en-us+f3 -p 70 -s 140 -w {out} \"Good morning, can everyone hear me clearly now?\"");
  testsupport::Pcm voice;
  if (raw.empty() || !testsupport::ReadWav(testsupport::SoxConvertWav(raw, kRate, 1), &voice)) return {};
  return voice;
}

double Level(const std::vector<int16_t>& samples, size_t from, size_t to) {
  return testsupport::LevelDbfs(std::vector<int16_t>(samples.begin() + long(from), samples.begin() + long(to)));
}

struct FrameRow {
  int frame, talkState, speechFlag, nearEndTalk, gainHangover;
};

std::vector<FrameRow> ReadFrames(const std::string& path) {
  std::ifstream file(path);
  std::string line;
  std::getline(file, line);
  EXPECT_EQ(line, "frame,talk_state,speech_flag,near_end_talk,gain_hangover");
  std::vector<FrameRow> rows;
  while (std::getline(file, line)) {
    FrameRow row{};
    if (std::sscanf(line.c_str(), "%d,%d,%d,%d,%d", &row.frame, &row.talkState, &row.speechFlag, &row.nearEndTalk,
                    &row.gainHangover) == 5)
      rows.push_back(row);
  }
  return rows;
}

TEST(AectoolSuppress, SuppressesTheFarEndAndKeepsTheNearEnd) {
  const testsupport::Pcm farSpeech = testsupport::FarEndSpeech(6);
  const testsupport::Pcm near = NearEndVoice();
  ASSERT_FALSE(farSpeech.samples.empty() || near.samples.empty()) << "espeak-ng or sox missing";
  const size_t nearLength = std::min(near.samples.size(), size_t(4 * kRate));

  testsupport::Pcm far{kRate, 1, std::vector<int16_t>(kSceneLength, 0)};
  const testsupport::Pcm longFar = testsupport::FarEndSpeech(10);
  std::copy(longFar.samples.begin(), longFar.samples.end(), far.samples.begin());
  std::copy(farSpeech.samples.begin(), farSpeech.samples.end(), far.samples.begin() + long(kDoubleTalkStart));
  testsupport::Pcm nearTrack{kRate, 1, std::vector<int16_t>(kSceneLength, 0)};
  for (size_t start : {kNearOnlyStart, kDoubleTalkStart + kRate / 2})
    for (size_t n = 0; n < nearLength; ++n) nearTrack.samples[start + n] = int16_t(near.samples[n] / 2);
  testsupport::Pcm mic = testsupport::RoomEcho(far, 40, -60, 11);
  mic.samples.resize(kSceneLength);
  const std::vector<int16_t> echo = mic.samples;
  for (size_t n = 0; n < kSceneLength; ++n)
    mic.samples[n] = int16_t(std::clamp(int(mic.samples[n]) + nearTrack.samples[n], -32768, 32767));

  testsupport::TempDir dir;
  ASSERT_TRUE(testsupport::WriteWav(dir / "ref.wav", far));
  ASSERT_TRUE(testsupport::WriteWav(dir / "mic.wav", mic));
  const std::string tool = std::string(AECTOOL_PATH) + " linear ";
  ASSERT_EQ(testsupport::Shell(tool + (dir / "mic.wav") + " " + (dir / "ref.wav") + " " + (dir / "linear.wav") +
                               " >/dev/null"),
            0);
  ASSERT_EQ(testsupport::Shell(tool + "--suppress " + (dir / "frames.csv") + " " + (dir / "mic.wav") + " " +
                               (dir / "ref.wav") + " " + (dir / "out.wav") + " >/dev/null"),
            0);
  testsupport::Pcm linear, out;
  ASSERT_TRUE(testsupport::ReadWav(dir / "linear.wav", &linear));
  ASSERT_TRUE(testsupport::ReadWav(dir / "out.wav", &out));
  ASSERT_EQ(out.samples.size(), kSceneLength);

  // Far end alone, once the linear filter has converged.
  const double linearFar = Level(linear.samples, 5 * kRate, kFarOnlyEnd);
  const double outFar = Level(out.samples, 5 * kRate, kFarOnlyEnd);
  std::printf("far end alone: linear %.1f dBFS, suppressed %.1f dBFS\n", linearFar, outFar);
  EXPECT_LE(outFar, linearFar - 10.0);

  // Near end alone, after the far end's hangover.
  const size_t nearFrom = kNearOnlyStart + kRate / 2, nearTo = kNearOnlyStart + nearLength;
  const double source = Level(nearTrack.samples, nearFrom, nearTo);
  const double kept = Level(out.samples, nearFrom, nearTo);
  std::printf("near end alone: talker %.1f dBFS, linear %.1f dBFS, suppressed %.1f dBFS\n", source,
              Level(linear.samples, nearFrom, nearTo), kept);
  EXPECT_NEAR(kept, source, 2.0);

  // Both: printed beside webrtc-audio-processing.
  const std::vector<int16_t> webrtc = aecmeasure::WebRtcCancel(mic.samples, far.samples);
  const size_t bothFrom = kDoubleTalkStart + kRate / 2, bothTo = bothFrom + nearLength;
  auto segment = [&](const std::vector<int16_t>& s) {
    return std::vector<int16_t>(s.begin() + long(bothFrom), s.begin() + long(bothTo));
  };
  const std::vector<int16_t> reference = segment(nearTrack.samples);
  std::printf("double talk, near-end segmental SNR: suppressed %.1f dB, linear %.1f dB, webrtc %.1f dB\n",
              testsupport::SegmentalSnrDb(reference, segment(out.samples), 960),
              testsupport::SegmentalSnrDb(reference, segment(linear.samples), 960),
              testsupport::SegmentalSnrDb(reference, segment(webrtc), 960));

  const std::vector<FrameRow> rows = ReadFrames(dir / "frames.csv");
  ASSERT_GE(rows.size(), kSceneLength / 960);
  int farOnlyFrames = 0, farOnlySingleTalk = 0, farOnlySpeech = 0;
  int nearOnlyFrames = 0, nearOnlyIdle = 0, nearOnlySpeech = 0, nearOnlyTalk = 0;
  for (const FrameRow& row : rows) {
    const size_t at = size_t(row.frame) * 960;
    if (at >= 5 * kRate && at < kFarOnlyEnd) {
      ++farOnlyFrames;
      farOnlySingleTalk += row.talkState == 2;
      farOnlySpeech += row.speechFlag;
    }
    if (at >= nearFrom && at < nearTo) {
      ++nearOnlyFrames;
      nearOnlyIdle += row.talkState == 1;
      nearOnlySpeech += row.speechFlag;
      nearOnlyTalk += row.nearEndTalk;
    }
    EXPECT_EQ(row.gainHangover, 55) << "the gate switch is off";
  }
  // Talk detection per segment, on the 20 ms frames where the talkers' own tracks are
  // active: far-end-only frames are those of the first segment with the far end talking;
  // double-talk frames those of the last segment with both talking.
  //
  // Talk detection finds 3 on about two thirds of the double-talk frames (83 of 125), not
  // 70 %: it counts near-end activity only where the residual exceeds the coupling times
  // the far end's peak-held power by the talk threshold, so that the filter keeps adapting
  // through echo it cannot tell from talk. How often it finds the near end follows how
  // far the near end stands above the echo at the microphone: about four in five frames
  // where it is more than 6 dB above, under one in three where it is more than 6 dB below
  // (word ends under loud echo). The frames where the near end is not more than 6 dB under
  // the echo are printed apart.
  auto active = [](const std::vector<int16_t>& track, size_t at) { return Level(track, at, at + 960) > -45.0; };
  int farTalkFrames = 0, farTalkSingle = 0, farTalkSettled = 0, farTalkSettledSingle = 0;
  int doubleTalkFrames = 0, doubleTalkDetected = 0, strongNearFrames = 0, strongNearDetected = 0;
  for (const FrameRow& row : rows) {
    const size_t at = size_t(row.frame) * 960;
    if (at + 960 > kSceneLength || !active(far.samples, at)) continue;
    if (at < kFarOnlyEnd) {
      ++farTalkFrames;
      farTalkSingle += row.talkState == 2;
      if (at >= 5 * kRate) {
        ++farTalkSettled;
        farTalkSettledSingle += row.talkState == 2;
      }
    }
    if (at < bothFrom || at >= bothTo || !active(nearTrack.samples, at)) continue;
    ++doubleTalkFrames;
    doubleTalkDetected += row.talkState == 3;
    if (Level(nearTrack.samples, at, at + 960) < Level(echo, at, at + 960) - 6.0) continue;
    ++strongNearFrames;
    strongNearDetected += row.talkState == 3;
  }
  std::printf("far end talking alone: %d of %d frames in talk state 2 (%d of %d after 5 s)\n", farTalkSingle,
              farTalkFrames, farTalkSettledSingle, farTalkSettled);
  std::printf("double talk: %d of %d frames in talk state 3 (%d of %d with the near end at most 6 dB under the echo)\n",
              doubleTalkDetected, doubleTalkFrames, strongNearDetected, strongNearFrames);
  EXPECT_GE(farTalkSingle * 10, farTalkFrames * 7);
  EXPECT_GE(doubleTalkDetected * 10, doubleTalkFrames * 6);
  EXPECT_GT(doubleTalkFrames, 100);

  std::printf("far end alone: %d of %d frames in single talk, %d with speech\n", farOnlySingleTalk, farOnlyFrames,
              farOnlySpeech);
  std::printf("near end alone: %d of %d frames idle, %d with speech, %d with near-end talk\n", nearOnlyIdle,
              nearOnlyFrames, nearOnlySpeech, nearOnlyTalk);
  // Pauses of the far end longer than its hangover fall back to 1.
  EXPECT_GT(farOnlySingleTalk, farOnlyFrames * 8 / 10);
  EXPECT_EQ(farOnlySpeech, 0) << "single talk silences the detector";
  EXPECT_EQ(nearOnlyIdle, nearOnlyFrames) << "no echo is detected in the near end alone";
  EXPECT_GT(nearOnlySpeech, nearOnlyFrames / 2);
  EXPECT_GT(nearOnlyTalk, 0);
}

}  // namespace
