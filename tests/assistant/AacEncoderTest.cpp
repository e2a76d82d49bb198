#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "tests/support/AllocationCounter.h"
#include "tests/support/TextLogRecorder.h"
#include "windows/assistant/AacEncoder.h"
#include "windows/assistant/AssistantLog.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace {

WAVEFORMATEX PcmFormatOf(uint32_t rate, uint16_t channels) {
  WAVEFORMATEX f{};
  f.wFormatTag = 1;
  f.nChannels = channels;
  f.nSamplesPerSec = rate;
  f.wBitsPerSample = 16;
  f.nBlockAlign = uint16_t(channels * 2);
  f.nAvgBytesPerSec = rate * f.nBlockAlign;
  return f;
}

// seconds of a tone (or white noise when hz is 0) at the rate, same in every channel.
std::vector<uint8_t> Signal(uint32_t rate, uint16_t channels, double seconds, double hz, double amplitude) {
  const size_t frames = size_t(rate * seconds);
  std::vector<uint8_t> pcm(frames * channels * 2);
  uint32_t noise = 12345;
  for (size_t i = 0; i < frames; ++i) {
    double v;
    if (hz > 0) {
      v = amplitude * std::sin(2 * M_PI * hz * double(i) / rate);
    } else {
      noise = noise * 1664525u + 1013904223u;
      v = amplitude * (double(noise >> 8) / double(1u << 24) * 2 - 1);
    }
    const int16_t s = int16_t(std::lround(v * 32767));
    for (uint16_t c = 0; c < channels; ++c) std::memcpy(&pcm[(i * channels + c) * 2], &s, 2);
  }
  return pcm;
}

struct FrameCollector final : IAacFrameSink {
  virtual ~FrameCollector() = default;
  std::vector<std::vector<uint8_t>> frames;
  void OnAacFrame(const uint8_t* frame, uint32_t length) override { frames.emplace_back(frame, frame + length); }
  size_t Bytes() const {
    size_t n = 0;
    for (auto& f : frames) n += f.size();
    return n;
  }
};

// Decodes the ADTS frames back to stereo float PCM with libavcodec's AAC decoder.
std::vector<float> DecodeLeft(const std::vector<std::vector<uint8_t>>& frames) {
  std::vector<float> left;
  const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_AAC);
  AVCodecContext* ctx = avcodec_alloc_context3(codec);
  EXPECT_EQ(avcodec_open2(ctx, codec, nullptr), 0);
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  for (auto& f : frames) {
    av_new_packet(packet, int(f.size()));
    std::memcpy(packet->data, f.data(), f.size());
    EXPECT_EQ(avcodec_send_packet(ctx, packet), 0);
    av_packet_unref(packet);
    while (avcodec_receive_frame(ctx, frame) == 0) {
      EXPECT_EQ(frame->sample_rate, 48000);
      EXPECT_EQ(frame->ch_layout.nb_channels, 2);
      const float* l = reinterpret_cast<const float*>(frame->data[0]);
      left.insert(left.end(), l, l + frame->nb_samples);
    }
  }
  av_frame_free(&frame);
  av_packet_free(&packet);
  avcodec_free_context(&ctx);
  return left;
}

struct CountingSink final : IAacFrameSink {
  virtual ~CountingSink() = default;
  size_t frames = 0;
  void OnAacFrame(const uint8_t*, uint32_t) override { ++frames; }
};

class AacEncoderLog : public ::testing::Test {
 protected:
  void SetUp() override { kelpdesk::SetAssistantLog(&log); }
  void TearDown() override { kelpdesk::ClearAssistantLog(); }
  testsupport::TextLogRecorder log;
};

struct InputCase {
  const char* name;
  uint32_t rate;
  uint16_t channels;
  uint32_t chunkBytes;  // 0: 20 ms
};

class AacEncoderInputs : public ::testing::TestWithParam<InputCase> {};

