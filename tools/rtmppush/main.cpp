// rtmppush --url rtmp://HOST:PORT/APP/NAME [--url ...] --video IN.h264 --fps F
//          [--audio IN.wav] [--audio-chunk BYTES] --seconds S
// Pushes S seconds of the video (and the audio) in real time, one RTMP pusher per URL.
// Standard output: "pusher N state S cache C" at each state change, and at the end
// "pusher N queued-video V queued-audio A cache C mean-cache M" (M: the cache depth seen
// after each queued item, averaged). Standard error: the pushers' log lines,
// each behind the millisecond tick.
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Sonvix/WVideo/VideoDefs.h"
#include "Sonvix/WVideo/VideoFrameParser.h"
#include "base/WClock.h"
#include "gantrel/framework/memoryallocator.h"
#include "tools/aectool/Wav.h"
#include "windows/assistant/AacEncoder.h"
#include "windows/assistant/AssistantLog.h"
#include "windows/assistant/RtmpPusher.h"

namespace {

// The pushers' lines on standard error, each behind the tick it was written at.
class StderrLog final : public IWLog {
 public:
  virtual ~StderrLog() = default;
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 1; }
  HRESULT SetLevel(int) override { return S_OK; }
  HRESULT SetOutput(uint32_t) override { return S_OK; }
  int GetLevel() override { return 2; }
  uint32_t GetOutput() override { return 0; }
  const wchar_t* GetName() override { return L"Kelpdesk"; }
  HRESULT LevelPrintfW(int, const wchar_t*, ...) override { return S_OK; }
  HRESULT LevelPrintf(int, const char* format, ...) override {
    va_list args;
    va_start(args, format);
    Write(format, args);
    va_end(args);
    return S_OK;
  }
  HRESULT LevelVPrintfW(int, const wchar_t*, va_list) override { return S_OK; }
  HRESULT LevelVPrintf(int, const char* format, va_list args) override {
    Write(format, args);
    return S_OK;
  }
  HRESULT PrintfW(const wchar_t*, ...) override { return S_OK; }
  HRESULT Printf(const char* format, ...) override {
    va_list args;
    va_start(args, format);
    Write(format, args);
    va_end(args);
    return S_OK;
  }
  HRESULT VPrintfW(const wchar_t*, va_list) override { return S_OK; }
  HRESULT VPrintf(const char* format, va_list args) override {
    Write(format, args);
    return S_OK;
  }

 private:
  static void Write(const char* format, va_list args) {
    char line[1024];
    std::vsnprintf(line, sizeof line, format, args);
    std::fprintf(stderr, "%u %s", WBASELIB::WGetTickCount(), line);
  }
};

struct Options {
  std::vector<std::string> urls;
  std::string video;
  std::string audio;
  double fps = 25;
  double seconds = 0;
  uint32_t audioChunk = 0;
};

bool ParseOptions(int argc, char** argv, Options* o) {
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string key = argv[i];
    const std::string value = argv[i + 1];
    if (key == "--url") {
      o->urls.push_back(value);
    } else if (key == "--video") {
      o->video = value;
    } else if (key == "--audio") {
      o->audio = value;
    } else if (key == "--fps") {
      o->fps = std::atof(value.c_str());
    } else if (key == "--seconds") {
      o->seconds = std::atof(value.c_str());
    } else if (key == "--audio-chunk") {
      o->audioChunk = uint32_t(std::strtoul(value.c_str(), nullptr, 10));
    } else {
      return false;
    }
  }
  return argc % 2 == 1 && !o->urls.empty() && !o->video.empty() && o->fps > 0 && o->fps <= 240 && o->seconds > 0;
}

struct Frame {
  std::vector<uint8_t> bytes;  // without the parser's header
  bool key = false;
  uint32_t width = 0;
  uint32_t height = 0;
};

