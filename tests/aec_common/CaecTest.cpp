#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "media_processor/algorithm/audio/aec/common/AecDataRecord.h"
#include "media_processor/algorithm/audio/aec/common/CAEC.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/AudioFixtures.h"
#include "tests/support/TempDir.h"

namespace {

using testsupport::TempDir;

// One wrapper over its own folder, with the frame record the engine would pass.
class CaecFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    aec = std::make_unique<CAEC>(dir.path() + "/");
    ASSERT_TRUE(aec->ok());
    mic.assign(AEC_FRAME, 0);
    out.assign(AEC_FRAME, 0);
    frame = AECFrame{};
    frame.mic = mic.data();
    frame.micBytes = AEC_FRAME_BYTES;
    frame.out = out.data();
    frame.secondPath = 1;
  }
  std::string DataFile() const { return dir / "aec.dat"; }
  void UseDataFile() { aec->SetDataFilePath(DataFile().c_str()); }
  // One TrackDelay step with a far-end frame written first, as Process does.
  void TrackStep(const std::vector<int16_t>& far) {
    ReferenceDelayLine_Write(aec->DelayLineForTesting(), far.data());
    aec->TrackDelay(frame);
  }

  TempDir dir;
  std::unique_ptr<CAEC> aec;
  std::vector<int16_t> mic, out;
  AECFrame frame{};
};

TEST_F(CaecFixture, FramesOfTheWrongSizeChangeNothing) {
  const std::vector<int16_t> far(AEC_FRAME, 500);
  aec->PutFarEnd(far.data());
  for (int32_t bytes : {1919, 3840, 0, -1920}) {
    frame.micBytes = bytes;
    std::fill(out.begin(), out.end(), int16_t(77));
    EXPECT_EQ(aec->Process(frame), AEC_BAD_FRAME) << bytes;
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](int16_t s) { return s == 77; }));
    EXPECT_EQ(aec->FarEndCounts().read, 0u);  // the queued far end is left for a real frame
    EXPECT_EQ(aec->DelayLineFill(), 3840);
  }
  frame.micBytes = AEC_FRAME_BYTES;
  EXPECT_LE(aec->Process(frame), 1);
  EXPECT_EQ(aec->FarEndCounts().read, 1u);
}

TEST_F(CaecFixture, DelayTrackingMovesTheLineTowardsTheMeasuredEcho) {
  struct Case {
    float micFrames;
    int32_t change;  // samples the line grows by
  };
  const std::vector<int16_t> silence(AEC_FRAME, 0);
  // The window says the line holds 2 frames: an echo measured 7.5 frames late lengthens it;
  // one that leaves less than a frame after the line's delay shortens it to a frame before
  // the echo; 4 frames are left as they are.
  for (const Case c : {Case{7.5f, 2880}, Case{2.5f, -960}, Case{1.5f, -1920}, Case{4.0f, 0}}) {
    CAEC fresh(dir.path() + "/");
    for (int i = 0; i < 99; ++i) {
      ReferenceDelayLine_Write(fresh.DelayLineForTesting(), silence.data());
      fresh.TrackDelay(frame);
    }
    const int32_t before = ReferenceDelayLine_Fill(fresh.DelayLineForTesting());
    fresh.SetWindowForTesting(2.0f, c.micFrames, 5.0f, 1000);
    ReferenceDelayLine_Write(fresh.DelayLineForTesting(), silence.data());
    fresh.TrackDelay(frame);
    // The last step itself reads one frame and writes one: the fill stands still but for
    // the move.
    EXPECT_EQ(ReferenceDelayLine_Fill(fresh.DelayLineForTesting()) - before, c.change) << c.micFrames;
  }
}

