/*
 * Tests the path from one PCM format to another: the resampler, the mono/stereo converter, the
 * class that joins them, and the format helpers. Conversion quality is measured against sox, while
 * lengths, refusals and buffered output are checked with exact numbers. Calls that take a byte
 * count by pointer read it as the capacity of the destination and set it to the bytes written on
 * success. A replacement swr_convert reads a global error code, so a test that sets the code must
 * clear it before any other conversion runs.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Sonvix/waudiofilter/AudioReChannel.h"
#include "Sonvix/waudiofilter/AudioResample.h"
#include "Sonvix/waudiofilter/AudioWaveFormatTrans.h"
#include "Sonvix/waudiofilter/PcmFormat.h"
#include "tests/support/AudioFixtures.h"

extern "C" {
struct SwrContext;
}

namespace {

// When set, swr_convert reports this error instead of converting.
int g_swrError = 0;

}  // namespace

// Stands in front of the library's swr_convert (the program's definition wins) so a
// test can make the library fail; otherwise it forwards to the library.
extern "C" int swr_convert(SwrContext* context, uint8_t** out, int outCount, const uint8_t** in, int inCount) {
  // The error returns before the library is touched, so neither the context nor the output
  // changes.
  if (g_swrError) return g_swrError;
  using Convert = int (*)(SwrContext*, uint8_t**, int, const uint8_t**, int);
  // RTLD_NEXT searches the objects loaded after this one; a plain lookup of the name could find
  // this function again and recurse without end. The static keeps the lookup to the first call
  // that forwards.
  static const auto real = reinterpret_cast<Convert>(dlsym(RTLD_NEXT, "swr_convert"));
  return real(context, out, outCount, in, inCount);
}

namespace {

using audio_filter::AudioWaveFormatTrans;

WAVEFORMATEX Pcm(uint32_t rate, uint16_t channels) {
  WAVEFORMATEX format{};
  audio_filter::MakePcmFormat(&format, rate, channels);
  return format;
}

// Runs the whole recording through the converter in 20 ms blocks, as the engine does.
testsupport::Pcm ConvertInBlocks(const testsupport::Pcm& input, int rate, int channels) {
  // One converter serves the whole recording, because the resampler carries samples from one block
  // into the next. A new one per block would put its start-up silence into every block.
  AudioWaveFormatTrans trans;
  const WAVEFORMATEX source = Pcm(uint32_t(input.rate), uint16_t(input.channels));
  // EXPECT is used here because gtest's ASSERT macros return without a value, which a function
  // returning Pcm cannot do.
  EXPECT_TRUE(trans.Init(source, Pcm(uint32_t(rate), uint16_t(channels))));
  const uint32_t block = audio_filter::PcmBytesForMs(source, 20);
  testsupport::Pcm output{rate, channels, {}};
  std::vector<uint8_t> out(trans.GetOutputLen(block));
  // Only whole blocks are converted; a tail shorter than 20 ms is left out, and the length check
  // in the sox comparison counts on that.
  for (uint32_t at = 0; at + block <= input.ByteCount(); at += block) {
    // The count goes in as capacity and comes back as bytes written, so it has to be set again for
    // each block.
    uint32_t written = uint32_t(out.size());
    EXPECT_TRUE(trans.Trans(input.Bytes() + at, block, out.data(), &written));
    const size_t before = output.samples.size();
    output.samples.resize(before + written / 2);
    std::memcpy(output.samples.data() + before, out.data(), written);
  }
  return output;
}

TEST(AudioWaveFormatTrans, MatchesSoxOnSpeechAndSweep) {
  struct Case {
    int fromRate, fromChannels, toRate, toChannels;
    uint32_t blockBytes, outBytes;  // one 20 ms block in and out
  };
  // The byte counts are rate / 50 * channels * 2: 44100 Hz stereo gives 882 * 4 = 3528, and 32000
  // Hz stereo gives 640 * 4 = 2560.
  const Case cases[] = {
      {48000, 1, 16000, 1, 1920, 640},
      {16000, 1, 48000, 1, 640, 1920},
      {44100, 2, 48000, 1, 3528, 1920},
      {48000, 1, 32000, 2, 1920, 2560},
  };
  for (const Case& c : cases) {
    // The sweep ends at 45% of the lower rate, below its Nyquist limit: from 48000 to 16000 it
    // stops at 7200 Hz, under 8000. Higher tones would compare how the two resamplers cut off, not
    // how they convert.
    const std::string inputs[] = {
        testsupport::SpeechWav(0, c.fromRate, c.fromChannels),
        testsupport::SoxSynthWav("3 sine 100-" + std::to_string(std::min(c.fromRate, c.toRate) * 45 / 100) + " vol -6dB",
                                 c.fromRate, c.fromChannels),
    };
    for (const std::string& input : inputs) {
      SCOPED_TRACE(input + " -> " + std::to_string(c.toRate) + " x" + std::to_string(c.toChannels));
      ASSERT_FALSE(input.empty()) << "espeak-ng or sox failed";
      testsupport::Pcm source, reference;
      ASSERT_TRUE(testsupport::ReadWav(input, &source));
      ASSERT_TRUE(testsupport::ReadWav(testsupport::SoxConvertWav(input, c.toRate, c.toChannels), &reference));

      // This instance only answers the length questions; ConvertInBlocks sets up its own.
      AudioWaveFormatTrans trans;
      ASSERT_TRUE(trans.Init(Pcm(uint32_t(c.fromRate), uint16_t(c.fromChannels)), Pcm(uint32_t(c.toRate), uint16_t(c.toChannels))));
      EXPECT_EQ(trans.GetOutputLen(c.blockBytes), c.outBytes);
      EXPECT_EQ(trans.GetInputLen(c.outBytes), c.blockBytes);

      const testsupport::Pcm ours = ConvertInBlocks(source, c.toRate, c.toChannels);
      EXPECT_EQ(ours.ByteCount(), source.ByteCount() / c.blockBytes * c.outBytes);
      for (int channel = 0; channel < c.toChannels; ++channel) {
        int lag = 0;
        // The two resamplers need not delay the signal equally, so the channels are aligned before
        // they are compared. 30 dB means that the difference holds at most a thousandth of the
        // signal's power.
        const double snr = testsupport::AlignedSnrDb(testsupport::Channel(reference, channel),
                                                     testsupport::Channel(ours, channel), 512, &lag);
        EXPECT_GE(snr, 30.0) << "channel " << channel << ", lag " << lag;
      }
    }
  }
}

TEST(CAudioResample, ShortfallOfTheLibraryBecomesLeadingSilence) {
  libresample::CAudioResample resample;
  ASSERT_TRUE(resample.Init(48000, 16000));
  // 1100 Hz: whole cycles per block, and no zero crossing at the filter's delay.
  const testsupport::Pcm tone = testsupport::Tone(48000, 1100, -6, 0.02);
  // The 0xAB fill proves that the leading zeros counted below were written by Resample and were
  // not there before.
  std::vector<uint8_t> out(640, 0xAB);
  ASSERT_EQ(resample.Resample(tone.Bytes(), 1920, out.data(), int(out.size())), 640);
  std::vector<int16_t> samples(320);
  std::memcpy(samples.data(), out.data(), 640);
  // The filter's delay holds back the first samples: the library delivers fewer than
  // asked, and the block still has its full length, silence first.
  size_t zeros = 0;
  while (zeros < samples.size() && samples[zeros] == 0) ++zeros;
  EXPECT_GT(zeros, 0u);
  EXPECT_LT(zeros, 320u);
  EXPECT_GT(testsupport::LevelDbfs(std::vector<int16_t>(samples.end() - 100, samples.end())), -15.0);
  // From then on the held-back samples fill the blocks.
  ASSERT_EQ(resample.Resample(tone.Bytes(), 1920, out.data(), int(out.size())), 640);
  std::memcpy(samples.data(), out.data(), 640);
  EXPECT_GT(testsupport::LevelDbfs(std::vector<int16_t>(samples.begin(), samples.begin() + 8)), -30.0);
}

TEST(CAudioResample, LibraryErrorGivesNothing) {
  libresample::CAudioResample resample;
  ASSERT_TRUE(resample.Init(48000, 16000));
  const testsupport::Pcm tone = testsupport::Tone(48000, 1000, -6, 0.02);
  std::vector<uint8_t> out(640, 0xAB);
  // A negative result is how swr_convert reports failure. The code is cleared right after the
  // call, before the checks, so that later tests reach the library again.
  g_swrError = -22;
  const int written = resample.Resample(tone.Bytes(), 1920, out.data(), int(out.size()));
  g_swrError = 0;
  EXPECT_EQ(written, 0);
  EXPECT_EQ(out, std::vector<uint8_t>(640, 0xAB));
}

TEST(CAudioResample, RefusesWhatItCannotDo) {
  libresample::CAudioResample resample;
  uint8_t in[4] = {}, out[4] = {};
  EXPECT_EQ(resample.GetOutputLen(1920), 0) << "not set up";
  EXPECT_EQ(resample.Resample(in, 4, out, 4), 0);
  EXPECT_FALSE(resample.Init(0, 16000));
  EXPECT_FALSE(resample.Init(16000, 0));
  ASSERT_TRUE(resample.Init(16000, 48000));
  // Four bytes are two mono samples, which become six at three times the rate, hence 12 bytes.
  EXPECT_EQ(resample.Resample(in, 4, out, 11), 0) << "12 bytes do not fit";
  EXPECT_EQ(resample.Resample(nullptr, 4, out, 4), 0);
  EXPECT_EQ(resample.GetInputLen(1920), 640);
}

// A second of 48 kHz stereo is 192000 bytes: byte count times rate leaves 32 bits.
TEST(PcmLengths, LargeBlocksDoNotOverflow) {
  libresample::CAudioResample resample;
  ASSERT_TRUE(resample.Init(16000, 48000));
  // 96000 * 48000 is 4,608,000,000, past the 4,294,967,295 that 32 bits hold, although the result
  // of 288000 is small.
  EXPECT_EQ(resample.GetOutputLen(96000), 288000);
  ASSERT_TRUE(resample.Init(48000, 16000));
  EXPECT_EQ(resample.GetInputLen(96000), 288000);
  AudioWaveFormatTrans trans;
  ASSERT_TRUE(trans.Init(Pcm(16000, 1), Pcm(48000, 2)));
  EXPECT_EQ(trans.GetOutputLen(64000), 384000u);
  // 192000 bytes per second times 60000 ms is 11.52 billion before the division by 1000.
  EXPECT_EQ(audio_filter::PcmBytesForMs(Pcm(48000, 2), 60000), 11520000u);
}

TEST(AudioReChannel, ConvertsMonoAndStereo) {
  // The full-scale pairs need a sum wider than 16 bits: 32767 + 32767 is 65534 before it is
  // halved.
  const int16_t stereo[] = {-3, 0, 3, 0, 32767, 32767, -32768, -32768, 5, -6};
  int16_t mono[5] = {};
  uint32_t bytes = sizeof mono;
  ASSERT_TRUE(audio_filter::AudioReChannel(2, 1).Process(reinterpret_cast<const uint8_t*>(stereo), sizeof stereo,
                                                         reinterpret_cast<uint8_t*>(mono), &bytes));
  EXPECT_EQ(bytes, sizeof mono);
  // An arithmetic shift would round down instead, giving -2 for -3 / 2 and -1 for -1 / 2.
  const int16_t expectedMono[] = {-1, 1, 32767, -32768, 0};  // the quotient truncates toward zero
  EXPECT_EQ(std::memcmp(mono, expectedMono, sizeof mono), 0);

  int16_t doubled[10] = {};
  bytes = sizeof doubled;
  ASSERT_TRUE(audio_filter::AudioReChannel(1, 2).Process(reinterpret_cast<const uint8_t*>(expectedMono), sizeof expectedMono,
                                                         reinterpret_cast<uint8_t*>(doubled), &bytes));
  EXPECT_EQ(bytes, sizeof doubled);
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(doubled[2 * i] == expectedMono[i] && doubled[2 * i + 1] == expectedMono[i]);

  // Five mono samples need 20 bytes as stereo; a capacity of 19 is refused, not filled in part.
  bytes = sizeof doubled - 1;
  EXPECT_FALSE(audio_filter::AudioReChannel(1, 2).Process(reinterpret_cast<const uint8_t*>(expectedMono), sizeof expectedMono,
                                                          reinterpret_cast<uint8_t*>(doubled), &bytes));
}

TEST(AudioReChannel, InvalidChannelCountsFailWithoutWriting) {
  const uint8_t source[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  const std::pair<int, int> pairs[] = {{3, 1}, {1, 3}, {2, 0}, {0, 1}, {6, 2}};
  for (const auto& [in, out] : pairs) {
    std::vector<uint8_t> destination(64, 0xEE);
    uint32_t bytes = 4;  // smaller than the source: a copy would overrun it
    const audio_filter::AudioReChannel reChannel{uint8_t(in), uint8_t(out)};
    EXPECT_FALSE(reChannel.IsValid());
    EXPECT_FALSE(reChannel.Process(source, sizeof source, destination.data(), &bytes)) << in << " -> " << out;
    EXPECT_EQ(bytes, 4u);
    EXPECT_EQ(destination, std::vector<uint8_t>(64, 0xEE)) << in << " -> " << out;
  }
}

TEST(AudioWaveFormatTrans, InitRefusesChannelCountsItCannotConvert) {
  // The rates are equal, so only the channel counts can cause the refusal.
  const std::pair<int, int> refused[] = {{1, 0}, {0, 2}, {3, 1}, {2, 3}};
  for (const auto& [in, out] : refused) {
    AudioWaveFormatTrans trans;
    EXPECT_FALSE(trans.Init(Pcm(16000, uint16_t(in)), Pcm(16000, uint16_t(out)))) << in << " -> " << out;
    EXPECT_FALSE(trans.IsReady());
    uint8_t src[8] = {}, dst[64] = {};
    uint32_t bytes = sizeof dst;
    EXPECT_FALSE(trans.Trans(src, sizeof src, dst, &bytes));
  }
  AudioWaveFormatTrans trans;
  EXPECT_TRUE(trans.Init(Pcm(16000, 2), Pcm(16000, 1)));
  EXPECT_TRUE(trans.IsReady());
  trans.Reset();
  EXPECT_FALSE(trans.IsReady());
}

TEST(AudioWaveFormatTrans, TooSmallADestinationIsNotWritten) {
  AudioWaveFormatTrans trans;
  ASSERT_TRUE(trans.Init(Pcm(16000, 1), Pcm(48000, 2)));
  const testsupport::Pcm tone = testsupport::Tone(16000, 440, -6, 0.02);
  // 20 ms at 16 kHz mono is 640 bytes; at 48 kHz stereo it is 960 frames of 4 bytes, or 3840.
  const uint32_t needed = trans.GetOutputLen(tone.ByteCount());
  ASSERT_EQ(needed, 3840u);
  std::vector<uint8_t> out(needed, 0x5A);
  uint32_t bytes = needed - 1;
  EXPECT_FALSE(trans.Trans(tone.Bytes(), tone.ByteCount(), out.data(), &bytes));
  EXPECT_EQ(bytes, needed - 1);
  EXPECT_EQ(out, std::vector<uint8_t>(needed, 0x5A));
  // The same converter accepts the block once the capacity is exact, so a refusal leaves it
  // usable.
  bytes = needed;
  EXPECT_TRUE(trans.Trans(tone.Bytes(), tone.ByteCount(), out.data(), &bytes));
  EXPECT_EQ(bytes, needed);
}

TEST(AudioWaveFormatTrans, AccumulatedOutputKeepsItsTailInOrder) {
  AudioWaveFormatTrans trans;
  ASSERT_TRUE(trans.Init(Pcm(48000, 2), Pcm(48000, 1)));
  std::vector<int16_t> stereo;
  // Both channels of frame i hold 2 * i, so their average is 2 * i too, and each output sample
  // tells its own position.
  for (int16_t i = 0; i < 200; ++i) stereo.insert(stereo.end(), {int16_t(2 * i), int16_t(2 * i)});
  const auto* bytes = reinterpret_cast<const uint8_t*>(stereo.data());
  EXPECT_FALSE(trans.TransAppend(bytes, 0));
  ASSERT_TRUE(trans.TransAppend(bytes, 400));  // samples 0..99
  ASSERT_TRUE(trans.TransAppend(bytes + 400, 400));  // samples 100..199
  ASSERT_EQ(trans.GetOutLen(), 400u);

  trans.ConsumeOut(0);
  EXPECT_EQ(trans.GetOutLen(), 400u);
  // The rest must now begin at GetOutBuffer: its first sample is number 75, with the value 150.
  trans.ConsumeOut(150);  // 75 samples
  ASSERT_EQ(trans.GetOutLen(), 250u);
  std::vector<int16_t> left(125);
  std::memcpy(left.data(), trans.GetOutBuffer(), 250);
  for (int i = 0; i < 125; ++i) ASSERT_EQ(left[size_t(i)], 2 * (75 + i));

  // 40 bytes are ten stereo frames and add 20 bytes of mono. The last sample, at offset 268, comes
  // from frame 9 and is 18.
  ASSERT_TRUE(trans.TransAppend(bytes, 40));  // appended after the tail
  ASSERT_EQ(trans.GetOutLen(), 270u);
  int16_t last;
  std::memcpy(&last, trans.GetOutBuffer() + 268, 2);
  EXPECT_EQ(last, 18);

  // Consuming more than is held empties the buffer.
  trans.ConsumeOut(1000);
  EXPECT_EQ(trans.GetOutLen(), 0u);
  ASSERT_TRUE(trans.TransAppend(bytes, 8));
  trans.ClearOut();
  EXPECT_EQ(trans.GetOutLen(), 0u);
}

TEST(PcmFormat, MakeNormalizeAndBytesForMs) {
  WAVEFORMATEX format{};
  audio_filter::MakePcmFormat(&format, 48000, 1);
  EXPECT_EQ(format.wFormatTag, 1);
  EXPECT_EQ(format.nChannels, 1);
  EXPECT_EQ(format.nSamplesPerSec, 48000u);
  EXPECT_EQ(format.nAvgBytesPerSec, 96000u);
  EXPECT_EQ(format.nBlockAlign, 2);
  EXPECT_EQ(format.wBitsPerSample, 16);
  EXPECT_EQ(format.cbSize, 0);

  // Only the channel count and the rate survive; tag, byte rate, block size, bit depth and extra
  // size are all rebuilt for 16-bit PCM.
  WAVEFORMATEX odd{3, 2, 44100, 1, 7, 32, 22};
  audio_filter::NormalizePcmFormat(&odd);
  WAVEFORMATEX expected{};
  audio_filter::MakePcmFormat(&expected, 44100, 2);
  EXPECT_EQ(std::memcmp(&odd, &expected, sizeof odd), 0);

  EXPECT_EQ(audio_filter::PcmBytesForMs(expected, 10), 1764u);
  EXPECT_EQ(audio_filter::PcmBytesForMs(format, 20), 1920u);
  audio_filter::MakePcmFormat(&format, 44100, 1);
  // 88200 bytes per second make 88.2 bytes in one millisecond, and the fraction is dropped.
  EXPECT_EQ(audio_filter::PcmBytesForMs(format, 1), 88u) << "integer bytes";
}

}  // namespace
