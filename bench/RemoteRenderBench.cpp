// 1, 4 and 9 remote 720p30 H.264 streams played through one "VideoRenderManager" for
// the clip's length (20 s; BENCH_SECONDS shortens it), each written at its frame rate,
// decoded and handed to the null render; beside as many `ffmpeg -threads 1 -i clip.h264
// -f null -` runs at once in the same run. Prints CPU seconds per stream-second for
// both and the ratio (ours / ffmpeg). Needs ffmpeg with libx264.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "Sonvix/WAVDevice/VideoRenderManager.h"
#include "Sonvix/WVideo/VideoFrameParser.h"
#include "Sonvix/WVideo/WVideo.h"

namespace {

constexpr uint32_t kFrameMs = 33;

double Cpu(int who) {
  rusage usage{};
  getrusage(who, &usage);
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void Quiet(const char*, int, const char*, ...) {}

std::vector<std::vector<uint8_t>> CutFrames(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const uint8_t aud[] = {0, 0, 0, 1, 0x09, 0xF0};
  for (int i = 0; i < 4; ++i) bytes.insert(bytes.end(), aud, aud + sizeof aud);
  std::vector<std::vector<uint8_t>> frames;
  auto* parser = new videotools::VideoFrameParser(nullptr, nullptr);
  parser->AddRef();
  parser->SetCodecType(WVideo::MakeFourCC('H', '2', '6', '4'));
  for (size_t at = 0; at < bytes.size(); at += 64) {
    if (!parser->InputData(bytes.data() + at, uint32_t(std::min<size_t>(64, bytes.size() - at)))) continue;
    uint8_t* frame = nullptr;
    uint32_t length = 0;
    while (parser->GetFrame(&frame, &length)) {
      frames.emplace_back(frame, frame + length);
      parser->RemoveFrame(length);
    }
  }
  parser->Release();
  return frames;
}

// Restamps frame i for its place in the stream.
std::vector<uint8_t> Stamped(const std::vector<uint8_t>& frame, size_t i) {
  std::vector<uint8_t> out = frame;
  CodedFrameHeader header = CodedFrameHeader::Read(out.data());
  const uint64_t stamp = 1000 + uint64_t(i) * kFrameMs;
  header.word = (header.word & ~(uint64_t(0x7FFFFFF) << 32)) | (stamp & 0x7FFFFFF) << 32;
  header.Write(out.data());
  return out;
}

double Ours(const std::vector<std::vector<uint8_t>>& frames, int streams) {
  HRESULT hr = 0;
  auto* manager = new av_device::CVideoRenderManager(nullptr, nullptr, &hr);
  manager->NonDelegatingAddRef();
  WBASE_NOTIFY notify{};
  std::vector<uint32_t> ids(static_cast<size_t>(streams), 0);
  for (uint32_t& id : ids) manager->AddRender(reinterpret_cast<void*>(1), &notify, &id);
  std::vector<std::vector<uint8_t>> stamped;
  for (size_t i = 0; i < frames.size(); ++i) stamped.push_back(Stamped(frames[i], i));
  const double before = Cpu(RUSAGE_SELF);
  const auto start = std::chrono::steady_clock::now();
  for (size_t i = 0; i < stamped.size(); ++i) {
    std::this_thread::sleep_until(start + std::chrono::milliseconds(kFrameMs * i));
    for (uint32_t id : ids) manager->WriteData(id, stamped[i].data(), uint32_t(stamped[i].size()), nullptr);
  }
  // The last frames play out.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const double used = Cpu(RUSAGE_SELF) - before;
  for (uint32_t id : ids) manager->RemoveRender(id);
  manager->NonDelegatingRelease();
  return used;
}

double Ffmpeg(const std::string& clip, int streams) {
  const double before = Cpu(RUSAGE_CHILDREN);
  std::string command;
  for (int i = 0; i < streams; ++i) command += "ffmpeg -v error -threads 1 -i " + clip + " -f null - & ";
  command += "wait";
  if (std::system(command.c_str()) != 0) return -1;
  return Cpu(RUSAGE_CHILDREN) - before;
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
  std::printf("%-8s %-22s %-22s %s\n", "streams", "ours CPU s/stream-s", "ffmpeg CPU s/stream-s", "ratio");
  for (int streams : {1, 4, 9}) {
    const double ours = Ours(frames, streams) / (streams * streamSeconds);
    const double peer = Ffmpeg(clip, streams) / (streams * streamSeconds);
    std::printf("%-8d %-22.4f %-22.4f %.2f\n", streams, ours, peer, peer > 0 ? ours / peer : 0.0);
    std::fflush(stdout);
  }
  WVideo_Release();
  std::remove(clip.c_str());
  return 0;
}