// Whatever the source format and chunk size, every sample reaches the encoder: the frames
// cover the input but for the converter's and the encoder's delays (under two frames),
// and they decode to the tone at its level.
TEST_P(AacEncoderInputs, EncodesEverySampleOfTheInput) {
  const InputCase c = GetParam();
  AacEncoder encoder;
  uint32_t frameBytes = 0;
  ASSERT_EQ(encoder.Init(PcmFormatOf(c.rate, c.channels), &frameBytes), 0);
  EXPECT_EQ(frameBytes, 4096u);
  const double seconds = 1.0;
  const std::vector<uint8_t> pcm = Signal(c.rate, c.channels, seconds, 1000, 0.5);
  const uint32_t chunk = c.chunkBytes ? c.chunkBytes : c.rate / 50 * c.channels * 2;
  FrameCollector sink;
  for (size_t done = 0; done < pcm.size(); done += chunk) {
    const uint32_t n = uint32_t(std::min<size_t>(chunk, pcm.size() - done));
    ASSERT_EQ(encoder.EncodeSourcePcm(pcm.data() + done, n, &sink), 0) << "at byte " << done;
  }
  const double inputFrames = seconds * 48000 / 1024;
  EXPECT_GE(double(sink.frames.size()), inputFrames - 2);
  EXPECT_LE(double(sink.frames.size()), inputFrames);
  for (auto& f : sink.frames) {
    ASSERT_GE(f.size(), 8u);
    EXPECT_EQ(f[0], 0xFF);
    EXPECT_EQ(f[1], 0xF1);
    EXPECT_EQ((f[2] >> 2) & 0xF, 3) << "48000 Hz";
    EXPECT_EQ(((f[2] & 1) << 2) | (f[3] >> 6), 2) << "two channels";
    const uint32_t adtsLength = ((f[3] & 3u) << 11) | (uint32_t(f[4]) << 3) | (f[5] >> 5);
    EXPECT_EQ(adtsLength, f.size());
  }
  const std::vector<float> left = DecodeLeft(sink.frames);
  ASSERT_GT(left.size(), 30000u);
  // Level over the middle, away from the start-up: a 0.5 sine has RMS 0.354.
  double sum = 0;
  size_t crossings = 0;
  for (size_t i = 8000; i < 40000 && i < left.size(); ++i) {
    sum += double(left[i]) * left[i];
    if (left[i - 1] < 0 && left[i] >= 0) ++crossings;
  }
  const double n = double(std::min<size_t>(40000, left.size()) - 8000);
  EXPECT_NEAR(20 * std::log10(std::sqrt(sum / n) / (0.5 / std::sqrt(2.0))), 0.0, 1.0);
  EXPECT_NEAR(crossings / (n / 48000), 1000.0, 10.0);
}

INSTANTIATE_TEST_SUITE_P(Formats, AacEncoderInputs,
                         ::testing::Values(InputCase{"Mono16k20ms", 16000, 1, 0},
                                           InputCase{"Mono16k2048", 16000, 1, 2048},
                                           InputCase{"Stereo44k20ms", 44100, 2, 0},
                                           InputCase{"Stereo44k2048", 44100, 2, 2048},
                                           InputCase{"Stereo48k20ms", 48000, 2, 0},
                                           InputCase{"Stereo48k2048", 48000, 2, 2048}),
                         [](const auto& test) { return std::string(test.param.name); });

// 128 kbit/s for the stream: two seconds of loud noise, which fills any budget, come out
// near that rate (the encoder's per-channel field read as bits would give a few kbit/s).
TEST(AacEncoder, KeepsTheStreamNear128KbitPerSecond) {
  AacEncoder encoder;
  uint32_t frameBytes = 0;
  ASSERT_EQ(encoder.Init(PcmFormatOf(48000, 2), &frameBytes), 0);
  const std::vector<uint8_t> pcm = Signal(48000, 2, 2.0, 0, 0.7);
  FrameCollector sink;
  ASSERT_EQ(encoder.EncodeSourcePcm(pcm.data(), uint32_t(pcm.size()), &sink), 0);
  ASSERT_GT(sink.frames.size(), 80u);
  const double seconds = sink.frames.size() * 1024.0 / 48000;
  const double rawBits = double(sink.Bytes() - sink.frames.size() * 7) * 8;
  EXPECT_NEAR(rawBits / seconds / 1000, 128.0, 16.0);
}

