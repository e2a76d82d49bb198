// vdevice: the "VideoDevice" component as a media sender sees it, through the framework.
//   vdevice [--testsrc WxH@F] list
//   vdevice [--testsrc WxH@F] send (--camera UID | --placeholder pic.png) --size WxH --fps F
//           [--svc] [--net T:BPS ...] --seconds S out.h264
// `list` prints the cameras (index, unique id, name). `send` records the encoded stream
// as Annex-B and prints one line per spatial layer. `--net T:BPS` hands the encoder a
// network bit rate of BPS at second T of the recording, counted from its first encoded
// picture. `--testsrc` replaces the machine's cameras with one virtual camera "testsrc2"
// serving ffmpeg's test picture in real time.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Sonvix/WAVDevice/IVideoDevice.h"
#include "Sonvix/WAVDevice/IVideoEncSource.h"
#include "base/charset.h"
#include "gantrel/framework/frameworkapp.h"
#include "Sonvix/WAVDevice/WAVDeviceModule.h"
#include "gantrel/framework/framemodules.h"
#include "platform/camera/VirtualCameras.h"
#include "tests/support/FakeAudioEngine.h"
#include "tests/support/TempDir.h"

namespace {

constexpr const char* kUsage =
    "usage: vdevice [--testsrc WxH@F] list | send (--camera UID | --placeholder pic.png) --size WxH --fps F "
    "[--svc] [--net T:BPS ...] --seconds S out.h264";
// Names the camera both when main adds it and when TestSource pushes pictures, so the two must
// stay the same.
constexpr const char* kVirtualCamera = "testsrc2";

// One line on stderr, exit status 2.
int BadArgument(const std::string& why) {
  fprintf(stderr, "vdevice: %s\n", why.c_str());
  return 2;
}

// Reads one decimal number that must fill the whole text and lie within low..high, both included.
// "30" passes for 1..60, while "30x", "61" and an empty text give nullopt.
std::optional<long> Number(const std::string& text, long low, long high) {
  if (text.empty() || text.size() > 12) return std::nullopt;
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, 10);
  if (*end != '\0' || value < low || value > high) return std::nullopt;
  return value;
}

// "WxH" with both sides even and within 16..4096.
bool ParseSize(const std::string& text, int* width, int* height) {
  const size_t x = text.find('x');
  if (x == std::string::npos) return false;
  const auto w = Number(text.substr(0, x), 16, 4096), h = Number(text.substr(x + 1), 16, 4096);
  // *width and *height are written only when both sides are good, so 641x480 leaves them
  // untouched.
  if (!w || !h || *w % 2 || *h % 2) return false;
  *width = int(*w);
  *height = int(*h);
  return true;
}

struct NetStep {
  int second;
  uint32_t bitrate;
};

// Zero and the empty string mean "not given". Parse relies on that for its final checks, which
// works because the accepted ranges for size, rate and seconds all start above zero.
struct Options {
  std::string command;
  bool testsrc = false;
  int srcWidth = 0, srcHeight = 0, srcFps = 0;
  std::string camera, placeholder, out;
  int width = 0, height = 0, fps = 0, seconds = 0;
  bool svc = false;
  std::vector<NetStep> net;
};

