/*
 * Plays paced video and audio through one link to receive clients in the same process and collects
 * what came out. Each V0LoopStream holds both ends: its two callbacks send on the link's client or
 * server side, and the link hands arrivals to AtReceiver or AtSender. Two writer threads produce
 * frames while a ticker steps the receivers and reports. The streams must exist before the link
 * opens, and the link closes before the records are read.
 */
#include "tools/qostool/V0Loop.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>

#include "Sonvix/avqostransfer/CParamConfig.h"
#include "tools/qostool/V0LoopLink.h"
#include "tools/qostool/V0LoopStream.h"

namespace qostool {

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kVideo = 0;
constexpr int kAudio = 1;
constexpr const char* kNames[2] = {"video", "audio"};
constexpr uint32_t kAudioFrameBytes = 160;
constexpr auto kAudioFrameTime = std::chrono::milliseconds(20);
constexpr auto kTick = std::chrono::milliseconds(10);
constexpr int kTicksPerLine = 100;
constexpr uint32_t kSessionTimeoutMs = 20000;
// A sample's last byte waits in the packer for the next sample: a bare delimiter after
// the last frame sends it on.
constexpr uint8_t kTrailingDelimiter[] = {0, 0, 0, 1, 9, 0xf0};

void WriteVideo(V0LoopStream* stream, const V0LoopOptions& options, Clock::time_point start,
                std::atomic<uint32_t>* sent) {
  // At 30 fps a frame takes 33333 microseconds, so frame 30 is due 999990 after the start. Zero or
  // a negative rate counts as 25.
  const auto frameTime = std::chrono::microseconds(1000000 / (options.fps > 0 ? options.fps : 25));
  for (size_t i = 0; i < options.video.size(); ++i) {
    std::this_thread::sleep_until(start + frameTime * i);
    const AnnexBFrame& frame = options.video[i];
    stream->WriteVideo(frame.bytes.data(), uint32_t(frame.bytes.size()), frame.key);
    sent->fetch_add(1);
  }
  std::this_thread::sleep_until(start + frameTime * options.video.size());
  // Left out of the sent count, so that count can be compared with the frames delivered.
  if (!options.video.empty()) stream->WriteVideo(kTrailingDelimiter, sizeof(kTrailingDelimiter), false);
}

void WriteAudio(V0LoopStream* stream, uint32_t frames, Clock::time_point start, std::atomic<uint32_t>* sent) {
  for (uint32_t n = 0; n < frames; ++n) {
    std::this_thread::sleep_until(start + kAudioFrameTime * n);
    const std::vector<uint8_t> frame = V0LoopAudioFrame(n);
    stream->WriteAudio(frame.data(), uint32_t(frame.size()));
    sent->fetch_add(1);
  }
}

std::string SecondLine(int second, int index, V0LoopStream* stream, uint32_t sent) {
  size_t delivered = 0;
  uint32_t nacks = 0;
  QosState state;
  bool haveState = false;
  // Until a State is reported the line says "no state", so the default values are not mistaken for
  // measured ones.
  stream->Summary(&delivered, &nacks, &state, &haveState);
  return std::to_string(second) + "s " + kNames[index] + " " + (haveState ? DescribeState(state) : "no state") +
         " nack=" + std::to_string(nacks) + " frames=" + std::to_string(delivered) + "/" + std::to_string(sent);
}

}  // namespace

std::vector<uint8_t> V0LoopAudioFrame(uint32_t number) {
  std::vector<uint8_t> frame(kAudioFrameBytes);
  std::memcpy(frame.data(), &number, sizeof(number));
  // The filler depends on number and position, modulo 256: byte 4 of frame 2 is 2 * 31 + 4 * 7 =
  // 90. A frame can thus be rebuilt from its number and compared in full.
  for (size_t i = sizeof(number); i < frame.size(); ++i) frame[i] = uint8_t(number * 31 + i * 7);
  return frame;
}

