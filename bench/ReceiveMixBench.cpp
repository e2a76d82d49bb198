// The receive path: N Opus sources (N = 1, 8, 50) written on their schedule and pulled
// as one mix every 10 ms, plain and selective, beside `ffmpeg -filter_complex
// amix=inputs=N` decoding and mixing N Ogg Opus streams of the same speech. Prints CPU
// seconds per second of audio for each, their ratio, and our time per pull against its
// 10 ms budget: the mean, the worst, and the 99.9th percentile, which a single pull a
// loaded machine stretched does not move.
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "bench/Percentile.h"
#include "Sonvix/waudiofilter/AudioGroup.h"
#include "Sonvix/waudiofilter/WAudioFilter.h"
#include "platform/clock.h"
#include "tests/support/AudioFixtures.h"
#include "tests/support/TempDir.h"

namespace {

constexpr uint32_t kPullMs = 10;

// The send side's packets of the speech (Opus 32 kbit/s, 40 ms per packet).
std::vector<std::vector<uint8_t>> Encode(const testsupport::Pcm& speech) {
  AudioProcesserParam param;
  param.codecId = 1;
  audio_filter::MakePcmFormat(&param.inputFormat, 48000, 1);
  audio_filter::MakePcmFormat(&param.outputFormat, 48000, 1);
  WAudioProcesserHandle processer = WAudio_Processer_Create(false, &param, nullptr, 0);
  std::vector<std::vector<uint8_t>> packets;
  if (!processer) return packets;
  std::vector<uint8_t> packet(1500);
  const uint32_t block = WAudio_Processer_GetInputFrameSize(processer);
  for (uint32_t at = 0; at + block <= speech.ByteCount(); at += block) {
    audio_filter::AudioCodecFrame frame;
    frame.input = speech.Bytes() + at;
    frame.inputLen = block;
    frame.output = packet.data();
    frame.outputCapacity = uint32_t(packet.size());
    if (WAudio_Processer_Process(processer, &frame))
      packets.emplace_back(packet.begin(), packet.begin() + frame.outputLen);
  }
  WAudio_Processer_Destroy(processer);
  return packets;
}

struct Ours {
  double cpuSeconds = 0;
  double worstPullMs = 0;
  double p999PullMs = 0;
  uint32_t pulls = 0;
};

// Every source gets each 40 ms packet when it is due; a pull every 10 ms on the
// virtual clock. Only the writes and pulls are timed.
Ours RunOurs(const std::vector<std::vector<uint8_t>>& packets, int sources, bool selective) {
  audio_filter::CAudioGroup group(false);
  WAVEFORMATEX format;
  audio_filter::MakePcmFormat(&format, 48000, 1);
  group.Create(format);
  std::vector<uint32_t> ids;
  for (int i = 0; i < sources; ++i) ids.push_back(group.AddSource(audio_filter::AUDIO_SOURCE_ENCODED, nullptr, 0));
  std::vector<uint8_t> pull(audio_filter::PcmBytesForMs(format, kPullMs));
  Ours result;
  std::vector<double> spentMs;
  const uint32_t end = uint32_t(packets.size()) * 40;
  size_t next = 0;
  for (uint32_t t = 0; t < end; t += kPullMs) {
    const std::clock_t start = std::clock();
    while (next < packets.size() && next * 40 <= t) {
      for (uint32_t id : ids) group.WriteSourceData(id, packets[next].data(), uint32_t(packets[next].size()));
      ++next;
    }
    group.Mix(selective, pull.data(), uint32_t(pull.size()));
    const double spent = double(std::clock() - start) / CLOCKS_PER_SEC;
    result.cpuSeconds += spent;
    result.worstPullMs = std::max(result.worstPullMs, spent * 1000);
    spentMs.push_back(spent * 1000);
    ++result.pulls;
    platform::AdvanceClockForTest(int64_t(kPullMs) * 1000);
  }
  result.p999PullMs = bench::Percentile(&spentMs, 999);
  return result;
}

// User plus system CPU seconds of one ffmpeg run, as bash's `time` reports them.
double FfmpegCpuSeconds(const std::string& ogg, int sources) {
  std::string inputs;
  for (int i = 0; i < sources; ++i) inputs += " -i \"" + ogg + "\"";
  const std::string command = "bash -c 'TIMEFORMAT=\"%3U %3S\"; time (ffmpeg -nostdin -loglevel error" + inputs +
                              " -filter_complex amix=inputs=" + std::to_string(sources) +
                              " -ar 48000 -ac 1 -f null - )' 2>&1";
  const std::string printed = testsupport::ShellOutput(command);
  double user = 0, system = 0;
  if (std::sscanf(printed.c_str(), "%lf %lf", &user, &system) != 2) return -1;
  return user + system;
}

}  // namespace

int main() {
  testsupport::TempDir dir;
  const std::string speech = testsupport::SpeechWav(0, 48000, 1);
  const std::string longer = dir / "speech.wav";
  const std::string ogg = dir / "speech.ogg";
  if (speech.empty() || testsupport::Shell("sox '" + speech + "' '" + longer + "' repeat 3") != 0 ||
      testsupport::Shell("opusenc --quiet --hard-cbr --framesize 20 --bitrate 32 '" + longer + "' '" + ogg + "'") !=
          0) {
    std::fprintf(stderr, "ReceiveMixBench: no speech fixture (espeak-ng, sox, opusenc)\n");
    return 1;
  }
  testsupport::Pcm pcm;
  if (!testsupport::ReadWav(longer, &pcm)) return 1;
  const std::vector<std::vector<uint8_t>> packets = Encode(pcm);
  if (packets.empty()) return 1;
  const double audioSeconds = double(packets.size()) * 0.040;
  platform::FreezeClockForTest();
  std::printf("receive mix: %.2f s of audio, Opus 32 kbit/s, 10 ms pulls\n", audioSeconds);
  std::printf("%-4s %-10s %12s %12s %8s %14s %14s %14s\n", "N", "mix", "ours CPU/s", "ffmpeg CPU/s", "ratio",
              "mean pull ms", "worst pull ms", "p99.9 pull ms");
  for (int sources : {1, 8, 50}) {
    const double peer = FfmpegCpuSeconds(ogg, sources);
    if (peer < 0) {
      std::fprintf(stderr, "ReceiveMixBench: ffmpeg failed for N = %d\n", sources);
      return 1;
    }
    for (bool selective : {false, true}) {
      const Ours ours = RunOurs(packets, sources, selective);
      std::printf("%-4d %-10s %12.5f %12.5f %8.2f %14.4f %14.4f %14.4f\n", sources, selective ? "selective" : "plain",
                  ours.cpuSeconds / audioSeconds, peer / audioSeconds, peer > 0 ? ours.cpuSeconds / peer : 0.0,
                  ours.cpuSeconds * 1000 / ours.pulls, ours.worstPullMs, ours.p999PullMs);
    }
  }
  std::printf("budget per pull: %u ms\n", kPullMs);
  platform::ResetClockForTest();
  return 0;
}