// Empty when the arguments are sound, else the reason.
std::string Parse(int argc, char** argv, Options* o) {
  // Skips the program name, so argc must be at least 1; main has already turned away a call
  // without arguments.
  std::vector<std::string> args(argv + 1, argv + argc);
  size_t i = 0;
  // Moves the shared index i onto the flag's value, and the loop's own ++i then steps past it.
  // Returns the reason when nothing follows the flag, else an empty string.
  auto value = [&](const std::string& flag, std::string* out) -> std::string {
    if (i + 1 >= args.size()) return flag + " needs a value";
    *out = args[++i];
    return "";
  };
  // Options before the command are read here. The loop's ++i still runs after the command is
  // found, so i then stands on the first argument behind it, where the second loop carries on.
  for (; i < args.size() && o->command.empty(); ++i) {
    if (args[i] == "--testsrc") {
      std::string text;
      if (std::string why = value("--testsrc", &text); !why.empty()) return why;
      const size_t at = text.find('@');
      const auto fps = at == std::string::npos ? std::nullopt : Number(text.substr(at + 1), 1, 60);
      if (!fps || !ParseSize(text.substr(0, at), &o->srcWidth, &o->srcHeight))
        return "--testsrc wants WxH@F, not '" + text + "'";
      o->srcFps = int(*fps);
      o->testsrc = true;
    } else if (args[i] == "list" || args[i] == "send") {
      o->command = args[i];
    } else {
      return "unknown command '" + args[i] + "'";
    }
  }
  if (o->command.empty()) return "no command given";
  if (o->command == "list") return i == args.size() ? "" : "list takes no arguments";

  std::string text;
  for (; i < args.size(); ++i) {
    const std::string& a = args[i];
    std::string why;
    if (a == "--camera") {
      why = value(a, &o->camera);
    } else if (a == "--placeholder") {
      why = value(a, &o->placeholder);
    } else if (a == "--size") {
      if ((why = value(a, &text)).empty() && !ParseSize(text, &o->width, &o->height))
        why = "--size wants WxH (even, 16 to 4096), not '" + text + "'";
    } else if (a == "--fps") {
      if ((why = value(a, &text)).empty()) {
        const auto fps = Number(text, 1, 60);
        if (!fps) why = "--fps wants 1 to 60, not '" + text + "'";
        // The 0 stored for a bad value is never used, because the reason set above ends the parse
        // at the bottom of this round.
        o->fps = int(fps.value_or(0));
      }
    } else if (a == "--seconds") {
      if ((why = value(a, &text)).empty()) {
        const auto seconds = Number(text, 1, 3600);
        if (!seconds) why = "--seconds wants 1 to 3600, not '" + text + "'";
        o->seconds = int(seconds.value_or(0));
      }
    } else if (a == "--svc") {
      o->svc = true;
    } else if (a == "--net") {
      if ((why = value(a, &text)).empty()) {
        const size_t colon = text.find(':');
        // "3:500000" becomes second 3 and 500000 bits per second. Without a colon both halves are
        // nullopt and the step is refused.
        const auto second = colon == std::string::npos ? std::nullopt : Number(text.substr(0, colon), 0, 3600);
        const auto bps = colon == std::string::npos ? std::nullopt : Number(text.substr(colon + 1), 1000, 100000000);
        if (!second || !bps) why = "--net wants T:BPS, not '" + text + "'";
        o->net.push_back({int(second.value_or(0)), uint32_t(bps.value_or(0))});
      }
    } else if (!a.empty() && a[0] == '-') {
      why = "unknown option '" + a + "'";
    } else if (o->out.empty()) {
      o->out = a;
    } else {
      why = "more than one output file";
    }
    if (!why.empty()) return why;
  }
  // The two are equal when both or neither were given, and both cases are refused.
  if (o->camera.empty() == o->placeholder.empty()) return "send wants one of --camera UID or --placeholder pic.png";
  if (o->width == 0) return "send wants --size WxH";
  if (o->fps == 0) return "send wants --fps F";
  if (o->seconds == 0) return "send wants --seconds S";
  if (o->out.empty()) return "send wants an output file";
  for (const NetStep& step : o->net) {
    // A step at the closing second could never run: Send tests for the end before it looks at
    // steps, so with --seconds 10 the last usable second is 9.
    if (step.second >= o->seconds) return "--net at second " + std::to_string(step.second) + " is past the end";
  }
  return "";
}

// The buffer starts zeroed, so an empty text skips the conversion and gives an empty string.
std::string Utf8(const wchar_t* text) {
  char buffer[1024] = {};
  if (text[0]) WBASELIB::WideToUtf8(text, buffer, sizeof buffer);
  return buffer;
}

// Feeds the virtual camera ffmpeg's testsrc2 at its rate until stopped.
class TestSource {
 public:
  TestSource(platform::camera::VirtualCameras* cameras, int width, int height, int fps)
      : m_cameras(cameras), m_width(width), m_height(height), m_fps(fps) {
    // Started in the constructor's body, when the size, rate and stop flag that Run reads are
    // already set.
    m_thread = std::thread([this] { Run(); });
  }
  ~TestSource() {
    // Run looks at the flag only between pictures, so the join may wait for a read and a sleep to
    // finish. After it no more pictures are pushed.
    m_stop.store(true);
    m_thread.join();
  }

