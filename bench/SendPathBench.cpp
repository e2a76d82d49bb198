// The send path (VAD on, Opus at 32 kbit/s constant bit rate, two 20 ms frames per
// packet) beside `opusenc --hard-cbr --framesize 20 --bitrate 32` on the same 48 kHz
// speech: CPU seconds per second of audio for each, and ours over opusenc's.
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "Sonvix/waudiofilter/WAudioFilter.h"
#include "tests/support/AudioFixtures.h"
#include "tests/support/TempDir.h"

namespace {

constexpr int kRounds = 5;

double OursCpuSeconds(const testsupport::Pcm& speech) {
  AudioProcesserParam param;
  param.codecId = 1;
  audio_filter::MakePcmFormat(&param.inputFormat, 48000, 1);
  audio_filter::MakePcmFormat(&param.outputFormat, 48000, 1);
  WAudioProcesserHandle processer = WAudio_Processer_Create(false, &param, nullptr, 0);
  if (!processer) return -1;
  const int32_t on = 1;
  WAudio_Processer_SetParam(processer, AUDIO_PARAM_VAD, &on, sizeof on);
  std::vector<uint8_t> packet(1024);
  const uint32_t block = WAudio_Processer_GetInputFrameSize(processer);
  const std::clock_t start = std::clock();
  for (uint32_t at = 0; at + block <= speech.ByteCount(); at += block) {
    audio_filter::AudioCodecFrame frame;
    frame.input = speech.Bytes() + at;
    frame.inputLen = block;
    frame.output = packet.data();
    frame.outputCapacity = uint32_t(packet.size());
    WAudio_Processer_Process(processer, &frame);
  }
  const double seconds = double(std::clock() - start) / CLOCKS_PER_SEC;
  WAudio_Processer_Destroy(processer);
  return seconds;
}

// User plus system CPU seconds of one opusenc run, as bash's `time` reports them.
double OpusencCpuSeconds(const std::string& wav, const std::string& out) {
  const std::string command = "bash -c 'TIMEFORMAT=\"%3U %3S\"; time (opusenc --quiet --hard-cbr --framesize 20 "
                              "--bitrate 32 \"" + wav + "\" \"" + out + "\")' 2>&1";
  const std::string printed = testsupport::ShellOutput(command);
  double user = 0, system = 0;
  if (std::sscanf(printed.c_str(), "%lf %lf", &user, &system) != 2) return -1;
  return user + system;
}

}  // namespace

int main() {
  testsupport::TempDir dir;
  const std::string speech = testsupport::SpeechWav(0, 48000, 1);
  // About 30 s of speech: the fixture repeated, so both sides run long enough to time.
  const std::string longer = dir / "speech.wav";
  if (speech.empty() || testsupport::Shell("sox '" + speech + "' '" + longer + "' repeat 9") != 0) {
    std::fprintf(stderr, "SendPathBench: no speech fixture (espeak-ng, sox)\n");
    return 1;
  }
  testsupport::Pcm pcm;
  if (!testsupport::ReadWav(longer, &pcm)) return 1;
  const double audioSeconds = double(pcm.Frames()) / pcm.rate;
  double ours = 1e9, peer = 1e9;
  for (int round = 0; round < kRounds; ++round) {
    const double o = OursCpuSeconds(pcm);
    const double p = OpusencCpuSeconds(longer, dir / "peer.opus");
    if (o < 0 || p < 0) {
      std::fprintf(stderr, "SendPathBench: a side failed (ours %.3f, opusenc %.3f)\n", o, p);
      return 1;
    }
    ours = std::min(ours, o);
    peer = std::min(peer, p);
  }
  std::printf("send path: %.2f s of audio, best of %d runs\n", audioSeconds, kRounds);
  std::printf("ours:    %.5f CPU s per audio s\n", ours / audioSeconds);
  std::printf("opusenc: %.5f CPU s per audio s\n", peer / audioSeconds);
  std::printf("ratio ours/opusenc: %.2f\n", peer > 0 ? ours / peer : 0.0);
  return 0;
}