TEST_F(CaecFixture, ImplausibleDelaysResetTheLine) {
  struct Case {
    float fill, micFrames, refFrames;
  };
  const std::vector<int16_t> silence(AEC_FRAME, 0);
  // A residual delay below 2 or from 12 frames, a delay beyond the detector's reach.
  for (const Case c : {Case{2.0f, 7.5f, 1.0f}, Case{2.0f, 7.5f, 12.0f}, Case{2.0f, 21.0f, 5.0f}}) {
    CAEC fresh(dir.path() + "/");
    ReferenceDelayLine* line = fresh.DelayLineForTesting();
    for (int i = 0; i < 99; ++i) {
      ReferenceDelayLine_Write(line, silence.data());
      fresh.TrackDelay(frame);
    }
    ReferenceDelayLine_Shift(line, 2 * AEC_FRAME);
    fresh.CoreForTesting()->tuning.lastValue = 5.0f;
    fresh.SetWindowForTesting(c.fill, c.micFrames, c.refFrames, 1000);
    ReferenceDelayLine_Write(line, silence.data());
    fresh.TrackDelay(frame);
    EXPECT_EQ(ReferenceDelayLine_Fill(line), 3840) << c.fill << " " << c.micFrames << " " << c.refFrames;
    EXPECT_EQ(fresh.CoreForTesting()->tuning.lastValue, 0.0f);
  }
}

TEST_F(CaecFixture, AFillOutsideThirtyFramesResetsLineAndTuning) {
  const std::vector<int16_t> silence(AEC_FRAME, 0);
  for (int32_t shift : {27 * AEC_FRAME, -5 * AEC_FRAME}) {
    CAEC fresh(dir.path() + "/");
    ReferenceDelayLine* line = fresh.DelayLineForTesting();
    ReferenceDelayLine_Shift(line, shift);
    fresh.CoreForTesting()->tuning.lastValue = 5.0f;
    ReferenceDelayLine_Write(line, silence.data());
    fresh.TrackDelay(frame);
    EXPECT_EQ(ReferenceDelayLine_Fill(line), 3840) << shift;
    EXPECT_EQ(fresh.CoreForTesting()->tuning.lastValue, 0.0f);
  }
}

TEST_F(CaecFixture, CheckPeriodGrowsWithEachAcceptedClockRatio) {
  const std::vector<int16_t> silence(AEC_FRAME, 0);
  frame.clockRatio = 1.0002f;
  std::vector<int32_t> periods;
  for (int f = 1; f <= 6000; ++f) {
    aec->SetCheckCountsForTesting(10, 10);
    TrackStep(silence);
    if (f % 500 == 0) periods.push_back(aec->CheckPeriodForTesting());
  }
  // Accepted at 500, 1000, 1500 (2000 falls inside the 1500 period), 3000, 4500 ...
  EXPECT_EQ(periods.front(), 1000);
  EXPECT_EQ(periods.back(), 3000);
  for (size_t i = 1; i < periods.size(); ++i) EXPECT_GE(periods[i], periods[i - 1]);
  EXPECT_NEAR(aec->ClockScale(), 1.0002, 1e-6);
  aec->Restart(true);
  EXPECT_EQ(aec->CheckPeriodForTesting(), 500);

  // No ratio measured, or too little echo: the scale stays.
  CAEC other(dir.path() + "/");
  frame.clockRatio = 0;
  for (int f = 1; f <= 500; ++f) {
    other.SetCheckCountsForTesting(10, 10);
    ReferenceDelayLine_Write(other.DelayLineForTesting(), silence.data());
    other.TrackDelay(frame);
  }
  EXPECT_EQ(other.CheckPeriodForTesting(), 500);
  EXPECT_EQ(other.ClockScale(), 1.0);
}

TEST_F(CaecFixture, DataFilePathUpTo127Characters) {
  const std::string ok = dir.path() + "/" + std::string(127 - dir.path().size() - 1, 'a');
  ASSERT_EQ(ok.size(), 127u);
  aec->SetDataFilePath(ok.c_str());
  aec->SaveState("mic", "spk", false, true);
  EXPECT_TRUE(aec->LoadState("mic", "spk"));
  const std::string tooLong = ok + "b";
  aec->SetDataFilePath(tooLong.c_str());  // refused: the old path stays
  aec->SaveState("mic2", "spk", false, true);
  EXPECT_EQ(testsupport::ReadFile(ok).size(), 2 * AEC_DATA_RECORD_SIZE);
  struct stat st {};
  EXPECT_NE(stat(tooLong.c_str(), &st), 0);
}

