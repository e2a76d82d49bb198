// CPU of the layered-video relay per second of stream, beside a plain forwarder of the
// same bytes measured in the same run. One source of two spatial layers (about 1 Mbit/s,
// 30 frames a second, 1,000-byte segments) goes to N receivers with ample windows, each
// reporting its state once a second as receivers do (a silent one gets no media); the
// relay gives each its own sequence, V1 FEC and retransmission store, the forwarder only
// takes every packet in and copies each of the layer the receivers take (the top one)
// into each receiver's send buffer. The clock is stepped, so a
// "stream second" is 30 frames fed as fast as the relay takes them. Each N runs 120
// stream seconds, relay and forwarder in turns, five times; the medians are printed, so
// that a moment of load on the machine moves one run, not the figure. Ends with one ratio
// line per N: relay CPU over forwarder CPU (below is cheaper), and over the earlier peer
// that copied every packet of both layers to each receiver without taking them in.
// Before the timed runs, one relay run per N folds each receiver's packets into a hash
// and prints them: a change to the relay that keeps its output prints the same line
// (the source's packets are left out: its RTT requests carry the clock).
// Two lines after the ratios say where the relay's cost lies: a relay with no receiver,
// which still does the upstream work every packet needs (loss record, rates, FEC decoder,
// NACK requests, the kept copy, the timer's reports), over the forwarder with one; and
// what each receiver added between the fewest and the most receivers run, on each side.
// Arguments: receiver counts to run (default 1 4 16), and `--runs N` turns (default 5).
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Sonvix/avqostransfer/CAVQosMsgParser.h"
#include "Sonvix/avqostransfer/V1QosServer.h"
#include "bench/Percentile.h"
#include "platform/clock.h"
#include "tests/avqostransfer/V1RelayTestKit.h"
#include "tests/support/QosCountingSink.h"

namespace {

constexpr int kSeconds = 120;
constexpr int kDefaultRuns = 5;
constexpr int kFps = 30;

double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// FNV-1a over every packet's kind, length and bytes, one running hash per receiver.
class HashingSink final : public AVQosPacketSink {
 public:
  HRESULT OnQosData(const uint8_t* data, uint32_t n, uint32_t channel, uint32_t) override {
    Fold(channel, 1, data, n);
    return S_OK;
  }
  HRESULT OnDataUnit(int32_t, const uint8_t* data, uint32_t n, uint32_t channel, uint32_t) override {
    Fold(channel, 2, data, n);
    return S_OK;
  }
  std::map<uint32_t, uint64_t> hashes;