// A chunk of more than one frame's PCM hands every whole frame out in one call, oldest
// first, and keeps the rest for the next call.
TEST(AacEncoder, HandsOutEveryWholeFrameOfAChunk) {
  AacEncoder encoder;
  uint32_t frameBytes = 0;
  ASSERT_EQ(encoder.Init(PcmFormatOf(16000, 1), &frameBytes), 0);
  // 2048 bytes of 16 kHz mono are 12288 bytes at 48 kHz stereo: three frames per chunk.
  const std::vector<uint8_t> pcm = Signal(16000, 1, 0.768, 440, 0.3);
  FrameCollector sink;
  size_t afterFirstTen = 0;
  for (size_t done = 0, calls = 0; done < pcm.size(); done += 2048, ++calls) {
    ASSERT_EQ(encoder.EncodeSourcePcm(pcm.data() + done, 2048, &sink), 0);
    if (calls == 9) afterFirstTen = sink.frames.size();
  }
  // Ten chunks make 30 frames of input; the encoder holds its start-up frame back.
  EXPECT_GE(afterFirstTen, 28u);
  EXPECT_GE(sink.frames.size(), 34u);
}

// The audio reader's thread converts and encodes every chunk: once warm, a chunk costs
// no allocation, whatever its size.
TEST(AacEncoder, ConvertsAndEncodesChunksWithoutAllocating) {
  const InputCase cases[] = {{"16 kHz mono, 20 ms", 16000, 1, 640},
                             {"16 kHz mono, 2048 bytes", 16000, 1, 2048},
                             {"44.1 kHz stereo, 2048 bytes", 44100, 2, 2048},
                             {"48 kHz stereo, 20 ms", 48000, 2, 3840}};
  for (const InputCase& c : cases) {
    AacEncoder encoder;
    uint32_t frameBytes = 0;
    ASSERT_EQ(encoder.Init(PcmFormatOf(c.rate, c.channels), &frameBytes), 0) << c.name;
    const std::vector<uint8_t> pcm = Signal(c.rate, c.channels, 1.0, 700, 0.4);
    CountingSink sink;
    auto encodeHalf = [&](size_t from) {
      for (size_t done = from; done + c.chunkBytes <= from + pcm.size() / 2; done += c.chunkBytes)
        ASSERT_EQ(encoder.EncodeSourcePcm(pcm.data() + done, c.chunkBytes, &sink), 0) << c.name;
    };
    encodeHalf(0);
    const size_t warmFrames = sink.frames;
    testsupport::AllocationCount count;
    encodeHalf(pcm.size() / 2);
    EXPECT_EQ(count.Made(), 0u) << c.name;
    EXPECT_GT(sink.frames, warmFrames + 20) << c.name;
  }
}

TEST_F(AacEncoderLog, RefusesWhatItCannotTake) {
  AacEncoder encoder;
  uint8_t pcm[4097] = {};
  FrameCollector sink;
  EXPECT_EQ(encoder.EncodeAacData(pcm, 100, &sink), E_FAIL);
  EXPECT_EQ(log.Count("EncodeAacData failed.\n"), 1u);
  EXPECT_EQ(encoder.Release(), E_FAIL);

  uint32_t frameBytes = 0;
  ASSERT_EQ(encoder.Init(PcmFormatOf(16000, 1), &frameBytes), 0);
  EXPECT_EQ(encoder.Init(PcmFormatOf(16000, 1), &frameBytes), E_FAIL);
  EXPECT_EQ(log.Count("AacEncoder Init failed, is Init already.\n"), 1u);
  EXPECT_EQ(encoder.EncodeAacData(pcm, 4097, &sink), E_FAIL);
  EXPECT_EQ(log.Count("EncodeAacData failed i_length(4097) > m_out_pcm_size(4096).\n"), 1u);
  EXPECT_EQ(encoder.EncodeAacData(pcm, 4096, &sink), 0);
  EXPECT_EQ(encoder.Release(), 0);
  EXPECT_EQ(encoder.Release(), E_FAIL);
}