TEST_F(CaecFixture, SavingRewritesItsPairAndAppendsANewOne) {
  UseDataFile();
  testsupport::WriteFile(DataFile(), std::string(AEC_DATA_RECORD_SIZE + 1, 'x'));
  aec->SaveState("mic", "spk", false, true);
  std::string file = testsupport::ReadFile(DataFile());
  ASSERT_EQ(file.size(), AEC_DATA_RECORD_SIZE);  // the unreadable file is replaced
  EXPECT_EQ(file.substr(0, 4), std::string("mic\0", 4));
  EXPECT_EQ(file.substr(256, 4), std::string("spk\0", 4));

  aec->SaveState("mic B", "spk", false, true);
  aec->CoreForTesting()->adaptiveFilter.clockScale = 1.5;
  aec->SaveState("mic", "spk", false, true);
  file = testsupport::ReadFile(DataFile());
  ASSERT_EQ(file.size(), 2 * AEC_DATA_RECORD_SIZE);
  EXPECT_EQ(file.substr(AEC_DATA_RECORD_SIZE, 6), std::string("mic B\0", 6));
  std::vector<uint8_t> first(file.begin(), file.begin() + AEC_DATA_RECORD_SIZE);
  CAEC reader(dir.path() + "/");
  int32_t target = 0;
  AecDataRecord_Decode(first.data(), reader.CoreForTesting(), &target);
  EXPECT_EQ(reader.CoreForTesting()->adaptiveFilter.clockScale, 1.5);  // rewritten in place

  // A pair differing only in a longer name is another pair.
  aec->SaveState("mic", "spk2", false, true);
  EXPECT_EQ(testsupport::ReadFile(DataFile()).size(), 3 * AEC_DATA_RECORD_SIZE);
  // Truncating keeps only the record saved now.
  aec->SaveState("mic", "spk", true, true);
  EXPECT_EQ(testsupport::ReadFile(DataFile()).size(), AEC_DATA_RECORD_SIZE);
}

TEST_F(CaecFixture, SaveReplacesTheFileWholeWithMode0600) {
  UseDataFile();
  aec->SaveState("mic", "spk", false, true);
  struct stat before {};
  ASSERT_EQ(stat(DataFile().c_str(), &before), 0);
  EXPECT_EQ(before.st_mode & 0777, 0600u);
  aec->SaveState("mic", "spk", false, true);
  struct stat after {};
  ASSERT_EQ(stat(DataFile().c_str(), &after), 0);
  // A new file renamed into place, never the old one written over: a crash mid-save
  // leaves the old one whole.
  EXPECT_NE(before.st_ino, after.st_ino);
}

TEST_F(CaecFixture, StoredTargetsOutsideOneToFourFramesLoadAsFour) {
  UseDataFile();
  struct Case {
    int32_t stored, loaded;
  };
  for (const Case c : {Case{500, 3840}, Case{5000, 3840}, Case{1920, 1920}, Case{-1, 3840}}) {
    aec->SaveState("mic", "spk", true, true);
    std::string file = testsupport::ReadFile(DataFile());
    ASSERT_EQ(file.size(), AEC_DATA_RECORD_SIZE);
    for (int i = 0; i < 4; ++i) file[AEC_DATA_RECORD_SIZE - 4 + i] = char(uint32_t(c.stored) >> (8 * i));
    testsupport::WriteFile(DataFile(), file);
    CAEC fresh(dir.path() + "/");
    fresh.SetDataFilePath(DataFile().c_str());
    ASSERT_TRUE(fresh.LoadState("mic", "spk"));
    EXPECT_EQ(fresh.DelayLineForTesting()->targetDelay, c.loaded) << c.stored;
  }
}

