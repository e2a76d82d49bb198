// audiotool: runs the PCM tools of the audio engine on files.
//   audiotool convert IN OUT RATE CHANNELS   converts in 20 ms blocks, writes a WAV file
//   audiotool level IN                       one level 0..100 per 10 ms block
//   audiotool vad IN                         per 20 ms frame: index and 1 when silent
//   audiotool wavcheck IN                    "accepted RATE CHANNELS" or "rejected"
//   audiotool encode IN OUT [--codec N] [--bitrate B] [--auto] [--vad] [--pitch S]
//                                            the send-side processor in 20 ms blocks; OUT
//                                            holds one record per packet (4-byte
//                                            little-endian length, then the packet), and
//                                            each packet's header fields are printed
//   audiotool decode IN OUT                  decodes such records into a WAV file
//   audiotool apm ... | echodelay ...        the echo commands (EchoCommands.h)
//   audiotool receive A.pkt ... --out MIX    replays packet files into a mixing group
//                                            (ReceiveCommand.h)
//   audiotool engine list|capture OUT.wav|play IN.wav|delaytest TEST.wav [--backend virtual|alsa]
//                                            the audio engine object (EngineCommands.h)
//   audiotool capture --backend virtual --in SPEECH.wav --out PACKETS.pkt [--vad] [--bitrate B]
//                                            the audio device's packets as encode's records
//                                            (CaptureCommand.h)
// A file whose header is not accepted is read as raw 16 kHz mono PCM from its start, as
// the engine's file player does.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Sonvix/waudiofilter/AudioPacketHeader.h"
#include "Sonvix/waudiofilter/AudioReChannel.h"
#include "Sonvix/waudiofilter/AudioWaveFormatTrans.h"
#include "Sonvix/waudiofilter/EnergyFilter.h"
#include "Sonvix/waudiofilter/PcmFormat.h"
#include "Sonvix/waudiofilter/SilenceDetection.h"
#include "Sonvix/waudiofilter/WAudioFilter.h"
#include "Sonvix/waudiofilter/audiocodec/AudioCodec.h"
#include "tools/audiotool/CaptureCommand.h"
#include "tools/audiotool/EchoCommands.h"
#include "tools/audiotool/EngineCommands.h"
#include "tools/audiotool/ReceiveCommand.h"
#include "tools/audiotool/WavWrite.h"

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

void PrintFilterLog(const char* /*file*/, int /*line*/, const char* format, va_list args) {
  std::vfprintf(stderr, format, args);
  std::fputc('\n', stderr);
}

struct EncodeOptions {
  int codec = audio_filter::AUDIO_CODEC_OPUS;
  int bitrate = 0;
  bool automatic = false;
  bool vad = false;
  int pitch = 0;
};

bool ParseEncodeOptions(int argc, char** argv, EncodeOptions* options) {
  for (int i = 0; i < argc; ++i) {
    const std::string option = argv[i];
    const bool hasValue = i + 1 < argc;
    if (option == "--codec" && hasValue) {
      options->codec = std::atoi(argv[++i]);
    } else if (option == "--bitrate" && hasValue) {
      options->bitrate = std::atoi(argv[++i]);
    } else if (option == "--pitch" && hasValue) {
      options->pitch = std::atoi(argv[++i]);
    } else if (option == "--auto") {
      options->automatic = true;
    } else if (option == "--vad") {
      options->vad = true;
    } else {
      std::fprintf(stderr, "audiotool: unknown option %s\n", option.c_str());
      return false;
    }
  }
  return true;
}

bool SetInt(WAudioProcesserHandle processer, uint32_t id, int32_t value) {
  return WAudio_Processer_SetParam(processer, id, &value, sizeof value);
}

int Encode(const char* in, const char* out, const EncodeOptions& options) {
  Audio audio;
  if (!Load(in, &audio)) return 1;
  WAudioFilter_SetLogCallback(&PrintFilterLog);
  AudioProcesserParam param;
  param.codecId = uint8_t(options.codec);
  param.inputFormat = audio.format;
  audio_filter::MakePcmFormat(&param.outputFormat, 48000, 1);
  WAudioProcesserHandle processer = WAudio_Processer_Create(options.automatic, &param, nullptr, 0);
  if (!processer) {
    std::fprintf(stderr, "audiotool: cannot create the processor for codec %d\n", options.codec);
    return 1;
  }
  if ((options.bitrate > 0 && !SetInt(processer, AUDIO_PARAM_BITRATE, options.bitrate)) ||
      (options.vad && !SetInt(processer, AUDIO_PARAM_VAD, 1)) ||
      (options.pitch != 0 && !SetInt(processer, AUDIO_PARAM_PITCH, options.pitch))) {
    std::fprintf(stderr, "audiotool: option refused by the processor\n");
    WAudio_Processer_Destroy(processer);
    return 1;
  }
  std::string records;
  std::vector<uint8_t> packet(64 * 1024);
  const uint32_t block = WAudio_Processer_GetInputFrameSize(processer);
  size_t index = 0;
  for (size_t at = 0; block > 0 && at + block <= audio.data.size(); at += block) {
    audio_filter::AudioCodecFrame frame;
    frame.input = audio.data.data() + at;
    frame.inputLen = block;
    frame.output = packet.data();
    frame.outputCapacity = uint32_t(packet.size());
    if (!WAudio_Processer_Process(processer, &frame)) continue;
    audio_filter::AudioPacketHeader header;
    uint32_t offset = 0;
    if (!audio_filter::ParseAudioPacketHeader(packet.data(), frame.outputLen, &header, &offset)) continue;
    std::printf("packet %zu bytes %u codec %d rate %u stereo %d level %d time %u duration %u ext %d\n", index++,
                frame.outputLen, header.codecId, audio_filter::AudioRateOfCode(header.rateCode), header.stereo ? 1 : 0,
                header.level, header.timeStamp, audio_filter::AudioDurationOfCode(header.durationCode),
                header.extensionBytes);
    PutLe(records, frame.outputLen, 4);
    records.append(reinterpret_cast<const char*>(packet.data()), frame.outputLen);
  }
  WAudio_Processer_Destroy(processer);
  std::ofstream file(out, std::ios::binary | std::ios::trunc);
  file << records;
  if (!file) std::fprintf(stderr, "audiotool: cannot write %s\n", out);
  return file ? 0 : 1;
}