 private:
  void Fold(uint32_t channel, uint8_t kind, const uint8_t* data, uint32_t n) {
    uint64_t& h = hashes.try_emplace(channel, 1469598103934665603ull).first->second;
    auto mix = [&h](uint8_t b) { h = (h ^ b) * 1099511628211ull; };
    mix(kind);
    for (int i = 0; i < 4; ++i) mix(uint8_t(n >> (8 * i)));
    for (uint32_t i = 0; i < n; ++i) mix(data[i]);
  }
};

// A segment as the timed loops read it: the relay's cost per segment is measured beside a
// forwarder whose whole work per segment is about one cache miss, so the loops' own
// reads stay as small as they were (32 bytes a segment).
struct Segment {
  std::vector<uint8_t> bytes;
  uint16_t seq;
  uint8_t sid, tid, key;
};
using Frames = std::vector<std::vector<Segment>>;

// The relay tests' stream, without loss or FEC, its bytes moved over.
Frames MakeFrames() {
  auto source = v1relaytest::SourceFrames(kSeconds, false, false);
  Frames frames;
  frames.reserve(source.size());
  for (auto& packets : source) {
    std::vector<Segment> frame;
    frame.reserve(packets.size());
    for (auto& p : packets) frame.push_back({std::move(p.bytes), p.seq, p.sid, p.tid, p.key});
    frames.push_back(std::move(frame));
  }
  return frames;
}

struct Run {
  double cpuPerStreamSecond;
  uint64_t bytesOut;
};

double RelayRun(const Frames& frames, uint32_t receivers, AVQosPacketSink& sink) {
  avqos_transfer::CAVQosMsgParser parser;
  parser.m_pMsgCallback = &sink;
  avqos_transfer::V1QosServer server(2);
  server.m_pParser = &parser;
  server.SetCallback(&sink, nullptr);
  avqos_transfer::V1EncInfo layers = v1relaytest::ThreeLayers();
  layers.snum = 2;
  const auto info = v1relaytest::EncBody(layers);
  server.OnVideoEncInfoV1(info.data(), v1relaytest::kSource, v1relaytest::kSourceSession);
  for (uint32_t r = 0; r < receivers; ++r) server.AddReceiver(10 + r, 10 + r, 1, 0);
  QosState report;
  report.remb = 20000;  // kbit/s: the receivers' links are not the limit
  report.recvBitrate = 5000;
  const double start = CpuSeconds();
  for (int s = 0; s < kSeconds; ++s) {
    for (int f = 0; f < kFps; ++f) {
      for (const Segment& segment : frames[size_t(s * kFps + f)]) {
        server.OnDataUnitV1MediaSeg(segment.seq, segment.bytes.data(), uint32_t(segment.bytes.size()), segment.key,
                                    segment.sid, segment.tid, v1relaytest::kSource, v1relaytest::kSourceSession);
      }
      platform::AdvanceClockForTest(33333);
      if (f % 3 == 0) server.OnTimer();
    }
    for (uint32_t r = 0; r < receivers; ++r) server.OnState(report, uint16_t(s), 10 + r, 10 + r, 0);
  }
  return (CpuSeconds() - start) / kSeconds;
}

Run RelayRun(const Frames& frames, uint32_t receivers) {
  QosCountingSink sink;
  const double cpu = RelayRun(frames, receivers, sink);
  return {cpu, sink.bytes};
}

// The spatial layer the relay sends receivers with ample windows: the top one.
uint8_t TopLayer(const Frames& frames) {
  uint8_t top = 0;
  for (const auto& frame : frames)
    for (const Segment& segment : frame) top = std::max(top, segment.sid);
  return top;
}

// The peer: every packet received into one buffer, as the relay takes each in, and each
// of the layer the receivers take copied from there into each receiver's buffer and
// handed to the sink, so that it moves the bytes the relay sends. kEveryLayer: the
// earlier peer, which took nothing in and copied every packet of both layers straight
// from the frames to each receiver.
constexpr uint8_t kEveryLayer = 0xFF;
Run ForwardRun(const Frames& frames, uint32_t receivers, uint8_t layer) {
  QosCountingSink sink;
  std::vector<uint8_t> received(1500), packet(1500);
  const double start = CpuSeconds();
  for (int s = 0; s < kSeconds; ++s) {
    for (int f = 0; f < kFps; ++f) {
      for (const Segment& segment : frames[size_t(s * kFps + f)]) {
        const uint8_t* from = segment.bytes.data();
        if (layer != kEveryLayer) {
          std::memcpy(received.data(), from, segment.bytes.size());
          if (segment.sid != layer) continue;
          from = received.data();
        }
        for (uint32_t r = 0; r < receivers; ++r) {
          std::memcpy(packet.data(), from, segment.bytes.size());
          sink.OnDataUnit(2, packet.data(), uint32_t(segment.bytes.size()), 10 + r, 10 + r);
        }
      }
    }
  }
  return {(CpuSeconds() - start) / kSeconds, sink.bytes};
}

}  // namespace

