// 1, 4 and 9 remote 720p30 H.264 streams played through one "VideoRenderManager" for
// the clip's length (20 s; BENCH_SECONDS shortens it), each written at its frame rate,
// decoded and handed to the null render; beside as many `ffmpeg -threads 1 -i clip.h264
// -f null -` runs at once in the same run. Prints CPU seconds per stream-second for
// both and the ratio (ours / ffmpeg), the pictures our side decoded (counted by the raw
// data callback the proxy calls for each decoded picture) beside the frames written, the
// ratio per decoded picture (ffmpeg decodes every frame) and the decoder the proxy opened.
// Each ffmpeg run pays its start-up (near a CPU second here), which swamps short clips:
// the last columns take it off, measured by runs that decode one frame.
// Needs ffmpeg with libx264.
#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdarg>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Sonvix/WAVDevice/VideoRenderManager.h"
#include "Sonvix/WVideo/WVideo.h"
#include "tools/common/CodedFrames.h"

namespace {

constexpr uint32_t kFrameMs = 33;

double Cpu(int who) {
  rusage usage{};
  getrusage(who, &usage);
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

std::mutex g_decoderLock;
std::string g_decoder;  // as the coder logs it when it opens a decoder

// Quiet, but keeps the name of the decoder the proxy opened.
void Quiet(const char*, int, const char* format, ...) {
  if (!format) return;
  char line[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  const char* name = std::strstr(line, "Final decoder is ");
  if (!name) return;
  std::lock_guard<std::mutex> guard(g_decoderLock);
  g_decoder = name + std::strlen("Final decoder is ");
}

constexpr int kMaxStreams = 9;
std::array<std::atomic<uint64_t>, kMaxStreams> g_decoded{};

void CountPicture(uint64_t user, const VideoSampleInfo*) { g_decoded[size_t(user)].fetch_add(1); }

struct OursRun {
  double cpu = 0;
  uint64_t decodedMin = 0, decodedMax = 0, decodedSum = 0;
};

std::vector<std::vector<uint8_t>> CutFrames(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return tools::CutCodedFrames(
      std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
}

// Restamps frame i for its place in the stream.
std::vector<uint8_t> Stamped(const std::vector<uint8_t>& frame, size_t i) {
  return tools::WithTick(frame, 1000 + uint64_t(i) * kFrameMs);
}

OursRun Ours(const std::vector<std::vector<uint8_t>>& frames, int streams) {
  HRESULT hr = 0;
  auto* manager = new av_device::CVideoRenderManager(nullptr, nullptr, &hr);
  manager->NonDelegatingAddRef();
  WBASE_NOTIFY notify{};
  std::vector<uint32_t> ids(static_cast<size_t>(streams), 0);
  for (size_t i = 0; i < ids.size(); ++i) {
    manager->AddRender(reinterpret_cast<void*>(1), &notify, &ids[i]);
    g_decoded[i].store(0);
    manager->SetRawDataCallback(ids[i], i, CountPicture, nullptr);
  }
  std::vector<std::vector<uint8_t>> stamped;
  for (size_t i = 0; i < frames.size(); ++i) stamped.push_back(Stamped(frames[i], i));
  const double before = Cpu(RUSAGE_SELF);
  const auto start = std::chrono::steady_clock::now();
  for (size_t i = 0; i < stamped.size(); ++i) {
    std::this_thread::sleep_until(start + std::chrono::milliseconds(kFrameMs * i));
    for (uint32_t id : ids) manager->WriteData(id, stamped[i].data(), uint32_t(stamped[i].size()), nullptr);
  }
  // The last frames play out: until every stream has decoded them all, or none has
  // moved for 4 s (the clock may lag the writes by over a second under load; what is
  // missing then is lost), at most 12 s.
  const auto decodedNow = [&] {
    uint64_t sum = 0;
    for (size_t i = 0; i < ids.size(); ++i) sum += g_decoded[i].load();
    return sum;
  };
  const uint64_t all = uint64_t(streams) * stamped.size();
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(12);
  uint64_t seen = decodedNow();
  auto moved = std::chrono::steady_clock::now();
  while (seen < all && std::chrono::steady_clock::now() < giveUp &&
         std::chrono::steady_clock::now() - moved < std::chrono::seconds(4)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const uint64_t now = decodedNow();
    if (now != seen) moved = std::chrono::steady_clock::now();
    seen = now;
  }
  OursRun run;
  run.cpu = Cpu(RUSAGE_SELF) - before;
  for (uint32_t id : ids) manager->RemoveRender(id);
  manager->NonDelegatingRelease();
  run.decodedMin = UINT64_MAX;
  for (size_t i = 0; i < ids.size(); ++i) {
    const uint64_t decoded = g_decoded[i].load();
    run.decodedMin = std::min(run.decodedMin, decoded);
    run.decodedMax = std::max(run.decodedMax, decoded);
    run.decodedSum += decoded;
  }
  return run;
}

double Ffmpeg(const std::string& clip, int streams) {
  const double before = Cpu(RUSAGE_CHILDREN);
  std::string command;
  for (int i = 0; i < streams; ++i) command += "ffmpeg -v error -threads 1 -i " + clip + " -f null - & ";
  command += "wait";
  if (std::system(command.c_str()) != 0) return -1;
  return Cpu(RUSAGE_CHILDREN) - before;
}

// One ffmpeg run that decodes a single frame: its start-up and tear-down, which every
// run of the peer pays whatever the clip's length (least of three).
double FfmpegStart(const std::string& clip) {
  double least = -1;
  for (int i = 0; i < 3; ++i) {
    const double before = Cpu(RUSAGE_CHILDREN);
    if (std::system(("ffmpeg -v error -threads 1 -i " + clip + " -frames:v 1 -f null -").c_str()) != 0) return 0;
    const double used = Cpu(RUSAGE_CHILDREN) - before;
    if (least < 0 || used < least) least = used;
  }
  return least;
}

}  // namespace

int main() {
  int seconds = 20;
  if (const char* text = std::getenv("BENCH_SECONDS")) seconds = std::max(1, std::atoi(text));
  const std::string clip = "/tmp/corva_remote_render_bench.h264";
  const std::string make = "ffmpeg -v error -y -f lavfi -i testsrc2=size=1280x720:rate=30 -t " +
                           std::to_string(seconds) + " -c:v libx264 -profile:v baseline -g 60 -f h264 " + clip;
  if (std::system(make.c_str()) != 0) {
    std::fprintf(stderr, "RemoteRenderBench: ffmpeg with libx264 is needed\n");
    return 1;
  }
  const std::vector<std::vector<uint8_t>> frames = CutFrames(clip);
  if (frames.empty()) return 1;
  WVideo_Initialize(nullptr, Quiet, nullptr);
  const double streamSeconds = double(frames.size()) * kFrameMs / 1000.0;
  const double start = FfmpegStart(clip);
  std::printf("frames written per stream: %zu (ffmpeg decodes every one); ffmpeg start-up: %.3f CPU s a run\n",
              frames.size(), start);
  std::printf("%-8s %-10s %-10s %-8s %-8s %-6s %-11s %-13s %-9s %-13s %s\n", "streams", "ours s/s", "ffmpeg s/s",
              "dec min", "dec max", "ratio", "ours ms/pic", "ffmpeg ms/frm", "ratio/pic", "ff -start ms", "ratio/pic -start");
  bool short_ = false;
  for (int streams : {1, 4, 9}) {
    const OursRun ours = Ours(frames, streams);
    const double peerCpu = Ffmpeg(clip, streams);
    const double oursRate = ours.cpu / (streams * streamSeconds);
    const double peerRate = peerCpu / (streams * streamSeconds);
    const double oursPic = ours.decodedSum ? ours.cpu * 1000.0 / double(ours.decodedSum) : 0.0;
    const double peerPic = peerCpu * 1000.0 / double(streams * frames.size());
    // The peer's CPU per frame without its start-up, which ours (one process) does not pay per stream.
    const double peerDecode = (peerCpu - streams * start) * 1000.0 / double(streams * frames.size());
    std::printf("%-8d %-10.4f %-10.4f %-8llu %-8llu %-6.2f %-11.3f %-13.3f %-9.2f %-13.3f %.2f\n", streams, oursRate,
                peerRate, static_cast<unsigned long long>(ours.decodedMin),
                static_cast<unsigned long long>(ours.decodedMax), peerRate > 0 ? oursRate / peerRate : 0.0, oursPic,
                peerPic, peerPic > 0 ? oursPic / peerPic : 0.0, peerDecode, peerDecode > 0 ? oursPic / peerDecode : 0.0);
    // Fewer pictures decoded than written makes our CPU look cheap: say so.
    if (ours.decodedMin * 100 < frames.size() * 98) {
      short_ = true;
      std::printf("  NOTE: a stream decoded %llu of %zu frames written; the per-stream-second ratio flatters ours\n",
                  static_cast<unsigned long long>(ours.decodedMin), frames.size());
    }
    std::fflush(stdout);
  }
  std::string decoder;
  {
    std::lock_guard<std::mutex> guard(g_decoderLock);
    decoder = g_decoder.empty() ? "unknown (no decoder opened)" : g_decoder;
  }
  const bool likeForLike = decoder.find("FFmpeg H.264") != std::string::npos;
  std::printf("our decoder: %s%s\n", decoder.c_str(),
              likeForLike ? " (libavcodec, one thread, as the ffmpeg runs)"
                          : " (NOT libavcodec single-threaded: the ratio compares different decoders)");
  if (short_) std::printf("our side decoded markedly fewer pictures than written: read the per-picture ratio\n");
  WVideo_Release();
  std::remove(clip.c_str());
  return 0;
}