int Decode(const char* in, const char* out) {
  std::ifstream file(in, std::ios::binary);
  if (!file) {
    std::fprintf(stderr, "audiotool: cannot read %s\n", in);
    return 1;
  }
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  audio_filter::IAudioDecoder* decoder = nullptr;
  int decoderCodec = -1;
  WAVEFORMATEX format{};
  std::vector<uint8_t> pcm;
  std::vector<uint8_t> block(16 * 1024);
  int result = 0;
  size_t at = 0;
  while (at + 4 <= bytes.size()) {
    uint32_t length;
    std::memcpy(&length, bytes.data() + at, 4);
    at += 4;
    if (length > bytes.size() - at) {
      std::fprintf(stderr, "audiotool: record at byte %zu runs past the end\n", at - 4);
      result = 1;
      break;
    }
    const uint8_t* packet = bytes.data() + at;
    at += length;
    audio_filter::AudioPacketHeader header;
    uint32_t offset = 0;
    if (!audio_filter::ParseAudioPacketHeader(packet, length, &header, &offset)) continue;
    const uint32_t rate = audio_filter::AudioRateOfCode(header.rateCode);
    const uint16_t channels = header.stereo ? 2 : 1;
    const uint32_t frames = std::max<uint32_t>(audio_filter::AudioDurationOfCode(header.durationCode) / 20, 1);
    const uint32_t payload = length - offset;
    if (decoderCodec < 0) audio_filter::MakePcmFormat(&format, rate, channels);
    if (header.codecId == audio_filter::AUDIO_CODEC_PCM) {
      pcm.insert(pcm.end(), packet + offset, packet + length);
      continue;
    }
    if (payload % frames != 0) continue;
    const uint32_t frameBytes = payload / frames;
    if (header.codecId != decoderCodec) {
      AudioEnc_Destroy(decoder);
      decoderCodec = header.codecId;
      decoder = AudioDec_Create(header.codecId, int(frameBytes * 8 * 50), int(rate), 16, channels);
      if (!decoder) {
        std::fprintf(stderr, "audiotool: no decoder for codec %d\n", decoderCodec);
        return 1;
      }
    }
    for (uint32_t k = 0; k < frames; ++k) {
      audio_filter::AudioCodecFrame frame;
      frame.input = packet + offset + k * frameBytes;
      frame.inputLen = frameBytes;
      frame.output = block.data();
      frame.outputCapacity = uint32_t(block.size());
      if (!AudioDec_Decode(decoder, &frame, 0)) {
        std::fprintf(stderr, "audiotool: frame %u of a packet did not decode\n", k);
        result = 1;
        continue;
      }
      pcm.insert(pcm.end(), block.begin(), block.begin() + frame.outputLen);
    }
  }
  AudioEnc_Destroy(decoder);
  // A file cut inside a length prefix is as broken as one cut inside a record.
  if (result == 0 && at < bytes.size()) {
    std::fprintf(stderr, "audiotool: %zu bytes after the last record\n", bytes.size() - at);
    result = 1;
  }
  if (format.nSamplesPerSec == 0) audio_filter::MakePcmFormat(&format, 48000, 1);
  if (!SaveWav(out, format, pcm.data(), uint32_t(pcm.size()))) return 1;
  return result;
}

int Usage() {
  std::fprintf(stderr,
               "usage: audiotool convert IN OUT RATE CHANNELS | level IN | vad IN | wavcheck IN |\n"
               "       encode IN OUT [--codec N] [--bitrate B] [--auto] [--vad] [--pitch S] | decode IN OUT |\n"
               "       apm MIC REF OUT [--delay MS] [--thread] | echodelay NEAR FAR |\n"
               "       receive A.pkt [B.pkt ...] --out MIX.wav [--seed S] [--jitter MS] [--loss P] [--reorder P]\n"
               "               [--gap AT:MS] [--selective] |\n"
               "       engine list|capture OUT.wav|play IN.wav|delaytest TEST.wav [--backend virtual|alsa] [--seconds S] |\n"
               "       capture --backend virtual --in SPEECH.wav --out PACKETS.pkt [--vad] [--bitrate B]\n");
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
  if (command == "encode" && argc >= 4) {
    EncodeOptions options;
    if (!ParseEncodeOptions(argc - 4, argv + 4, &options)) return Usage();
    return Encode(argv[2], argv[3], options);
  }
  if (command == "decode" && argc == 4) return Decode(argv[2], argv[3]);
  if (command == "apm" && argc >= 5) {
    const int result = RunApm(argc, argv);
    return result == 2 ? Usage() : result;
  }
  if (command == "echodelay" && argc == 4) return RunEchoDelay(argv[2], argv[3]);
  if (command == "engine") {
    const int result = RunEngine(argc - 1, argv + 1);
    return result == 2 ? Usage() : result;
  }
  if (command == "capture") {
    const int result = RunCapture(argc - 1, argv + 1);
    return result == 2 ? Usage() : result;
  }
  if (command == "receive") {
    const int result = RunReceive(argc - 2, argv + 2);
    return result == 2 ? Usage() : result;
  }
  return Usage();
}