int main(int argc, char** argv) {
  int runs = kDefaultRuns;
  std::vector<uint32_t> counts;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
      runs = std::max(1, std::atoi(argv[++i]));
    } else if (std::atoi(argv[i]) > 0) {
      counts.push_back(uint32_t(std::atoi(argv[i])));
    } else {
      std::fprintf(stderr, "usage: %s [receivers ...] [--runs N]\n", argv[0]);
      return 2;
    }
  }
  if (counts.empty()) counts = {1, 4, 16};
  std::sort(counts.begin(), counts.end());
  platform::FreezeClockForTest();
  const Frames frames = MakeFrames();
  const uint8_t layer = TopLayer(frames);
  for (uint32_t n : counts) {
    HashingSink sink;
    RelayRun(frames, n, sink);
    std::string line;
    for (const auto& [channel, hash] : sink.hashes) {
      if (channel == v1relaytest::kSource) continue;  // its RTT requests carry the clock
      char one[40];
      std::snprintf(one, sizeof(one), " %u:%016llx", channel, static_cast<unsigned long long>(hash));
      line += one;
    }
    std::printf("bytes per receiver, %u receivers:%s\n", n, line.c_str());
  }
  std::printf("%-10s %18s %18s %18s %14s %14s\n", "receivers", "relay us/stream-s", "forward us/stream-s",
              "copy-all us/stream-s", "relay MB out", "forward MB out");
  struct Ratios {
    uint32_t receivers;
    double forwarder, copyAll;
    double relayCpu, forwardCpu;
  };
  std::vector<Ratios> ratios;
  RelayRun(frames, 1);  // warm-up: first allocations and page faults
  for (uint32_t n : counts) {
    std::vector<double> relayCpu, forwardCpu, copyAllCpu;
    Run relay{}, forward{};
    for (int run = 0; run < runs; ++run) {
      relay = RelayRun(frames, n);
      forward = ForwardRun(frames, n, layer);
      copyAllCpu.push_back(ForwardRun(frames, n, kEveryLayer).cpuPerStreamSecond);
      relayCpu.push_back(relay.cpuPerStreamSecond);
      forwardCpu.push_back(forward.cpuPerStreamSecond);
    }
    const double relayMedian = bench::Percentile(&relayCpu, 500);
    const double forwardMedian = bench::Percentile(&forwardCpu, 500);
    const double copyAllMedian = bench::Percentile(&copyAllCpu, 500);
    std::printf("%-10u %18.1f %18.1f %18.1f %14.1f %14.1f\n", n, relayMedian * 1e6, forwardMedian * 1e6,
                copyAllMedian * 1e6, double(relay.bytesOut) / 1e6, double(forward.bytesOut) / 1e6);
    ratios.push_back({n, relayMedian / std::max(forwardMedian, 1e-9), relayMedian / std::max(copyAllMedian, 1e-9),
                      relayMedian, forwardMedian});
  }
  for (const Ratios& r : ratios)
    std::printf("ratio relay/forwarder CPU, %u receivers: %.1f (over the copy-all forwarder: %.1f)\n", r.receivers,
                r.forwarder, r.copyAll);
  std::vector<double> upstreamCpu;
  for (int run = 0; run < runs; ++run) upstreamCpu.push_back(RelayRun(frames, 0).cpuPerStreamSecond);
  const double upstream = bench::Percentile(&upstreamCpu, 500);
  const Ratios& fewest = ratios.front();
  std::printf("relay with no receiver (its upstream work alone): %.1f us/stream-s, %.1f x the forwarder with %u\n",
              upstream * 1e6, upstream / std::max(fewest.forwardCpu, 1e-9), fewest.receivers);
  if (const Ratios& most = ratios.back(); most.receivers > fewest.receivers) {
    const double added = double(most.receivers - fewest.receivers);
    const double relayEach = (most.relayCpu - fewest.relayCpu) / added;
    const double forwardEach = (most.forwardCpu - fewest.forwardCpu) / added;
    std::printf("each receiver added, %u to %u: relay %.2f us/stream-s, forwarder %.2f (ratio %.1f)\n",
                fewest.receivers, most.receivers, relayEach * 1e6, forwardEach * 1e6,
                relayEach / std::max(forwardEach, 1e-12));
  }
  platform::ResetClockForTest();
  return 0;
}