std::string DescribeState(const QosState& state) {
  return "loss=" + std::to_string(state.lossRate) + " burst=" + std::to_string(state.lossBurst) +
         " fecloss=" + std::to_string(state.fecLossRate) + " rtt=" + std::to_string(state.rtt);
}

V0LoopResult RunV0Loop(IUnknown* framework, const V0LoopOptions& options,
                       const std::function<void(const std::string&)>& line) {
  // The loop starts from the default parameters, never from the user's files.
  avqos_transfer::CParamConfig::SetParam(avqos_transfer::QosParamRecord{});
  V0LoopResult result;
  // The link goes first, so no event reaches a stream that is gone.
  std::unique_ptr<V0LoopStream> streams[2];
  // The callbacks refer to pointers that are still null here; the loop below fills them before
  // Open.
  V0LoopLink link(
      2, [&streams](int s, const uint8_t* p, uint32_t n) { streams[s]->AtSender(p, n); },
      [&streams](int s, const uint8_t* p, uint32_t n) { streams[s]->AtReceiver(p, n); });
  for (int s : {kVideo, kAudio}) {
    streams[s] = std::make_unique<V0LoopStream>(
        s == kVideo ? V0LoopStream::kVideo : V0LoopStream::kAudio, options.nack,
        [&link, s](const uint8_t* p, uint32_t n) { return link.Send(V0LoopLink::kClient, s, p, n); },
        [&link, s](const uint8_t* p, uint32_t n) { return link.Send(V0LoopLink::kServer, s, p, n); });
  }
  std::atomic<bool> stop{false};
  std::atomic<uint32_t> sent[2] = {0, 0};
  // A failure returns before any thread exists, with ok still false.
  if (!link.Open(framework, options.impairment, kSessionTimeoutMs, &result.error)) return result;
  // The receive clients' 10 ms step, and a line per stream once a second.
  std::thread ticker([&] {
    auto next = Clock::now();
    // Counting from 1 puts the first line at tick 100, one second in, rather than at the start.
    for (int tick = 1; !stop.load(); ++tick) {
      next += kTick;
      std::this_thread::sleep_until(next);
      for (auto& stream : streams) stream->Tick();
      if (tick % kTicksPerLine == 0 && line) {
        // The callback runs on the ticker thread, so a slow one delays the receivers' steps.
        for (int s : {kVideo, kAudio}) line(SecondLine(tick / kTicksPerLine, s, streams[s].get(), sent[s].load()));
      }
    }
  });
  // Comes before the writers are created, so each stream is started ahead of its first frame.
  for (auto& stream : streams) stream->Start(options.videoBitrate, options.fps);
  const auto start = Clock::now();
  // std::cref spares the thread a copy of the options with all their frames. They stay valid
  // because the thread is joined below.
  std::thread video(WriteVideo, streams[kVideo].get(), std::cref(options), start, &sent[kVideo]);
  std::thread audio(WriteAudio, streams[kAudio].get(), options.audioFrames, start, &sent[kAudio]);
  video.join();
  audio.join();
  // The ticker still runs during the drain, so receivers can ask for and take late resends.
  std::this_thread::sleep_for(std::chrono::milliseconds(options.drainMs));
  stop.store(true);
  ticker.join();
  link.Close();

  for (int s : {kVideo, kAudio}) {
    // Taken after the ticker has ended and the link has closed, so the record can be moved from.
    V0LoopStreamRecord record = streams[s]->Record();
    V0LoopStreamResult& out = s == kVideo ? result.video : result.audio;
    out.sent = sent[s].load();
    out.delivered = std::move(record.delivered);
    out.states = std::move(record.states);
    out.nackPackets = record.nackPackets;
    out.sendFailures = record.sendFailures;
    out.forward = link.Forward(s);
  }
  result.ok = true;
  return result;
}

}  // namespace qostool
