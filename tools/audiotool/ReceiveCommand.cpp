#include "tools/audiotool/ReceiveCommand.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "Sonvix/waudiofilter/AudioGroup.h"
#include "Sonvix/waudiofilter/AudioPacketHeader.h"
#include "Sonvix/waudiofilter/RealTimeAudioSourceBuffer.h"
#include "Sonvix/waudiofilter/WAudioFilterLog.h"
#include "base/WClock.h"
#include "base/log/LogJson.h"
#include "platform/clock.h"
#include "tools/audiotool/WavWrite.h"

namespace receivecmd {
namespace {

constexpr uint32_t kPullMs = 10;
constexpr uint32_t kDrainMs = 1000;

struct Gap {
  uint32_t at = 0;
  uint32_t ms = 0;
};

struct Options {
  std::vector<std::string> inputs;
  std::string out;
  uint32_t seed = 1;
  uint32_t jitter = 0;
  double loss = 0;
  double reorder = 0;
  std::vector<Gap> gaps;
  bool selective = false;
};

struct Arrival {
  uint32_t at = 0;
  size_t stream = 0;
  size_t index = 0;
};

void PrintReceiveLog(const char* /*file*/, int /*line*/, const char* format, va_list args) {
  char text[2048];
  std::vsnprintf(text, sizeof text, format, args);
  if (text[0] == '{') {
    std::fprintf(stdout, "%s\n", text);
    return;
  }
  // Stamped with the virtual time, so the lines a second can be counted.
  std::fprintf(stderr, "t=%u %s\n", WBASELIB::WGetTickCount(), text);
}

bool ParseOptions(int argc, char** argv, Options* options) {
  for (int i = 0; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--out" && hasValue) {
      options->out = argv[++i];
    } else if (arg == "--seed" && hasValue) {
      options->seed = uint32_t(std::strtoul(argv[++i], nullptr, 10));
    } else if (arg == "--jitter" && hasValue) {
      options->jitter = uint32_t(std::strtoul(argv[++i], nullptr, 10));
    } else if (arg == "--loss" && hasValue) {
      options->loss = std::atof(argv[++i]);
    } else if (arg == "--reorder" && hasValue) {
      options->reorder = std::atof(argv[++i]);
    } else if (arg == "--gap" && hasValue) {
      Gap gap;
      if (std::sscanf(argv[++i], "%u:%u", &gap.at, &gap.ms) != 2) return false;
      options->gaps.push_back(gap);
    } else if (arg == "--selective") {
      options->selective = true;
    } else if (!arg.empty() && arg[0] != '-') {
      options->inputs.push_back(arg);
    } else {
      std::fprintf(stderr, "audiotool: unknown option %s\n", arg.c_str());
      return false;
    }
  }
  return !options->inputs.empty() && !options->out.empty();
}

// The records of an `audiotool encode` file: 4-byte little-endian length, then the packet.
bool ReadPackets(const std::string& path, std::vector<std::vector<uint8_t>>* packets) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    std::fprintf(stderr, "audiotool: cannot read %s\n", path.c_str());
    return false;
  }
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  size_t at = 0;
  while (at + 4 <= bytes.size()) {
    uint32_t length;
    std::memcpy(&length, bytes.data() + at, 4);
    at += 4;
    if (length > bytes.size() - at) {
      std::fprintf(stderr, "audiotool: record at byte %zu of %s runs past the end\n", at - 4, path.c_str());
      return false;
    }
    packets->emplace_back(bytes.begin() + long(at), bytes.begin() + long(at + length));
    at += length;
  }
  return true;
}

uint32_t PacketMs(const std::vector<uint8_t>& packet) {
  audio_filter::AudioPacketHeader header;
  if (!audio_filter::ReadAudioPacketHeaderFields(packet.data(), uint32_t(packet.size()), &header)) return 20;
  return audio_filter::AudioDurationOfCode(header.durationCode);
}

// One stream's arrivals: sent at its position, late by the jitter, maybe lost or swapped.
void Schedule(const Options& options, size_t stream, const std::vector<std::vector<uint8_t>>& packets,
              std::vector<Arrival>* arrivals, uint32_t* lost, uint32_t* reordered) {
  std::mt19937 random(options.seed * 7919u + uint32_t(stream));
  std::uniform_real_distribution<double> chance(0.0, 1.0);
  std::uniform_int_distribution<uint32_t> late(0, options.jitter);
  std::vector<Arrival> own;
  uint32_t sent = 0;
  for (size_t k = 0; k < packets.size(); ++k) {
    const uint32_t at = sent + late(random);
    sent += PacketMs(packets[k]);
    if (chance(random) < options.loss) {
      ++*lost;
      continue;
    }
    own.push_back({at, stream, k});
  }
  for (size_t k = 0; k + 1 < own.size(); ++k) {
    if (chance(random) >= options.reorder) continue;
    std::swap(own[k].at, own[k + 1].at);
    if (own[k].at < own[k + 1].at) std::swap(own[k].at, own[k + 1].at);
    ++*reordered;
    ++k;
  }
  for (Arrival& arrival : own) {
    for (const Gap& gap : options.gaps) {
      if (arrival.at >= gap.at && arrival.at < gap.at + gap.ms) arrival.at = gap.at + gap.ms;
    }
    arrivals->push_back(arrival);
  }
}