 private:
  void Run() {
    char command[256];
    snprintf(command, sizeof command,
             "ffmpeg -nostdin -v quiet -f lavfi -i testsrc2=size=%dx%d:rate=%d -pix_fmt bgra -f rawvideo - 2>/dev/null",
             m_width,
             m_height, m_fps);
    FILE* pipe = popen(command, "r");
    if (!pipe) return (void)fprintf(stderr, "vdevice: ffmpeg did not start\n");
    // BGRA takes 4 bytes a pixel, so a 640x480 picture is 1228800 bytes. A shorter read means the
    // stream has ended, and the loop stops without pushing the partial picture.
    std::vector<uint8_t> frame(size_t(m_width) * size_t(m_height) * 4);
    const auto period = std::chrono::microseconds(1000000 / m_fps);
    // Deadlines advance by a fixed period from this start (33333 microseconds at 30 fps) rather
    // than from the end of each push, so time spent reading and pushing does not add up into a
    // slower rate.
    auto next = std::chrono::steady_clock::now();
    bool any = false;
    while (!m_stop.load() && fread(frame.data(), 1, frame.size(), pipe) == frame.size()) {
      std::this_thread::sleep_until(next);  // a camera's own pace
      next += period;
      m_cameras->Push(kVirtualCamera, frame.data(), m_width, m_height, m_width * 4);
      any = true;
    }
    if (!any) fprintf(stderr, "vdevice: ffmpeg gave no test picture\n");
    // ffmpeg ends on the closed pipe (its complaint about it goes to /dev/null).
    pclose(pipe);
  }

  // Borrowed from main, and must outlive this object because the thread pushes into it.
  platform::camera::VirtualCameras* m_cameras;
  int m_width, m_height, m_fps;
  std::atomic<bool> m_stop{false};
  std::thread m_thread;
};

// Writes every layer of every picture as it comes (Annex-B) and counts per spatial layer.
class RecordingSink final : public IVideoEncDataSink {
 public:
  // The file is borrowed: Send opens it and closes it once the capture has stopped.
  explicit RecordingSink(FILE* file) : m_file(file) {}
  void OnVideoEncFrame(const VideoEncodedFrame* frame) override {
    // Guards the file, the counters and the first-picture time, which Send polls while pictures
    // are still arriving.
    std::lock_guard<std::mutex> hold(m_mutex);
    // Set once, by the first picture. Send measures the recording's length and the bit-rate steps
    // from this moment.
    if (!m_first) m_first = std::chrono::steady_clock::now();
    // Bounded by the array size as well as the reported count, so a larger count cannot read past
    // layers.
    for (uint32_t i = 0; i < frame->layerCount && i < kVideoEncodedLayers; ++i) {
      const VideoEncodedLayer& layer = frame->layers[i];
      if (layer.data && layer.length && fwrite(layer.data, 1, layer.length, m_file) != layer.length)
        m_failed = true;
      // The first picture of a spatial id creates a zeroed entry. All layers share one file in
      // arrival order; only the counts are kept apart.
      Layer& counted = m_layers[layer.spatialId];
      ++counted.frames;
      counted.keys += layer.keyFrame != 0;
      counted.bytes += layer.length;
      counted.width = layer.width;
      counted.height = layer.height;
    }
  }
  void OnEncBitrateRange(uint32_t, uint32_t, uint32_t) override {}
  void OnEncParamChanged(const VideoEncLayerParam*, int32_t) override {}

  // "layer S WxH frames N keys K bytes B", the last size seen.
  void Report() {
    std::lock_guard<std::mutex> hold(m_mutex);
    // The map is ordered by spatial id, so the lowest layer prints first.
    for (const auto& [id, layer] : m_layers)
      printf("layer %d %ux%u frames %u keys %u bytes %llu\n", id, layer.width, layer.height, layer.frames, layer.keys,
             static_cast<unsigned long long>(layer.bytes));
    fflush(stdout);
  }
  bool Failed() {
    std::lock_guard<std::mutex> hold(m_mutex);
    return m_failed;
  }
  // Empty until a picture has arrived, which is how Send tells a slow start from a running
  // recording.
  std::optional<std::chrono::steady_clock::time_point> FirstPicture() {
    std::lock_guard<std::mutex> hold(m_mutex);
    return m_first;
  }

 private:
  struct Layer {
    uint32_t width = 0, height = 0, frames = 0, keys = 0;
    uint64_t bytes = 0;
  };
  std::mutex m_mutex;
  FILE* m_file;
  std::map<int, Layer> m_layers;
  // Stays set after one short write. Recording goes on, and Send reports the failure at the end.
  bool m_failed = false;
  std::optional<std::chrono::steady_clock::time_point> m_first;
};

int List(IVideoDevice* device) {
  VideoCapDevInfo table[12];
  // Asks for at most 12 entries, the size of the table. With no cameras the loop prints nothing
  // and the command still succeeds.
  const int32_t count = device->GetCurCapDeviceInfo(table, 12);
  for (int32_t i = 0; i < count; ++i)
    printf("%d\t%s\t%s\n", table[i].nDevIndex, Utf8(table[i].szUniqueId).c_str(), Utf8(table[i].szName).c_str());
  return 0;
}