TEST_F(CaecFixture, LoadRefusesWhatItCannotMatch) {
  UseDataFile();
  EXPECT_FALSE(aec->LoadState("mic", "spk"));  // no file
  aec->SaveState("mic", "spk", false, true);
  const std::string longName(257, 'n');
  EXPECT_FALSE(aec->LoadState("mic", "other"));
  EXPECT_FALSE(aec->LoadState("mi", "spk"));
  EXPECT_FALSE(aec->LoadState("", "spk"));
  EXPECT_FALSE(aec->LoadState(longName.c_str(), "spk"));
  EXPECT_TRUE(aec->LoadState("mic", "spk"));
  // A record holding a value that is no number is refused and the core keeps its own.
  const std::string good = testsupport::ReadFile(DataFile());
  for (size_t offset : {size_t(512), size_t(391248 + 8), size_t(448896 + 4 * 960 * 2)}) {
    std::string bad = good;
    const char nan[4] = {0, 0, '\xc0', '\x7f'};
    bad.replace(offset, 4, nan, 4);
    testsupport::WriteFile(DataFile(), bad);
    aec->CoreForTesting()->adaptiveFilter.clockScale = 1.25;
    EXPECT_FALSE(aec->LoadState("mic", "spk")) << offset;
    EXPECT_EQ(aec->ClockScale(), 1.25);
  }
  // Counts and rates beyond what the core ever stores: a noise tracker that never
  // refreshes or diverges, a drift step that never adjusts.
  struct OutOfRange {
    size_t offset;
    uint32_t bits;
  };
  constexpr size_t kDriftAt = 512 + 345600 + 8 + 4;  // after the filters, scale and call count
  constexpr size_t kNoiseAlphasAt = 391248 + 3 * 960 * 4;
  for (const OutOfRange c : {OutOfRange{kDriftAt + 4, 0x4d000000u},       // step factor 2^27
                             OutOfRange{kDriftAt + 16, 1000000u},         // drift increments
                             OutOfRange{kNoiseAlphasAt, 0x40000000u},     // smoothing rate 2.0
                             OutOfRange{kNoiseAlphasAt + 8, 0xbf800000u}, // slow rate -1.0
                             OutOfRange{kNoiseAlphasAt + 12, 0x80000000u}}) {  // noise counter
    std::string bad = good;
    for (int i = 0; i < 4; ++i) bad[c.offset + size_t(i)] = char(c.bits >> (8 * i));
    testsupport::WriteFile(DataFile(), bad);
    aec->CoreForTesting()->adaptiveFilter.clockScale = 1.25;
    EXPECT_FALSE(aec->LoadState("mic", "spk")) << c.offset;
    EXPECT_EQ(aec->ClockScale(), 1.25);
  }
  testsupport::WriteFile(DataFile(), good);
  EXPECT_TRUE(aec->LoadState("mic", "spk"));
  testsupport::WriteFile(DataFile(), good + "x");
  EXPECT_FALSE(aec->LoadState("mic", "spk"));
}

TEST_F(CaecFixture, SaveLoadSaveGivesTheSameRecord) {
  // Converge on some echo first so that the record holds more than start values.
  const testsupport::Pcm far = testsupport::FarEndSpeech(4.0);
  ASSERT_FALSE(far.samples.empty());
  const testsupport::Pcm room = testsupport::RoomEcho(far, 40, -60, 7);
  for (size_t at = 0; at + AEC_FRAME <= far.samples.size(); at += AEC_FRAME) {
    aec->PutFarEnd(far.samples.data() + at);
    std::memcpy(mic.data(), room.samples.data() + at, AEC_FRAME_BYTES);
    aec->Process(frame);
  }
  UseDataFile();
  aec->SaveState("mic", "spk", false, true);
  const std::string saved = testsupport::ReadFile(DataFile());
  ASSERT_EQ(saved.size(), AEC_DATA_RECORD_SIZE);

  CAEC fresh(dir.path() + "/");
  fresh.SetDataFilePath(DataFile().c_str());
  ASSERT_TRUE(fresh.LoadState("mic", "spk"));
  EXPECT_EQ(fresh.ErleDb(), 0.0f);
  fresh.SetDataFilePath((dir / "again.dat").c_str());
  fresh.SaveState("mic", "spk", false, true);
  EXPECT_TRUE(testsupport::ReadFile(dir / "again.dat") == saved);
}

// Energy of mic over the cancelled copy (before residual suppression) over the frames.
double LinearErleDb(CAEC& aec, const testsupport::Pcm& far, const testsupport::Pcm& room, size_t frames) {
  std::vector<int16_t> mic(AEC_FRAME), out(AEC_FRAME), aux(AEC_FRAME);
  AECFrame frame{};
  frame.mic = mic.data();
  frame.micBytes = AEC_FRAME_BYTES;
  frame.out = out.data();
  frame.aux = aux.data();
  frame.secondPath = 1;
  double in = 1, left = 1;
  for (size_t f = 0; f < frames; ++f) {
    aec.PutFarEnd(far.samples.data() + f * AEC_FRAME);
    std::memcpy(mic.data(), room.samples.data() + f * AEC_FRAME, AEC_FRAME_BYTES);
    aec.Process(frame);
    if (f < 3) continue;  // the filter bank's delay
    for (int n = 0; n < AEC_FRAME; ++n) {
      const int16_t m = room.samples[(f - 3) * AEC_FRAME + n];
      in += double(m) * m;
      left += double(aux[n]) * aux[n];
    }
  }
  return 10 * std::log10(in / left);
}