void PrintRefill(uint32_t sourceId, uint32_t waitMs, uint32_t startDelay) {
  Corvalink::LogJson json;
  json.StartObject();
  json.AddString("title", "refill");
  json.AddInt("sourceid", int(sourceId));
  json.AddInt("waitms", int(waitMs));
  json.AddInt("startdelay", int(startDelay));
  json.EndObject();
  std::printf("%s\n", json.ToString());
}

}  // namespace
}  // namespace receivecmd

int RunReceive(int argc, char** argv) {
  using namespace receivecmd;  // the helpers above, named apart from main.cpp's in a unity build
  Options options;
  if (!ParseOptions(argc, argv, &options)) return 2;
  std::vector<std::vector<std::vector<uint8_t>>> streams(options.inputs.size());
  for (size_t i = 0; i < options.inputs.size(); ++i) {
    if (!ReadPackets(options.inputs[i], &streams[i])) return 1;
  }
  std::vector<Arrival> arrivals;
  uint32_t lost = 0;
  uint32_t reordered = 0;
  uint32_t packets = 0;
  for (size_t i = 0; i < streams.size(); ++i) {
    Schedule(options, i, streams[i], &arrivals, &lost, &reordered);
    packets += uint32_t(streams[i].size());
  }
  std::stable_sort(arrivals.begin(), arrivals.end(),
                   [](const Arrival& a, const Arrival& b) { return a.at < b.at; });

  // The virtual clock: every time below comes from the clock hook, nothing sleeps.
  platform::FreezeClockForTest();
  uint32_t now = 0;
  auto advanceTo = [&now](uint32_t t) {
    if (t > now) platform::AdvanceClockForTest(int64_t(t - now) * 1000);
    now = t;
  };
  audio_filter::SetFilterLogCallback(&PrintReceiveLog);
  audio_filter::CAudioGroup group(false);
  WAVEFORMATEX format;
  audio_filter::MakePcmFormat(&format, 48000, 1);
  group.Create(format);
  std::vector<uint32_t> ids;
  for (size_t i = 0; i < streams.size(); ++i) ids.push_back(group.AddSource(audio_filter::AUDIO_SOURCE_ENCODED, nullptr, uint32_t(i + 1)));

  const uint32_t end = (arrivals.empty() ? 0 : arrivals.back().at) + kDrainMs;
  const uint32_t pullBytes = audio_filter::PcmBytesForMs(format, kPullMs);
  std::vector<uint8_t> mix;
  std::vector<uint8_t> pull(pullBytes);
  std::vector<int> started(ids.size(), 0);
  std::vector<uint32_t> waitingSince(ids.size(), 0);
  std::vector<bool> waiting(ids.size(), false);
  uint32_t refills = 0;
  size_t next = 0;
  for (uint32_t t = kPullMs; t <= end; t += kPullMs) {
    while (next < arrivals.size() && arrivals[next].at <= t) {
      const Arrival& a = arrivals[next++];
      advanceTo(a.at);
      const std::vector<uint8_t>& packet = streams[a.stream][a.index];
      group.WriteSourceData(ids[a.stream], packet.data(), uint32_t(packet.size()));
    }
    advanceTo(t);
    for (size_t i = 0; i < ids.size(); ++i) {
      auto* buffer = dynamic_cast<audio_filter::RealTimeAudioSourceBuffer*>(
          group.FindSourceForTest(ids[i])->Buffer());
      const bool ready = buffer && buffer->IsReady();
      if (ready && waiting[i]) {
        ++refills;
        PrintRefill(ids[i], now - waitingSince[i], buffer->StartDelay());
        waiting[i] = false;
      }
      if (ready) started[i] = 1;
    }
    group.Mix(options.selective, pull.data(), pullBytes);
    mix.insert(mix.end(), pull.begin(), pull.end());
    for (size_t i = 0; i < ids.size(); ++i) {
      auto* buffer = group.FindSourceForTest(ids[i])->Buffer();
      if (started[i] && !waiting[i] && !buffer->IsReady()) {
        waiting[i] = true;
        waitingSince[i] = now;
      }
    }
  }
  Corvalink::LogJson summary;
  summary.StartObject();
  summary.AddString("title", "receive");
  summary.AddInt("packets", int(packets));
  summary.AddInt("lost", int(lost));
  summary.AddInt("reordered", int(reordered));
  summary.AddInt("refills", int(refills));
  summary.AddInt("pulls", int(mix.size() / pullBytes));
  summary.EndObject();
  std::printf("%s\n", summary.ToString());
  std::fflush(stdout);
  audio_filter::SetFilterLogCallback(nullptr);
  group.Destroy();
  platform::ResetClockForTest();
  return SaveWav(options.out.c_str(), format, mix.data(), uint32_t(mix.size())) ? 0 : 1;
}