// Picks the camera or picture, sets the parameters, attaches a sink and records until the time is
// up. The parameters go in before the sink because attaching it starts the capture. Returns 0, or
// 1 after a message on stderr.
int Send(IVideoDevice* device, const Options& o) {
  Video_Param param;
  if (!o.camera.empty()) {
    VideoCapDevInfo table[12];
    const int32_t count = device->GetCurCapDeviceInfo(table, 12);
    int32_t index = -1;
    for (int32_t i = 0; i < count && index < 0; ++i) {
      // Takes the device's own index for the first matching id, not the position in the table; a
      // negative index stands for "not found".
      if (Utf8(table[i].szUniqueId) == o.camera) index = table[i].nDevIndex;
    }
    if (index < 0) {
      fprintf(stderr, "vdevice: no camera '%s'\n", o.camera.c_str());
      return 1;
    }
    param.CapParam.nCapDevIndex = index;
  } else if (FILE* picture = fopen(o.placeholder.c_str(), "rb")) {
    // Opened only to show that the path can be read, so a wrong path gets its own message. The
    // device is handed the path later, through Enable2.
    fclose(picture);
  } else {
    fprintf(stderr, "vdevice: cannot read '%s'\n", o.placeholder.c_str());
    return 1;
  }
  param.CapParam.nWidth = o.width;
  param.CapParam.nHeight = o.height;
  param.CapParam.nFrameRate = o.fps;
  // Only entry 0 is filled, with the same size and rate as the capture, also when --svc is given;
  // that option travels with AddEncDataSink instead.
  param.EncParam.svc.nWidth[0] = o.width;
  param.EncParam.svc.nHeight[0] = o.height;
  param.EncParam.svc.nFrameRate[0] = o.fps;
  if (device->SetParam(&param) != S_OK) {
    fprintf(stderr, "vdevice: the device refused the parameters\n");
    return 1;
  }
  if (!o.placeholder.empty() && device->Enable2(false, o.placeholder.c_str()) != S_OK) {
    fprintf(stderr, "vdevice: the device refused the picture\n");
    return 1;
  }
  void* out = nullptr;
  // A successful query hands over a reference, so the paths from here on must release source
  // before returning.
  if (device->QueryInterface(IID_IVideoEncSource, &out) != S_OK || !out) {
    fprintf(stderr, "vdevice: the device has no encoded side\n");
    return 1;
  }
  auto* source = static_cast<IVideoEncSource*>(out);
  FILE* file = fopen(o.out.c_str(), "wb");
  if (!file) {
    source->Release();
    fprintf(stderr, "vdevice: cannot write '%s'\n", o.out.c_str());
    return 1;
  }
  // Lives on this stack frame and is known to the device by address, so it must be detached before
  // Send returns.
  RecordingSink sink(file);
  int result = 0;
  // The first sink starts the capture.
  if (source->AddEncDataSink(&sink, 0, o.svc ? 1 : 0) != S_OK) {
    fprintf(stderr, "vdevice: the capture did not start\n");
    result = 1;
  } else {
    // The seconds count from the first encoded picture, so a slow start (a loaded machine,
    // the encoder opening) takes nothing from the recording or moves a bit-rate step.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(o.seconds + 20);
    std::vector<NetStep> pending = o.net;
    // Steps may be given in any order. The stable sort keeps steps for the same second in
    // command-line order, so with 5:300000 and then 5:800000 the second one is applied last and
    // holds.
    std::stable_sort(pending.begin(), pending.end(), [](const NetStep& a, const NetStep& b) { return a.second < b.second; });
    // Index of the first step not yet accepted. It moves on only after S_OK, so a refused step
    // holds back the later ones and their order is kept.
    size_t next = 0;
    for (;;) {
      const auto now = std::chrono::steady_clock::now();
      const auto first = sink.FirstPicture();
      if (!first) {
        // The limit is the recording time plus 20 seconds: --seconds 10 gives up after 30 seconds
        // without a picture.
        if (now >= giveUp) {
          fprintf(stderr, "vdevice: no encoded picture within %d s\n", o.seconds + 20);
          result = 1;
          break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        continue;
      }
      const auto start = *first;
      // Checked before the steps, so nothing is sent to the encoder once the time is up.
      if (now - start >= std::chrono::seconds(o.seconds)) break;
      // At most one step is tried per round of about 10 ms. A step for second 3 is first tried in
      // the round that finds 3 seconds or more gone since the first picture.
      if (next < pending.size() && now - start >= std::chrono::seconds(pending[next].second)) {
        // The device answers E_FAIL while its lock is busy; the next round tries again.
        if (source->SetV0NetBitRate(pending[next].bitrate) == S_OK) {
          fprintf(stderr, "vdevice: network bit rate %u at %.1f s\n", pending[next].bitrate,
                  std::chrono::duration<double>(now - start).count());
          ++next;
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // A step still refused when the recording ends makes the run fail. The test on result skips
    // this message after a timeout, which has already been reported.
    if (result == 0 && next < pending.size()) {
      fprintf(stderr, "vdevice: the device did not take the network bit rate %u\n", pending[next].bitrate);
      result = 1;
    }
    // Reached only if the sink was attached, and after a timeout as well as after a full
    // recording.
    source->RemoveEncDataSink(&sink);
  }
  // Capture ends with the last sink; no picture reaches the sink after this.
  device->StopCapture();
  source->Release();
  // fclose writes out what stdio still buffers, so a full disk may show only here. It stands first
  // in the condition so that the file is closed even when the sink has already failed.
  if (fclose(file) != 0 || sink.Failed()) {
    fprintf(stderr, "vdevice: writing '%s' failed\n", o.out.c_str());
    result = 1;
  }
  // Printed on stdout after failures too, so the counts of a broken recording can still be seen.
  sink.Report();
  return result;
}

}  // namespace

// The component modules the device test creates, in start-up order.
constexpr ModuleFillEntry kFrameworkModules[] = {
    &av_device::AVDeviceFillModuleTable,
};

// Exits with 2 for bad arguments, 1 when something fails to start or run, and 0 on success.
// Arguments are parsed before any camera, thread or framework is set up.
int main(int argc, char** argv) {
  FrameSetStartupModules(kFrameworkModules);
  Options options;
  if (argc < 2) return BadArgument(kUsage);
  if (const std::string why = Parse(argc, argv, &options); !why.empty()) return BadArgument(why);

  // Declared before feeder, so it is destroyed after it, also on the early return below; the
  // feeding thread uses it until joined.
  platform::camera::VirtualCameras cameras;
  if (options.testsrc) {
    cameras.Add({kVirtualCamera, kVirtualCamera, "ffmpeg testsrc2"},
                {{options.srcWidth, options.srcWidth, 1, options.srcHeight, options.srcHeight, 1}});
    platform::camera::SetCameraBackend(&cameras);
  }
  std::optional<TestSource> feeder;
  // Listing needs only the registered camera, not its pictures, so ffmpeg is started for send
  // alone.
  if (options.testsrc && options.command == "send") feeder.emplace(&cameras, options.srcWidth, options.srcHeight, options.srcFps);

  // The AV environment needs an audio engine; the scripted one stands in until the real
  // one is built.
  testsupport::FakeAudioEngine::Install(true);
  // Gives the framework its folder. As a local of main it lasts until after UnloadFrameWork.
  testsupport::TempDir work;
  const std::wstring folder(work.path().begin(), work.path().end());
  IComponentFactory* factory = nullptr;
  if (FAILED(InitFrameWorkForApp(false, L"Corvalink", folder.c_str(), &factory)) || !factory) {
    fprintf(stderr, "vdevice: the framework did not start\n");
    return 1;
  }
  // Stays 1 when the component cannot be created, so that path exits as a failure.
  int result = 1;
  void* out = nullptr;
  if (factory->CreateComponent(CLSID_VideoDevice, IID_IVideoDevice, nullptr, &out) == S_OK && out) {
    auto* device = static_cast<IVideoDevice*>(out);
    // Comes before List and Send, which both read the device's camera table.
    device->NotifyCapDeviceChange();
    result = options.command == "list" ? List(device) : Send(device, options);
    device->Release();
  } else {
    fprintf(stderr, "vdevice: CreateComponent VideoDevice failed\n");
  }
  // The device has been released by now; the factory follows, and the framework is unloaded last,
  // once main holds no interface from it.
  factory->Release();
  UnloadFrameWork();
  // Joins the feeding thread, so no picture is pushed while the rest is taken down. Does nothing
  // when no feeder was started.
  feeder.reset();
  // Drops the pointer to the local cameras object before main returns and destroys it.
  platform::camera::SetCameraBackend(nullptr);
  testsupport::FakeAudioEngine::Install(false);
  return result;
}