TEST_F(CaecFixture, ARestoredPairCancelsFromItsFirstSecond) {
  const testsupport::Pcm far = testsupport::FarEndSpeech(6.0);
  ASSERT_FALSE(far.samples.empty());
  const testsupport::Pcm room = testsupport::RoomEcho(far, 40, -60, 11);
  UseDataFile();
  LinearErleDb(*aec, far, room, 250);
  aec->SaveState("mic", "spk", false, true);
  CAEC cold(dir.path() + "/");
  CAEC warm(dir.path() + "/");
  warm.SetDataFilePath(DataFile().c_str());
  ASSERT_TRUE(warm.LoadState("mic", "spk"));
  const double coldErle = LinearErleDb(cold, far, room, 50);
  const double warmErle = LinearErleDb(warm, far, room, 50);
  // A cold core holds its cancelled copy silent while it first adapts, so only the
  // restored one has a figure to show here: it cancels from its first frames on.
  std::printf("first second, cancelled copy: cold %.1f dB, restored %.1f dB\n", coldErle, warmErle);
  EXPECT_GT(warmErle, 15.0);
  EXPECT_LT(warmErle, 60.0);  // a copy that passes audio, not a silent one
}

// The linear filter alone (the residual post filter off in both, so the cancelled copy
// is what the filter leaves): restored, it removes the echo from the first second on,
// while a cold one is still learning the room. Echo paths longer than the line's four
// frames, which the filter can reach.
TEST_F(CaecFixture, ARestoredPairsFilterCancelsMoreInTheFirstSecondThanAColdOne) {
  const testsupport::Pcm far = testsupport::FarEndSpeech(6.0);
  ASSERT_FALSE(far.samples.empty());
  struct Room {
    int delayMs, noiseDbfs;
    unsigned seed;
  };
  for (const Room room : {Room{100, -60, 11}, Room{120, -50, 5}}) {
    const testsupport::Pcm echo = testsupport::RoomEcho(far, room.delayMs, room.noiseDbfs, room.seed);
    CAEC trained(dir.path() + "/");
    trained.SetDataFilePath(DataFile().c_str());
    LinearErleDb(trained, far, echo, 150);
    trained.SaveState("mic", "spk", true, true);
    CAEC cold(dir.path() + "/");
    CAEC warm(dir.path() + "/");
    warm.SetDataFilePath(DataFile().c_str());
    ASSERT_TRUE(warm.LoadState("mic", "spk"));
    for (CAEC* each : {&cold, &warm}) each->CoreForTesting()->enableFlags[3] = 0;
    const double coldErle = LinearErleDb(cold, far, echo, 50);
    const double warmErle = LinearErleDb(warm, far, echo, 50);
    std::printf("%d ms room, first second, linear filter: cold %.1f dB, restored %.1f dB\n", room.delayMs, coldErle,
                warmErle);
    EXPECT_GT(warmErle, coldErle + 3.0) << room.delayMs;
  }
}

TEST_F(CaecFixture, StatsComeFromTheCore) {
  AecStats stats{99, 9.0, 3.0f, 4.0f};
  EXPECT_EQ(aec->GetStats(&stats), 1);
  EXPECT_EQ(stats.convergeCount, 0);
  EXPECT_EQ(stats.scale, 1.0);
  const AecStats set{42, 1.0003, 0, 0};
  EXPECT_EQ(aec->SetStats(&set), 1);
  EXPECT_EQ(aec->SetStats(nullptr), 0);
  EXPECT_EQ(aec->GetStats(&stats), 1);
  EXPECT_EQ(stats.convergeCount, 42);
  EXPECT_EQ(stats.scale, 1.0003);
  EXPECT_EQ(aec->GetStats(nullptr), 0);
  aec->CoreForTesting()->outputAgc.gain = 3.0f;
  EXPECT_EQ(aec->GetGain(), 3.0f);
  EXPECT_EQ(aec->ResetGain(), 1);
  EXPECT_EQ(aec->GetGain(), 1.0f);
  EXPECT_EQ(aec->ResetFrameCount(), 1);
}