struct ConvertCase {
  const char* name;
  uint32_t rate;
  uint16_t channels;
  uint32_t chunkBytes;
  uint32_t capacity;
  bool converts;
};

// A chunk converts whole or not at all: too big for the destination, or not whole
// sample frames, converts nothing and reports it.
TEST(AudioResample, ConvertsWholeChunksOrNothing) {
  const ConvertCase cases[] = {
      {"20 ms of 16 kHz mono", 16000, 1, 640, 4096, true},
      {"20 ms of 44.1 kHz stereo", 44100, 2, 3528, 4096, true},
      {"2048 bytes of 16 kHz mono", 16000, 1, 2048, 4096, false},
      {"half a stereo frame", 48000, 2, 642, 4096, false},
      {"an odd byte of mono", 16000, 1, 641, 4096, false},
  };
  for (const ConvertCase& c : cases) {
    streammanager::AudioResample resample(PcmFormatOf(c.rate, c.channels));
    ASSERT_TRUE(resample.Init()) << c.name;
    std::vector<uint8_t> src(c.chunkBytes, 1);
    std::vector<uint8_t> dst(c.capacity);
    uint32_t used = c.capacity;
    EXPECT_EQ(resample.Convert(src.data(), c.chunkBytes, dst.data(), &used), c.converts) << c.name;
    if (!c.converts) {
      EXPECT_EQ(used, 0u) << c.name;
    }
  }
}

// 20 ms chunks of 16 kHz mono become 3840 bytes each once the filter is primed: fifty of
// them, one second, give one second of 48 kHz stereo but for the filter's delay.
TEST(AudioResample, TurnsSixteenKilohertzMonoInto48KilohertzStereo) {
  streammanager::AudioResample resample(PcmFormatOf(16000, 1));
  ASSERT_TRUE(resample.Init());
  const std::vector<uint8_t> pcm = Signal(16000, 1, 1.0, 500, 0.5);
  std::vector<uint8_t> dst(4096);
  uint32_t total = 0;
  uint32_t last = 0;
  for (size_t done = 0; done < pcm.size(); done += 640) {
    uint32_t used = 4096;
    ASSERT_TRUE(resample.Convert(pcm.data() + done, 640, dst.data(), &used));
    total += used;
    last = used;
  }
  EXPECT_EQ(last, 3840u);
  EXPECT_LE(total, 192000u);
  EXPECT_GE(total, 192000u - 64 * 4);
}

TEST(AudioResample, RefusesSourcesItCannotRead) {
  WAVEFORMATEX eightBit = PcmFormatOf(16000, 1);
  eightBit.wBitsPerSample = 8;
  eightBit.nBlockAlign = 1;
  WAVEFORMATEX floats = PcmFormatOf(48000, 2);
  floats.wFormatTag = 3;
  WAVEFORMATEX noRate = PcmFormatOf(0, 1);
  for (const WAVEFORMATEX& f : {eightBit, floats, noRate}) {
    streammanager::AudioResample resample(f);
    EXPECT_FALSE(resample.Init());
    uint8_t src[4] = {};
    uint8_t dst[64];
    uint32_t used = sizeof(dst);
    EXPECT_FALSE(resample.Convert(src, sizeof(src), dst, &used));
  }
}

}  // namespace
