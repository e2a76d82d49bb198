/*
 * Checks how CAudioGroup adds, mixes, limits, selects and decodes its sources, using raw 48 kHz
 * PCM and Opus packets. Group wraps the object under test; Selective adds encoded sources with
 * chosen levels, and StreamsDueTogether hands the same packet to many sources at once. A frozen
 * clock replaces real time, so the usual round is to write data, advance 10 ms and pull one block
 * of the mix. Playback begins only after a start delay, so tests either queue data beforehand or
 * look for where the sound begins.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "Sonvix/waudiofilter/AudioGroup.h"
#include "tests/support/AudioFixtures.h"
#include "tests/support/TempDir.h"
#include "tests/waudiofilter/ReceiveTestSupport.h"

namespace {

using receivetest::FrozenClock;

// 10 ms at 48000 Hz is 480 samples, or 960 bytes of 16-bit mono.
constexpr uint32_t k10MsSamples = 480;

WAVEFORMATEX Pcm48k() {
  WAVEFORMATEX format;
  audio_filter::MakePcmFormat(&format, 48000, 1);
  return format;
}

struct Group {
  Group() { EXPECT_TRUE(group.Create(Pcm48k())); }
  uint32_t AddRaw() {
    const WAVEFORMATEX format = Pcm48k();
    return group.AddSource(audio_filter::AUDIO_SOURCE_RAW, &format, 0);
  }
  void WriteRaw(uint32_t id, const std::vector<int16_t>& pcm) {
    EXPECT_TRUE(group.WriteSourceData(id, reinterpret_cast<const uint8_t*>(pcm.data()), uint32_t(pcm.size() * 2)));
  }
  std::vector<int16_t> Mix(bool selective, uint32_t samples = k10MsSamples) {
    std::vector<int16_t> out(samples);
    // The full byte count is expected back even before a source has started to play; the block is
    // then silence.
    EXPECT_EQ(group.Mix(selective, reinterpret_cast<uint8_t*>(out.data()), samples * 2), samples * 2);
    return out;
  }
  audio_filter::CAudioGroup group;
};

std::vector<int16_t> Constant(int16_t value, uint32_t samples = k10MsSamples) {
  return std::vector<int16_t>(samples, value);
}

// Ids start at 1, which leaves 0 free to mean that a source was refused.
TEST(AudioGroup, IdsCountUpSkipNothingRemovedAndRefuseWhatCannotBeMade) {
  Group g;
  EXPECT_EQ(g.group.AddSource(audio_filter::AUDIO_SOURCE_ENCODED, nullptr, 0), 1u);
  EXPECT_EQ(g.group.AddSource(audio_filter::AUDIO_SOURCE_ENCODED, nullptr, 0), 2u);
  EXPECT_EQ(g.AddRaw(), 3u);
  EXPECT_TRUE(g.group.RemoveSource(2));
  EXPECT_FALSE(g.group.RemoveSource(2));
  // Id 2 was just removed, yet the next source gets 4: ids are not handed out twice.
  EXPECT_EQ(g.group.AddSource(audio_filter::AUDIO_SOURCE_ENCODED, nullptr, 0), 4u);
  EXPECT_EQ(g.group.AddSource(audio_filter::AUDIO_SOURCE_RAW, nullptr, 0), 0u) << "kind 2 without a format";
  EXPECT_EQ(g.group.AddSource(3, nullptr, 0), 0u);
  struct Refused {
    const char* name;
    uint16_t tag, channels, bits;
    uint32_t rate;
  };
  // Each row departs from valid 16-bit mono PCM at 48 kHz in one field, so the name tells which
  // check refused it.
  for (const Refused& r : {Refused{"8-bit", 1, 1, 8, 48000}, Refused{"no channels", 1, 0, 16, 48000},
                           Refused{"three channels", 1, 3, 16, 48000}, Refused{"rate 0", 1, 1, 16, 0},
                           Refused{"not PCM", 3, 1, 16, 48000}}) {
    WAVEFORMATEX format{r.tag, r.channels, r.rate, 0, 0, r.bits, 0};
    EXPECT_EQ(g.group.AddSource(audio_filter::AUDIO_SOURCE_RAW, &format, 0), 0u) << r.name;
  }
  // 0x80004005 is the general failure code E_FAIL. Source 3 is raw, source 1 encoded, and 99 was
  // never added.
  EXPECT_EQ(g.group.StartSourceStatistic(3), int32_t(0x80004005)) << "raw sources keep no statistics";
  EXPECT_EQ(g.group.StartSourceStatistic(1), 0);
  EXPECT_EQ(g.group.StartSourceStatistic(99), int32_t(0x80004005));
  WAVEFORMATEX eightBit = Pcm48k();
  eightBit.wBitsPerSample = 8;
  audio_filter::CAudioGroup closed;
  // A group whose Create failed must go on refusing sources, even of a kind that needs no format.
  EXPECT_FALSE(closed.Create(eightBit));
  EXPECT_EQ(closed.AddSource(audio_filter::AUDIO_SOURCE_ENCODED, nullptr, 0), 0u) << "not opened";
}

TEST(AudioGroup, VolumeAboveUnitySaturates) {
  FrozenClock clock;
  Group g;
  const uint32_t id = g.AddRaw();
  // Unity is 80, as the second half shows: volume 40 turns 20000 into 10000. At 160 the samples
  // double to 40000 and -40000, which must stop at 32767 and -32768 instead of wrapping.
  g.group.SetSourceVolume(id, 160);
  EXPECT_EQ(g.group.GetSourceVolume(id), 160u);
  std::vector<int16_t> pcm(k10MsSamples);
  for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = int16_t(i % 2 ? 20000 : -20000);
  // Queues 120 ms before the first pull, enough to get past the start delay and to feed both
  // mixes.
  for (int i = 0; i < 12; ++i) {
    g.WriteRaw(id, pcm);
    FrozenClock::Advance(10);
  }
  const std::vector<int16_t> out = g.Mix(false);
  for (size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], i % 2 ? 32767 : -32768) << i;
  g.group.SetSourceVolume(id, 40);
  const std::vector<int16_t> half = g.Mix(false);
  // Odd positions hold the positive samples, and the even block length keeps that pattern from one
  // mix to the next.
  EXPECT_EQ(half[1], 10000);
}

TEST(AudioGroup, PlainMixOfTwoQuietRecordingsEqualsSox) {
  FrozenClock clock;
  testsupport::TempDir dir;
  // Two seconds of each text: the alignment against sox's sum searches every lag over
  // the whole recording, and longer speech mixes nothing new.
  const std::string a = testsupport::SoxConvertWav(testsupport::SpeechWav(0, 48000, 1), 48000, 1, "vol 0.06 trim 0 2");
  const std::string b = testsupport::SoxConvertWav(testsupport::SpeechWav(1, 48000, 1), 48000, 1, "vol 0.06 trim 0 2");
  ASSERT_FALSE(a.empty());
  ASSERT_FALSE(b.empty());
  // -D turns dither off and -v 1 keeps sox from scaling its inputs down, so the file holds the
  // bare sum.
  ASSERT_EQ(testsupport::Shell("sox -D -m -v 1 '" + a + "' -v 1 '" + b + "' '" + (dir / "sum.wav") + "'"), 0);
  testsupport::Pcm pa, pb, sum;
  ASSERT_TRUE(testsupport::ReadWav(a, &pa));
  ASSERT_TRUE(testsupport::ReadWav(b, &pb));
  ASSERT_TRUE(testsupport::ReadWav(dir / "sum.wav", &sum));
  EXPECT_LT(testsupport::LevelDbfs(pa.samples), -18.0);
  EXPECT_LT(testsupport::LevelDbfs(pb.samples), -18.0);

  Group g;
  const uint32_t ia = g.AddRaw();
  const uint32_t ib = g.AddRaw();
  // 40 extra blocks, 400 ms, leave room for the start delay, so the end of the recordings still
  // comes out. Resizing pads both with silence to the same length.
  const size_t blocks = std::max(pa.samples.size(), pb.samples.size()) / k10MsSamples + 40;
  pa.samples.resize(blocks * k10MsSamples);
  pb.samples.resize(blocks * k10MsSamples);
  std::vector<int16_t> mixed;
  for (size_t k = 0; k < blocks; ++k) {
    const auto at = long(k * k10MsSamples);
    g.WriteRaw(ia, std::vector<int16_t>(pa.samples.begin() + at, pa.samples.begin() + at + k10MsSamples));
    g.WriteRaw(ib, std::vector<int16_t>(pb.samples.begin() + at, pb.samples.begin() + at + k10MsSamples));
    FrozenClock::Advance(10);
    const std::vector<int16_t> out = g.Mix(false);
    mixed.insert(mixed.end(), out.begin(), out.end());
  }
  // Playback starts after the start delay: whole blocks of silence in front.
  const int lag = testsupport::BestLag(sum.samples, mixed, 4800);
  ASSERT_GT(lag, 0);
  // Playback starts on a pull, so the silence in front must be a whole number of 480-sample
  // blocks.
  ASSERT_EQ(lag % int(k10MsSamples), 0);
  const size_t lead = size_t(lag);
  size_t compared = 0;
  for (size_t i = 0; i < sum.samples.size() && lead + i < mixed.size(); ++i, ++compared)
    ASSERT_LE(std::abs(int(mixed[lead + i]) - int(sum.samples[i])), 1) << "sample " << i;
  // Guards against passing on a short overlap: more than nine tenths of the sox sum must have been
  // compared.
  EXPECT_GT(compared, sum.samples.size() * 9 / 10);
}

TEST(AudioGroup, FullScaleSourcesInPhaseAreLimitedWithoutWrapAndTheGainRecovers) {
  FrozenClock clock;
  Group g;
  const uint32_t ia = g.AddRaw();
  const uint32_t ib = g.AddRaw();
  // Both sources play this same tone, so their sum reaches about twice full scale and the gain has
  // to drop. The tone 20 dB lower that follows fits without limiting and lets the gain come back.
  const testsupport::Pcm loud = testsupport::Tone(48000, 1000, 0.0, 0.2);
  const testsupport::Pcm quiet = testsupport::Tone(48000, 1000, -20.0, 0.3);
  std::vector<int16_t> input = loud.samples;
  input.insert(input.end(), quiet.samples.begin(), quiet.samples.end());
  input.resize(input.size() / k10MsSamples * k10MsSamples);
  std::vector<int16_t> mixed;
  for (size_t at = 0; at < input.size(); at += k10MsSamples) {
    const std::vector<int16_t> block(input.begin() + long(at), input.begin() + long(at + k10MsSamples));
    g.WriteRaw(ia, block);
    g.WriteRaw(ib, block);
    FrozenClock::Advance(10);
    const std::vector<int16_t> out = g.Mix(false);
    mixed.insert(mixed.end(), out.begin(), out.end());
  }
  size_t lead = 0;
  while (lead < mixed.size() && mixed[lead] == 0) ++lead;
  // The tone itself can begin with a zero sample, so the first non-zero one may lie just inside
  // the block. Rounding down to the block start lines the output up with the input: 4801 becomes
  // 4800.
  lead -= lead % k10MsSamples;
  int peak = 0;
  for (size_t i = lead; i < mixed.size(); ++i) {
    const int sum = 2 * int(input[i - lead]);
    ASSERT_LE(std::abs(int(mixed[i])), 32767);
    // A wrapped sum changes sign, as 40000 would turn into -25536, so matching signs rule wrapping
    // out. A zero sum has no sign to compare.
    if (sum != 0) {
      ASSERT_EQ(mixed[i] > 0, sum > 0) << "no wrap at " << i - lead;
    }
    peak = std::max(peak, std::abs(int(mixed[i])));
  }
  // The limiter must use the full range: a peak below 32767 would mean it turned the loud part
  // down too far.
  EXPECT_EQ(peak, 32767);
  // The last 10 ms of the quiet part come out at the sum again.
  double out = 0, in = 0;
  for (size_t i = mixed.size() - k10MsSamples; i < mixed.size(); ++i) {
    out += std::abs(mixed[i]);
    in += 2.0 * std::abs(input[i - lead]);
  }
  // Compares the output with the unlimited sum; above 0.99 the gain is back within one percent of
  // unity.
  EXPECT_GT(out / in, 0.99);
}

struct Selective : Group {
  // Encoded sources whose header levels are the given ones, each ready to play.
  std::vector<uint32_t> AddLevels(const std::vector<int>& levels) {
    std::vector<uint32_t> ids;
    for (int level : levels) {
      ids.push_back(group.AddSource(audio_filter::AUDIO_SOURCE_ENCODED, nullptr, 0));
      // Six 20 ms packets queue 120 ms of sound, so a source can be chosen at the very first mix.
      WriteLevel(ids.back(), level, 6);
    }
    return ids;
  }
  void WriteLevel(uint32_t id, int level, int count) {
    for (int i = 0; i < count; ++i) {
      const std::vector<uint8_t> packet = receivetest::OpusPacket(20, 0, level);
      group.WriteSourceData(id, packet.data(), uint32_t(packet.size()));
    }
  }
  // Answers in the order of the ids given, so the result can be compared with a plain list.
  std::vector<bool> Active(const std::vector<uint32_t>& ids) {
    std::vector<bool> active;
    for (uint32_t id : ids) active.push_back(group.SourceIsActive(id));
    return active;
  }
};

TEST(AudioGroup, SelectiveMixTakesTheThreeLoudestAndHoldsAQuietOneForEightyReads) {
  FrozenClock clock;
  Selective g;
  const std::vector<uint32_t> ids = g.AddLevels({50, 60, 70, 80, 90});
  g.Mix(true);
  // A higher number is a louder source: 70, 80 and 90 are taken, 50 and 60 left out.
  EXPECT_EQ(g.Active(ids), (std::vector<bool>{false, false, true, true, true}));
  // The loudest source falls to level 10, below all the others, but must keep its place for a
  // while.
  g.WriteLevel(ids[4], 10, 2);
  // The clock is not advanced in this test, so the hold is counted in calls to Mix and not in
  // elapsed time. Reads 1 to 79 keep the source and the 80th drops it.
  for (int read = 1; read < 80; ++read) {
    g.Mix(true);
    ASSERT_TRUE(g.group.SourceIsActive(ids[4])) << "quiet read " << read;
  }
  g.Mix(true);
  EXPECT_FALSE(g.group.SourceIsActive(ids[4])) << "out at the 80th quiet read";
  EXPECT_TRUE(g.group.SourceIsActive(ids[1])) << "60 took its place";
}

TEST(AudioGroup, ForceMixSourceIsAlwaysMixedAndOnlyOneHoldsTheMark) {
  FrozenClock clock;
  Selective g;
  const std::vector<uint32_t> ids = g.AddLevels({0, 60, 70, 80, 90});
  g.group.SetSourceForceMix(ids[0], true);
  g.Mix(true);
  // The marked source uses up one of the three places: level 0 gets in, and only 80 and 90 join
  // it, leaving 70 out.
  EXPECT_EQ(g.Active(ids), (std::vector<bool>{true, false, false, true, true}));
  g.group.SetSourceForceMix(ids[1], true);
  // Source 0 loses the mark when source 1 receives it, but may linger as a quiet source; 81 reads
  // take it past the hold of 80.
  for (int i = 0; i < 81; ++i) g.Mix(true);
  EXPECT_EQ(g.Active(ids), (std::vector<bool>{false, true, false, true, true}));
}

TEST(AudioGroup, SelectiveMixOfTwoSourcesMixesBothWhateverTheirLevels) {
  FrozenClock clock;
  Group g;
  const uint32_t ia = g.AddRaw();
  const uint32_t ib = g.AddRaw();
  for (int i = 0; i < 12; ++i) {
    g.WriteRaw(ia, Constant(100));
    g.WriteRaw(ib, Constant(200));
    FrozenClock::Advance(10);
  }
  // Pulls 40 ms in a single call, so that the fade-in has almost run its course by the last
  // sample.
  const std::vector<int16_t> out = g.Mix(true, 4 * k10MsSamples);
  EXPECT_EQ(out.front(), 0) << "the selective gain starts at 1 and fades in";
  // The full sum is 100 + 200 = 300. Either source alone would give 200 at most, so reaching 295
  // proves that both are in.
  EXPECT_GE(out.back(), 295);
  EXPECT_LE(out.back(), 300);
}

// Encoded streams whose packets arrive together, as one sender's relayed copies do.
struct StreamsDueTogether {
  // A packet lasts several pulls, for example four pulls for 40 ms, and new ones are due only when
  // the pull number divides evenly by that count.
  StreamsDueTogether(uint32_t sources, uint32_t ms) : pullsPerPacket(int(ms / 10)), packetMs(ms) {
    for (uint32_t i = 0; i < sources; ++i)
      ids.push_back(g.group.AddSource(audio_filter::AUDIO_SOURCE_ENCODED, nullptr, i + 1));
  }
  // The packets due, then 10 ms later one pull of the mix.
  std::vector<int16_t> Pull(int pull, bool selective) {
    if (pull % pullsPerPacket == 0) {
      // The second argument is the time since the first pull in milliseconds, so successive
      // packets continue one another: with 40 ms packets it runs 0, 40, 80.
      const std::vector<uint8_t> packet = receivetest::OpusPacket(packetMs, uint32_t(pull) * 10, 60);
      for (uint32_t id : ids) EXPECT_TRUE(g.group.WriteSourceData(id, packet.data(), uint32_t(packet.size())));
    }
    FrozenClock::Advance(10);
    return g.Mix(selective);
  }
  const int pullsPerPacket;
  const uint32_t packetMs;
  Group g;
  std::vector<uint32_t> ids;
};

}  // namespace

// 50 streams whose packets arrive together, as one sender's relayed copies do: the
// blocks due in the same pull are spread over the pulls around it, and every block is
// still decoded once.
TEST(AudioGroup, BlocksOfStreamsDueTogetherAreDecodedOverSeveralPulls) {
  struct Case {
    const char* name;
    uint32_t packetMs;
    bool selective;
  };
  const Case cases[] = {
      {"40 ms packets, plain", 40, false},
      {"40 ms packets, selective", 40, true},
      {"20 ms packets, plain", 20, false},
  };
  constexpr uint32_t kSources = 50;
  // The first second is left out of the figures, because all the sources start together there.
  constexpr int kWarmPulls = 100;
  constexpr int kPulls = 400;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FrozenClock clock;
    StreamsDueTogether streams(kSources, c.packetMs);
    uint32_t maxFills = 0;
    uint32_t totalFills = 0;
    bool heard = false;
    for (int pull = 0; pull < kWarmPulls + kPulls; ++pull) {
      const std::vector<int16_t> out = streams.Pull(pull, c.selective);
      if (pull < kWarmPulls) continue;
      heard = heard || std::any_of(out.begin(), out.end(), [](int16_t s) { return s != 0; });
      // The count covers only the latest mix, so it has to be read after every pull.
      maxFills = std::max(maxFills, streams.g.group.FillsInLastMix());
      totalFills += streams.g.group.FillsInLastMix();
    }
    EXPECT_TRUE(heard);
    // One 20 ms block per source every second pull: 25 a pull when spread, not 50 at once.
    EXPECT_LE(maxFills, kSources / 2 + 1);
    // 50 sources over 400 pulls need 50 * 400 / 2 = 10000 blocks. The margin of 50 allows each
    // source one block falling on the other side of the window's edges.
    EXPECT_NEAR(double(totalFills), double(kSources * kPulls / 2), double(kSources));
  }
}

// A stream mixed beside 49 muted ones that fall due with it, so that it is decoded ahead
// on some pulls: every sample is heard once, in order, from its start on. (A plain mix:
// the selective one leaves so quiet a stream out.)
TEST(AudioGroup, AStreamDecodedAheadPlaysEverySampleOnceInOrder) {
  constexpr uint32_t kBlock = 2 * k10MsSamples;
  constexpr int kPulls = 300;
  // Rises by 7 per sample from -1000 and starts over after passing 999. The first value is not
  // zero, so the first non-zero output sample marks the start of the stream.
  const auto ramp = [](uint32_t n) { return int16_t(int32_t(n * 7 % 2000) - 1000); };
  FrozenClock clock;
  Group g;
  std::vector<uint32_t> ids;
  for (int i = 0; i < 50; ++i) ids.push_back(g.AddRaw());
  // At volume 0 the other 49 sources add nothing to the sum but still compete for decoding, so
  // what is heard is the first stream alone.
  for (size_t i = 1; i < ids.size(); ++i) g.group.SetSourceVolume(ids[i], 0);
  uint32_t written = 0;
  uint32_t maxFills = 0;
  std::vector<int16_t> heard;
  for (int pull = 0; pull < kPulls; ++pull) {
    if (pull % 2 == 0) {
      std::vector<int16_t> block(kBlock);
      // The counter runs on from block to block, so the ramp has no seam that could be taken for a
      // lost sample.
      for (int16_t& s : block) s = ramp(written++);
      for (uint32_t id : ids) g.WriteRaw(id, block);
    }
    FrozenClock::Advance(10);
    const std::vector<int16_t> out = g.Mix(false);
    heard.insert(heard.end(), out.begin(), out.end());
    // Past the start, when every source begins at once.
    if (pull >= 100) maxFills = std::max(maxFills, g.group.FillsInLastMix());
  }
  EXPECT_LE(maxFills, 26u) << "the group spread its fills";
  const auto first = std::find_if(heard.begin(), heard.end(), [](int16_t s) { return s != 0; });
  ASSERT_NE(first, heard.end());
  const size_t start = size_t(first - heard.begin());
  // At least half of the 300 pulls must carry sound, or the comparison below would prove little.
  EXPECT_GT(heard.size() - start, size_t(kPulls / 2) * k10MsSamples);
  size_t differing = 0;
  // The mix's gain may take a step off a sample; a sample lost, repeated or moved is 7 off.
  for (size_t i = start; i < heard.size(); ++i) differing += std::abs(heard[i] - ramp(uint32_t(i - start))) > 3;
  EXPECT_EQ(differing, 0u);
}

// The same streams due together: which source is decoded ahead turns over the pulls, so
// over many pulls each takes about the same number of fills ahead, not the lowest ids
// every time.
TEST(AudioGroup, FillsAheadAreSharedEvenlyAmongTheSources) {
  struct Case {
    const char* name;
    uint32_t sources;
    uint32_t packetMs;
    bool selective;
  };
  const Case cases[] = {
      {"50 sources, 40 ms packets, plain", 50, 40, false},
      {"50 sources, 20 ms packets, selective", 50, 20, true},
      {"7 sources, 60 ms packets, plain", 7, 60, false},
  };
  // 1200 pulls are 12 seconds, long enough for the turns to even out among the sources.
  constexpr int kWarmPulls = 100;
  constexpr int kPulls = 1200;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FrozenClock clock;
    StreamsDueTogether streams(c.sources, c.packetMs);
    audio_filter::CAudioGroup& group = streams.g.group;
    std::vector<uint32_t> before(c.sources);
    for (int pull = 0; pull < kWarmPulls + kPulls; ++pull) {
      // The counters run from the creation of each source, so their values at the end of the
      // warm-up are kept and subtracted later.
      if (pull == kWarmPulls)
        for (uint32_t i = 0; i < c.sources; ++i) before[i] = group.FindSourceForTest(streams.ids[i])->FilledAheadCount();
      streams.Pull(pull, c.selective);
    }
    uint32_t total = 0, least = UINT32_MAX, most = 0;
    for (uint32_t i = 0; i < c.sources; ++i) {
      const uint32_t ahead = group.FindSourceForTest(streams.ids[i])->FilledAheadCount() - before[i];
      total += ahead;
      least = std::min(least, ahead);
      most = std::max(most, ahead);
    }
    const double mean = double(total) / double(c.sources);
    // With hardly any fills ahead, the shares below would say nothing about fairness.
    ASSERT_GT(mean, 10.0) << "the group filled ahead at all";
    // Each source must stay within a fifth of the mean: with a mean of 20, between 16 and 24
    // fills.
    EXPECT_GE(double(least), 0.8 * mean);
    EXPECT_LE(double(most), 1.2 * mean);
  }
}