std::chrono::steady_clock::time_point g_caecNow;
std::chrono::steady_clock::time_point CaecTestClock() { return g_caecNow; }

TEST_F(CaecFixture, ProcessAllocatesNothingAfterWarmUp) {
  const testsupport::Pcm far = testsupport::FarEndSpeech(3.0);
  ASSERT_FALSE(far.samples.empty());
  // Every frame a second later, so that every frame looks for the marker.
  g_caecNow = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
  aec->SetClockForTesting(CaecTestClock);
  const size_t frames = far.samples.size() / AEC_FRAME;
  for (size_t f = 0; f < frames; ++f) {
    const int16_t* at = far.samples.data() + f * AEC_FRAME;
    g_caecNow += std::chrono::seconds(1);
    testsupport::AllocationCount count;
    aec->PutFarEnd(at);
    std::memcpy(mic.data(), at, AEC_FRAME_BYTES);
    aec->Process(frame);
    if (f >= 2) {
      ASSERT_EQ(count.Made(), 0u) << f;
    }
  }
}

// A frame that meets a control call goes out as it came in, without waiting for it, but
// its 20 ms still pass at both ends: the delay the line holds afterwards is the one it
// held before.
TEST_F(CaecFixture, FramesThatFindTheInstanceBusyKeepTheDelayHeld) {
  const testsupport::Pcm far = testsupport::FarEndSpeech(2.0);
  ASSERT_GE(far.samples.size(), 60u * AEC_FRAME);
  for (const int busy : {1, 3, AEC_FAR_QUEUE_FRAMES - 1}) {
    CAEC fresh(dir.path() + "/");
    size_t f = 0;
    auto step = [&] {
      fresh.PutFarEnd(far.samples.data() + f * AEC_FRAME);
      std::memcpy(mic.data(), far.samples.data() + f * AEC_FRAME, AEC_FRAME_BYTES);
      ++f;
      return fresh.Process(frame);
    };
    for (int i = 0; i < 10; ++i) step();
    const int32_t before = fresh.DelayLineFill();
    {
      // A control thread holds the instance; it lets go once the frames are through, or
      // after 5 s should a frame wait for it.
      std::promise<void> held, done;
      std::thread control([&] {
        auto hold = fresh.HoldForTesting();
        held.set_value();
        done.get_future().wait_for(std::chrono::seconds(5));
      });
      held.get_future().wait();
      for (int i = 0; i < busy; ++i) {
        EXPECT_EQ(step(), 0);
        EXPECT_EQ(out, mic);
      }
      done.set_value();
      control.join();
    }
    EXPECT_EQ(fresh.PassedThroughFrames(), uint64_t(busy));
    for (int i = 0; i < 2; ++i) step();
    EXPECT_NEAR(fresh.DelayLineFill(), before, 8) << busy;  // the clock scale may move it a little
    EXPECT_EQ(fresh.FarEndCounts().read, f) << busy;
  }
}

TEST_F(CaecFixture, DumpsFollowTheMarkerLookedUpOnceASecond) {
  g_caecNow = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
  aec->SetClockForTesting(CaecTestClock);
  aec->Process(frame);  // looks now: no marker
  testsupport::WriteFile(dir / "audio.debug", "");
  for (int i = 0; i < 5; ++i) aec->Process(frame);
  struct stat st {};
  EXPECT_NE(stat((dir / "Mic.pcm").c_str(), &st), 0);  // not looked up again within the second
  g_caecNow += std::chrono::milliseconds(1001);
  aec->Process(frame);  // opens the dumps
  for (int i = 0; i < 3; ++i) aec->Process(frame);
  aec.reset();  // closes the dumps
  for (const char* name : {"Mic.pcm", "Ref.pcm", "Out.pcm"}) {
    ASSERT_EQ(stat((dir / name).c_str(), &st), 0) << name;
    EXPECT_EQ(st.st_mode & 0777, 0600u) << name;
  }
  // Frames after the opening are written; Out.pcm opens after the core ran on that frame.
  EXPECT_EQ(testsupport::ReadFile(dir / "Mic.pcm").size(), 3u * AEC_FRAME_BYTES);
  EXPECT_EQ(testsupport::ReadFile(dir / "Out.pcm").size(), 3u * AEC_FRAME_BYTES);
}

}  // namespace