bool ReadFrames(const std::string& path, std::vector<Frame>* frames) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  const std::vector<uint8_t> stream((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto* parser = new videotools::VideoFrameParser(nullptr, nullptr);
  parser->AddRef();
  parser->SetCodecType(WVideo::MakeFourCC('H', '2', '6', '4'));
  auto take = [&] {
    uint8_t* frame = nullptr;
    uint32_t length = 0;
    if (!parser->GetFrame(&frame, &length)) return;
    const CodedFrameHeader header = CodedFrameHeader::Read(frame);
    frames->push_back(Frame{std::vector<uint8_t>(frame + videotools::VideoFrameParser::kHeaderBytes, frame + length),
                            header.Key(), header.Width8() * 8, header.Height8() * 8});
    parser->RemoveFrame(length);
  };
  // One NAL unit per call: the parser finds at most one frame end per call.
  size_t unitStart = 0;
  for (size_t at = 3; at + 3 <= stream.size(); ++at) {
    if (stream[at] != 0 || stream[at + 1] != 0 || stream[at + 2] != 1) continue;
    if (parser->InputData(stream.data() + unitStart, uint32_t(at - unitStart))) take();
    unitStart = at;
  }
  if (stream.size() - unitStart >= 3 && parser->InputData(stream.data() + unitStart, uint32_t(stream.size() - unitStart)))
    take();
  // A delimiter ends the last frame.
  const uint8_t delimiter[] = {0, 0, 0, 1, 0x09, 0xF0};
  if (parser->InputData(delimiter, sizeof delimiter)) take();
  parser->Release();
  return !frames->empty();
}

// Hands each AAC frame to every pusher.
class PusherFanOut final : public IAacFrameSink {
 public:
  explicit PusherFanOut(std::vector<std::unique_ptr<streammanager::RtmpPusher>>* pushers) : m_pushers(pushers) {}
  virtual ~PusherFanOut() = default;
  void OnAacFrame(const uint8_t* frame, uint32_t length) override {
    for (auto& p : *m_pushers) p->HandleAudioMixData(1, length, frame, 0);
    ++frames;
  }
  uint64_t frames = 0;

 private:
  std::vector<std::unique_ptr<streammanager::RtmpPusher>>* m_pushers;
};

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, &options)) {
    std::fprintf(stderr,
                 "usage: rtmppush --url rtmp://HOST:PORT/APP/NAME [--url ...] --video IN.h264 --fps F "
                 "[--audio IN.wav] [--audio-chunk BYTES] --seconds S\n");
    return 2;
  }
  std::vector<Frame> frames;
  if (!ReadFrames(options.video, &frames)) {
    std::fprintf(stderr, "rtmppush: no H.264 frames in %s\n", options.video.c_str());
    return 1;
  }
  aectool::WavAudio wav;
  if (!options.audio.empty()) {
    std::string reason;
    if (!aectool::ReadWav(options.audio, &wav, &reason)) {
      std::fprintf(stderr, "rtmppush: %s: %s\n", options.audio.c_str(), reason.c_str());
      return 1;
    }
  }
  StderrLog log;
  kelpdesk::SetAssistantLog(&log);
  CMemoryAllocator pool(nullptr, nullptr);
  pool.Init(128, 35389440, 2);

  std::vector<std::unique_ptr<streammanager::RtmpPusher>> pushers;
  for (size_t i = 0; i < options.urls.size(); ++i) {
    auto pusher = std::make_unique<streammanager::RtmpPusher>(&pool);
    pusher->SetVideoStatus();
    pusher->SetMetaData(frames[0].width, frames[0].height, uint32_t(options.fps + 0.5));
    if (FAILED(pusher->InitRtmpPusher(options.urls[i].c_str(), uint32_t(i + 1))) || !pusher->StartThread()) {
      std::fprintf(stderr, "rtmppush: pusher %zu did not start\n", i + 1);
      return 1;
    }
    pushers.push_back(std::move(pusher));
  }

  AacEncoder encoder;
  WAVEFORMATEX format{};
  uint32_t frameBytes = 0;
  const bool withAudio = !wav.samples.empty();
  if (withAudio) {
    format.wFormatTag = 1;
    format.nChannels = wav.channels;
    format.nSamplesPerSec = wav.sampleRate;
    format.wBitsPerSample = 16;
    format.nBlockAlign = uint16_t(wav.channels * 2);
    format.nAvgBytesPerSec = wav.sampleRate * format.nBlockAlign;
    if (FAILED(encoder.Init(format, &frameBytes))) return 1;
  }
  const uint32_t chunkBytes = options.audioChunk ? options.audioChunk : format.nAvgBytesPerSec / 50;
  const double chunkSeconds = withAudio ? double(chunkBytes) / format.nAvgBytesPerSec : 0;
  PusherFanOut fanOut(&pushers);
  const uint8_t* pcm = reinterpret_cast<const uint8_t*>(wav.samples.data());
  const size_t pcmBytes = wav.samples.size() * 2;

  std::vector<uint32_t> states(pushers.size(), 99);
  auto report = [&] {
    for (size_t i = 0; i < pushers.size(); ++i) {
      const uint32_t state = pushers[i]->GetState();
      if (state == states[i]) continue;
      states[i] = state;
      std::printf("pusher %zu state %u cache %u\n", i + 1, state, pushers[i]->CacheSize());
      std::fflush(stdout);
    }
  };

  const auto start = std::chrono::steady_clock::now();
  size_t videoSent = 0;
  size_t audioOffset = 0;
  std::vector<double> depthSum(pushers.size(), 0);
  uint64_t depthSamples = 0;
  for (;;) {
    const double videoAt = double(videoSent) / options.fps;
    const double audioAt = withAudio && audioOffset < pcmBytes ? double(audioOffset / chunkBytes) * chunkSeconds : 1e9;
    const bool videoLeft = videoSent < frames.size() && videoAt < options.seconds;
    const bool audioLeft = audioAt < options.seconds;
    if (!videoLeft && !audioLeft) break;
    // Video first at equal times: audio waits for the first key frame.
    const bool video = videoLeft && (!audioLeft || videoAt <= audioAt);
    const double at = video ? videoAt : audioAt;
    while (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() < at) {
      report();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (video) {
      const Frame& f = frames[videoSent++];
      for (auto& p : pushers) p->HandleAudioMixData(2, uint32_t(f.bytes.size()), f.bytes.data(), f.key ? 1 : 0);
    } else {
      const size_t n = std::min<size_t>(chunkBytes, pcmBytes - audioOffset);
      encoder.EncodeSourcePcm(pcm + audioOffset, uint32_t(n), &fanOut);
      audioOffset += n;
    }
    for (size_t i = 0; i < pushers.size(); ++i) depthSum[i] += pushers[i]->CacheSize();
    ++depthSamples;
    report();
  }
  // What is queued goes out before the end, within a few seconds.
  for (int i = 0; i < 300; ++i) {
    bool empty = true;
    for (auto& p : pushers) empty = empty && (p->GetState() != streammanager::RtmpPusher::kConnected || p->CacheSize() == 0);
    report();
    if (empty) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  report();
  for (size_t i = 0; i < pushers.size(); ++i) {
    std::printf("pusher %zu queued-video %zu queued-audio %llu cache %u mean-cache %.2f\n", i + 1, videoSent,
                static_cast<unsigned long long>(fanOut.frames), pushers[i]->CacheSize(),
                depthSamples ? depthSum[i] / double(depthSamples) : 0.0);
    pushers[i]->StopRtmpThread();
  }
  pushers.clear();
  kelpdesk::ClearAssistantLog();
  return 0;
}
