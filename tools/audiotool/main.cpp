// audiotool: runs the PCM tools of the audio engine on files.
//   audiotool convert IN OUT RATE CHANNELS   converts in 20 ms blocks, writes a WAV file
//   audiotool level IN                       one level 0..100 per 10 ms block
//   audiotool vad IN                         per 20 ms frame: index and 1 when silent
//   audiotool wavcheck IN                    "accepted RATE CHANNELS" or "rejected"
//   audiotool apm ... | echodelay ...        the echo commands (EchoCommands.h)
// A file whose header is not accepted is read as raw 16 kHz mono PCM from its start, as
// the engine's file player does.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Sonvix/waudiofilter/AudioReChannel.h"
#include "Sonvix/waudiofilter/AudioWaveFormatTrans.h"
#include "Sonvix/waudiofilter/EnergyFilter.h"
#include "Sonvix/waudiofilter/PcmFormat.h"
#include "Sonvix/waudiofilter/SilenceDetection.h"
#include "tools/audiotool/EchoCommands.h"

namespace {

struct Audio {
  WAVEFORMATEX format{};
  bool hadHeader = false;
  std::vector<uint8_t> data;
};

bool Load(const char* path, Audio* audio) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "audiotool: cannot read %s\n", path);
    return false;
  }
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  audio->hadHeader = bytes.size() >= kWavHeaderBytes && CheckWavHeader(bytes.data());
  if (audio->hadHeader) {
    uint16_t channels;
    uint32_t rate;
    std::memcpy(&channels, bytes.data() + 22, 2);
    std::memcpy(&rate, bytes.data() + 24, 4);
    audio_filter::MakePcmFormat(&audio->format, rate, channels);
    audio->data.assign(bytes.begin() + kWavHeaderBytes, bytes.end());
  } else {
    audio_filter::MakePcmFormat(&audio->format, 16000, 1);
    audio->data = std::move(bytes);
  }
  return true;
}

void PutLe(std::string& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(char((value >> (8 * i)) & 0xFF));
}

bool SaveWav(const char* path, const WAVEFORMATEX& format, const uint8_t* data, uint32_t bytes) {
  std::string out = "RIFF";
  PutLe(out, 36 + bytes, 4);
  out += "WAVEfmt ";
  PutLe(out, 16, 4);
  PutLe(out, format.wFormatTag, 2);
  PutLe(out, format.nChannels, 2);
  PutLe(out, format.nSamplesPerSec, 4);
  PutLe(out, format.nAvgBytesPerSec, 4);
  PutLe(out, format.nBlockAlign, 2);
  PutLe(out, format.wBitsPerSample, 2);
  out += "data";
  PutLe(out, bytes, 4);
  out.append(reinterpret_cast<const char*>(data), bytes);
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << out;
  if (!file) std::fprintf(stderr, "audiotool: cannot write %s\n", path);
  return bool(file);
}

int Convert(const char* in, const char* out, uint32_t rate, uint16_t channels) {
  Audio audio;
  if (!Load(in, &audio)) return 1;
  WAVEFORMATEX target;
  audio_filter::MakePcmFormat(&target, rate, channels);
  audio_filter::AudioWaveFormatTrans trans;
  const bool same = audio.format.nSamplesPerSec == rate && audio.format.nChannels == channels;
  if (same) return SaveWav(out, target, audio.data.data(), uint32_t(audio.data.size())) ? 0 : 1;
  if (!trans.Init(audio.format, target)) {
    std::fprintf(stderr, "audiotool: cannot convert %u Hz x%u to %u Hz x%u\n", audio.format.nSamplesPerSec,
                 audio.format.nChannels, rate, channels);
    return 1;
  }
  const uint32_t block = audio_filter::PcmBytesForMs(audio.format, 20);
  for (size_t at = 0; at + block <= audio.data.size(); at += block) {
    if (!trans.TransAppend(audio.data.data() + at, block)) {
      std::fprintf(stderr, "audiotool: conversion failed at byte %zu\n", at);
      return 1;
    }
  }
  return SaveWav(out, target, trans.GetOutBuffer(), trans.GetOutLen()) ? 0 : 1;
}

int Level(const char* in) {
  Audio audio;
  if (!Load(in, &audio)) return 1;
  audio_filter::CEnergyFilter meter;
  meter.Init();
  const uint32_t block = audio_filter::PcmBytesForMs(audio.format, 10);
  for (size_t at = 0; at + block <= audio.data.size(); at += block) {
    std::printf("%d\n", meter.CalcEnergy(audio.data.data() + at, block));
  }
  return 0;
}

int Vad(const char* in) {
  Audio audio;
  if (!Load(in, &audio)) return 1;
  const uint32_t rate = audio.format.nSamplesPerSec;
  std::vector<uint8_t> mono = audio.data;
  if (audio.format.nChannels == 2) {
    audio_filter::AudioReChannel down(2, 1);
    uint32_t bytes = uint32_t(mono.size());
    if (!down.Process(audio.data.data(), uint32_t(audio.data.size()), mono.data(), &bytes)) return 1;
    mono.resize(bytes);
  }
  audio_filter::CSilenceDetectionWebRTC detector;
  if (!detector.Init(int(rate / 50), int(rate))) {
    std::fprintf(stderr, "audiotool: no voice activity detector\n");
    return 1;
  }
  const size_t frame = rate / 50;
  std::vector<int16_t> samples(frame);
  for (size_t at = 0, index = 0; (at + frame) * 2 <= mono.size(); at += frame, ++index) {
    std::memcpy(samples.data(), mono.data() + at * 2, frame * 2);
    std::printf("%zu %d\n", index, detector.IsSilence(samples.data(), int(frame)) ? 1 : 0);
  }
  return 0;
}

int WavCheck(const char* in) {
  std::ifstream file(in, std::ios::binary);
  uint8_t header[kWavHeaderBytes] = {};
  if (!file.read(reinterpret_cast<char*>(header), sizeof header) || !CheckWavHeader(header)) {
    std::printf("rejected\n");
    return 1;
  }
  uint16_t channels;
  uint32_t rate;
  std::memcpy(&channels, header + 22, 2);
  std::memcpy(&rate, header + 24, 4);
  std::printf("accepted %u %u\n", rate, channels);
  return 0;
}

int Usage() {
  std::fprintf(stderr,
               "usage: audiotool convert IN OUT RATE CHANNELS | level IN | vad IN | wavcheck IN\n"
               "       audiotool apm MIC REF OUT [--delay MS] [--thread] | echodelay NEAR FAR\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage();
  const std::string command = argv[1];
  if (command == "convert" && argc == 6) {
    return Convert(argv[2], argv[3], uint32_t(std::strtoul(argv[4], nullptr, 10)),
                   uint16_t(std::strtoul(argv[5], nullptr, 10)));
  }
  if (command == "level" && argc == 3) return Level(argv[2]);
  if (command == "vad" && argc == 3) return Vad(argv[2]);
  if (command == "wavcheck" && argc == 3) return WavCheck(argv[2]);
  if (command == "apm" && argc >= 5) {
    const int result = RunApm(argc, argv);
    return result == 2 ? Usage() : result;
  }
  if (command == "echodelay" && argc == 4) return RunEchoDelay(argv[2], argv[3]);
  return Usage();
}
